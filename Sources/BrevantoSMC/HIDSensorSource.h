#pragma once
// Temperatures from the HID event system's temperature services (die sensors
// of the power-management unit, the storage's NAND channels, the battery's gas
// gauge and the like), reduced to one value per product name. Reading needs no
// privilege and never fails: whatever cannot be read contributes nothing.
//
// A source is used from one actor only (the sensor poller); it has no lock.
#include "Platform/HIDEventSystem.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brevanto {

struct HIDSensorReading {
    std::string name;  // the service's product name
    double celsius = 0;

    bool operator==(const HIDSensorReading&) const = default;
};

class HIDSensorSource {
public:
    // The temperature services: vendor usage page 0xff00, usage 5.
    static constexpr std::int64_t kTemperatureUsagePage = 0xff00;
    static constexpr std::int64_t kTemperatureUsage = 5;
    // Readings outside this range (ends included) are dropped as implausible.
    static constexpr double kMinimumCelsius = -40;
    static constexpr double kMaximumCelsius = 130;

    // A client of the process's event system.
    HIDSensorSource();
    // A client of `system`. Creates the client and restricts it to the
    // temperature services; a client that cannot be created leaves every read
    // empty.
    explicit HIDSensorSource(const std::shared_ptr<hid::EventSystem>& system);

    HIDSensorSource(const HIDSensorSource&) = delete;
    HIDSensorSource& operator=(const HIDSensorSource&) = delete;

    bool hasClient() const { return client_ != nullptr; }

    // The current readings, one per product name, in the order the names first
    // appear among the services. The services are asked for anew on every
    // call, so services that come and go are followed.
    std::vector<HIDSensorReading> readAll() const;

    // Drops pairs with an empty or "?" name and values that are not numbers
    // within the plausible range, then gives one reading per name (in order of
    // first appearance) holding the median of that name's values.
    static std::vector<HIDSensorReading> aggregate(const std::vector<std::pair<std::string, double>>& samples);

private:
    std::unique_ptr<hid::EventSystemClient> client_;
};

}  // namespace brevanto
