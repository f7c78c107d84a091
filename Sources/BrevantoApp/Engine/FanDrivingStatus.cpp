/*
 * Turns the engine's current driving state into one display text, chosen by the first rule in
 * subtitle() that matches. fixedSubtitles() hands out the same eight constants, so a caller can
 * tell a fixed text from a profile's own name.
 */
#include "BrevantoApp/Engine/FanDrivingStatus.h"

namespace brevanto::FanDrivingStatus {

namespace {

// Each text is defined once here, so subtitle() and fixedSubtitles() give identical strings;
// editing one changes what views match against.
constexpr std::string_view kTurbo = "Turbo: max cooling";
constexpr std::string_view kMeetingQuiet = "Quiet: microphone in use";
constexpr std::string_view kManual = "Manual control";
constexpr std::string_view kAutomatic = "macOS automatic control";
constexpr std::string_view kQuietCurve = "Quiet curve";
constexpr std::string_view kBalancedCurve = "Balanced curve";
constexpr std::string_view kMaxCooling = "Max cooling";
constexpr std::string_view kSpeedLocked = "Speed locked";

}  // namespace

std::string subtitle(bool isTurboEngaged, bool meetingQuietActive, std::optional<FanPreset> activePreset,
                     bool isManualControl, const std::optional<FanProfile>& activeProfile) {
    // Turbo outranks everything, manual control and any active profile included.
    if (isTurboEngaged) return std::string(kTurbo);
    // Meeting quiet with any other preset falls through to the rules below.
    if (meetingQuietActive && activePreset == FanPreset::quiet) return std::string(kMeetingQuiet);
    if (isManualControl) return std::string(kManual);
    if (!activeProfile || activeProfile->mode == ControlMode::appleAuto) return std::string(kAutomatic);
    // A built-in is known by its id alone, whatever its name or curve says.
    if (activeProfile->id == FanProfile::silentStealth().id) return std::string(kQuietCurve);
    if (activeProfile->id == FanProfile::brevaStandard().id) return std::string(kBalancedCurve);
    if (activeProfile->id == FanProfile::maxThermalBlast().id) return std::string(kMaxCooling);
    // Reached only by a custom profile: a user's constant-speed profile named "Night" shows "Speed
    // locked", not "Night".
    if (activeProfile->mode == ControlMode::constantRPM) return std::string(kSpeedLocked);
    // The name comes back as given, so it can equal one of the fixed texts.
    return activeProfile->name;
}

const std::array<std::string_view, 8>& fixedSubtitles() {
    static constexpr std::array<std::string_view, 8> texts{kTurbo,      kMeetingQuiet,   kManual,     kAutomatic,
                                                           kQuietCurve, kBalancedCurve, kMaxCooling, kSpeedLocked};
    return texts;
}

}  // namespace brevanto::FanDrivingStatus
