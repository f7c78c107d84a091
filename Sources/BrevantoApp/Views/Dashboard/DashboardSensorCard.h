#pragma once
// The Dashboard's "Sensors" card: a short, fixed selection of the engine's
// device readings (CPU and GPU averages, the power manager's die, battery,
// internal drive), each row expandable in place to show its recent history,
// and an "All Sensors" link that switches the main window to the Sensors page.
//
// Which row is expanded lives in the shared DashboardViewState (at most one
// row at a time; a row that leaves the list and comes back is expanded again).
// The card reads the engine's device readings and follows every new list; it
// takes no room at all while none of its readings exists (it hides itself, so
// its page must not show it again).
#include <QWidget>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Components/KeyedRows.h"
#include "BrevantoApp/Views/Dashboard/DashboardCard.h"
#include "BrevantoApp/Views/Dashboard/DashboardViewState.h"
#include "BrevantoApp/Views/MainViewSection.h"
#include "BrevantoShared/DeviceSensorMap.h"

namespace brevanto {

class DeviceSensorRow;

class DashboardSensorCard : public DashboardCard {
    Q_OBJECT
public:
    // The readings the card shows, in the card's order.
    static constexpr std::array<std::string_view, 5> dashboardIDs{"cpu.avg", "gpu.avg", "pwr.die", "TB0T", "TH0x"};

    // The pure step: of the engine's list, the first reading with each
    // dashboard id, in the card's order (ids that are missing are skipped; a
    // reading without a value is kept).
    static std::vector<DeviceSensorReading> dashboardSensorReadings(const std::vector<DeviceSensorReading>& display);

    // Over the engine, the shared view state and the stored section, which
    // must outlive the card; "All Sensors" selects the Sensors page there.
    DashboardSensorCard(BrevantoEngine& engine, DashboardViewState& state, SelectedSection& section,
                        QWidget* parent = nullptr);

    // Reads the engine and the view state now.
    void refresh();

    DashboardLinkButton* allSensorsLink() const { return link_; }
    // The rows shown, in order.
    std::vector<DeviceSensorRow*> rows() const;
    // The dividers between them.
    std::size_t dividerCount() const { return rows_.dividerCount(); }

private:
    void reload();

    BrevantoEngine& engine_;
    DashboardViewState& state_;
    SelectedSection& section_;
    DashboardLinkButton* link_;
    QWidget* list_;
    KeyedRows rows_;
    SelfHiding selfHiding_;
    CoalescedRefresh refresh_;
};

}  // namespace brevanto
