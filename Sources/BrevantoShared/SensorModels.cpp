/*
 * Gives the sensor enumerations their raw values, display texts, units and case lists, and
 * converts them and the SMCSensor and FanStatus records to and from JSON. Enumerations are written
 * as their raw-value strings. Records are written as objects keyed by field name and read back
 * through the JsonCoding require helpers. SMCSensor equality and both record hashes are defined
 * here, and each hash mixes exactly the fields its equality compares, so a NaN reading hashes the
 * same way it compares.
 */
#include "BrevantoShared/SensorModels.h"
#include "Platform/Foundation/RawValue.h"

#include <cmath>

namespace brevanto {

using namespace JsonCoding;

// ---- SensorCategory ------------------------------------------------------------

std::string_view SensorCategory::rawValue() const {
    switch (value_) {
        case cpu: return "cpu";
        case gpu: return "gpu";
        case neuralEngine: return "neuralEngine";
        case memory: return "memory";
        case battery: return "battery";
        case enclosure: return "enclosure";
    }
    // Each switch covers all six cases, so this empty string is reached only for a stored value
    // outside them.
    return "";
}

// Text for display only; JSON in this file is always written with rawValue, never with this.
std::string_view SensorCategory::displayName() const {
    switch (value_) {
        case cpu: return "CPU";
        case gpu: return "GPU";
        case neuralEngine: return "Neural Engine";
        case memory: return "Memory";
        case battery: return "Battery";
        case enclosure: return "Enclosure";
    }
    return "";
}

// The array size, this list and every switch in this section must change together when a case is
// added; the function-local static is built once, on the first call.
const std::array<SensorCategory, 6>& SensorCategory::allCases() {
    static const std::array<SensorCategory, 6> cases{cpu, gpu, neuralEngine, memory, battery, enclosure};
    return cases;
}

std::optional<SensorCategory> SensorCategory::fromRaw(std::string_view raw) {
    return caseWithRawValue<SensorCategory>(raw);
}

SensorCategory SensorCategory::fromJson(const Json& value) {
    return JsonCoding::decodeRawValue<SensorCategory>(value, "SensorCategory");
}

// Writes the raw value, the same text fromJson reads, so a stored category survives a round trip.
Json toJson(SensorCategory category) { return Json(std::string(category.rawValue())); }

// ---- SensorClass ---------------------------------------------------------------

std::string_view SensorClass::rawValue() const {
    switch (value_) {
        case temperature: return "temperature";
        case power: return "power";
        case voltage: return "voltage";
        case current: return "current";
        case fan: return "fan";
        case other: return "other";
    }
    return "";
}

// A unit per class; other maps to the empty string, so it carries no unit text.
std::string_view SensorClass::unit() const {
    switch (value_) {
        case temperature: return "°C";
        case power: return "W";
        case voltage: return "V";
        case current: return "A";
        case fan: return "RPM";
        case other: return "";
    }
    return "";
}

const std::array<SensorClass, 6>& SensorClass::allCases() {
    static const std::array<SensorClass, 6> cases{temperature, power, voltage, current, fan, other};
    return cases;
}

std::optional<SensorClass> SensorClass::fromRaw(std::string_view raw) { return caseWithRawValue<SensorClass>(raw); }

SensorClass SensorClass::fromJson(const Json& value) {
    return JsonCoding::decodeRawValue<SensorClass>(value, "SensorClass");
}

Json toJson(SensorClass sensorClass) { return Json(std::string(sensorClass.rawValue())); }

// ---- SMCSensor -----------------------------------------------------------------

SMCSensor SMCSensor::fromJson(const Json& value) {
    requireObject(value);
    // Aggregate initialisation is positional: these seven values must stay in SMCSensor's
    // declaration order (id, key, name, category, currentTemp, sensorClass, unit).
    return SMCSensor{
        requireString(value, "id"),
        requireString(value, "key"),
        requireString(value, "name"),
        requireWith(value, "category", SensorCategory::fromJson),
        requireDouble(value, "currentTemp"),
        requireWith(value, "sensorClass", SensorClass::fromJson),
        requireString(value, "unit"),
    };
}

Json toJson(const SMCSensor& sensor) {
    Json j = Json::object();
    j["id"] = sensor.id;
    j["key"] = sensor.key;
    j["name"] = sensor.name;
    j["category"] = toJson(sensor.category);
    j["currentTemp"] = encodeDouble(sensor.currentTemp);
    j["sensorClass"] = toJson(sensor.sensorClass);
    j["unit"] = sensor.unit;
    return j;
}

// ---- FanStatus -----------------------------------------------------------------

FanStatus FanStatus::fromJson(const Json& value) {
    requireObject(value);
    // Positional as well; the trailing true fills the seventh member, currentRPMValid, so a field
    // added before it would shift every position.
    return FanStatus{
        requireInt(value, "id"),
        requireDouble(value, "currentRPM"),
        requireDouble(value, "minRPM"),
        requireDouble(value, "maxRPM"),
        requireDouble(value, "targetRPM"),
        requireBool(value, "isManaged"),
        true,
    };
}

Json toJson(const FanStatus& fan) {
    Json j = Json::object();
    j["id"] = fan.id;
    j["currentRPM"] = encodeDouble(fan.currentRPM);
    j["minRPM"] = encodeDouble(fan.minRPM);
    j["maxRPM"] = encodeDouble(fan.maxRPM);
    j["targetRPM"] = encodeDouble(fan.targetRPM);
    j["isManaged"] = fan.isManaged;
    return j;
}

bool SMCSensor::operator==(const SMCSensor& other) const {
    // NaN never compares equal to itself, so two absent readings need the explicit isnan test; 0.0
    // and -0.0 already compare equal.
    const bool sameReading = currentTemp == other.currentTemp || (std::isnan(currentTemp) && std::isnan(other.currentTemp));
    return sameReading && id == other.id && key == other.key && name == other.name && category == other.category &&
           sensorClass == other.sensorClass && unit == other.unit;
}

}  // namespace brevanto

