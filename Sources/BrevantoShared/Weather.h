#pragma once
// The thermal weather model: the condition the dashboard's weather card shows,
// the smoother of the control temperature behind its thirty-minute projection,
// the card's snapshot and the one-line forecast.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace brevanto {

// clear, building, heatFront, storm, cooldown. Converts to its `Value`, so it
// switches and compares like a plain enumeration.
class WeatherCondition {
public:
    enum Value : std::uint8_t { clear, building, heatFront, storm, cooldown };

    constexpr WeatherCondition() = default;
    constexpr WeatherCondition(Value value) : value_(value) {}  // NOLINT: implicit by design
    constexpr operator Value() const { return value_; }         // NOLINT: implicit by design
    constexpr Value value() const { return value_; }

    // Every case, in declaration order.
    static constexpr std::array<WeatherCondition, 5> allCases() {
        return {clear, building, heatFront, storm, cooldown};
    }

    // "clear", "building", "heatFront", "storm", "cooldown".
    std::string_view rawValue() const;
    // The case with that raw value; nothing for an unknown string.
    static std::optional<WeatherCondition> fromRawValue(std::string_view raw);
    // "Clear", "Building", "Heat Front", "Storm", "Cooldown".
    std::string_view displayName() const;
    // System symbol image names: "sun.max.fill", "cloud.sun.fill", "wind",
    // "cloud.bolt.fill", "cloud.fill".
    std::string_view symbolName() const;

    // The first rule that holds: storm (hot and fans at 80 % or more), heat
    // front (fast rise, or a moderate rise under a heavy workload), building,
    // cooldown, else clear. Temperatures in °C, trend in °C per minute, fan duty
    // and workload boost as fractions 0 to 1.
    static WeatherCondition resolve(double controlTemp, double trendPerMinute, double fanDuty,
                                    double workloadBoost, double hotThreshold);

private:
    Value value_ = clear;
};

// Stored as its raw value; an unknown string fails to decode.
void to_json(nlohmann::json& json, const WeatherCondition& condition);
void from_json(const nlohmann::json& json, WeatherCondition& condition);

// Double exponential (Holt) smoother: a level and a per-update trend, with a
// projection whose swing is bounded.
struct HoltSmoother {
    // The largest change, in °C, a projection may add to or take from the level.
    static constexpr double maxProjectionSwing = 12.0;
    // A projection never leaves this range, °C.
    static constexpr double projectionFloor = 0.0;
    static constexpr double projectionCeiling = 120.0;

    double level = 0;           // smoothed value, °C
    double trendPerSample = 0;  // smoothed change per update, °C
    double alpha = 0;           // level smoothing factor
    double beta = 0;            // trend smoothing factor
    std::int64_t sampleCount = 0;

    HoltSmoother() = default;
    HoltSmoother(double alphaFactor, double betaFactor) : alpha(alphaFactor), beta(betaFactor) {}

    // Feeds one value. The first value sets the level with no trend. A value
    // that is not a finite number, or an update whose result would not be
    // finite, is ignored, so one bad reading never poisons the state.
    void update(double value);
    // The level moved `samplesAhead` updates along the trend, the move limited to
    // ±maxProjectionSwing and the result to 0...120 °C.
    double projected(double samplesAhead) const;
    // The trend per minute for updates `sampleInterval` seconds apart; 0 unless
    // the interval is positive.
    double trendPerMinute(double sampleInterval) const;

    friend bool operator==(const HoltSmoother&, const HoltSmoother&) = default;
};

// What the dashboard's weather card shows.
struct WeatherSnapshot {
    // One reading of the hour strip.
    struct HourlyEntry {
        HourlyEntry() = default;
        HourlyEntry(int id, std::string label, double temperature, bool isForecast,
                    std::optional<double> unroundedTemperature = std::nullopt)
            : id(id),
              label(std::move(label)),
              temperature(temperature),
              isForecast(isForecast),
              unroundedTemperature(unroundedTemperature) {}

        int id = 0;                // unique within a snapshot
        std::string label;         // "now" or a short hour such as "3p"
        double temperature = 0;    // °C
        bool isForecast = false;   // projected or almanac-based
        // The temperature before it was rounded, °C, when it was: a view that
        // writes it in °F converts this and rounds once, as a figure
        // converted after rounding can be a degree off.
        std::optional<double> unroundedTemperature;

        friend bool operator==(const HourlyEntry&, const HourlyEntry&) = default;
    };

    WeatherCondition condition;
    double temperature = 0;               // °C
    double trendPerMinute = 0;            // °C per minute
    double projected30Min = 0;            // °C
    std::string forecastLine;             // WeatherCopy::forecastLine
    std::optional<std::string> outlookLine;  // the almanac's outlook, if any
    std::vector<HourlyEntry> hourly;

    // The number the forecast line quotes (WeatherCopy::forecastFigure),
    // unrounded as the line's own; none when it quotes none. A view writes
    // the line in °F from it.
    std::optional<double> forecastFigure;
    // `temperature` before it was rounded, °C; none in the placeholder. A view
    // that writes it in °F converts this and rounds once.
    std::optional<double> unroundedTemperature;
    // What the outlook line says, present with it; a view writes it in °F from it.
    struct Outlook {
        int hour = 0;             // 0...23
        double typicalPeak = 0;   // °C

        friend bool operator==(const Outlook&, const Outlook&) = default;
    };
    std::optional<Outlook> outlook;

    // Clear, all numbers 0, forecast line "—", no outlook and no hours: what the
    // card shows before the first weather update. Built once.
    static const WeatherSnapshot& placeholder();

    friend bool operator==(const WeatherSnapshot&, const WeatherSnapshot&) = default;
};

// The weather card's texts.
namespace WeatherCopy {

// The one-line forecast for a condition. Numbers are written with "." as the
// decimal point whatever the locale; a whole-degree figure that is not a
// finite number shows as "--".
std::string forecastLine(WeatherCondition condition, double temperature, double trendPerMinute,
                         double projected30Min);

// The number a condition's line quotes: the trend in °C per minute
// (building), the projection (heat front) or the temperature (storm), in °C;
// none for the lines that quote no number (clear, cooldown).
std::optional<double> forecastFigure(WeatherCondition condition, double temperature, double trendPerMinute,
                                     double projected30Min);

// The line of `condition` quoting `figure` (as forecastFigure gives it). In
// °C the figure follows a bare degree sign, as above; in °F it is converted
// and the unit named, so a card showing °F never shows a Celsius figure:
// "Warming: trending +1.8°F/min", "Heat front: likely 203°F within 30 min",
// "Storm: fans answering, 194°F holding".
std::string forecastLine(WeatherCondition condition, std::optional<double> figure, bool fahrenheit);

}  // namespace WeatherCopy

}  // namespace brevanto

template <>
struct std::hash<brevanto::WeatherCondition> {
    std::size_t operator()(brevanto::WeatherCondition condition) const noexcept {
        return std::hash<int>{}(static_cast<int>(condition.value()));
    }
};
