#pragma once
// How the Dashboard's links choose a page of the main window: they write the
// page's lower-case id into the stored setting "selectedSection" (the main
// window follows the setting). Every link goes through this one function.
#include <string_view>

#include "Platform/Foundation/UserDefaults.h"

namespace brevanto {

inline constexpr std::string_view kSelectedSectionKey = "selectedSection";
inline constexpr std::string_view kSensorsSectionID = "sensors";

// Stores `storedID` ("dashboard", "sensors", "power", "modes", "settings")
// under "selectedSection" in `defaults`.
void selectMainSection(UserDefaults& defaults, std::string_view storedID);

}  // namespace brevanto
