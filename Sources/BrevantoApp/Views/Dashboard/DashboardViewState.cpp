/*
 * Turns the heat-source period into its picker title and back, and changes the Dashboard's shared
 * view state, announcing each change through its signal.
 */
#include "BrevantoApp/Views/Dashboard/DashboardViewState.h"

namespace brevanto {

std::string_view rawValue(HeatSourceMode mode) { return mode == HeatSourceMode::live ? "Live" : "Today"; }

// Scans allHeatSourceModes through rawValue, so "Today" gives today while "today" gives none.
std::optional<HeatSourceMode> heatSourceModeFromRaw(std::string_view raw) {
    for (const HeatSourceMode mode : allHeatSourceModes) {
        if (rawValue(mode) == raw) return mode;
    }
    return std::nullopt;
}

// Emits on every call, since either branch changes the id; toggling the same id twice returns to
// none.
void DashboardViewState::toggleSensorExpansion(const std::string& id) {
    if (expandedSensorID_ == id) {
        expandedSensorID_.reset();
    } else {
        expandedSensorID_ = id;
    }
    emit expandedSensorIDChanged();
}

void DashboardViewState::setHeatSourceMode(HeatSourceMode mode) {
    if (mode == heatSourceMode_) return;
    heatSourceMode_ = mode;
    emit heatSourceModeChanged();
}

}  // namespace brevanto
