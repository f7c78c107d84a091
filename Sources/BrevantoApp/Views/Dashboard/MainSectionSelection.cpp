/*
 * Stores any id as given; readers fall back to the dashboard for ids they don't know.
 */
#include "BrevantoApp/Views/Dashboard/MainSectionSelection.h"

#include <string>

namespace brevanto {

void selectMainSection(UserDefaults& defaults, std::string_view storedID) {
    defaults.setString(kSelectedSectionKey, std::string(storedID));
}

}  // namespace brevanto
