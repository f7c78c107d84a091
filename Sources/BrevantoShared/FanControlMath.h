#pragma once
// The arithmetic between a control temperature and the RPM finally sent to a fan.
//
// On every control tick the engine chains these steps:
//   1. one ControlPipeline turns the control temperature into a fan fraction 0...1
//      (curve or fixed override, raised to the floor, smoothed, clamped);
//   2. ControlPipeline::percentageToRPM maps that fraction into each fan's range;
//   3. each fan's own TargetDeadband decides whether the new RPM replaces the last
//      committed one;
//   4. a SlewLimiter moves each fan's previous ramped target toward the committed
//      RPM by at most rate × 0.1 s;
//   5. the driver runs WritePolicy::vet against the fan's hardware limits and sends
//      the verdict's RPM.
// The per-tick calls (targetPercentage, percentageToRPM, commit, step, vet) allocate
// nothing, except the reason text of a rejected write.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BrevantoShared/FanProfile.h"

namespace brevanto {

// Clamp of any ordered value into the closed range lo...hi: min(max(value, lo), hi).
// Unlike std::clamp it is defined for lo > hi (the answer is then hi), and a value
// that is unordered with the bounds (NaN) comes back unchanged.
template <class T>
constexpr T clamped(const T& value, const T& lo, const T& hi) {
    return std::min(std::max(value, lo), hi);
}

// A fan curve: control temperature (°C) → fan fraction 0...1, linear between points
// and flat outside them.
class FanCurve {
public:
    // Requires at least two points (throws std::invalid_argument otherwise); sorts
    // them by ascending temperature, keeping the input order of equal temperatures.
    explicit FanCurve(std::vector<CurvePoint> points);
    // One point with a new random id per (temperature, fraction) pair, then as above.
    explicit FanCurve(const std::vector<std::pair<double, double>>& pairs);

    const std::vector<CurvePoint>& points() const { return points_; }

    // The fraction at temperature t, clamped to 0...1. A NaN temperature yields the
    // last point's fraction.
    double rpmPercentage(double t) const;

    // Same points in the same order, ids included.
    bool operator==(const FanCurve&) const = default;

private:
    std::vector<CurvePoint> points_;
};

// Exponential smoother. alpha, the weight of a new sample, is always kept within
// 0.05...1.0.
class EMAFilter {
public:
    static constexpr double minimumAlpha = 0.05;
    static constexpr double maximumAlpha = 1.0;

    explicit EMAFilter(double alpha) : alpha_(clampAlpha(alpha)) {}

    double alpha() const { return alpha_; }
    void setAlpha(double alpha) { alpha_ = clampAlpha(alpha); }

    // Empty until the first sample and after reset().
    std::optional<double> value() const { return value_; }

    // The first sample is taken as it is; later ones as x × alpha + value × (1 − alpha).
    double update(double raw);
    void reset() { value_.reset(); }

private:
    static double clampAlpha(double a) { return clamped(a, minimumAlpha, maximumAlpha); }

    double alpha_;
    std::optional<double> value_;
};

// Turns the control temperature into one fan fraction 0...1.
struct ControlPipeline {
    ControlPipeline(FanCurve curve, EMAFilter ema, double proactiveFloor,
                    std::optional<double> fixedOverride = std::nullopt)
        : curve(std::move(curve)), ema(ema), proactiveFloor(proactiveFloor), fixedOverride(fixedOverride) {}

    FanCurve curve;
    // The smoothing state, advanced by every targetPercentage call.
    EMAFilter ema;
    // The lowest fraction the pipeline may produce before smoothing.
    double proactiveFloor;
    // When present, replaces the curve's fraction (a fixed speed).
    std::optional<double> fixedOverride;

    // Curve (or override) → raised to the floor (the floor wins ties) → smoothed →
    // clamped to 0...1. The first call after construction answers max(base, floor).
    double targetPercentage(double temp);

    // Maps a fraction into fanMin...fanMax (a fraction at or below 0 gives fanMin, above
    // 1 gives fanMax). Requires fanMin ≤ fanMax: for inverted or unordered (NaN) bounds
    // there is no valid speed, and the answer is NaN, which the deadband keeps from
    // being committed and the write vetting rejects.
    static double percentageToRPM(double p, double fanMin, double fanMax);
};

// Per-fan hysteresis on the RPM target: a rise is committed when it is at least
// 50 RPM, a fall only when it is at least 150 RPM.
class TargetDeadband {
public:
    static constexpr double risingThreshold = 50.0;
    static constexpr double fallingThreshold = 150.0;

    TargetDeadband() = default;
    explicit TargetDeadband(std::optional<double> committed) : committed_(committed) {}

    std::optional<double> committed() const { return committed_; }

    // The RPM to use. A non-finite wish changes nothing and answers the committed
    // value (or the wish itself when nothing is committed yet).
    double commit(double desired);
    void reset() { committed_.reset(); }

    bool operator==(const TargetDeadband&) const = default;

private:
    std::optional<double> committed_;
};

// Limits how fast a fan's target may change, in RPM per second.
struct SlewLimiter {
    explicit SlewLimiter(double ratePerSecond) : ratePerSecond(ratePerSecond) {}

    double ratePerSecond;

    // True exactly when the rate is finite and above 0.
    bool isLimited() const;

    // `current` moved toward `target` by at most ratePerSecond × dt. The target passes
    // unchanged when the limiter is not limited, dt is not above 0 (NaN included), or
    // `current` is not finite.
    double step(double current, double target, double dt) const;

    bool operator==(const SlewLimiter&) const = default;
};

// The guard of every fan write.
namespace WritePolicy {

class Verdict {
public:
    enum class Kind { apply, reject };

    static Verdict apply(double rpm) { return Verdict(Kind::apply, rpm, {}); }
    static Verdict reject(std::string reason) { return Verdict(Kind::reject, 0.0, std::move(reason)); }

    Kind kind() const { return kind_; }
    bool isApply() const { return kind_ == Kind::apply; }
    bool isReject() const { return kind_ == Kind::reject; }
    // The RPM that may be written: the request clamped to the hardware range.
    // Only meaningful for an apply verdict.
    double rpm() const { return rpm_; }
    // Why nothing may be written; empty for an apply verdict.
    const std::string& reason() const { return reason_; }

    // Same case and equal payload.
    bool operator==(const Verdict& other) const {
        if (kind_ != other.kind_) return false;
        return kind_ == Kind::apply ? rpm_ == other.rpm_ : reason_ == other.reason_;
    }

private:
    Verdict(Kind kind, double rpm, std::string reason) : kind_(kind), rpm_(rpm), reason_(std::move(reason)) {}

    Kind kind_;
    double rpm_;
    std::string reason_;
};

// A fan's hardware speed range as read from the SMC.
struct HardwareBounds {
    double hardwareMin;
    double hardwareMax;
};

// Checks, in this order:
//   a NaN, infinite or negative request → reject "non-finite or negative RPM <r>";
//   non-finite bounds, a maximum not above 0, or min > max →
//     reject "invalid hardware bounds [<min>, <max>]";
//   otherwise apply the request clamped to min...max.
// Numbers are written in their shortest round-trip form with ".0" after integral
// values ("nan", "inf", "-inf" for the others). Never throws.
Verdict vet(double requestedRPM, double hardwareMin, double hardwareMax);

// The same for a fan whose bounds may be unreadable: a request is never let through
// without known limits. Unreadable bounds are rejected as the bounds [nan, nan],
// after the request itself has been checked.
Verdict vet(double requestedRPM, const std::optional<HardwareBounds>& bounds);

}  // namespace WritePolicy

}  // namespace brevanto
