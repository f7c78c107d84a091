#pragma once
// Turns the SMC's flat key space into sensors: walks every key once, keeps the
// ones the classifier recognises, and later refreshes their values.
//
// Each sensor carries the instant its value was last read successfully. A
// sensor whose reads keep failing keeps its last value for a short while, so a
// transient failure never blanks a reading; once it has gone unread for
// `kStaleAfter` it has no value (currentTemp is NaN) rather than an old one
// shown as live.
#include "BrevantoShared/SensorModels.h"
#include "Platform/Foundation/Clock.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace brevanto {

class SMCKernelBridge;

struct TrackedSensor {
    SMCSensor sensor;   // currentTemp is NaN while the sensor has no value
    Instant lastGoodAt;  // when its value was last read successfully

    bool hasValue() const { return !std::isnan(sensor.currentTemp); }
    std::optional<double> value() const {
        return hasValue() ? std::optional<double>(sensor.currentTemp) : std::nullopt;
    }
    bool operator==(const TrackedSensor&) const = default;
};

class SensorDiscovery {
public:
    // The walk never asks for more indexes than this, whatever "#KEY" says.
    static constexpr std::uint32_t kMaxKeyIndexes = 65536;
    // This many failing indexes in a row end the walk.
    static constexpr int kMaxConsecutiveIndexFailures = 64;
    // A sensor unread for this long has no value.
    static constexpr Duration kStaleAfter = std::chrono::seconds(5);

    explicit SensorDiscovery(std::shared_ptr<SMCKernelBridge> bridge);

    // Every recognised sensor except class `other`, in the SMC's key order,
    // each read at `now`. Never throws: failures give fewer or no sensors.
    std::vector<TrackedSensor> discoverAll(Instant now) const;
    // discoverAll() kept to temperature sensors.
    std::vector<TrackedSensor> discover(Instant now) const;
    // The same sensors in the same order with values read at `now`. A failed
    // read or an implausible temperature keeps the previous value until the
    // sensor has gone unread for kStaleAfter, and then leaves it without one.
    std::vector<TrackedSensor> refresh(std::vector<TrackedSensor> sensors, Instant now) const;

    // The plain sensor records of a tracked list, order kept.
    static std::vector<SMCSensor> sensorsOf(const std::vector<TrackedSensor>& tracked);

private:
    std::optional<double> readValue(const std::string& key) const;
    std::shared_ptr<SMCKernelBridge> bridge_;
};

}  // namespace brevanto
