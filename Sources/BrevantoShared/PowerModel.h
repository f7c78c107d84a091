#pragma once
// One power reading and the estimates around it: a fan's electrical draw, the sum
// over all fans, and the battery minutes an extra load costs.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "BrevantoShared/JsonCoding.h"

namespace brevanto {

// Which source powers the machine; stored as its raw value.
class PowerSource {
public:
    enum Value : std::uint8_t {
        ac,       // an external adapter
        battery,  // the machine's battery
        unknown,  // another source or none reported (also before the first reading)
    };

    constexpr PowerSource(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }    // NOLINT(google-explicit-constructor)
    constexpr Value value() const { return value_; }

    // "ac", "battery", "unknown".
    std::string_view rawValue() const;

    static const std::array<PowerSource, 3>& allCases();
    static std::optional<PowerSource> fromRaw(std::string_view raw);
    static PowerSource fromJson(const Json& value);

private:
    Value value_;
};

Json toJson(PowerSource source);

// One power reading. Equality compares all five fields.
struct PowerTelemetry {
    PowerSource source = PowerSource::unknown;
    double systemWatts = 0;       // power across the battery bus, W (0 without a battery)
    bool isCharging = false;
    bool isClamshell = false;     // lid closed
    double batteryWattHours = 0;  // full-charge energy, Wh (0 without a battery)

    bool operator==(const PowerTelemetry&) const = default;

    bool onBattery() const { return source == PowerSource::battery; }

    // A fan's draw by the cubic fan law, 2.5 W at full speed; 0 unless both rpm and
    // maxRPM are greater than 0. Speeds above maxRPM count as full speed.
    static double fanWatts(double rpm, double maxRPM);
    // The sum of fanWatts over (rpm, maxRPM) pairs, in list order.
    static double totalFanWatts(const std::vector<std::pair<double, double>>& fans);
    // Minutes of runtime lost when deltaW is added to a baseline of baselineW on a
    // battery of batteryWh; 0 unless batteryWh > 0, baselineW > 0 and deltaW >= 0.
    static double estimatedBatteryImpactMinutes(double batteryWh, double baselineW, double deltaW);

    static PowerTelemetry fromJson(const Json& value);
};

Json toJson(const PowerTelemetry& telemetry);

}  // namespace brevanto

template <>
struct std::hash<brevanto::PowerSource> {
    std::size_t operator()(brevanto::PowerSource s) const noexcept { return std::hash<int>()(s.value()); }
};
