#pragma once
// The Dashboard's Fans card: the header ("Fans", and while there are fans
// and the helper is connected, the dust-cycle control at its trailing end),
// the fan-control picker with the line that says what drives the fans (or,
// without fans, "This Mac has no controllable fans."), the "Based on" choice
// of the sensor the automatic response follows (with a note while it gives
// nothing), and one gauge per fan, side by side in fan order, each with a
// health badge while the fan has a warning. Without fans an empty state
// stands in for the gauges, explaining a closed SMC (naming a competing fan
// utility the main window found running) or a Mac without fans.
//
// It reads the engine and the host's competitor name and refreshes once per
// event-loop turn after they change; gauges update in place. It writes only
// from the user's picks: the mode, the "Based on" source, the dust cycle.
// The dust-cycle sheet is attached to this card.
#include <QPointer>
#include <QWidget>

#include <map>

#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Components/ThemedComboBox.h"
#include "BrevantoApp/Views/Dashboard/DashboardCard.h"
#include "BrevantoApp/Views/Dashboard/DashboardFanModulePresenter.h"

class QHBoxLayout;

namespace brevanto {

class BrevantoEngine;
class CrossFadeLabel;
class DashboardHost;
class DustCycleControl;
class DustCycleSheet;
class FanControlModePicker;
class FanFlowMeter;
class ThemedLabel;

// The warning triangle over a gauge: its tooltip and accessible name say what
// is wrong. Read when asked: the badge coming into sight is what tells of a
// new warning, and a warning that turns into another while it shows is told
// once; the same warning set again at every reading tells nothing.
class FanHealthBadgeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 20;
    explicit FanHealthBadgeView(QWidget* parent = nullptr);
    void setBadge(const FanHealthBadge& badge);
    const FanHealthBadge& badge() const { return badge_; }
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FanHealthBadge badge_;
};

class DashboardFanModule : public DashboardCard {
    Q_OBJECT
public:
    static constexpr int rowSpacing = 16;
    static constexpr int gaugeSpacing = 32;
    static constexpr int gaugePadding = 20;
    static constexpr int emptyStateHeight = 160;

    explicit DashboardFanModule(DashboardHost& host, QWidget* parent = nullptr);
    ~DashboardFanModule() override;

    const DashboardFanModuleState& state() const { return state_; }
    // Reads the engine now.
    void refresh();
    // Shows the dust-cycle sheet (brought forward when it is open already).
    void presentDustCycleSheet();

    // The parts, for tests and the screenshot tool.
    DustCycleControl* dustCycleControl() const { return dust_; }
    ThemedLabel* noFansLabel() const { return noFans_; }
    FanControlModePicker* modePicker() const { return picker_; }
    CrossFadeLabel* drivingStatusLine() const { return status_; }
    ThemedComboBox* basedOnPicker() const { return basedOn_; }
    ThemedLabel* basedOnNote() const { return note_; }
    QWidget* emptyState() const { return empty_; }
    ThemedLabel* emptyStateDescription() const { return emptyDescription_; }
    FanFlowMeter* gauge(int fan) const;
    FanHealthBadgeView* badge(int fan) const;
    DustCycleSheet* dustCycleSheet() const;

private:
    struct Gauge;
    void arrangeGauges(bool animated);

    DashboardHost& host_;
    BrevantoEngine& engine_;
    DashboardFanModuleState state_;
    bool refreshed_ = false;
    CoalescedRefresh refreshLater_{this, [this] { refresh(); }};

    DustCycleControl* dust_ = nullptr;
    ThemedLabel* noFans_ = nullptr;
    QWidget* controls_ = nullptr;
    FanControlModePicker* picker_ = nullptr;
    CrossFadeLabel* status_ = nullptr;
    ThemedComboBox* basedOn_ = nullptr;
    ThemedLabel* note_ = nullptr;
    QWidget* empty_ = nullptr;
    ThemedLabel* emptyDescription_ = nullptr;
    QWidget* gaugeRow_ = nullptr;
    QHBoxLayout* gaugeLayout_ = nullptr;
    std::map<int, std::unique_ptr<Gauge>> gauges_;
    QPointer<DustCycleSheet> sheet_;
};

}  // namespace brevanto
