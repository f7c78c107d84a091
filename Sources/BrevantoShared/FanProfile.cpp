/*
 * Reads and writes control modes, curve points, profiles, presets and alert rules as JSON, and
 * builds the four built-in profiles. Decoding reads each field by key through JsonCoding's require
 * helpers, curve points element by element through CurvePoint::fromJson, and toJson writes the
 * same keys back. The built-in profiles are function-local statics, so their curve-point ids,
 * drawn on first use, stay fixed for the run; builtins() holds copies and
 * FanPreset::builtinProfile returns the statics themselves.
 */
#include "BrevantoShared/FanProfile.h"
#include "Platform/Foundation/RawValue.h"

#include <limits>

namespace brevanto {

using namespace JsonCoding;

// ---- ControlMode ---------------------------------------------------------------

std::optional<ControlMode> ControlMode::fromRaw(std::int64_t raw) {
    // Only 0, 1 and 2 map to a mode, the same numbers rawValue writes.
    switch (raw) {
        case 0: return ControlMode(appleAuto);
        case 1: return ControlMode(constantRPM);
        case 2: return ControlMode(adaptiveCurve);
        default: return std::nullopt;
    }
}

ControlMode ControlMode::fromJson(const Json& value) {
    std::int64_t raw = asInt64(value);
    if (auto mode = fromRaw(raw)) return *mode;
    // Nothing follows this call, so throwUnknownRawValue must not return.
    throwUnknownRawValue("ControlMode", raw);
}

Json toJson(ControlMode mode) { return Json(mode.rawValue()); }

// ---- CurvePoint ----------------------------------------------------------------

CurvePoint CurvePoint::make(double temperature, double rpmPercentage) {
    // Each call draws a new id, so points with equal temperature and fraction still differ by id.
    return CurvePoint{Uuid::random(), temperature, rpmPercentage};
}

CurvePoint CurvePoint::fromJson(const Json& value) {
    requireObject(value);
    // Braced initialisers run left to right, so reading "id" fails before "temperature" is tried.
    return CurvePoint{
        requireUuid(value, "id"),
        requireDouble(value, "temperature"),
        requireDouble(value, "rpmPercentage"),
    };
}

Json toJson(const CurvePoint& point) {
    Json j = Json::object();
    j["id"] = encodeUuid(point.id);
    j["temperature"] = encodeDouble(point.temperature);
    j["rpmPercentage"] = encodeDouble(point.rpmPercentage);
    return j;
}

// ---- FanProfile ----------------------------------------------------------------

namespace {

// The built-in curves are listed already sorted; each point gets a fresh id from CurvePoint::make.
std::vector<CurvePoint> curve(std::initializer_list<std::pair<double, double>> pairs) {
    std::vector<CurvePoint> points;
    points.reserve(pairs.size());
    for (const auto& [temperature, fraction] : pairs) points.push_back(CurvePoint::make(temperature, fraction));
    return points;
}

std::vector<CurvePoint> decodeCurvePoints(const Json& value) {
    const Json& array = asArray(value);
    std::vector<CurvePoint> points;
    points.reserve(array.size());
    // Points keep file order and are neither sorted nor counted here; FanCurve's constructor does
    // both.
    for (const Json& element : array) points.push_back(CurvePoint::fromJson(element));
    return points;
}

}  // namespace

// Function-local statics: built once, on first use, safely from any thread.
const FanProfile& FanProfile::appleAuto() {
    // Fixed literal profile ids stay the same across runs, unlike the random curve-point ids.
    static const FanProfile profile{
        Uuid::fromLiteral("00000000-0000-0000-0000-000000000001"), "Apple Auto", ControlMode::appleAuto, 0, "max", {}};
    return profile;
}

const FanProfile& FanProfile::silentStealth() {
    // At 65 °C this curve gives 0.25 + (5/15) × 0.25 ≈ 0.33.
    static const FanProfile profile{Uuid::fromLiteral("00000000-0000-0000-0000-000000000002"),
                                    "Silent Stealth",
                                    ControlMode::adaptiveCurve,
                                    0,
                                    "max",
                                    curve({{40, 0}, {60, 0.25}, {75, 0.5}, {90, 1.0}})};
    return profile;
}

const FanProfile& FanProfile::brevaStandard() {
    // At 62 °C this curve gives 0.35 + (7/15) × 0.30 = 0.49.
    static const FanProfile profile{Uuid::fromLiteral("00000000-0000-0000-0000-000000000003"),
                                    "Breva Standard",
                                    ControlMode::adaptiveCurve,
                                    0,
                                    "max",
                                    curve({{35, 0}, {55, 0.35}, {70, 0.65}, {85, 1.0}})};
    return profile;
}

const FanProfile& FanProfile::maxThermalBlast() {
    // A request above any fan's maximum; the helper daemon applies the fan's own limit.
    static const FanProfile profile{Uuid::fromLiteral("00000000-0000-0000-0000-000000000004"),
                                    "Max Thermal Blast",
                                    ControlMode::constantRPM,
                                    std::numeric_limits<std::int64_t>::max(),
                                    "max",
                                    {}};
    return profile;
}

const std::vector<FanProfile>& FanProfile::builtins() {
    // Copies of the four statics, so each element equals its builtin, ids included.
    static const std::vector<FanProfile> list{appleAuto(), silentStealth(), brevaStandard(), maxThermalBlast()};
    return list;
}

FanProfile FanProfile::fromJson(const Json& value) {
    requireObject(value);
    // Fields are read in declaration order; "mode" and "curvePoints" go through
    // ControlMode::fromJson and decodeCurvePoints.
    return FanProfile{
        requireUuid(value, "id"),
        requireString(value, "name"),
        requireWith(value, "mode", ControlMode::fromJson),
        requireInt64(value, "constantTargetRPM"),
        requireString(value, "targetSensorGroupID"),
        requireWith(value, "curvePoints", decodeCurvePoints),
    };
}

Json toJson(const FanProfile& profile) {
    // Points are written in stored order, ids included.
    Json points = Json::array();
    for (const auto& point : profile.curvePoints) points.push_back(toJson(point));
    Json j = Json::object();
    j["id"] = encodeUuid(profile.id);
    j["name"] = profile.name;
    j["mode"] = toJson(profile.mode);
    // Written as a plain integer, matching requireInt64 on the way in.
    j["constantTargetRPM"] = profile.constantTargetRPM;
    j["targetSensorGroupID"] = profile.targetSensorGroupID;
    j["curvePoints"] = std::move(points);
    return j;
}

// ---- FanPreset -----------------------------------------------------------------

std::string_view FanPreset::rawValue() const {
    // These strings are what toJson writes and what fromRaw matches.
    switch (value_) {
        case quiet: return "quiet";
        case auto_: return "auto";
        case max: return "max";
    }
    // Reached only for a value outside the enum, which then gets the empty string.
    return "";
}

std::string_view FanPreset::displayName() const {
    switch (value_) {
        case quiet: return "Quiet";
        // The auto tier displays as "Balanced", unlike its raw value.
        case auto_: return "Balanced";
        case max: return "Max";
    }
    return "";
}

const FanProfile& FanPreset::builtinProfile() const {
    switch (value_) {
        case quiet: return FanProfile::silentStealth();
        case auto_: return FanProfile::brevaStandard();
        case max: return FanProfile::maxThermalBlast();
    }
    // A value outside the enum falls back to the standard profile.
    return FanProfile::brevaStandard();
}

const std::array<FanPreset, 3>& FanPreset::allCases() {
    static const std::array<FanPreset, 3> cases{quiet, auto_, max};
    return cases;
}

std::optional<FanPreset> FanPreset::fromRaw(std::string_view raw) { return caseWithRawValue<FanPreset>(raw); }

FanPreset FanPreset::fromJson(const Json& value) { return JsonCoding::decodeRawValue<FanPreset>(value, "FanPreset"); }

Json toJson(FanPreset preset) { return Json(std::string(preset.rawValue())); }

// ---- AlertRule -----------------------------------------------------------------

AlertRule AlertRule::fromJson(const Json& value) {
    requireObject(value);
    return AlertRule{
        requireBool(value, "enabled"),
        requireDouble(value, "thresholdCelsius"),
        requireBool(value, "autoBoost"),
    };
}

Json toJson(const AlertRule& rule) {
    Json j = Json::object();
    j["enabled"] = rule.enabled;
    // The threshold goes through encodeDouble while both flags are plain JSON booleans.
    j["thresholdCelsius"] = encodeDouble(rule.thresholdCelsius);
    j["autoBoost"] = rule.autoBoost;
    return j;
}

}  // namespace brevanto
