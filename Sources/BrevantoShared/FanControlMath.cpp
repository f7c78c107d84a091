/*
 * Carries a control temperature to a vetted fan RPM: FanCurve interpolates a fraction,
 * ControlPipeline floors and smooths it, percentageToRPM scales it into a fan's range,
 * TargetDeadband holds back small changes, SlewLimiter caps each step and WritePolicy::vet clamps
 * or refuses the request. The pipeline's EMAFilter and each TargetDeadband keep state between
 * calls, so their answers depend on call order; the other steps answer from their inputs alone.
 */
#include "BrevantoShared/FanControlMath.h"

#include <cmath>
#include <stdexcept>

#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Uuid.h"

namespace brevanto {

// MARK: FanCurve

FanCurve::FanCurve(std::vector<CurvePoint> points) : points_(std::move(points)) {
    if (points_.size() < 2) {
        throw std::invalid_argument("a fan curve needs at least two points");
    }
    // Stable sorting keeps same-temperature points in input order, which decides the step: points
    // (40, 0), (50, 0.2), (50, 0.6), (60, 1) give 0.2 at exactly 50 °C and 0.62 at 50.5 °C.
    std::stable_sort(points_.begin(), points_.end(),
                     [](const CurvePoint& a, const CurvePoint& b) { return a.temperature < b.temperature; });
}

static std::vector<CurvePoint> pointsFromPairs(const std::vector<std::pair<double, double>>& pairs) {
    std::vector<CurvePoint> points;
    points.reserve(pairs.size());
    for (const auto& [temperature, fraction] : pairs) {
        points.push_back(CurvePoint{Uuid::random(), temperature, fraction});
    }
    return points;
}

FanCurve::FanCurve(const std::vector<std::pair<double, double>>& pairs) : FanCurve(pointsFromPairs(pairs)) {}

double FanCurve::rpmPercentage(double t) const {
    if (points_.empty()) return 0.0;
    const CurvePoint& first = points_.front();
    const CurvePoint& last = points_.back();
    // Outside the points the curve is flat; each answer is clamped, so a stored fraction of 1.3
    // comes back as 1.0.
    if (t <= first.temperature) return clamped(first.rpmPercentage, 0.0, 1.0);
    if (last.temperature <= t) return clamped(last.rpmPercentage, 0.0, 1.0);
    for (std::size_t i = 1; i < points_.size(); ++i) {
        const CurvePoint& hi = points_[i];
        if (t <= hi.temperature) {
            const CurvePoint& lo = points_[i - 1];
            const double span = hi.temperature - lo.temperature;
            // Two neighbours at the same temperature: the upper one's fraction.
            const double w = span > 0 ? (t - lo.temperature) / span : 1.0;
            // Between (60, 0.25) and (75, 0.5), t = 66 gives w = 6/15 = 0.4 and 0.25 + 0.4 × 0.25
            // = 0.35.
            return clamped(lo.rpmPercentage + w * (hi.rpmPercentage - lo.rpmPercentage), 0.0, 1.0);
        }
    }
    // Only a NaN temperature gets here: it is no failure, the curve's top holds.
    return clamped(last.rpmPercentage, 0.0, 1.0);
}

// MARK: EMAFilter

double EMAFilter::update(double raw) {
    if (!value_) {
        value_ = raw;
    } else {
        // With alpha 0.2, a stored 0.5 and a new 1.0 give 1.0 × 0.2 + 0.5 × 0.8 = 0.6.
        value_ = raw * alpha_ + *value_ * (1.0 - alpha_);
    }
    return *value_;
}

// MARK: ControlPipeline

double ControlPipeline::targetPercentage(double temp) {
    // An override ignores temp and the curve; it is clamped here since nothing else bounds it.
    const double base = fixedOverride ? clamped(*fixedOverride, 0.0, 1.0) : curve.rpmPercentage(temp);
    const double floor = clamped(proactiveFloor, 0.0, 1.0);
    // The floor wins ties; smoothing acts on the floored fraction.
    const double v = std::max(base, floor);
    return clamped(ema.update(v), 0.0, 1.0);
}

double ControlPipeline::percentageToRPM(double p, double fanMin, double fanMax) {
    // Written negated so NaN bounds fail too; a plain fanMin > fanMax test would let them through.
    if (!(fanMin <= fanMax)) return std::nan("");
    const double q = p <= 0 ? 0.0 : std::min(p, 1.0);
    const double rpm = fanMin + q * (fanMax - fanMin);
    return clamped(rpm, fanMin, fanMax);
}

// MARK: TargetDeadband

double TargetDeadband::commit(double desired) {
    if (!std::isfinite(desired)) {
        return committed_ ? *committed_ : desired;
    }
    if (!committed_) {
        committed_ = desired;
        return desired;
    }
    const double delta = desired - *committed_;
    // From a committed 2000, 2050 commits but 1900 doesn't; 1850 does.
    if (delta >= risingThreshold || delta <= -fallingThreshold) {
        committed_ = desired;
        return desired;
    }
    return *committed_;
}

// MARK: SlewLimiter

bool SlewLimiter::isLimited() const {
    return std::isfinite(ratePerSecond) && ratePerSecond > 0;
}

double SlewLimiter::step(double current, double target, double dt) const {
    if (!isLimited() || !(dt > 0) || !std::isfinite(current)) return target;
    // Rate 500 RPM/s over dt 0.1 s allows 50 RPM: from 2000 toward 3000 gives 2050, toward 1980
    // gives 1980.
    const double maxDelta = ratePerSecond * dt;
    const double delta = target - current;
    if (delta > maxDelta) return current + maxDelta;
    if (delta < -maxDelta) return current - maxDelta;
    return target;
}

// MARK: WritePolicy

namespace WritePolicy {

Verdict vet(double requestedRPM, double hardwareMin, double hardwareMax) {
    // Zero and negative zero pass: only a true negative is refused.
    if (!std::isfinite(requestedRPM) || requestedRPM < 0) {
        return Verdict::reject("non-finite or negative RPM " + Format::shortest(requestedRPM));
    }
    // A negative minimum alone passes: the clamp below still bounds the result.
    if (!std::isfinite(hardwareMin) || !std::isfinite(hardwareMax) || !(hardwareMax > 0) ||
        hardwareMin > hardwareMax) {
        return Verdict::reject("invalid hardware bounds [" + Format::shortest(hardwareMin) + ", " +
                               Format::shortest(hardwareMax) + "]");
    }
    // Clamping after the checks lowers rather than refuses a valid request out of range: 7000
    // against [1200, 6000] applies 6000, and 0 applies 1200.
    return Verdict::apply(clamped(requestedRPM, hardwareMin, hardwareMax));
}

Verdict vet(double requestedRPM, const std::optional<HardwareBounds>& bounds) {
    if (bounds) return vet(requestedRPM, bounds->hardwareMin, bounds->hardwareMax);
    // NaN bounds reuse the same checks, so a bad request is still reported as such before the
    // bounds fail.
    const double unknown = std::nan("");
    return vet(requestedRPM, unknown, unknown);
}

}  // namespace WritePolicy

}  // namespace brevanto
