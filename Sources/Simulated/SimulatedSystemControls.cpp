/*
 * Answers sysctlbyname from the simulated Mac's sysctl table by writing a clamped 32-bit integer.
 * install builds one and makes it the process's system controls.
 */
#include "Simulated/SimulatedSystemControls.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Simulated/SimulatedMac.h"

namespace brevanto::sim {

SimulatedSystemControls::SimulatedSystemControls(std::shared_ptr<SimulatedMac> mac) : mac_(std::move(mac)) {}

int SimulatedSystemControls::sysctlbyname(std::string_view name, void* oldp, std::size_t* oldlenp) {
    const std::optional<long long> value = mac_ ? mac_->sysctl(name) : std::nullopt;
    // Returns -1 for an unknown name, a missing Mac, a null buffer or length, or a buffer under 4
    // bytes. Otherwise, for example, 3000000000 is written as 2147483647 and the length set to 4.
    if (!value || !oldlenp || !oldp || *oldlenp < sizeof(std::int32_t)) return -1;
    const auto narrowed = static_cast<std::int32_t>(std::clamp<long long>(
        *value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    std::memcpy(oldp, &narrowed, sizeof narrowed);
    *oldlenp = sizeof narrowed;
    return 0;
}

std::shared_ptr<SimulatedSystemControls> SimulatedSystemControls::install(std::shared_ptr<SimulatedMac> mac) {
    auto controls = std::make_shared<SimulatedSystemControls>(std::move(mac));
    sysctl::installSystemControls(controls);
    return controls;
}

}  // namespace brevanto::sim
