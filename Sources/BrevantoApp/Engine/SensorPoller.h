#pragma once
// The sensor poller: an actor that hands the control loop one consistent
// reading of the machine per pass. The SMC sensors and the HID temperature
// sensors are re-read at most once a second and otherwise repeated from a
// cache; every fan is read on every pass.
//
// It works over one SMC key bridge (shared with the driver, which serialises
// the kernel calls), through a sensor discovery and a fan reader built over
// it, and one HID sensor source made on first use. A poller without a bridge
// answers empty snapshots.
//
// Each operation runs on the poller's own thread without waiting inside, so
// snapshots and primes never interleave.
#include "BrevantoSMC/HIDSensorSource.h"
#include "BrevantoSMC/SMCFanReader.h"
#include "BrevantoSMC/SensorDiscovery.h"
#include "BrevantoShared/SensorModels.h"
#include "Platform/Concurrency/Actor.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/HIDEventSystem.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevanto {

class SMCKernelBridge;

// A list of sensors that never changes once made, shared by every snapshot
// that carries it: a pass that repeats the last refresh copies a pointer, not
// the sensors. Read like the vector it holds; a vector converts to one.
class SharedSensorList {
public:
    using List = std::vector<SMCSensor>;
    using value_type = SMCSensor;
    using const_iterator = List::const_iterator;
    using iterator = List::const_iterator;

    SharedSensorList();
    SharedSensorList(List sensors);
    SharedSensorList(std::initializer_list<SMCSensor> sensors) : SharedSensorList(List(sensors)) {}

    const List& get() const { return *sensors_; }
    operator const List&() const { return *sensors_; }
    const List& operator*() const { return *sensors_; }
    const List* operator->() const { return sensors_.get(); }

    List::const_iterator begin() const { return sensors_->begin(); }
    List::const_iterator end() const { return sensors_->end(); }
    std::size_t size() const { return sensors_->size(); }
    bool empty() const { return sensors_->empty(); }
    const SMCSensor& operator[](std::size_t index) const { return (*sensors_)[index]; }
    const SMCSensor& front() const { return sensors_->front(); }
    const SMCSensor& back() const { return sensors_->back(); }

    // Whether both hold the very same list (not merely equal sensors).
    bool sharesWith(const SharedSensorList& other) const { return sensors_ == other.sensors_; }

    friend bool operator==(const SharedSensorList& a, const SharedSensorList& b) {
        return a.sensors_ == b.sensors_ || *a.sensors_ == *b.sensors_;
    }
    friend bool operator==(const SharedSensorList& a, const List& b) { return *a.sensors_ == b; }

private:
    std::shared_ptr<const List> sensors_;
};

class SensorPoller final : public Actor {
public:
    struct Snapshot {
        SharedSensorList temperatureSensors;  // temperature-class SMC sensors of the last refresh
        SharedSensorList allSensors;          // SMC sensors of the last refresh, then the HID sensors
        std::vector<FanStatus> fans;          // every fan, read by this call, in index order
        bool smcAvailable = false;            // the poller has a bridge
        bool sensorsRefreshed = false;        // this call refreshed the sensor lists

        bool operator==(const Snapshot&) const = default;
    };

    // Sensors are refreshed when at least this long has passed since the last refresh.
    static constexpr Duration kRefreshInterval = std::chrono::seconds(1);
    // A key walk that finds nothing is tried again only after a back-off that
    // starts here and doubles after every further empty walk, up to the maximum.
    static constexpr Duration kFirstDiscoveryRetry = std::chrono::seconds(1);
    static constexpr Duration kMaxDiscoveryRetry = std::chrono::seconds(30);
    // Prefix of the ids and keys of HID sensors.
    static constexpr std::string_view kHIDKeyPrefix = "hid:";

    // `continuous` is the clock that keeps counting while the machine sleeps;
    // `hid` the event system the HID source reads (the process's when null).
    SensorPoller(std::shared_ptr<SMCKernelBridge> bridge, std::shared_ptr<MonotonicClock> continuous,
                 std::shared_ptr<hid::EventSystem> hid = nullptr);
    ~SensorPoller() override;

    // Walks the SMC's keys once when nothing has been discovered yet.
    QCoro::Task<void> prime();
    // One reading of the machine.
    QCoro::Task<Snapshot> snapshot();

    bool hasBridge() const { return bridge_ != nullptr; }

    // The display name of a HID product name: "PMU tdie" + integer → "Die
    // Sensor " + integer, "NAND CH0 temp" → "SSD (NAND)", "gas gauge battery"
    // → "Battery (Gas Gauge)", anything else unchanged.
    static std::string friendlyHIDName(std::string_view productName);
    // A HID reading as a sensor record.
    static SMCSensor hidSensor(const HIDSensorReading& reading);

private:
    void discoverIfDue(Instant now);
    Snapshot takeSnapshot();
    std::vector<SMCSensor> mappedHIDSensors();

    const std::shared_ptr<SMCKernelBridge> bridge_;
    const std::optional<SensorDiscovery> discovery_;
    const std::optional<SMCFanReader> fanReader_;
    const std::shared_ptr<MonotonicClock> clock_;
    const std::shared_ptr<hid::EventSystem> hidSystem_;

    // Touched only on the poller's thread.
    std::vector<TrackedSensor> discovered_;
    std::unique_ptr<HIDSensorSource> hidSource_;
    SharedSensorList cachedTemperatureOnly_;
    SharedSensorList cachedAllSensors_;
    std::optional<Instant> lastSensorRefreshAt_;
    std::optional<Instant> nextDiscoveryAt_;
    Duration discoveryRetry_ = kFirstDiscoveryRetry;
};

}  // namespace brevanto
