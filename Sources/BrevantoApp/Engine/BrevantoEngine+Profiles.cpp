// Profiles and presets: what makes a profile active, the per-preset power
// caps and the reaction to a change of power source.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <QPointer>

#include <algorithm>
#include <limits>

namespace brevanto {

namespace {

constexpr std::string_view turboProfileName = "Turbo";
constexpr std::string_view manualLockProfileName = "Manual Lock";
constexpr std::int64_t largestRPM = std::numeric_limits<std::int64_t>::max();

}  // namespace

const FanProfile& BrevantoEngine::baseProfile(FanPreset preset) { return preset.builtinProfile(); }

FanProfile BrevantoEngine::effectiveProfile(FanPreset preset, const PresetPowerCapsMap& caps, bool onBattery) {
    const FanProfile& builtin = baseProfile(preset);
    if (builtin.mode != ControlMode::adaptiveCurve) return builtin;
    const auto found = caps.find(preset);
    const PresetPowerCaps& pair = found != caps.end() ? found->second : defaultPresetPowerCaps().at(preset);
    const double cap = clamped(onBattery ? pair.battery : pair.ac, 0.0, 1.0);
    if (!(cap < 1.0)) return builtin;
    FanProfile capped = builtin;
    for (CurvePoint& point : capped.curvePoints) point.rpmPercentage = std::min(cap, point.rpmPercentage);
    return capped;
}

bool BrevantoEngine::isTurboProfile(const FanProfile& profile) {
    return profile.name == turboProfileName && profile.mode == ControlMode::constantRPM &&
           profile.constantTargetRPM == largestRPM;
}

void BrevantoEngine::applyProfile(const FanProfile& profile) {
    // Whatever else was in force ends here: manual control always, turbo (with
    // the alert rules' hold on it) and a cooldown unless this is turbo itself.
    manualFanTargets.assign({});
    if (!isTurboProfile(profile)) {
        isTurboEngaged.assign(false);
        profileBeforeTurbo.assign(std::nullopt);
        presetBeforeTurbo.assign(std::nullopt);
        turboEngagedByAutoBoost.assign(false);
        autoBoostHolders.assign({});
        clearCooldownState();
    }
    activeProfile.assign(profile);
    rebuildPipelines();
    // The system's control is handed back now, whatever the helper state and
    // even when the engine never wrote a fan; the other modes act at the next tick.
    if (profile.mode == ControlMode::appleAuto) {
        spawn(this, [engine = QPointer<BrevantoEngine>(this)]() -> QCoro::Task<void> {
            if (!engine) co_return;
            auto restoring = engine->restoreAuto();
            co_await std::move(restoring);
        });
    }
}

void BrevantoEngine::selectProfile(const FanProfile& profile) {
    if (activePreset()) activePreset.assign(std::nullopt);
    activeCustomModeID.assign(std::nullopt);
    applyProfile(profile);
}

void BrevantoEngine::selectPreset(FanPreset preset) {
    activePreset.assign(preset);
    activeCustomModeID.assign(std::nullopt);
    applyProfile(effectiveProfile(preset, presetPowerCaps(), powerTelemetry().onBattery()));
}

void BrevantoEngine::setConstantRPM(std::int64_t rpm) {
    if (fans().empty()) return;
    const FanProfile lock{Uuid::random(), std::string(manualLockProfileName), ControlMode::constantRPM, rpm, "max", {}};
    if (activePreset()) activePreset.assign(std::nullopt);
    activeCustomModeID.assign(std::nullopt);
    applyProfile(lock);
}

void BrevantoEngine::setPresetCap(FanPreset preset, std::optional<double> ac, std::optional<double> battery) {
    const auto found = presetPowerCaps().find(preset);
    PresetPowerCaps caps = found != presetPowerCaps().end() ? found->second : defaultPresetPowerCaps().at(preset);
    if (ac) caps.ac = clamped(*ac, 0.0, 1.0);
    if (battery) caps.battery = clamped(*battery, 0.0, 1.0);
    presetPowerCaps.modify([&](PresetPowerCapsMap& map) { map.insert_or_assign(preset, caps); });
}

void BrevantoEngine::resetPresetPowerCaps() { presetPowerCaps.assign(defaultPresetPowerCaps()); }

void BrevantoEngine::updatePowerTelemetry(const PowerTelemetry& reading) {
    const bool wasOnBattery = powerTelemetry().onBattery();
    PowerTelemetry stored = reading;
    stored.isClamshell = isClamshell();
    powerTelemetry.assign(stored);
    refreshDisplayPowerWatts();

    // A change between mains power and an unknown source is no change.
    const bool onBattery = stored.onBattery();
    if (const std::optional<FanPreset> preset = activePreset(); preset && wasOnBattery != onBattery) {
        applyProfile(effectiveProfile(*preset, presetPowerCaps(), onBattery));
    }

    // The quiet curve on battery, only while nothing else was chosen; it waits
    // otherwise until a later reading finds the way clear.
    if (!autoSwitchOnBattery() || isTurboEngaged() || isManualControl() || activePreset()) return;
    if (onBattery) {
        const std::optional<FanProfile>& current = activeProfile();
        if (current && current->id == FanProfile::silentStealth().id) return;
        if (profileBeforeBattery()) return;
        // With no profile in force the system's automatic control is what power
        // returns to: remembered as such, so the fallback ends when it does.
        profileBeforeBattery.assign(current ? *current : FanProfile::appleAuto());
        activePreset.assign(std::nullopt);
        activeCustomModeID.assign(std::nullopt);
        applyProfile(FanProfile::silentStealth());
        return;
    }
    if (!profileBeforeBattery()) return;
    const FanProfile remembered = *profileBeforeBattery();
    profileBeforeBattery.assign(std::nullopt);
    activePreset.assign(std::nullopt);
    activeCustomModeID.assign(std::nullopt);
    applyProfile(remembered);
}

}  // namespace brevanto
