// Profiles and presets.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <algorithm>

namespace brevanto {

FanProfile BrevantoEngine::effectiveProfile(FanPreset preset, const PresetPowerCapsMap& caps, bool onBattery) {
    const FanProfile& builtin = preset.builtinProfile();
    if (builtin.mode != ControlMode::adaptiveCurve) return builtin;
    const auto found = caps.find(preset);
    const PresetPowerCaps& pair = found != caps.end() ? found->second : defaultPresetPowerCaps().at(preset);
    const double cap = clamped(onBattery ? pair.battery : pair.ac, 0.0, 1.0);
    if (!(cap < 1.0)) return builtin;
    FanProfile capped = builtin;
    for (CurvePoint& point : capped.curvePoints) point.rpmPercentage = std::min(cap, point.rpmPercentage);
    return capped;
}

// Completed with the control path, which also clears manual targets, ends
// turbo and a cooldown, rebuilds the pipelines and hands the fans back to
// automatic control for the automatic profile.
void BrevantoEngine::applyProfile(const FanProfile& profile) { activeProfile.assign(profile); }

}  // namespace brevanto
