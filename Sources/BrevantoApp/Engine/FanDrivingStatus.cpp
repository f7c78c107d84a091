#include "BrevantoApp/Engine/FanDrivingStatus.h"

namespace brevanto::FanDrivingStatus {

std::string subtitle(bool isTurboEngaged, bool meetingQuietActive, std::optional<FanPreset> activePreset,
                     bool isManualControl, const std::optional<FanProfile>& activeProfile) {
    if (isTurboEngaged) return "Turbo: max cooling";
    // Meeting quiet with any other preset falls through to the rules below.
    if (meetingQuietActive && activePreset == FanPreset::quiet) return "Quiet: microphone in use";
    if (isManualControl) return "Manual control";
    if (!activeProfile || activeProfile->mode == ControlMode::appleAuto) return "macOS automatic control";
    // A built-in is known by its id alone, whatever its name or curve says.
    if (activeProfile->id == FanProfile::silentStealth().id) return "Quiet curve";
    if (activeProfile->id == FanProfile::brevaStandard().id) return "Balanced curve";
    if (activeProfile->id == FanProfile::maxThermalBlast().id) return "Max cooling";
    if (activeProfile->mode == ControlMode::constantRPM) return "Speed locked";
    return activeProfile->name;
}

}  // namespace brevanto::FanDrivingStatus
