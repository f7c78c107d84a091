/*
 * Free functions that turn the engine's fan readings and control state into the panel's values.
 * The helper unit holds every fraction and slider position to 0...1 and maps NaN to 0. fanBounds
 * feeds rpmAt, positionOf and syncedSliderValue, so the slider and its readout share one span.
 * rpmText formats rpmAt's result.
 */
#include "BrevantoApp/Views/Panel/MenuBarPanelLogic.h"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Format.h"

namespace brevanto::MenuBarPanelLogic {

namespace {

// Within 0...1; not a number counts as 0.
double unit(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }

}  // namespace

std::vector<FanStatus> sortedFans(const std::map<int, FanStatus>& fans) {
    std::vector<FanStatus> sorted;
    sorted.reserve(fans.size());
    for (const auto& [index, fan] : fans) sorted.push_back(fan);
    // The map is keyed by its own index, not by fan id, so the order is rebuilt by id; for equal
    // ids the stable sort keeps the map's order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const FanStatus& a, const FanStatus& b) { return a.id < b.id; });
    return sorted;
}

std::vector<int> sortedIDs(std::span<const FanStatus> sortedFans) {
    std::vector<int> ids;
    ids.reserve(sortedFans.size());
    for (const FanStatus& fan : sortedFans) ids.push_back(fan.id);
    return ids;
}

FanBounds fanBounds(std::span<const FanStatus> fans) {
    std::optional<double> lo;
    std::optional<double> hi;
    for (const FanStatus& fan : fans) {
        // The first numeric bound seeds each side. For example, minimums 1000, NaN and 1300 give
        // 1000.
        if (!std::isnan(fan.minRPM)) lo = lo ? std::min(*lo, fan.minRPM) : fan.minRPM;
        if (!std::isnan(fan.maxRPM)) hi = hi ? std::max(*hi, fan.maxRPM) : fan.maxRPM;
    }
    FanBounds bounds;
    if (lo) bounds.min = *lo;
    if (hi) bounds.max = *hi;
    return bounds;
}

bool isManualControl(const std::map<int, double>& manualFanTargets, const std::optional<FanProfile>& activeProfile) {
    // One per-fan target is enough to count as manual, whatever the active profile.
    if (!manualFanTargets.empty()) return true;
    // A constant speed at fullSpeedRPM is Max or turbo, so it does not count as manual.
    return activeProfile && activeProfile->mode == ControlMode::constantRPM &&
           activeProfile->constantTargetRPM != fullSpeedRPM;
}

std::optional<FanPreset> activeTier(const std::optional<FanPreset>& activePreset,
                                    const std::optional<FanProfile>& activeProfile) {
    if (activePreset) return activePreset;
    if (!activeProfile) return std::nullopt;
    // The first preset in allCases whose built-in profile id matches wins.
    for (const FanPreset preset : FanPreset::allCases()) {
        if (preset.builtinProfile().id == activeProfile->id) return preset;
    }
    return std::nullopt;
}

double rangeFraction(double rpm, double minRPM, double maxRPM) {
    // The divisor is at least 1 RPM, so equal bounds do not divide by zero. For example, 3600 RPM
    // in 1200...6000 gives 2400 / 4800 = 0.5.
    return unit((rpm - minRPM) / std::max(maxRPM - minRPM, 1.0));
}

std::int64_t rpmAt(double position, const FanBounds& bounds) {
    // For example, position 0.5 in the default bounds gives 1200 + 0.5 × 4800 = 3600.
    const double rpm = bounds.min + unit(position) * (bounds.max - bounds.min);
    return Format::saturatingInt64(Format::roundHalfAwayFromZero(rpm, 0));
}

double positionOf(double lockedRPM, const FanBounds& bounds) {
    // A locked fullSpeedRPM is first capped to max, which lands at position 1.
    return unit((std::min(lockedRPM, bounds.max) - bounds.min) / std::max(bounds.max - bounds.min, 1.0));
}

QString rpmText(double position, const FanBounds& bounds) {
    return QString::fromStdString(Format::integer(rpmAt(position, bounds))) + QStringLiteral(" RPM");
}

std::optional<double> syncedSliderValue(const SliderSync& input) {
    if (input.dragging) return std::nullopt;
    if (input.activeProfile && input.activeProfile->mode == ControlMode::constantRPM) {
        // A constant profile's target decides over the fans' readings and any manual targets.
        return positionOf(static_cast<double>(input.activeProfile->constantTargetRPM), fanBounds(input.fans));
    }
    // The mean over the fans below. For example, two fans at fractions 0.25 and 0.75 give 0.5.
    if (input.fans.empty()) return std::nullopt;
    double sum = 0;
    for (const FanStatus& fan : input.fans) {
        if (input.manualFanTargets.empty()) {
            sum += speedFraction(fan);
        } else {
            // A fan without a target of its own counts at its current speed.
            const auto target = input.manualFanTargets.find(fan.id);
            sum += rangeFraction(target != input.manualFanTargets.end() ? target->second : fan.currentRPM,
                                 fan.minRPM, fan.maxRPM);
        }
    }
    return sum / static_cast<double>(input.fans.size());
}

std::optional<double> fastestSpeed(std::span<const FanStatus> fans) {
    std::optional<double> fastest;
    for (const FanStatus& fan : fans) {
        // Fans with a NaN reading are skipped, so the result is none only when no fan has a
        // number.
        if (std::isnan(fan.currentRPM)) continue;
        if (!fastest || fan.currentRPM > *fastest) fastest = fan.currentRPM;
    }
    return fastest;
}

QString wholeSpeedText(std::optional<double> rpm) {
    if (!rpm || !std::isfinite(*rpm)) return QStringLiteral("--");
    // 2^63 is exact as a double; every whole double below it and at or above -2^63 fits.
    const double whole = std::trunc(*rpm);
    if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0) return QStringLiteral("--");
    return QString::fromStdString(Format::integer(static_cast<long long>(whole)));
}

}  // namespace brevanto::MenuBarPanelLogic
