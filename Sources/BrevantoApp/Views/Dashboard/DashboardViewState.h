#pragma once
// The view state the Dashboard's cards share with the main window: which
// sensor row of the Dashboard is expanded and which period the heat sources
// show. The main window owns one for as long as its content lives (switching
// pages keeps it; a new window content starts afresh) and hands it to the
// cards; nothing of it is stored as a setting. Main thread only.
#include <QObject>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace brevanto {

// The heat-source period: the engine's latest sampling pass, or the day so far.
enum class HeatSourceMode { live, today };

// "Live" and "Today": the picker's segment titles.
std::string_view rawValue(HeatSourceMode mode);
// Exactly "Live" or "Today" (case-sensitive); none for anything else.
std::optional<HeatSourceMode> heatSourceModeFromRaw(std::string_view raw);
// Every period, in the picker's order.
inline constexpr std::array<HeatSourceMode, 2> allHeatSourceModes{HeatSourceMode::live, HeatSourceMode::today};

class DashboardViewState : public QObject {
    Q_OBJECT
public:
    explicit DashboardViewState(QObject* parent = nullptr) : QObject(parent) {}

    // The expanded Dashboard sensor row's id; none when no row is expanded.
    // An id whose row has left the list stays, so the row expands again when
    // it comes back.
    const std::optional<std::string>& expandedSensorID() const { return expandedSensorID_; }
    // Expands the row with `id`, or collapses it when it is the expanded one.
    void toggleSensorExpansion(const std::string& id);

    // Live when made.
    HeatSourceMode heatSourceMode() const { return heatSourceMode_; }
    void setHeatSourceMode(HeatSourceMode mode);

signals:
    void expandedSensorIDChanged();
    void heatSourceModeChanged();

private:
    std::optional<std::string> expandedSensorID_;
    HeatSourceMode heatSourceMode_ = HeatSourceMode::live;
};

}  // namespace brevanto
