#pragma once
// The simulated Mac's system controls: the integers its profile lists under
// "sysctl", answered as 32-bit integers as the kernel answers its int controls.
#include <memory>

#include "Platform/SystemControls.h"

namespace brevanto::sim {

class SimulatedMac;

class SimulatedSystemControls final : public sysctl::SystemControls {
public:
    explicit SimulatedSystemControls(std::shared_ptr<SimulatedMac> mac);
    // A value outside the 32-bit range is held at its nearest end.
    int sysctlbyname(std::string_view name, void* oldp, std::size_t* oldlenp) override;

    // Builds the controls of `mac` and makes them the process's.
    static std::shared_ptr<SimulatedSystemControls> install(std::shared_ptr<SimulatedMac> mac);

private:
    std::shared_ptr<SimulatedMac> mac_;
};

}  // namespace brevanto::sim
