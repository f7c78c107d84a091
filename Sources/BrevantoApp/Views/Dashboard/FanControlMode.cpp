/*
 * Maps between the five fan modes, their titles and the engine's state. current reads the state as
 * a mode by testing manual targets first, then the active profile's id against the four built-ins,
 * then turbo, then a constant-speed profile. select turns a mode back into a single engine call.
 */
#include "BrevantoApp/Views/Dashboard/FanControlMode.h"

#include <limits>

#include "BrevantoApp/Engine/BrevantoEngine.h"

namespace brevanto::FanControlMode {

QString title(FanMode mode) {
    switch (mode) {
        case FanMode::automatic: return QStringLiteral("Automatic");
        case FanMode::silent: return QStringLiteral("Quiet");
        case FanMode::balanced: return QStringLiteral("Balanced");
        case FanMode::max: return QStringLiteral("Max");
        case FanMode::manual: return QStringLiteral("Manual");
    }
    return {};
}

// Relies on FanMode's enumerators being declared in allModes' order, so automatic is 0 and manual
// is 4.
int index(FanMode mode) { return static_cast<int>(mode); }

std::optional<FanMode> current(bool hasManualTargets, const std::optional<FanProfile>& activeProfile,
                               bool turboEngaged) {
    if (hasManualTargets) return FanMode::manual;
    if (!activeProfile) return FanMode::automatic;
    const Uuid& id = activeProfile->id;
    if (id == FanProfile::appleAuto().id) return FanMode::automatic;
    if (id == FanProfile::silentStealth().id) return FanMode::silent;
    if (id == FanProfile::brevaStandard().id) return FanMode::balanced;
    if (id == FanProfile::maxThermalBlast().id) return FanMode::max;
    // Reached only for a profile that is none of the built-ins, so a built-in's id wins over
    // turbo: the quiet built-in with turbo engaged still reads Quiet.
    if (turboEngaged) return FanMode::max;
    if (activeProfile->mode == ControlMode::constantRPM) {
        // For example, a constant profile at 3000 reads Manual and one at the largest int64 reads
        // Max, while a non-constant custom profile falls through to none.
        return activeProfile->constantTargetRPM == std::numeric_limits<std::int64_t>::max() ? FanMode::max
                                                                                           : FanMode::manual;
    }
    return std::nullopt;
}

std::optional<FanMode> current(const BrevantoEngine& engine) {
    return current(engine.isManualControl(), engine.activeProfile(), engine.isTurboEngaged());
}

void select(BrevantoEngine& engine, FanMode mode) {
    switch (mode) {
        case FanMode::manual: engine.enterManualControl(); return;
        case FanMode::automatic: engine.selectProfile(FanProfile::appleAuto()); return;
        case FanMode::silent: engine.selectProfile(FanProfile::silentStealth()); return;
        case FanMode::balanced: engine.selectProfile(FanProfile::brevaStandard()); return;
        case FanMode::max: engine.selectProfile(FanProfile::maxThermalBlast()); return;
    }
}

}  // namespace brevanto::FanControlMode
