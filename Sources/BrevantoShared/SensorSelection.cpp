/*
 * Implements the live-reading test, the named-sensor test and the trusted maximum, which keeps
 * only temperature-class sensors whose name differs from their key.
 */
#include "BrevantoShared/SensorSelection.h"

#include <cmath>

namespace brevanto {

bool SensorSelection::isLive(double value) {
    // Example: 12.0 is not live and 12.1 is; isfinite also rejects +infinity.
    return std::isfinite(value) && value > activeSiliconFloor;
}

bool SensorSelection::isNamed(const SMCSensor& sensor) {
    return sensor.name != sensor.key;
}

std::optional<double> SensorSelection::trustedMaxTemperature(const std::vector<SMCSensor>& sensors) {
    std::optional<double> best;
    for (const SMCSensor& sensor : sensors) {
        // A sensor the classifier left under its own key, such as "TC", never counts.
        if (sensor.sensorClass != SensorClass::temperature || !isNamed(sensor)) {
            continue;
        }
        // An unreadable value must neither win nor hide the real maximum.
        if (!std::isfinite(sensor.currentTemp)) {
            continue;
        }
        if (!best || sensor.currentTemp > *best) {
            best = sensor.currentTemp;
        }
    }
    return best;
}

}  // namespace brevanto
