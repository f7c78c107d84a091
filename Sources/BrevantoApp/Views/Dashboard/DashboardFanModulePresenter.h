#pragma once
// What the Dashboard's Fans card shows, from the engine's state: whether the
// dust-cycle control and the mode picker are there, the line that says what
// drives the fans, the "Based on" choice and its note, the gauges in fan order
// with their health badges, and what stands in for the gauges when there are
// no fans. Pure: a table of inputs to a plain record of texts and flags.
#include <QString>

#include <map>
#include <optional>
#include <vector>

#include "BrevantoApp/Engine/FanHealthMonitor.h"
#include "BrevantoShared/ControlSource.h"
#include "BrevantoShared/CustomMode.h"
#include "BrevantoShared/SensorModels.h"

namespace brevanto {

class BrevantoEngine;

struct FanHealthBadge {
    QString help;              // the tooltip
    QString accessibleLabel;
    bool operator==(const FanHealthBadge&) const = default;
};

struct DashboardFanModuleState {
    bool hasFans = false;
    // The SMC is open but nothing has been read from it yet (the first moments
    // after launch): neither fans nor their absence is shown.
    bool awaitingFirstReading = false;
    bool showsDustCycleControl = false;  // fans and the helper connected
    QString drivingStatus;
    ControlSource controlSource = ControlSource::hottest;
    // Beneath the "Based on" row while the chosen sensor gives nothing; none otherwise.
    std::optional<QString> basedOnNote;
    // The fans' ids in ascending order, one gauge each.
    std::vector<int> gaugeIDs;
    // Only for fans that have a gauge.
    std::map<int, FanHealthBadge> badges;
    // The empty state's description (no fans).
    QString emptyDescription;
    bool operator==(const DashboardFanModuleState&) const = default;
};

namespace DashboardFanModulePresenter {

inline const QString kTitle = QStringLiteral("Fans");
inline const QString kNoFans = QStringLiteral("This Mac has no controllable fans.");
inline const QString kBasedOn = QStringLiteral("Based on");
inline const QString kBasedOnHelp = QStringLiteral("The sensor that drives automatic fan response.");
inline const QString kBasedOnUnavailable = QStringLiteral("Not available on this Mac. Using the hottest sensor instead.");
inline const QString kEmptyTitle = QStringLiteral("No fans detected");
inline const QString kNoFansReported = QStringLiteral("This Mac reports no controllable fans.");

struct Inputs {
    std::map<int, FanStatus> fans;
    bool smcAvailable = false;
    bool hasDiscoveredSensors = false;
    bool helperConnected = false;
    QString drivingStatus;
    ControlSource controlSource = ControlSource::hottest;
    bool controlSourceUnavailable = false;
    // The running custom mode, with its sensor's name as shown (none for a sensor this Mac does not list).
    std::optional<CustomMode> activeCustomMode;
    std::optional<QString> customModeSensorName;
    // Whether the "Based on" source gives a value (what a custom mode falls back to).
    bool controlSourceHasValue = false;
    std::map<int, FanHealthMonitor::Warning> fanHealthWarnings;
    std::optional<QString> competingFanController;
};

Inputs read(const BrevantoEngine& engine, const std::optional<QString>& competingFanController);
DashboardFanModuleState present(const Inputs& inputs);

// The explanation when the SMC cannot be opened, naming the competing utility when one runs.
QString smcUnavailableDescription(const std::optional<QString>& competingFanController);
FanHealthBadge badge(FanHealthMonitor::Warning warning);

}  // namespace DashboardFanModulePresenter

}  // namespace brevanto