// Mixes the seven fields in declaration order; hashCombine depends on order, so reordering changes
// every hash but not which values collide.
std::size_t std::hash<brevanto::SMCSensor>::operator()(const brevanto::SMCSensor& s) const noexcept {
    std::size_t seed = 0;
    brevanto::detail::hashCombine(seed, std::hash<std::string>()(s.id));
    brevanto::detail::hashCombine(seed, std::hash<std::string>()(s.key));
    brevanto::detail::hashCombine(seed, std::hash<std::string>()(s.name));
    brevanto::detail::hashCombine(seed, std::hash<brevanto::SensorCategory>()(s.category));
    // Every NaN hashes alike, matching equality.
    brevanto::detail::hashCombine(seed, std::isnan(s.currentTemp) ? std::size_t{0x7ff8} : std::hash<double>()(s.currentTemp));
    brevanto::detail::hashCombine(seed, std::hash<brevanto::SensorClass>()(s.sensorClass));
    brevanto::detail::hashCombine(seed, std::hash<std::string>()(s.unit));
    return seed;
}

// Includes currentRPMValid because the defaulted equality also compares it, so two statuses that
// differ only there are unequal and usually hash apart.
std::size_t std::hash<brevanto::FanStatus>::operator()(const brevanto::FanStatus& f) const noexcept {
    std::size_t seed = 0;
    brevanto::detail::hashCombine(seed, std::hash<int>()(f.id));
    brevanto::detail::hashCombine(seed, std::hash<double>()(f.currentRPM));
    brevanto::detail::hashCombine(seed, std::hash<double>()(f.minRPM));
    brevanto::detail::hashCombine(seed, std::hash<double>()(f.maxRPM));
    brevanto::detail::hashCombine(seed, std::hash<double>()(f.targetRPM));
    brevanto::detail::hashCombine(seed, std::hash<bool>()(f.isManaged));
    brevanto::detail::hashCombine(seed, std::hash<bool>()(f.currentRPMValid));
    return seed;
}
