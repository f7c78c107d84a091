/*
 * Keeps the process's system-controls backend in a BackendSlot whose fallback type answers every
 * name as unknown.
 */
#include "Platform/SystemControls.h"

#include "Platform/BackendSlot.h"

namespace brevanto::sysctl {

namespace {

class UnknownSystemControls final : public SystemControls {
public:
    // Returns -1 for every name and leaves the buffer and its length untouched.
    int sysctlbyname(std::string_view, void*, std::size_t*) override { return -1; }
};

BackendSlot<SystemControls, UnknownSystemControls>& systemControlsSlot() {
    static BackendSlot<SystemControls, UnknownSystemControls> slot;
    return slot;
}

}  // namespace

std::shared_ptr<SystemControls> systemControls() { return systemControlsSlot().get(); }

void installSystemControls(std::shared_ptr<SystemControls> backend) { systemControlsSlot().install(std::move(backend)); }

}  // namespace brevanto::sysctl
