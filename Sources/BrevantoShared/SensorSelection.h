#pragma once
// Which readings count as live, and the trusted hottest reading.
#include <optional>
#include <vector>

#include "BrevantoShared/SensorModels.h"

namespace brevanto {

struct SensorSelection {
    SensorSelection() = delete;

    // A silicon temperature at or below this many °C is a parked or unread
    // sensor, not a reading.
    static constexpr double activeSiliconFloor = 12.0;

    // True for a finite value strictly above the live floor. NaN and the
    // infinities never count as a reading.
    static bool isLive(double value);

    // True when the classifier gave the sensor a name of its own (its name
    // differs from its key).
    static bool isNamed(const SMCSensor& sensor);

    // The largest value of the named temperature-class sensors; the live floor
    // is not applied, but non-finite values are skipped. Nothing when there is
    // no such sensor with a finite value.
    static std::optional<double> trustedMaxTemperature(const std::vector<SMCSensor>& sensors);
};

}  // namespace brevanto
