/*
 * Maps the two readout settings to their stored raw values, display names and JSON, and lists
 * their cases in declaration order. It also lets the label model publish a state only when it
 * differs from the held one. A new case needs an arm in every switch here and a slot in its
 * allCases array, whose size is written out by hand. update must run on the main thread;
 * subscribers receive each kept state through the stateChanged signal.
 */
#include "BrevantoApp/Engine/EngineReadouts.h"

#include "Platform/Concurrency/ThreadContext.h"
#include "Platform/Foundation/RawValue.h"

namespace brevanto {

// MARK: - MenuBarReadout

std::string_view MenuBarReadout::rawValue() const {
    switch (value_) {
        case none: return "none";
        case controlTemperature: return "controlTemperature";
        case hottestFan: return "hottestFan";
        case both: return "both";
        case hottestSensor: return "hottestSensor";
    }
    // Reached only when value_ holds a number outside the enum; the caller then gets an empty
    // view.
    return "";
}

std::string_view MenuBarReadout::displayName() const {
    switch (value_) {
        case none: return "Off";
        case controlTemperature: return "Temperature";
        case hottestFan: return "Fan speed";
        case both: return "Temperature & fan speed";
        case hottestSensor: return "Hottest Sensor";
    }
    return "";
}

bool MenuBarReadout::showsTemperature() const {
    // hottestSensor counts as a temperature readout, so it reports a temperature but no fan speed.
    return value_ == controlTemperature || value_ == both || value_ == hottestSensor;
}

bool MenuBarReadout::showsFanSpeed() const { return value_ == hottestFan || value_ == both; }

const std::array<MenuBarReadout, 5>& MenuBarReadout::allCases() {
    // Same order as the enum declaration; the array's size of 5 must change with any new case.
    static const std::array<MenuBarReadout, 5> cases{none, controlTemperature, hottestFan, both, hottestSensor};
    return cases;
}

std::optional<MenuBarReadout> MenuBarReadout::fromRaw(std::string_view raw) {
    return caseWithRawValue<MenuBarReadout>(raw);
}

MenuBarReadout MenuBarReadout::fromJson(const Json& value) {
    return JsonCoding::decodeRawValue<MenuBarReadout>(value, "MenuBarReadout");
}

// Writes the bare raw value as a JSON string, the form fromJson reads back.
Json toJson(MenuBarReadout readout) { return Json(std::string(readout.rawValue())); }

// MARK: - MenuBarTempSource

std::string_view MenuBarTempSource::rawValue() const {
    switch (value_) {
        case control: return "control";
        case hottest: return "hottest";
        case cpuAverage: return "cpuAverage";
        case cpuPerformance: return "cpuPerformance";
        case cpuEfficiency: return "cpuEfficiency";
        case gpuAverage: return "gpuAverage";
    }
    return "";
}

std::string_view MenuBarTempSource::displayName() const {
    switch (value_) {
        case control: return "Control temperature";
        case hottest: return "Hottest Sensor";
        case cpuAverage: return "CPU Core Average";
        case cpuPerformance: return "CPU Performance";
        case cpuEfficiency: return "CPU Efficiency";
        case gpuAverage: return "GPU Average";
    }
    return "";
}

std::optional<ControlSource> MenuBarTempSource::aggregateSource() const {
    // Every case except control maps one-to-one onto the ControlSource of the same name.
    switch (value_) {
        case control: return std::nullopt;
        case hottest: return ControlSource::hottest;
        case cpuAverage: return ControlSource::cpuAverage;
        case cpuPerformance: return ControlSource::cpuPerformance;
        case cpuEfficiency: return ControlSource::cpuEfficiency;
        case gpuAverage: return ControlSource::gpuAverage;
    }
    return std::nullopt;
}

const std::array<MenuBarTempSource, 6>& MenuBarTempSource::allCases() {
    static const std::array<MenuBarTempSource, 6> cases{control,        hottest,       cpuAverage,
                                                        cpuPerformance, cpuEfficiency, gpuAverage};
    return cases;
}

std::optional<MenuBarTempSource> MenuBarTempSource::fromRaw(std::string_view raw) {
    return caseWithRawValue<MenuBarTempSource>(raw);
}

MenuBarTempSource MenuBarTempSource::fromJson(const Json& value) {
    return JsonCoding::decodeRawValue<MenuBarTempSource>(value, "MenuBarTempSource");
}

Json toJson(MenuBarTempSource source) { return Json(std::string(source.rawValue())); }

// MARK: - MenuBarLabelModel

void MenuBarLabelModel::update(const MenuBarLabelState& state) {
    BREVANTO_ASSERT_MAIN_THREAD();
    // Equal states are dropped so subscribers see no repeats. Equality covers every field, so a
    // change in spinTier alone still publishes.
    if (state == state_) return;
    state_ = state;
    emit stateChanged(state_);
}

}  // namespace brevanto
