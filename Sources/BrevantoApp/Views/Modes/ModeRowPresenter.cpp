/*
 * Turns one custom mode, plus the engine's readings and settings, into the texts, colour roles and
 * accessibility strings of its row. present takes the sensor from shownSensor and names it through
 * ModeSensorPickerLogic::sensorName. It reads that sensor through the input's temperature callback
 * and builds the speed subtitle with ModeRowFormatting. Nothing is kept between calls.
 */
#include "BrevantoApp/Views/Modes/ModeRowPresenter.h"

#include <cmath>

#include "BrevantoApp/Views/Modes/ModeSensorPickerLogic.h"
#include "BrevantoShared/TemperatureFormat.h"
#include "Platform/Foundation/Format.h"

namespace brevanto {

namespace {
const QString kNoValue = QStringLiteral("\u2014");  // em dash
}  // namespace

bool CustomModesRowLogic::isActive(const CustomMode& mode, const std::optional<Uuid>& activeCustomModeID) {
    return activeCustomModeID.has_value() && *activeCustomModeID == mode.id();
}

QString ModeRowFormatting::percentText(double fraction) {
    // Infinities as well as NaN end up here. A finite value is scaled and rounded instead: 0.125
    // gives 12.5, which rounds to "13%".
    if (!std::isfinite(fraction)) return QStringLiteral("--%");
    // + 0.0 turns a negative zero into zero: never "-0%".
    return QString::fromStdString(Format::halfAwayFromZero(fraction * 100 + 0.0, 0)) + u'%';
}

QString ModeRowFormatting::speedSubtitle(const ModeSpeed& speed) {
    // A fixed speed of 0.7 gives "Fixed 70%". Any other speed is labelled as a floor, such as "Min
    // 25%".
    return (speed.isFixed() ? QStringLiteral("Fixed ") : QStringLiteral("Min ")) + percentText(speed.percentage());
}

const ModeSensor& ModeRowPresenter::shownSensor(const CustomMode& mode) {
    return mode.displaySensor ? *mode.displaySensor : mode.controlSensor;
}

ModeRowState ModeRowPresenter::present(const Input& input) {
    const CustomMode& mode = input.mode;
    const ModeSensor& sensor = shownSensor(mode);
    ModeRowState s;
    s.id = mode.id();
    s.symbolName = mode.symbolName;
    s.chipTone = input.isActive ? ModeTone::accent : ModeTone::secondary;
    s.name = QString::fromStdString(mode.name);
    s.sensorName = QString::fromStdString(ModeSensorPickerLogic::sensorName(sensor, input.deviceSensors));

    // A missing or non-finite reading shows no value (NaN fails every comparison below).
    const double celsius = input.temperature ? input.temperature(sensor).value_or(std::nan("")) : std::nan("");
    s.temperatureText = std::isfinite(celsius)
                            ? QString::fromStdString(TemperatureFormat::display(celsius, input.fahrenheit, input.precise))
                            : kNoValue;
    // Exactly 72.0 °C already counts as thermal. Below the threshold, temperatureTone and
    // temperatureCelsius keep their defaults (secondary and 0).
    if (std::isfinite(celsius) && celsius >= thermalThreshold) {
        s.temperatureTone = ModeTone::thermal;
        s.temperatureCelsius = celsius;
    }

    s.speedText = ModeRowFormatting::speedSubtitle(mode.speed());
    s.isActive = input.isActive;
    s.engageEnabled = input.canEngage;
    s.engageOpacity = input.canEngage ? 1.0 : inertOpacity;
    // With no reason given, the tooltip stays empty.
    s.engageToolTip = input.inertReason ? input.inertReason->toHtmlEscaped() : QString();
    s.accessibleName = s.name;
    s.accessibleValue = input.isActive ? QStringLiteral("On") : QStringLiteral("Off");
    // The hint is the speed, the sensor and the temperature text. Without a reading it ends in ",
    // —.", because temperatureText is then the dash.
    s.accessibleHint = s.speedText + QStringLiteral(". ") + s.sensorName + QStringLiteral(", ") + s.temperatureText + u'.';
    s.editAccessibleName = QStringLiteral("Edit ") + s.name;
    s.deleteAccessibleName = QStringLiteral("Delete ") + s.name;
    return s;
}

}  // namespace brevanto
