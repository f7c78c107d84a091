/*
 * Builds the option lists for a mode's trigger and display sensor pickers, and maps a chosen
 * option id back to its sensor. Every option comes from option(), which tags control sources and
 * device readings with different prefixes. sensor() and sensorName() scan their lists in order and
 * use the first match.
 */
#include "BrevantoApp/Views/Modes/ModeSensorPickerLogic.h"

#include <algorithm>

namespace brevanto::ModeSensorPickerLogic {

const ModeSensorPickerOption& sameAsTrigger() {
    // The static is built on the first call. The returned reference stays valid for the rest of
    // the program.
    static const ModeSensorPickerOption o{std::string(sameAsTriggerID), "Same as trigger", std::nullopt};
    return o;
}

ModeSensorPickerOption option(const ModeSensor& sensor, std::string label) {
    // A sensor with a control source is always tagged by that source, never by a reading id.
    if (const auto source = sensor.controlSource()) {
        return {std::string(sourcePrefix) + std::string(source->rawValue()), std::move(label), sensor};
    }
    // A sensor without an id gets the bare prefix as its tag.
    return {std::string(sensorPrefix) + sensor.sensorID().value_or(std::string()), std::move(label), sensor};
}

std::vector<ModeSensorPickerOption> triggerOptions(std::span<const DeviceSensorReading> deviceSensors) {
    std::vector<ModeSensorPickerOption> options;
    // The list's final size is exactly known, so one allocation is enough.
    options.reserve(ControlSource::allCases().size() + deviceSensors.size());
    for (const ControlSource source : ControlSource::allCases()) {
        options.push_back(option(ModeSensor::source(source), std::string(source.displayName())));
    }
    for (const DeviceSensorReading& reading : deviceSensors) {
        options.push_back(option(ModeSensor::sensor(reading.id), reading.name));
    }
    return options;
}

std::vector<ModeSensorPickerOption> displayOptions(std::span<const DeviceSensorReading> deviceSensors) {
    std::vector<ModeSensorPickerOption> options = triggerOptions(deviceSensors);
    // Inserting at the front makes the display list one longer than the trigger list.
    options.insert(options.begin(), sameAsTrigger());
    return options;
}

std::optional<ModeSensor> sensor(std::string_view optionID, std::span<const ModeSensorPickerOption> options) {
    const auto found = std::find_if(options.begin(), options.end(),
                                    [&](const ModeSensorPickerOption& o) { return o.id == optionID; });
    // "Same as trigger" can match, but it carries no sensor. It therefore gives none, just like an
    // id that no option has.
    return found != options.end() ? found->sensor : std::nullopt;
}

std::string sensorName(const ModeSensor& sensor, std::span<const DeviceSensorReading> deviceSensors) {
    if (const auto source = sensor.controlSource()) return std::string(source->displayName());
    // A sensor with no id searches for an empty id and usually falls back to "Sensor".
    const std::string id = sensor.sensorID().value_or(std::string());
    const auto found = std::find_if(deviceSensors.begin(), deviceSensors.end(),
                                    [&](const DeviceSensorReading& r) { return r.id == id; });
    return found != deviceSensors.end() ? found->name : std::string(unknownSensorName);
}

}  // namespace brevanto::ModeSensorPickerLogic
