// Derived sensor state: the device-sensor rows and their histories, the
// control temperature, the displayed temperatures, and the small values read
// from them.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <cmath>

#include "BrevantoShared/SensorSelection.h"
#include "BrevantoShared/TemperatureFormat.h"
#include "Platform/Foundation/Format.h"

namespace brevanto {

namespace {

// The value of the first row with `id`.
std::optional<double> rowValue(const std::vector<DeviceSensorReading>& rows, const std::string& id) {
    for (const DeviceSensorReading& row : rows) {
        if (row.id == id) return row.value;
    }
    return std::nullopt;
}

// For example, 100 °C becomes 100 × 9 / 5 + 32 = 212 °F.
double inDisplayUnit(double celsius, bool fahrenheit) { return fahrenheit ? celsius * 9 / 5 + 32 : celsius; }

}  // namespace

// Order matters here: the fixed row list is built first so history and the by-id lookups see this
// pass's readings, `deviceSensors` is stored before `refreshDeviceSensorsDisplay` reads it, and
// `displayedTemperature` is stored before `refreshHeroDisplayTemperature` converts it.
void BrevantoEngine::refreshDerivedSensorState(bool recordHistory) {
    const std::vector<SMCSensor>& sensors = availableSensors();
    const DeviceSensorMap::CoreCounts& counts = coreCounts();
    std::vector<DeviceSensorReading> list = DeviceSensorMap::fixedList(sensors, counts);
    if (recordHistory) appendSensorHistory(list);
    // A sensor naming an aggregate source is computed from the raw sensors; any other is looked up
    // by id among this pass's fixed rows.
    const auto valueOf = [&](const ModeSensor& sensor) -> std::optional<double> {
        if (const auto source = sensor.controlSource()) return DeviceSensorMap::aggregate(*source, sensors, counts);
        return rowValue(list, sensor.sensorID().value_or(std::string()));
    };

    const std::optional<double> aggregate = DeviceSensorMap::aggregate(controlSource(), sensors, counts);
    const std::optional<double> trusted = SensorSelection::trustedMaxTemperature(sensors);
    const CustomMode* mode = findActiveCustomMode();

    // The mode's own sensor, else the engine's control source.
    const std::optional<double> chosen = mode ? valueOf(mode->controlSensor) : aggregate;
    // When the mode's sensor yields nothing, control falls back to the engine's aggregate, but
    // `controlSourceUnavailable` still reports the miss. With neither that nor a trusted maximum,
    // the temperature is 0 and `hasControlReading` is false, which is what tells 0 apart from a
    // real reading.
    const std::optional<double> control = chosen ? chosen : aggregate;
    controlSourceUnavailable.assign(!chosen.has_value());
    hasControlReading.assign(control.has_value() || trusted.has_value());
    controlTemperature.assign(control.value_or(trusted.value_or(0.0)));

    std::optional<double> displayed;
    // A mode that drives the main readout shows its display sensor, or its control sensor when it
    // has none; otherwise the menu-bar source's aggregate is shown, else the control aggregate.
    if (mode && mode->drivesMainReadout) {
        displayed = valueOf(mode->displaySensor.value_or(mode->controlSensor));
    } else if (const auto source = menuBarTempSource().aggregateSource()) {
        displayed = DeviceSensorMap::aggregate(*source, sensors, counts);
    } else {
        displayed = aggregate;
    }

    deviceSensors.assign(std::move(list));
    refreshDeviceSensorsDisplay();
    displayedTemperature.assign(displayed.value_or(trusted.value_or(0.0)));
    refreshHeroDisplayTemperature();
}

void BrevantoEngine::appendSensorHistory(const std::vector<DeviceSensorReading>& readings) {
    for (const DeviceSensorReading& reading : readings) {
        // Rows without a value or with a non-finite value leave their history unchanged.
        if (!reading.value || !std::isfinite(*reading.value)) continue;
        sensorHistory.modify([&](std::map<std::string, std::vector<double>>& histories) {
            std::vector<double>& values = histories[reading.id];
            values.push_back(*reading.value);
            // Only the newest `sensorHistoryLimit` values are kept: with a limit of 3 and a fourth
            // value pushed, the oldest one is erased.
            if (values.size() > sensorHistoryLimit) {
                values.erase(values.begin(), values.end() - static_cast<std::ptrdiff_t>(sensorHistoryLimit));
            }
        });
    }
}

void BrevantoEngine::refreshDeviceSensorsDisplay() {
    const std::vector<DeviceSensorReading>& rows = deviceSensors();
    const std::vector<DeviceSensorReading>& shown = deviceSensorsDisplay();
    // A change in length counts as a difference; otherwise rows are compared pairwise, so new
    // readings that leave every row's text unchanged do not reassign the display list.
    bool differs = rows.size() != shown.size();
    for (std::size_t i = 0; !differs && i < rows.size(); ++i) {
        differs = rowsDisplayDifferently(shown[i], rows[i], useFahrenheit(), preciseTemperatures());
    }
    if (differs) deviceSensorsDisplay.assign(rows);
}

bool BrevantoEngine::rowsDisplayDifferently(const DeviceSensorReading& a, const DeviceSensorReading& b,
                                            bool fahrenheit, bool precise) {
    if (a.id != b.id) return true;
    if (a.value.has_value() != b.value.has_value()) return true;
    // Both rows are without a value, so they show the same.
    if (!a.value) return false;
    // The row's own text decides.
    return TemperatureFormat::value(*a.value, fahrenheit, precise) !=
           TemperatureFormat::value(*b.value, fahrenheit, precise);
}

void BrevantoEngine::refreshHeroDisplayTemperature() {
    const double x = inDisplayUnit(displayedTemperature(), useFahrenheit());
    // One decimal when precise temperatures are on, else whole degrees: 45.5 °C shows as 46.
    heroDisplayTemperature.assign(Format::roundHalfAwayFromZero(x, preciseTemperatures() ? 1 : 0));
}

std::vector<double> BrevantoEngine::history(const std::string& id) const {
    const auto& histories = sensorHistory();
    const auto found = histories.find(id);
    // Returns a copy; an id with no recorded history gives an empty vector.
    return found == histories.end() ? std::vector<double>{} : found->second;
}

std::string BrevantoEngine::displayedTemperatureSourceLabel() const {
    const ControlSource source = menuBarTempSource().aggregateSource().value_or(controlSource());
    switch (source) {
        case ControlSource::hottest: return "Hottest";
        case ControlSource::cpuAverage: return "CPU";
        case ControlSource::cpuPerformance: return "CPU P";
        case ControlSource::cpuEfficiency: return "CPU E";
        case ControlSource::gpuAverage: return "GPU";
    }
    // Reached only for a value outside the listed cases.
    return "Hottest";
}

std::optional<double> BrevantoEngine::temperature(const ModeSensor& sensor) const {
    if (const auto source = sensor.controlSource()) {
        return DeviceSensorMap::aggregate(*source, availableSensors(), coreCounts());
    }
    // Same rule as `valueOf` in `refreshDerivedSensorState`, but ids are looked up in the stored
    // `deviceSensors` rows.
    return rowValue(deviceSensors(), sensor.sensorID().value_or(std::string()));
}

double BrevantoEngine::menuBarFanFraction() const {
    // Uses the fastest fan with a finite speed: with min 1000, max 5000 and current 3000 RPM the
    // fraction is 0.5. No such fan, a span that is not positive or a NaN result all give 0, and
    // readings outside the range are clamped to 0–1.
    const FanStatus* fastest = nullptr;
    for (const auto& [id, fan] : fans()) {
        if (!std::isfinite(fan.currentRPM)) continue;
        if (!fastest || fan.currentRPM > fastest->currentRPM) fastest = &fan;
    }
    if (!fastest) return 0;
    const double span = fastest->maxRPM - fastest->minRPM;
    if (!(span > 0)) return 0;
    const double fraction = (fastest->currentRPM - fastest->minRPM) / span;
    return std::isnan(fraction) ? 0 : clamped(fraction, 0.0, 1.0);
}

}  // namespace brevanto
