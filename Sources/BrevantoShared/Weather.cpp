/*
 * Implements the weather model. WeatherCondition maps each case to its raw, display and symbol
 * names, and resolve picks a case from the control temperature, the trend, the fan duty and the
 * workload boost. HoltSmoother turns readings into a level and a per-sample trend, and projects
 * them forward within fixed bounds. forecastFigure picks the number a condition's line quotes, and
 * forecastLine writes it in °C or °F. Keeping the figure apart from the text lets a view write the
 * same line again in °F from the stored figure.
 */
#include "BrevantoShared/Weather.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "BrevantoShared/TemperatureFormat.h"
#include "Platform/Foundation/Format.h"

namespace brevanto {

namespace {

// A bare degree sign follows Celsius figures; in Fahrenheit an "F" is added after it.
constexpr std::string_view kDegree = "\u00B0";

// The whole-degree figure of the storm and heat-front lines, in the unit
// shown: rounded half away from zero, saturated to the 64-bit range, "--"
// when it cannot be computed.
std::string wholeDegrees(double degrees) {
    // A line with no figure reaches here as NaN, because forecastLine uses NaN for an absent
    // figure, so it prints "--".
    if (!std::isfinite(degrees)) return "--";
    // For example, 72.5 gives "73" and -0.5 gives "-1". Saturating keeps a value such as 1e300
    // from overflowing the integer conversion.
    return Format::integer(Format::saturatingInt64(Format::roundHalfAwayFromZero(degrees, 0)));
}

}  // namespace

// MARK: - WeatherCondition

std::string_view WeatherCondition::rawValue() const {
    // fromRawValue and the JSON coding both match against these strings, so renaming one breaks
    // decoding of stored values.
    switch (value_) {
    case clear: return "clear";
    case building: return "building";
    case heatFront: return "heatFront";
    case storm: return "storm";
    case cooldown: return "cooldown";
    }
    // Reached only for a value outside the enumeration, such as a byte cast into Value; it falls
    // back to clear.
    return "clear";
}

std::optional<WeatherCondition> WeatherCondition::fromRawValue(std::string_view raw) {
    // The match is exact and case-sensitive, so "Storm" gives nothing.
    for (WeatherCondition condition : allCases()) {
        if (condition.rawValue() == raw) return condition;
    }
    return std::nullopt;
}

std::string_view WeatherCondition::displayName() const {
    switch (value_) {
    case clear: return "Clear";
    case building: return "Building";
    case heatFront: return "Heat Front";
    case storm: return "Storm";
    case cooldown: return "Cooldown";
    }
    return "Clear";
}

std::string_view WeatherCondition::symbolName() const {
    switch (value_) {
    case clear: return "sun.max.fill";
    case building: return "cloud.sun.fill";
    case heatFront: return "wind";
    case storm: return "cloud.bolt.fill";
    case cooldown: return "cloud.fill";
    }
    return "sun.max.fill";
}

// The order decides ties. With hotThreshold 90, controlTemp 95 and fanDuty 0.85, the result is
// storm even while cooling. A trend of 1.0 gives heatFront with a boost of 0.4 but building with
// 0.2. A trend of -0.5 gives cooldown, while -0.4 gives clear.
WeatherCondition WeatherCondition::resolve(double controlTemp, double trendPerMinute, double fanDuty,
                                           double workloadBoost, double hotThreshold) {
    // Every test is a plain comparison, so a NaN input simply fails it.
    if (controlTemp >= hotThreshold && fanDuty >= 0.8) return storm;
    if (trendPerMinute >= 1.5 || (trendPerMinute >= 0.8 && workloadBoost >= 0.3)) return heatFront;
    if (trendPerMinute >= 0.3) return building;
    if (trendPerMinute <= -0.5) return cooldown;
    return clear;
}

void to_json(nlohmann::json& json, const WeatherCondition& condition) {
    json = std::string(condition.rawValue());
}

void from_json(const nlohmann::json& json, WeatherCondition& condition) {
    if (!json.is_string()) {
        // Code 302 is nlohmann's own type-error number, so callers catch it like any wrong-type
        // error.
        throw nlohmann::json::type_error::create(302, "type must be string, but is " + std::string(json.type_name()),
                                                 &json);
    }
    // get_ref is valid here only because the string check above has passed.
    auto decoded = WeatherCondition::fromRawValue(json.get_ref<const std::string&>());
    if (!decoded) {
        throw nlohmann::json::other_error::create(
            501, "Cannot initialize WeatherCondition from invalid String value " + json.get<std::string>(), &json);
    }
    condition = *decoded;
}

// MARK: - HoltSmoother

void HoltSmoother::update(double value) {
    if (!std::isfinite(value)) return;
    // sampleCount is the only test for the first reading, which is why it must never wrap back to
    // 0.
    if (sampleCount == 0) {
        level = value;
        trendPerSample = 0;
    } else {
        const double previousLevel = level;
        // With alpha 0.5, beta 0.3, level 50, trend 1 and value 54: the next level is 0.5·54 +
        // 0.5·51 = 52.5, and the next trend is 0.3·2.5 + 0.7·1 = 1.45.
        const double nextLevel = alpha * value + (1 - alpha) * (previousLevel + trendPerSample);
        const double nextTrend = beta * (nextLevel - previousLevel) + (1 - beta) * trendPerSample;
        // Values near the end of the double range can overflow; keep the last
        // good state rather than carry an infinity (and then NaN) forward.
        if (!std::isfinite(nextLevel) || !std::isfinite(nextTrend)) return;
        level = nextLevel;
        trendPerSample = nextTrend;
    }
    // The count saturates, so it never overflows into a value that would look like no samples.
    if (sampleCount < INT64_MAX) ++sampleCount;
}

double HoltSmoother::projected(double samplesAhead) const {
    // A trend of 0.5 per sample over 60 samples gives a swing of 30, which the clamp cuts to 12.
    double swing = samplesAhead * trendPerSample;
    // NaN ahead, or an infinite horizon over a flat trend (∞ × 0): no swing.
    if (std::isnan(swing)) swing = 0;
    swing = std::clamp(swing, -maxProjectionSwing, maxProjectionSwing);
    // With level 110 and a swing of +12, the result 122 is held at the 120 ceiling.
    return std::max(std::min(level + swing, projectionCeiling), projectionFloor);
}

double HoltSmoother::trendPerMinute(double sampleInterval) const {
    // Written as a negated comparison so that NaN, zero and negative intervals all give 0.
    if (!(sampleInterval > 0)) return 0;
    // A trend of 0.5 °C per sample with samples 5 s apart gives 0.5·60/5 = 6 °C per minute.
    return trendPerSample * 60.0 / sampleInterval;
}

// MARK: - WeatherSnapshot

const WeatherSnapshot& WeatherSnapshot::placeholder() {
    // A function-local static is built once, on first call, and initialising it is thread-safe.
    static const WeatherSnapshot snapshot{
        .condition = WeatherCondition::clear,
        .temperature = 0,
        .trendPerMinute = 0,
        .projected30Min = 0,
        .forecastLine = "\u2014",
        .outlookLine = std::nullopt,
        .hourly = {},
        .forecastFigure = std::nullopt,
        .unroundedTemperature = std::nullopt,
        .outlook = std::nullopt,
    };
    return snapshot;
}

// MARK: - WeatherCopy

std::string WeatherCopy::forecastLine(WeatherCondition condition, double temperature, double trendPerMinute,
                                      double projected30Min) {
    // The Celsius line, through the same figure that a view stores for its Fahrenheit rewrite.
    return forecastLine(condition, forecastFigure(condition, temperature, trendPerMinute, projected30Min), false);
}

std::optional<double> WeatherCopy::forecastFigure(WeatherCondition condition, double temperature,
                                                  double trendPerMinute, double projected30Min) {
    switch (condition) {
    case WeatherCondition::building: return trendPerMinute;
    case WeatherCondition::heatFront: return projected30Min;
    case WeatherCondition::storm: return temperature;
    case WeatherCondition::clear:
    case WeatherCondition::cooldown: return std::nullopt;
    }
    return std::nullopt;
}

std::string WeatherCopy::forecastLine(WeatherCondition condition, std::optional<double> figure, bool fahrenheit) {
    const double value = figure.value_or(std::numeric_limits<double>::quiet_NaN());
    // "°" for Celsius and "°F" for Fahrenheit.
    const std::string unit = std::string(kDegree) + (fahrenheit ? "F" : "");
    const auto degrees = [&](double celsius) {
        return wholeDegrees(fahrenheit ? TemperatureFormat::toFahrenheit(celsius) : celsius) + unit;
    };
    switch (condition) {
    case WeatherCondition::clear:
        return "Clear \u00B7 steady";
    case WeatherCondition::building: {
        // A rate: 1 °C per minute is 1.8 °F per minute, with no offset.
        // The "+" is fixed text, whatever the sign of the trend.
        const double rate = fahrenheit ? value * 9 / 5 : value;
        // A trend of 1.0 °C/min in Fahrenheit gives "Warming: trending +1.8°F/min".
        return "Warming: trending +" + Format::fixed(rate, 1) + unit + "/min";
    }
    case WeatherCondition::heatFront:
        // A projection of 95 °C gives "likely 95° within 30 min", or "likely 203°F" in Fahrenheit.
        return "Heat front: likely " + degrees(value) + " within 30 min";
    case WeatherCondition::storm:
        return "Storm: fans answering, " + degrees(value) + " holding";
    case WeatherCondition::cooldown:
        return "Cooling: clearing shortly";
    }
    return "Clear \u00B7 steady";
}

}  // namespace brevanto
