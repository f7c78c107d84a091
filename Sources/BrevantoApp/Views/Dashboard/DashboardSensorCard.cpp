/*
 * Shows the Dashboard's sensor list: it picks the readings whose ids appear in dashboardIDs, keeps
 * one row per id that updates in place, and hides the whole card when no reading matches. Changes
 * to the engine's sensor display or to the expanded id schedule a reload, coalesced to one per
 * turn.
 */
#include "BrevantoApp/Views/Dashboard/DashboardSensorCard.h"

#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Views/Components/DeviceSensorRow.h"

namespace brevanto {

// Rows follow dashboardIDs' order, not the display's, and ids absent from the display are skipped.
// Example: display [A(first), B, A(second)] with dashboardIDs [B, A, C] gives [B, A(first)].
std::vector<DeviceSensorReading> DashboardSensorCard::dashboardSensorReadings(
    const std::vector<DeviceSensorReading>& display) {
    // The first reading of each id wins.
    std::unordered_map<std::string_view, const DeviceSensorReading*> byID;
    for (const auto& reading : display) byID.try_emplace(reading.id, &reading);
    std::vector<DeviceSensorReading> rows;
    for (const std::string_view id : dashboardIDs) {
        if (const auto it = byID.find(id); it != byID.end()) rows.push_back(*it->second);
    }
    return rows;
}

DashboardSensorCard::DashboardSensorCard(BrevantoEngine& engine, DashboardViewState& state,
                                         SelectedSection& section, QWidget* parent)
    : DashboardCard(QStringLiteral("Sensors"), parent),
      engine_(engine),
      state_(state),
      section_(section),
      link_(new DashboardLinkButton(QStringLiteral("All Sensors"), std::string("chevron.right"), 6, 3, this)),
      list_(new QWidget(this)),
      rows_(list_, [] { return Theme::insetDivider(); }),
      refresh_(this, [this] { reload(); }) {
    // The stretch pushes the "All Sensors" link to the header's trailing end.
    header()->addStretch(1);
    header()->addWidget(link_, 0, Qt::AlignVCenter);
    column()->addWidget(list_);

    // Only the user's click writes the section; nothing else changes here.
    connect(link_, &QAbstractButton::clicked, this, [this] { section_.select(MainViewSection::sensors); });
    engine_.deviceSensorsDisplay.onChange(this, [this] { refresh_.schedule(); });
    connect(&state_, &DashboardViewState::expandedSensorIDChanged, this, [this] { refresh_.schedule(); });
    refresh();
}

// Runs reload now instead of scheduling it.
void DashboardSensorCard::refresh() { refresh_.run(); }

std::vector<DeviceSensorRow*> DashboardSensorCard::rows() const { return rows_.widgets<DeviceSensorRow>(); }

void DashboardSensorCard::reload() {
    const std::vector<DeviceSensorReading> readings = dashboardSensorReadings(engine_.deviceSensorsDisplay());
    const std::optional<std::string>& expanded = state_.expandedSensorID();
    std::vector<std::string> ids;
    for (const auto& reading : readings) ids.push_back(reading.id);
    // A tap only changes the view state, whose change arrives here on a later
    // turn: no row is ever removed inside its own signal.
    rows_.setOrder(ids, [&](const std::string& id) {
        // The id always comes from readings, so a match exists.
        const auto& reading = *std::find_if(readings.begin(), readings.end(), [&](auto& r) { return r.id == id; });
        // The row's tap callback holds its id by value.
        return new DeviceSensorRow(engine_, reading, expanded == id, [this, id] { state_.toggleSensorExpansion(id); });
    });
    // Rows update in place.
    for (const auto& reading : readings) {
        auto* row = rows_.find<DeviceSensorRow>(reading.id);
        // Only a changed reading is set again on its row.
        if (!(row->reading() == reading)) row->setReading(reading);
        // Every row, new or kept, takes the current expanded state, so at most the one matching
        // row is expanded.
        row->setExpanded(expanded == reading.id);
    }
    // No readings: no card at all.
    selfHiding_.apply(this, !ids.empty());
}

}  // namespace brevanto
