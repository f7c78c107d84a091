/*
 * Builds what the Fans card shows in two steps: read copies the engine's values and the host's
 * competitor name into a plain Inputs record, and present turns that record into a
 * DashboardFanModuleState without touching the engine again. The card can therefore compare a new
 * state with its last one and tests can feed present by hand. Two helpers supply the texts:
 * smcUnavailableDescription and badge.
 */
#include "BrevantoApp/Views/Dashboard/DashboardFanModulePresenter.h"

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Views/Modes/ModeSensorPickerLogic.h"

namespace brevanto::DashboardFanModulePresenter {

namespace {

// Builds from the view's data and size, so the text need not end in a null character.
QString utf8Text(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

Inputs read(const BrevantoEngine& engine, const std::optional<QString>& competingFanController) {
    Inputs in;
    in.fans = engine.fans();
    in.smcAvailable = engine.smcAvailable();
    in.hasDiscoveredSensors = engine.hasDiscoveredSensors();
    in.helperConnected = engine.helperState().isConnected();
    in.drivingStatus = QString::fromStdString(engine.drivingStatusSubtitle());
    in.controlSource = engine.controlSource();
    in.controlSourceUnavailable = engine.controlSourceUnavailable();
    in.activeCustomMode = engine.activeCustomMode();
    // Only the custom-mode note in present uses the sensor name and controlSourceHasValue, so they
    // are looked up only in that case and stay empty otherwise.
    if (in.activeCustomMode && in.controlSourceUnavailable) {
        const std::string name =
            ModeSensorPickerLogic::sensorName(in.activeCustomMode->controlSensor, engine.deviceSensorsDisplay());
        // A sensor this Mac does not list comes back as unknownSensorName; then the name stays
        // empty and present says "The sensor of …" instead of naming it.
        if (name != ModeSensorPickerLogic::unknownSensorName) in.customModeSensorName = QString::fromStdString(name);
        // Whether the "Based on" source reads a temperature right now decides whether present
        // offers it as the fallback.
        in.controlSourceHasValue = engine.temperature(ModeSensor::source(engine.controlSource())).has_value();
    }
    in.fanHealthWarnings = engine.fanHealthWarnings();
    in.competingFanController = competingFanController;
    return in;
}

QString smcUnavailableDescription(const std::optional<QString>& competingFanController) {
    if (competingFanController) {
        return QStringLiteral("Couldn't open the SMC. ") + *competingFanController +
               QStringLiteral(" is running and may be holding it. Sensors reconnect automatically once it quits.");
    }
    return QStringLiteral("Couldn't open the SMC. Retrying automatically.");
}

FanHealthBadge badge(FanHealthMonitor::Warning warning) {
    switch (warning) {
        case FanHealthMonitor::Warning::underperforming:
            return {QStringLiteral("This fan can't reach its commanded speed. Dust or an obstruction may be limiting it."),
                    QStringLiteral("Warning: fan may be obstructed")};
        case FanHealthMonitor::Warning::stalled:
            return {QStringLiteral("This fan is commanded to spin but isn't. It may have failed."),
                    QStringLiteral("Warning: fan may have failed")};
    }
    // Reached only for a value outside the named cases; both texts are then empty.
    return {};
}

DashboardFanModuleState present(const Inputs& in) {
    DashboardFanModuleState s;
    s.hasFans = !in.fans.empty();
    // Example: no fans, SMC open, no sensors discovered yet gives true; once sensors are
    // discovered and still no fans are reported it turns false, and the empty state with
    // kNoFansReported shows.
    s.awaitingFirstReading = !s.hasFans && in.smcAvailable && !in.hasDiscoveredSensors;
    s.showsDustCycleControl = s.hasFans && in.helperConnected;
    s.drivingStatus = in.drivingStatus;
    s.controlSource = in.controlSource;
    if (in.controlSourceUnavailable) {
        if (!in.activeCustomMode) {
            s.basedOnNote = kBasedOnUnavailable;
        } else {
            // The mode's own sensor gives nothing: the "Based on" source stands in, else the hottest sensor.
            const QString fallback = in.controlSourceHasValue && in.controlSource != ControlSource::hottest
                                         ? utf8Text(in.controlSource.displayName())
                                         : QStringLiteral("the hottest sensor");
            const QString mode = QStringLiteral("\u201C") + QString::fromStdString(in.activeCustomMode->name) +
                                 QStringLiteral("\u201D");
            const QString subject = in.customModeSensorName
                                        ? *in.customModeSensorName + QStringLiteral(", the sensor of ") + mode + ","
                                        : QStringLiteral("The sensor of ") + mode;
            s.basedOnNote =
                subject + QStringLiteral(" isn't available on this Mac. Using ") + fallback + QStringLiteral(" instead.");
        }
    }
    for (const auto& [id, fan] : in.fans) s.gaugeIDs.push_back(id);  // the map keeps them ascending
    // Warnings for ids that are not among the current fans are dropped, so every badge has a
    // gauge.
    for (const auto& [id, warning] : in.fanHealthWarnings) {
        if (in.fans.contains(id)) s.badges.emplace(id, badge(warning));
    }
    // Set even while there are fans; the card shows it only in the empty state.
    s.emptyDescription = in.smcAvailable ? kNoFansReported : smcUnavailableDescription(in.competingFanController);
    return s;
}

}  // namespace brevanto::DashboardFanModulePresenter
