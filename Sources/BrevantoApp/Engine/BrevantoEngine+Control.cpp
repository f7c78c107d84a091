// The control tick: from the control temperature to one target per fan, and
// the pieces that shape a curve target (pipeline, floor, pre-spool).
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/Foundation/Format.h"

namespace brevanto {

namespace {

// Pre-spool: how far ahead a rising trend is heeded, below how many minutes
// it is urgent, and the floor at either end.
constexpr double preSpoolHorizonMinutes = 10;
constexpr double preSpoolUrgentMinutes = 3;
constexpr double preSpoolHorizonFloor = 0.10;
constexpr double preSpoolUrgentFloor = 0.25;

// A speed range the curve can be mapped onto. Anything else (a maximum below
// the minimum, a bound that is no number) has no speed to give.
bool hasValidRange(const FanStatus& fan) {
    return std::isfinite(fan.minRPM) && std::isfinite(fan.maxRPM) && fan.minRPM <= fan.maxRPM;
}

// A floor term that is no number raises nothing.
double finiteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace

const FanCurve& BrevantoEngine::fallbackCurve() {
    static const FanCurve curve(std::vector<std::pair<double, double>>{{40.0, 0.2}, {90.0, 1.0}});
    return curve;
}

double BrevantoEngine::preSpoolFloor(const ThermalTrend& trend, bool enabled) {
    if (!enabled || !trend.isRising() || !trend.etaMinutes()) return 0.0;
    const double eta = *trend.etaMinutes();
    if (!(eta <= preSpoolHorizonMinutes)) return 0.0;
    if (eta < preSpoolUrgentMinutes) return preSpoolUrgentFloor;
    return preSpoolHorizonFloor + (preSpoolUrgentFloor - preSpoolHorizonFloor) * (preSpoolHorizonMinutes - eta) /
                                      (preSpoolHorizonMinutes - preSpoolUrgentMinutes);
}

double BrevantoEngine::effectiveFloor() const {
    double modeFloor = 0.0;
    if (const CustomMode* mode = findActiveCustomMode(); mode && mode->speed().isFloor()) {
        modeFloor = mode->speed().percentage();
    }
    const double highest = std::max({finiteOrZero(clamshellBoost()), finiteOrZero(workload().currentBoost()),
                                     preSpoolFloor(thermalTrend(), preSpoolEnabled()), finiteOrZero(modeFloor)});
    return clamped(highest, 0.0, 1.0);
}

std::optional<double> BrevantoEngine::customModeFixedFraction() const {
    const CustomMode* mode = findActiveCustomMode();
    if (!mode || !mode->speed().isFixed()) return std::nullopt;
    return mode->speed().percentage();
}

ControlPipeline BrevantoEngine::makePipeline(const FanProfile& profile) const {
    FanCurve curve = profile.curvePoints.size() < 2 ? fallbackCurve() : FanCurve(profile.curvePoints);
    const double alpha = std::isnan(acousticAlpha()) ? EMAFilter::minimumAlpha : acousticAlpha();
    return ControlPipeline(std::move(curve), EMAFilter(alpha), effectiveFloor(), customModeFixedFraction());
}

void BrevantoEngine::rebuildPipelines() {
    const std::optional<FanProfile>& profile = activeProfile();
    if (profile && profile->mode == ControlMode::adaptiveCurve) {
        pipeline.assign(makePipeline(*profile));
    } else {
        pipeline.assign(std::nullopt);
    }
    deadbands.assign({});
}

std::map<SensorCategory, BrevantoEngine::CategoryMaximum> BrevantoEngine::categoryMaxTemps(
    const std::vector<SMCSensor>& sensors) {
    std::map<SensorCategory, CategoryMaximum> maxima;
    for (const SMCSensor& sensor : sensors) {
        if (!std::isfinite(sensor.currentTemp)) continue;
        const auto found = maxima.find(sensor.category);
        if (found == maxima.end()) {
            maxima.emplace(sensor.category, CategoryMaximum{sensor.currentTemp, sensor.name});
        } else if (found->second.temp < sensor.currentTemp) {
            found->second = CategoryMaximum{sensor.currentTemp, sensor.name};
        }
    }
    return maxima;
}

QCoro::Task<void> BrevantoEngine::applyControlTick(const FanProfile& profile, const SensorPoller::Snapshot& snapshot) {
    // Nothing is written, and the smoothing does not advance, until the helper answers.
    if (!helperState().isConnected()) {
        refreshHelperStateFromTick();
        co_return;
    }
    FanTargets targets;
    switch (profile.mode.value()) {
        case ControlMode::appleAuto: {
            // Handed back on every pass until the engine no longer drives a fan
            // and none reports manual control; a failed restore is retried.
            const bool anyManaged =
                std::any_of(snapshot.fans.begin(), snapshot.fans.end(), [](const FanStatus& f) { return f.isManaged; });
            if (!isControlling() && !anyManaged) co_return;
            auto restoring = restoreAuto();
            co_await std::move(restoring);
            co_return;
        }
        case ControlMode::constantRPM: {
            // As a double from here on: the write path ramps it and the driver
            // holds it to each fan's limits (the turbo speed is the largest integer).
            const double rpm = static_cast<double>(profile.constantTargetRPM);
            targets.reserve(snapshot.fans.size());
            for (const FanStatus& fan : snapshot.fans) targets.emplace_back(fan.id, rpm);
            break;
        }
        case ControlMode::adaptiveCurve:
            targets = curveTargets(profile, snapshot.fans);
            break;
    }
    auto pushing = pushTargets(std::move(targets));
    co_await std::move(pushing);
}

BrevantoEngine::FanTargets BrevantoEngine::curveTargets(const FanProfile& profile,
                                                        const std::vector<FanStatus>& fans) {
    // One fraction for every fan; the pipeline keeps its smoothing memory for the next pass.
    double fraction = 0.0;
    pipeline.modify([&](std::optional<ControlPipeline>& stored) {
        if (!stored) stored = makePipeline(profile);
        stored->proactiveFloor = effectiveFloor();
        stored->fixedOverride = customModeFixedFraction();
        fraction = stored->targetPercentage(controlTemperature());
    });
    const double p = std::isnan(fraction) ? 0.0 : clamped(fraction, 0.0, 1.0);

    FanTargets targets;
    targets.reserve(fans.size());
    deadbands.modify([&](std::map<int, TargetDeadband>& bands) {
        for (const FanStatus& fan : fans) {
            if (!hasValidRange(fan)) {
                // No speed fits such a range (and the driver would refuse it): the
                // fan sits this pass out, the others are still written.
                if (fansWithoutValidRange_.insert(fan.id).second) {
                    Log::engine().error(
                        "fan %d reports an invalid speed range [%{public}s, %{public}s] \u2014 left out of fan "
                        "control until its range reads as valid",
                        fan.id, Format::shortest(fan.minRPM), Format::shortest(fan.maxRPM));
                }
                continue;
            }
            fansWithoutValidRange_.erase(fan.id);
            const double rpm = ControlPipeline::percentageToRPM(p, fan.minRPM, fan.maxRPM);
            targets.emplace_back(fan.id, bands[fan.id].commit(rpm));
        }
    });
    return targets;
}

}  // namespace brevanto
