#pragma once
// The Dashboard: one column of cards, 32 points apart and padded 24 points,
// in this order:
//
//   1. the overheat alert banner    (always placed; it shows itself when an alert is in)
//   2. the helper banner            (only while the helper is not connected)
//   3. the thermal-weather card
//   4. the Fans card                (DashboardFanModule)
//   5. the heat-sources card
//   6. the sensor-list card
//
// Cards other than the Fans card plug in through DashboardSlots, each made by
// its own factory over the host (mainViewContent() gives this build's); a slot
// without a factory, or whose factory makes nothing, is left out. The page is made each
// time the Dashboard section is shown: state that must outlive it lives in the
// host. The caller puts the page in a vertical scroll area.
#include <QWidget>

#include <functional>

#include "BrevantoApp/Views/Components/CoalescedRefresh.h"

class QVBoxLayout;

namespace brevanto {

class DashboardFanModule;
class DashboardHost;

// Makes one card (or banner) of the Dashboard as a child of `parent`.
using DashboardCardFactory = std::function<QWidget*(DashboardHost& host, QWidget* parent)>;

struct DashboardSlots {
    DashboardCardFactory overheatBanner;
    DashboardCardFactory helperBanner;
    DashboardCardFactory weatherCard;
    DashboardCardFactory heatSources;
    DashboardCardFactory sensorList;
};

class DashboardPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 32;
    static constexpr int padding = 24;

    DashboardPage(DashboardHost& host, const DashboardSlots& cards, QWidget* parent = nullptr);

    DashboardFanModule* fanModule() const { return fans_; }
    // The slots' widgets as placed, in page order (none for an empty slot).
    QWidget* overheatBanner() const { return overheat_; }
    QWidget* helperBanner() const { return helper_; }
    QWidget* weatherCard() const { return weather_; }
    QWidget* heatSourcesCard() const { return heat_; }
    QWidget* sensorListCard() const { return sensors_; }

private:
    void refresh();

    DashboardHost& host_;
    QWidget* overheat_ = nullptr;
    QWidget* helper_ = nullptr;
    QWidget* weather_ = nullptr;
    DashboardFanModule* fans_ = nullptr;
    QWidget* heat_ = nullptr;
    QWidget* sensors_ = nullptr;
    CoalescedRefresh refreshLater_{this, [this] { refresh(); }};
};

}  // namespace brevanto
