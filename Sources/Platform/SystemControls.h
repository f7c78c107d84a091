#pragma once
// Our stand-in for the kernel's system controls read by name (sysctlbyname):
// the few machine facts the engine asks for, such as the performance and
// efficiency core counts. Plain C++.
//
// The backend is chosen once at start-up (the simulated Mac's answers by
// default); until one is installed every name is unknown.
#include <cstddef>
#include <memory>
#include <string_view>

namespace brevanto::sysctl {

class SystemControls {
public:
    virtual ~SystemControls() = default;
    // sysctlbyname(name, oldp, oldlenp, nullptr, 0) for reading: copies the
    // value into the `*oldlenp` bytes at `oldp` and sets `*oldlenp` to its
    // size; 0 on success, -1 when the name is unknown or the buffer too small.
    virtual int sysctlbyname(std::string_view name, void* oldp, std::size_t* oldlenp) = 0;
};

// The process's backend.
std::shared_ptr<SystemControls> systemControls();
// Installs the backend (start-up, or a test); nullptr restores the one that knows no name.
void installSystemControls(std::shared_ptr<SystemControls> backend);

}  // namespace brevanto::sysctl
