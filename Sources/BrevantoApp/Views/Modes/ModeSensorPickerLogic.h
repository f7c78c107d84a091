#pragma once
// The choices the mode editor offers for a mode's two sensors: the five
// control-source aggregates, then every row of the device-sensor list, each
// with a stable text tag for its menu item; for the display sensor, "Same as
// trigger" first. Also the name a mode's sensor is shown by. Pure: every call
// works on the list it is given and keeps nothing.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "BrevantoShared/CustomMode.h"
#include "BrevantoShared/DeviceSensorMap.h"

namespace brevanto {

struct ModeSensorPickerOption {
    // The menu item's tag, "mode-sensor." + ...; distinct within one list as
    // long as the device readings' ids are.
    std::string id;
    std::string label;
    // None only for "Same as trigger".
    std::optional<ModeSensor> sensor;

    bool operator==(const ModeSensorPickerOption&) const = default;
};

namespace ModeSensorPickerLogic {

inline constexpr std::string_view sourcePrefix = "mode-sensor.source.";
inline constexpr std::string_view sensorPrefix = "mode-sensor.sensor.";
inline constexpr std::string_view sameAsTriggerID = "mode-sensor.same-as-trigger";
// The name of a device sensor the list does not hold.
inline constexpr std::string_view unknownSensorName = "Sensor";

// The display picker's first option: no sensor.
const ModeSensorPickerOption& sameAsTrigger();

// The option that stands for `sensor`: "mode-sensor.source." + the source's
// raw value with its display name, or "mode-sensor.sensor." + the reading id
// with the name given.
ModeSensorPickerOption option(const ModeSensor& sensor, std::string label);

// The five control sources in their order, then one option per reading, in
// the list's order, neither filtered, sorted nor de-duplicated.
std::vector<ModeSensorPickerOption> triggerOptions(std::span<const DeviceSensorReading> deviceSensors);
// "Same as trigger", then the trigger options.
std::vector<ModeSensorPickerOption> displayOptions(std::span<const DeviceSensorReading> deviceSensors);

// The sensor of the first option whose id is `optionID` exactly; none when no
// option has it or that option has no sensor.
std::optional<ModeSensor> sensor(std::string_view optionID, std::span<const ModeSensorPickerOption> options);

// A control source's display name; a reading's name from the list (the first
// with the id), else "Sensor".
std::string sensorName(const ModeSensor& sensor, std::span<const DeviceSensorReading> deviceSensors);

}  // namespace ModeSensorPickerLogic

}  // namespace brevanto
