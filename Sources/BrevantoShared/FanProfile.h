#pragma once
// Control profiles: the mode, the curve points, the four built-in profiles, the
// three preset tiers that stand for them, and the per-category alert rule.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrevantoShared/JsonCoding.h"
#include "BrevantoShared/SensorModels.h"
#include "Platform/Foundation/Uuid.h"

namespace brevanto {

// How a profile drives the fans; stored as its integer raw value.
class ControlMode {
public:
    enum Value : std::uint8_t {
        appleAuto = 0,      // hand the fans to the system's automatic control
        constantRPM = 1,    // hold one fixed speed
        adaptiveCurve = 2,  // follow the profile's curve
    };

    constexpr ControlMode(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }    // NOLINT(google-explicit-constructor)
    constexpr Value value() const { return value_; }

    constexpr std::int64_t rawValue() const { return static_cast<std::int64_t>(value_); }

    // No value for any integer outside 0 to 2.
    static std::optional<ControlMode> fromRaw(std::int64_t raw);
    // A JSON integer 0 to 2; anything else throws DecodingError.
    static ControlMode fromJson(const Json& value);

private:
    Value value_;
};

Json toJson(ControlMode mode);

// One point of a fan curve. Equality compares all three fields, the id included.
struct CurvePoint {
    Uuid id;
    double temperature;    // control temperature, °C
    double rpmPercentage;  // fan fraction, 0 = hardware minimum, 1 = hardware maximum

    bool operator==(const CurvePoint&) const = default;

    // A point with a new random id.
    static CurvePoint make(double temperature, double rpmPercentage);
    static CurvePoint fromJson(const Json& value);
};

Json toJson(const CurvePoint& point);

// A named control profile. Equality compares all six fields, the curve points
// element by element (ids included).
struct FanProfile {
    Uuid id;
    std::string name;
    ControlMode mode;
    std::int64_t constantTargetRPM;   // the speed held in constantRPM mode; 0 otherwise
    std::string targetSensorGroupID;  // "max" for every profile the system makes
    std::vector<CurvePoint> curvePoints;

    bool operator==(const FanProfile&) const = default;

    // The built-in profiles, each made once per process on first use (so their
    // curve-point ids stay the same for the whole run) and read-only afterwards.
    static const FanProfile& appleAuto();
    static const FanProfile& silentStealth();
    static const FanProfile& brevaStandard();
    static const FanProfile& maxThermalBlast();
    // [appleAuto, silentStealth, brevaStandard, maxThermalBlast].
    static const std::vector<FanProfile>& builtins();

    static FanProfile fromJson(const Json& value);
};

Json toJson(const FanProfile& profile);

// The three preset tiers offered in the panel and the settings.
class FanPreset {
public:
    // `auto` is a C++ keyword, so that case is spelled `auto_` (raw value "auto").
    enum Value : std::uint8_t { quiet, auto_, max };

    constexpr FanPreset(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }  // NOLINT(google-explicit-constructor)
    constexpr Value value() const { return value_; }

    // "quiet", "auto", "max".
    std::string_view rawValue() const;
    // "Quiet", "Balanced", "Max".
    std::string_view displayName() const;
    // silentStealth, brevaStandard, maxThermalBlast.
    const FanProfile& builtinProfile() const;

    static const std::array<FanPreset, 3>& allCases();
    static std::optional<FanPreset> fromRaw(std::string_view raw);
    static FanPreset fromJson(const Json& value);

private:
    Value value_;
};

Json toJson(FanPreset preset);

// A per-category alert rule. Equality compares all three fields.
struct AlertRule {
    bool enabled;
    double thresholdCelsius;
    bool autoBoost;  // firing also engages turbo while the alert lasts

    bool operator==(const AlertRule&) const = default;

    static AlertRule fromJson(const Json& value);
};

Json toJson(const AlertRule& rule);

}  // namespace brevanto

template <>
struct std::hash<brevanto::ControlMode> {
    std::size_t operator()(brevanto::ControlMode m) const noexcept { return std::hash<int>()(m.value()); }
};

template <>
struct std::hash<brevanto::FanPreset> {
    std::size_t operator()(brevanto::FanPreset p) const noexcept { return std::hash<int>()(p.value()); }
};
