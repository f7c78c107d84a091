#pragma once
// Sensor and fan records: what discovery finds and the poller reads.
//
// The enumerations here are small value classes around a plain enum, so a case
// reads as `SensorCategory::cpu`, converts to the plain enum for `switch`, and
// carries its raw value and display text as members.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "BrevantoShared/JsonCoding.h"

namespace brevanto {

// Which part of the machine a sensor belongs to.
class SensorCategory {
public:
    enum Value : std::uint8_t { cpu, gpu, neuralEngine, memory, battery, enclosure };

    constexpr SensorCategory(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }       // NOLINT(google-explicit-constructor)
    constexpr Value value() const { return value_; }

    // "cpu", "gpu", "neuralEngine", "memory", "battery", "enclosure".
    std::string_view rawValue() const;
    // "CPU", "GPU", "Neural Engine", "Memory", "Battery", "Enclosure".
    std::string_view displayName() const;

    // Every case in declaration order (also the order of the alert-rule rows).
    static const std::array<SensorCategory, 6>& allCases();
    // No value for any text other than the six raw values.
    static std::optional<SensorCategory> fromRaw(std::string_view raw);
    // The raw value as a JSON string; anything else throws DecodingError.
    static SensorCategory fromJson(const Json& value);

private:
    Value value_;
};

Json toJson(SensorCategory category);

// The kind of quantity a sensor measures; groups the Sensors page.
class SensorClass {
public:
    enum Value : std::uint8_t { temperature, power, voltage, current, fan, other };

    constexpr SensorClass(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }    // NOLINT(google-explicit-constructor)
    constexpr Value value() const { return value_; }

    // The case name: "temperature", "power", "voltage", "current", "fan", "other".
    std::string_view rawValue() const;
    // "°C", "W", "V", "A", "RPM", and "" for other.
    std::string_view unit() const;

    static const std::array<SensorClass, 6>& allCases();
    static std::optional<SensorClass> fromRaw(std::string_view raw);
    static SensorClass fromJson(const Json& value);

private:
    Value value_;
};

Json toJson(SensorClass sensorClass);

// One discovered sensor and its latest reading. Equality covers all seven fields;
// a sensor without a reading carries NaN, and two such readings count as equal so
// an unchanged "no value" does not look like a change on every refresh.
struct SMCSensor {
    std::string id;        // the SMC key for SMC sensors; HID sensors have ids of their own
    std::string key;       // the SMC key
    std::string name;      // human-readable name; equal to the key for an unnamed sensor
    SensorCategory category;
    double currentTemp;    // latest value in the class's unit (°C for temperatures)
    SensorClass sensorClass;
    std::string unit;      // "°C", "W", "V", "A" or "RPM"

    bool operator==(const SMCSensor& other) const;

    static SMCSensor fromJson(const Json& value);
};

Json toJson(const SMCSensor& sensor);

// One fan's state as last read. Equality covers all seven fields.
struct FanStatus {
    int id;                        // the fan's index as the SMC numbers it
    double currentRPM;             // measured speed
    double minRPM;                 // hardware minimum (0 when unreadable)
    double maxRPM;                 // hardware maximum (0 when unreadable)
    double targetRPM;              // target the SMC holds
    bool isManaged;                // fan in forced mode rather than automatic
    bool currentRPMValid = true;   // false when reading the current speed failed

    bool operator==(const FanStatus&) const = default;

    // "currentRPMValid" is not part of the stored form: a decoded value has it true.
    static FanStatus fromJson(const Json& value);
};

// Writes every field except currentRPMValid.
Json toJson(const FanStatus& fan);

namespace detail {
inline void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}
}  // namespace detail

}  // namespace brevanto

template <>
struct std::hash<brevanto::SensorCategory> {
    std::size_t operator()(brevanto::SensorCategory c) const noexcept { return std::hash<int>()(c.value()); }
};

template <>
struct std::hash<brevanto::SensorClass> {
    std::size_t operator()(brevanto::SensorClass c) const noexcept { return std::hash<int>()(c.value()); }
};

template <>
struct std::hash<brevanto::SMCSensor> {
    std::size_t operator()(const brevanto::SMCSensor& s) const noexcept;
};

template <>
struct std::hash<brevanto::FanStatus> {
    std::size_t operator()(const brevanto::FanStatus& f) const noexcept;
};
