#pragma once
// The thermal trend: a straight line fitted to the last two minutes of control
// temperatures, read as rising (with the minutes left until a ceiling), steady
// or cooling. Drives the toolbar's forecast chip and the pre-spool floor.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace brevanto {

class ThermalTrend {
public:
    enum class Kind : std::uint8_t { rising, steady, cooling };

    // One reading: `t` in seconds on any steadily increasing clock, `temp` in °C.
    struct Sample {
        double t = 0;
        double temp = 0;
        friend bool operator==(const Sample&, const Sample&) = default;
    };

    // Only the newest two minutes of samples take part in a fit.
    static constexpr double windowSeconds = 120.0;
    // A fit needs at least this many samples spanning at least this long.
    static constexpr int minimumSamples = 8;
    static constexpr double minimumSpanSeconds = 30.0;
    // °C per minute at which a trend counts as rising (or, negated, cooling).
    static constexpr double slopeThreshold = 0.8;
    // An estimate is given only when the ceiling is this many minutes away or closer.
    static constexpr double etaHorizonMinutes = 60.0;

    // Steady.
    constexpr ThermalTrend() = default;

    static constexpr ThermalTrend steady() { return ThermalTrend(Kind::steady, std::nullopt); }
    static constexpr ThermalTrend cooling() { return ThermalTrend(Kind::cooling, std::nullopt); }
    // `etaMinutes`: minutes until the ceiling, absent when not within the hour.
    static constexpr ThermalTrend rising(std::optional<double> etaMinutes = std::nullopt) {
        return ThermalTrend(Kind::rising, etaMinutes);
    }

    constexpr Kind kind() const { return kind_; }
    constexpr bool isRising() const { return kind_ == Kind::rising; }
    constexpr bool isSteady() const { return kind_ == Kind::steady; }
    constexpr bool isCooling() const { return kind_ == Kind::cooling; }
    // Only a rising trend carries an estimate.
    constexpr const std::optional<double>& etaMinutes() const { return etaMinutes_; }

    // "arrow.up.right", "arrow.right" or "arrow.down.right".
    std::string_view sfSymbolName() const;
    // "Rising", "Steady" or "Cooling".
    std::string_view label() const;

    // Fits the samples (any order) against `ceiling` (°C). Samples whose time or
    // temperature is not a finite number are left out of the fit.
    static ThermalTrend fit(std::span<const Sample> samples, double ceiling);

    // Same case, and for rising the same estimate (two absent estimates are equal).
    friend constexpr bool operator==(const ThermalTrend&, const ThermalTrend&) = default;

private:
    constexpr ThermalTrend(Kind kind, std::optional<double> eta) : kind_(kind), etaMinutes_(eta) {}

    Kind kind_ = Kind::steady;
    std::optional<double> etaMinutes_;
};

}  // namespace brevanto
