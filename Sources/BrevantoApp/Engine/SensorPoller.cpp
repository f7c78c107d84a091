/*
 * Builds each snapshot on the actor's thread. The SMC sensors are discovered once, with a doubling
 * back-off while the key walk finds nothing, and are then refreshed through the discovery at most
 * once per refresh interval. The HID readings are appended to the all-sensors list at that same
 * refresh. Between refreshes the two cached lists are handed out as shared pointers, while the
 * fans are read anew on every call. prime and snapshot both hop onto the actor, so the discovery
 * state and the caches are touched only there.
 */
#include "BrevantoApp/Engine/SensorPoller.h"

#include "BrevantoSMC/SMCKernelBridge.h"
#include "Platform/Foundation/Format.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <utility>

namespace brevanto {

namespace {

// The one empty list every snapshot without sensors shares.
const std::shared_ptr<const SharedSensorList::List>& noSensors() {
    // Allocated once and never deleted, so the returned reference stays valid even while other
    // statics are destroyed at exit.
    static const auto* const none = new std::shared_ptr<const SharedSensorList::List>(
        std::make_shared<const SharedSensorList::List>());
    return *none;
}

}  // namespace

// A default list points at the shared empty list, so sensors_ is never null and the accessors can
// dereference it unchecked.
SharedSensorList::SharedSensorList() : sensors_(noSensors()) {}

// Any empty vector maps to the shared empty list too, so two separately made empty lists compare
// true with sharesWith.
SharedSensorList::SharedSensorList(List sensors)
    : sensors_(sensors.empty() ? noSensors() : std::make_shared<const List>(std::move(sensors))) {}

// The discovery and the fan reader exist exactly when the bridge does, and takeSnapshot tests them
// rather than the bridge. They are built from bridge_, not the moved-from parameter, which works
// because bridge_ is declared before them.
SensorPoller::SensorPoller(std::shared_ptr<SMCKernelBridge> bridge, std::shared_ptr<MonotonicClock> continuous,
                           std::shared_ptr<hid::EventSystem> hid)
    : Actor("com.brevanto.sensorpoller"),
      bridge_(std::move(bridge)),
      discovery_(bridge_ ? std::optional<SensorDiscovery>(SensorDiscovery(bridge_)) : std::nullopt),
      fanReader_(bridge_ ? std::optional<SMCFanReader>(SMCFanReader(bridge_)) : std::nullopt),
      clock_(std::move(continuous)),
      hidSystem_(std::move(hid)) {}

SensorPoller::~SensorPoller() { stopActor(); }

QCoro::Task<void> SensorPoller::prime() {
    co_await onActor([this]() -> QCoro::Task<void> {
        if (discovery_) discoverIfDue(clock_->now());
        co_return;
    });
}

QCoro::Task<SensorPoller::Snapshot> SensorPoller::snapshot() {
    co_return co_await onActor([this]() -> QCoro::Task<Snapshot> { co_return takeSnapshot(); });
}

void SensorPoller::discoverIfDue(Instant now) {
    // Once any sensor is found, no further walk happens; later passes only refresh what was found.
    if (!discovered_.empty()) return;
    if (nextDiscoveryAt_ && now < *nextDiscoveryAt_) return;
    discovered_ = discovery_->discoverAll(now);
    if (discovered_.empty()) {
        // An SMC that lists nothing now may list its keys later, but walking
        // it on every pass would cost a full walk ten times a second.
        nextDiscoveryAt_ = now + discoveryRetry_;
        // For example, empty walks at 0 s, 1 s, 3 s and 7 s wait 1, 2, 4 and 8 s before the next
        // one; the wait stops growing at 30 s.
        discoveryRetry_ = std::min(discoveryRetry_ * 2, kMaxDiscoveryRetry);
    } else {
        nextDiscoveryAt_.reset();
        discoveryRetry_ = kFirstDiscoveryRetry;
    }
}

SensorPoller::Snapshot SensorPoller::takeSnapshot() {
    if (!discovery_ || !fanReader_) return {};

    const Instant now = clock_->now();
    discoverIfDue(now);

    bool refreshed = false;
    // The first call always refreshes, and after that only once a full interval has passed: calls
    // at 0, 0.4 and 1.0 s refresh at 0 and 1.0 s.
    if (!lastSensorRefreshAt_ || now - *lastSensorRefreshAt_ >= kRefreshInterval) {
        lastSensorRefreshAt_ = now;
        discovered_ = discovery_->refresh(std::move(discovered_), now);
        std::vector<SMCSensor> all = SensorDiscovery::sensorsOf(discovered_);
        std::vector<SMCSensor> temperatureOnly;
        temperatureOnly.reserve(all.size());
        for (const auto& sensor : all) {
            // The temperature list is filtered before the HID sensors are appended, so it holds
            // SMC sensors only.
            if (sensor.sensorClass == SensorClass::temperature) temperatureOnly.push_back(sensor);
        }
        std::vector<SMCSensor> hid = mappedHIDSensors();
        all.reserve(all.size() + hid.size());
        std::move(hid.begin(), hid.end(), std::back_inserter(all));
        // New lists: the snapshots already handed out keep the ones they hold.
        cachedAllSensors_ = SharedSensorList(std::move(all));
        cachedTemperatureOnly_ = SharedSensorList(std::move(temperatureOnly));
        refreshed = true;
    }

    // Between refreshes every snapshot shares the same lists.
    Snapshot snap;
    snap.temperatureSensors = cachedTemperatureOnly_;
    snap.allSensors = cachedAllSensors_;
    snap.fans = fanReader_->allFans();
    snap.smcAvailable = true;
    snap.sensorsRefreshed = refreshed;
    return snap;
}

std::vector<SMCSensor> SensorPoller::mappedHIDSensors() {
    if (!hidSource_) {
        hidSource_ = hidSystem_ ? std::make_unique<HIDSensorSource>(hidSystem_) : std::make_unique<HIDSensorSource>();
    }
    std::vector<SMCSensor> sensors;
    for (const auto& reading : hidSource_->readAll()) sensors.push_back(hidSensor(reading));
    return sensors;
}

SMCSensor SensorPoller::hidSensor(const HIDSensorReading& reading) {
    // The prefixed name serves as both id and key: a reading named "NAND CH0 temp" becomes
    // "hid:NAND CH0 temp", shown as "SSD (NAND)".
    const std::string id = std::string(kHIDKeyPrefix) + reading.name;
    return SMCSensor{id,
                     id,
                     friendlyHIDName(reading.name),
                     SensorCategory::enclosure,
                     reading.celsius,
                     SensorClass::temperature,
                     std::string(SensorClass(SensorClass::temperature).unit())};
}

std::string SensorPoller::friendlyHIDName(std::string_view productName) {
    constexpr std::string_view diePrefix = "PMU tdie";
    // Examples: "PMU tdie12" gives "Die Sensor 12" and "PMU tdie-3" gives "Die Sensor -3", while
    // "PMU tdie" and "PMU tdie 3" stay as given.
    if (productName.starts_with(diePrefix)) {
        std::string_view rest = productName.substr(diePrefix.size());
        // A whole decimal integer: an optional sign, then digits only.
        bool negative = false;
        if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
            negative = rest.front() == '-';
            rest.remove_prefix(1);
        }
        const bool digitsOnly =
            !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digitsOnly) {
            std::int64_t magnitude = 0;
            const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude);
            // A digit run too long for 64 bits fails here, and the name is then returned
            // unchanged.
            if (error == std::errc() && end == rest.data() + rest.size()) {
                return "Die Sensor " + Format::integer(negative ? -magnitude : magnitude);
            }
        }
    }
    if (productName == "NAND CH0 temp") return "SSD (NAND)";
    if (productName == "gas gauge battery") return "Battery (Gas Gauge)";
    return std::string(productName);
}

}  // namespace brevanto
