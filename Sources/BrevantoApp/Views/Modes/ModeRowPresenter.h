#pragma once
// What one line of the Modes page shows for a custom mode: its symbol, name,
// sensor with the sensor's temperature, speed and whether it is the active
// mode, with the row's accessibility texts. Pure: engine state in, texts and
// colour roles out; the ModeRow widget applies them.
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "BrevantoShared/CustomMode.h"
#include "BrevantoShared/DeviceSensorMap.h"
#include "Platform/Foundation/Uuid.h"

namespace brevanto {

namespace CustomModesRowLogic {
// True exactly when `activeCustomModeID` is set and is the mode's id.
bool isActive(const CustomMode& mode, const std::optional<Uuid>& activeCustomModeID);
}  // namespace CustomModesRowLogic

namespace ModeRowFormatting {
// A fraction as whole percent, rounded half away from zero: 0.125 gives "13%";
// a value that is not a number gives "--%".
QString percentText(double fraction);
// "Min 25%" for a floor, "Fixed 70%" for a fixed speed.
QString speedSubtitle(const ModeSpeed& speed);
}  // namespace ModeRowFormatting

// How a part of a row is coloured.
enum class ModeTone { primary, secondary, accent, thermal };

struct ModeRowState {
    Uuid id;
    std::string symbolName;  // drawn from the fixed symbol table
    ModeTone chipTone = ModeTone::secondary;  // accent while active
    QString name;
    QString sensorName;
    QString temperatureText;  // "—" without a value
    ModeTone temperatureTone = ModeTone::secondary;  // thermal at 72 °C and above
    double temperatureCelsius = 0;  // the value the thermal colour is taken from
    QString speedText;
    bool isActive = false;  // the checkmark shows
    bool engageEnabled = true;
    double engageOpacity = 1.0;
    QString engageToolTip;  // the inert reason, escaped for rich text; empty when none
    QString accessibleName;
    QString accessibleValue;  // "On" or "Off"
    QString accessibleHint;
    QString editAccessibleName;
    QString deleteAccessibleName;

    bool operator==(const ModeRowState&) const = default;
};

namespace ModeRowPresenter {

// At and above this a temperature takes its heat colour.
inline constexpr double thermalThreshold = 72.0;
// The engage part of a row that cannot engage is drawn at this opacity.
inline constexpr double inertOpacity = 0.4;

struct Input {
    const CustomMode& mode;
    bool isActive = false;
    bool canEngage = true;
    std::optional<QString> inertReason{};
    // The current value (°C) of the row's sensor, from the engine; none: no value.
    std::function<std::optional<double>(const ModeSensor&)> temperature{};
    std::span<const DeviceSensorReading> deviceSensors{};
    bool fahrenheit = false;
    bool precise = true;
};

// The sensor a row shows: the display sensor when the mode has one, else its
// control sensor.
const ModeSensor& shownSensor(const CustomMode& mode);

ModeRowState present(const Input& input);

}  // namespace ModeRowPresenter

}  // namespace brevanto
