/*
 * Walks the SMC key index space through a shared bridge, reads and classifies each key's value
 * into tracked sensors, and later refreshes those values. discoverAll reads #KEY and visits
 * indexes up to the capped count. It skips keys that fail or that the classifier marks other, and
 * stops after a run of failed indexes; discover keeps only temperatures. refresh rereads each
 * sensor, stamps lastGoodAt on a usable value and sets the value to NaN once it has gone unread
 * for kStaleAfter.
 */
#include "BrevantoSMC/SensorDiscovery.h"

#include "BrevantoShared/SMCDataCodec.h"
#include "BrevantoShared/SensorClassifier.h"
#include "BrevantoSMC/SMCKernelBridge.h"
#include "Platform/Foundation/Log.h"

#include <algorithm>
#include <limits>

namespace brevanto {
namespace {

SensorCategory categoryFor(std::string_view key, SensorClass sensorClass) {
    // Every non-temperature class is enclosure. Temperatures are sorted by their first two
    // characters, so TC0P is cpu, Tg05 is gpu and an unlisted prefix such as TA0P is enclosure.
    if (sensorClass != SensorClass::temperature) return SensorCategory::enclosure;
    const std::string_view prefix = key.substr(0, 2);
    if (prefix == "Tp" || prefix == "Te" || prefix == "TC") return SensorCategory::cpu;
    if (prefix == "Tg" || prefix == "TG") return SensorCategory::gpu;
    if (prefix == "Tm" || prefix == "TM") return SensorCategory::memory;
    if (prefix == "TB" || prefix == "Tb") return SensorCategory::battery;
    if (prefix == "Tn" || prefix == "Tf") return SensorCategory::neuralEngine;
    return SensorCategory::enclosure;
}

// The number of keys the SMC reports, or none when it cannot be read or is no
// whole number of keys at all.
std::optional<long long> readKeyCount(SMCKernelBridge& bridge) {
    double value;
    try {
        value = bridge.read("#KEY");
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // This is the same range check as the bridge's keyCount, but a failure gives none instead of a
    // throw.
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<long long>(value);
}

}  // namespace

SensorDiscovery::SensorDiscovery(std::shared_ptr<SMCKernelBridge> bridge) : bridge_(std::move(bridge)) {}

std::optional<double> SensorDiscovery::readValue(const std::string& key) const {
    try {
        const SMCKernelBridge::RawValue raw = bridge_->readRaw(key);
        return SMCDataCodec::decode(raw.bytes, raw.type);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<TrackedSensor> SensorDiscovery::discoverAll(Instant now) const {
    std::vector<TrackedSensor> sensors;
    if (!bridge_) return sensors;
    const std::optional<long long> count = readKeyCount(*bridge_);
    // A count of zero or less gives no sensors.
    if (!count || *count < 1) return sensors;

    // A count of 70000 walks 65536 indexes.
    const auto indexes = static_cast<std::uint32_t>(std::min<long long>(*count, kMaxKeyIndexes));
    if (*count > kMaxKeyIndexes) {
        Log::smc().notice("SMC reports %{public}d keys; walking the first %{public}d", *count, indexes);
    }
    // At most 512 slots are reserved; a longer list grows as needed.
    sensors.reserve(static_cast<std::size_t>(std::min<long long>(*count, 512)));

    int failedInARow = 0;
    for (std::uint32_t index = 0; index < indexes; ++index) {
        std::string key;
        try {
            key = bridge_->key(index);
            // Each successful index resets the run, so only 64 failures back to back end the walk;
            // scattered failures are just skipped.
            failedInARow = 0;
        } catch (const std::exception&) {
            if (++failedInARow >= kMaxConsecutiveIndexFailures) {
                Log::smc().notice("SMC key walk stopped at index %{public}d after %{public}d failed indexes in a row",
                                  index, failedInARow);
                break;
            }
            continue;
        }
        if (key.size() != 4) continue;  // not four bytes of UTF-8

        // raw needs a value before the try; readRaw overwrites this placeholder.
        SMCKernelBridge::RawValue raw{{}, SMCDataType::other(0)};
        double value;
        try {
            raw = bridge_->readRaw(key);
            value = SMCDataCodec::decode(raw.bytes, raw.type);
        } catch (const std::exception&) {
            continue;
        }
        auto [sensorClass, name] = SensorClassifier::classify(key, raw.type, value);
        // Keys the classifier marks other are dropped.
        if (sensorClass == SensorClass::other) continue;
        SMCSensor sensor{key, key, std::move(name), categoryFor(key, sensorClass), value, sensorClass,
                         std::string(sensorClass.unit())};
        sensors.push_back(TrackedSensor{std::move(sensor), now});
    }
    return sensors;
}

std::vector<TrackedSensor> SensorDiscovery::discover(Instant now) const {
    std::vector<TrackedSensor> all = discoverAll(now);
    std::erase_if(all, [](const TrackedSensor& t) { return t.sensor.sensorClass != SensorClass::temperature; });
    return all;
}

std::vector<TrackedSensor> SensorDiscovery::refresh(std::vector<TrackedSensor> sensors, Instant now) const {
    for (TrackedSensor& tracked : sensors) {
        // Without a bridge every read fails, so each sensor moves toward stale.
        const std::optional<double> value = bridge_ ? readValue(tracked.sensor.key) : std::nullopt;
        const bool usable = value && (tracked.sensor.sensorClass != SensorClass::temperature ||
                                      SensorClassifier::isPlausibleTemperature(*value));
        if (usable) {
            tracked.sensor.currentTemp = *value;
            tracked.lastGoodAt = now;
        } else if (now - tracked.lastGoodAt >= kStaleAfter) {
            tracked.sensor.currentTemp = std::numeric_limits<double>::quiet_NaN();
        }
    }
    return sensors;
}

std::vector<SMCSensor> SensorDiscovery::sensorsOf(const std::vector<TrackedSensor>& tracked) {
    std::vector<SMCSensor> out;
    out.reserve(tracked.size());
    for (const TrackedSensor& t : tracked) out.push_back(t.sensor);
    return out;
}

}  // namespace brevanto
