#pragma once
// Where the control temperature comes from: an aggregate of the machine's sensors.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "BrevantoShared/JsonCoding.h"

namespace brevanto {

class ControlSource {
public:
    enum Value : std::uint8_t { hottest, cpuAverage, cpuPerformance, cpuEfficiency, gpuAverage };

    constexpr ControlSource(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }      // NOLINT(google-explicit-constructor)
    constexpr Value value() const { return value_; }

    // "hottest", "cpuAverage", "cpuPerformance", "cpuEfficiency", "gpuAverage".
    std::string_view rawValue() const;
    // "Hottest Sensor", "CPU Core Average", "CPU Performance", "CPU Efficiency", "GPU Average".
    std::string_view displayName() const;

    static const std::array<ControlSource, 5>& allCases();
    static std::optional<ControlSource> fromRaw(std::string_view raw);
    // The raw value as a JSON string; an unknown string throws DecodingError.
    static ControlSource fromJson(const Json& value);

private:
    Value value_;
};

Json toJson(ControlSource source);

}  // namespace brevanto

template <>
struct std::hash<brevanto::ControlSource> {
    std::size_t operator()(brevanto::ControlSource s) const noexcept { return std::hash<int>()(s.value()); }
};
