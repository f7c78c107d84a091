/*
 * Reads the fan count and each fan's status from SMC keys through a shared bridge. Every exception
 * is turned into an absent value by tryRead. allFans calls fanCount once and then calls status for
 * each index below it.
 */
#include "BrevantoSMC/SMCFanReader.h"

#include "BrevantoShared/FanKey.h"
#include "BrevantoSMC/SMCKernelBridge.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace brevanto {
namespace {

// Any std::exception is caught, so transport, refusal and codec failures all read as absent.
std::optional<double> tryRead(SMCKernelBridge& bridge, const std::string& key) {
    try {
        return bridge.read(key);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

SMCFanReader::SMCFanReader(std::shared_ptr<SMCKernelBridge> bridge) : bridge_(std::move(bridge)) {}

int SMCFanReader::fanCount() const {
    if (!bridge_) return 0;
    // A count that is no whole number at all counts as unreadable.
    if (auto value = tryRead(*bridge_, FanKey::fanCount);
        value && std::isfinite(*value) && std::fabs(*value) < 9223372036854775808.0) {
        // The range check keeps the cast to long long defined. The cast truncates toward zero and
        // the clamp bounds the result, so 2.7 gives 2, -3 gives 0 and 15 gives 10.
        return static_cast<int>(std::clamp<long long>(static_cast<long long>(*value), 0, kMaxFans));
    }
    int count = 0;
    // All ten current-speed keys are probed and the highest one found sets the count, so keys for
    // fans 0 and 2 alone give 3.
    for (int i = 0; i < kMaxFans; ++i) {
        if (bridge_->hasKey(FanKey::current(i))) count = i + 1;
    }
    return count;
}

FanStatus SMCFanReader::status(int index) const {
    FanStatus fan{index, 0, 0, 0, 0, false, false};
    if (!bridge_ || index < 0 || index >= kMaxFans) return fan;
    SMCKernelBridge& bridge = *bridge_;
    if (auto current = tryRead(bridge, FanKey::current(index))) {
        fan.currentRPM = *current;
        fan.currentRPMValid = true;
    }
    fan.minRPM = tryRead(bridge, FanKey::minimum(index)).value_or(0);
    fan.maxRPM = tryRead(bridge, FanKey::maximum(index)).value_or(0);
    // A missing target falls back to the current speed, which is 0 if that read failed too.
    fan.targetRPM = tryRead(bridge, FanKey::target(index)).value_or(fan.currentRPM);
    fan.isManaged = tryRead(bridge, FanKey::mode(index)).value_or(0) != 0;
    return fan;
}

std::vector<FanStatus> SMCFanReader::allFans() const {
    const int count = fanCount();
    std::vector<FanStatus> fans;
    fans.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) fans.push_back(status(i));
    return fans;
}

}  // namespace brevanto
