#pragma once
// The one line that says what drives the fans right now ("Turbo: max cooling",
// "Manual control", "Balanced curve", ...), shown by the dashboard and the
// menu-bar panel through the engine's `drivingStatusSubtitle`.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "BrevantoShared/FanProfile.h"

namespace brevanto::FanDrivingStatus {

// The first rule that holds gives the text: turbo; meeting quiet on the quiet
// preset; manual control; no profile or an automatic one; the three built-in
// profiles by id alone; any other constant-speed profile; else the profile's
// own name, unchanged.
std::string subtitle(bool isTurboEngaged, bool meetingQuietActive, std::optional<FanPreset> activePreset,
                     bool isManualControl, const std::optional<FanProfile>& activeProfile);

// Every text subtitle() gives but a profile's own name, in the order of its rules.
const std::array<std::string_view, 8>& fixedSubtitles();

}  // namespace brevanto::FanDrivingStatus
