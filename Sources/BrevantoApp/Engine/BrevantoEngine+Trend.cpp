// The thermal trend with its forecast chip, and the thermal weather with the
// almanac it records into.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "Platform/Foundation/Format.h"

namespace brevanto {

bool BrevantoEngine::computeOverheat(double maxTemp, double threshold) { return maxTemp >= threshold; }

// Sample times are continuous-clock seconds: a wall clock set back would give
// a newest sample older than the rest, and the fit would hold its old trend
// (chip and pre-spool floor frozen) until the window had refilled.
void BrevantoEngine::updateThermalTrend() {
    const double temp = lastMaxTempSample();
    if (!(temp > 0) || !std::isfinite(temp)) return;
    const double t = seconds(environment_.clocks.continuous->now());
    trendSamples.modify([&](std::vector<ThermalTrend::Sample>& samples) {
        samples.push_back({t, temp});
        if (samples.size() > trendWindow) {
            samples.erase(samples.begin(), samples.end() - static_cast<std::ptrdiff_t>(trendWindow));
        }
    });
    publishThermalTrend(ThermalTrend::fit(trendSamples(), overheatThreshold()));
}

void BrevantoEngine::publishThermalTrend(const ThermalTrend& trend) {
    thermalTrend.assign(trend);
    forecastChip.assign(forecastChipState(trend));
}

void BrevantoEngine::updateWeather() {
    const double control = controlTemperature();
    if (!(control > 0)) return;
    const WallClock& calendar = *environment_.clocks.wall;
    const WallTime now = calendar.now();

    HoltSmoother smoother = weatherSmoother();
    smoother.update(control);
    weatherSmoother.assign(smoother);

    if (weatherAlmanacLoaded()) {
        ThermalAlmanac almanac = weatherAlmanac();
        almanac.record(control, now, calendar);
        weatherAlmanac.assign(std::move(almanac));
        const Instant instant = environment_.clocks.continuous->now();
        if (!lastAlmanacSave() || instant - *lastAlmanacSave() >= almanacSaveInterval) {
            lastAlmanacSave.assign(instant);
            // The store writes a copy on the thread pool; recording goes on
            // meanwhile. The copy is numbered now, so a save at termination that
            // runs before this one starts is never replaced by it.
            spawn(this, [copy = ThermalAlmanacStore::Snapshot(weatherAlmanac()),
                         directory = environment_.almanacDirectory]() -> QCoro::Task<void> {
                auto saving = ThermalAlmanacStore::save(copy, directory);
                co_await std::move(saving);
            });
        }
    }

    // The smoother's slope only where the fitted trend agrees with its sign.
    const double perMinute = smoother.trendPerSample * 60;
    double trendPerMinute = 0;
    if (thermalTrend().isCooling()) trendPerMinute = std::min(perMinute, 0.0);
    if (thermalTrend().isRising()) trendPerMinute = perMinute >= 0 ? perMinute : 0.0;
    const double projected = smoother.projected(projectionHorizonSamples);

    WeatherSnapshot snapshot;
    snapshot.condition = WeatherCondition::resolve(control, trendPerMinute, menuBarFanFraction(),
                                                   processWorkloadImpact(), weatherHotThreshold);
    if (weatherAlmanacLoaded()) {
        if (const auto outlook = weatherAlmanac().outlook(now, calendar, weatherHotThreshold)) {
            snapshot.outlookLine = outlook->line;
            snapshot.outlook = WeatherSnapshot::Outlook{outlook->hour, outlook->typicalPeak};
        }
    }
    snapshot.hourly = hourlyEntries(now, calendar, control, projected, weatherAlmanac(),
                                    static_cast<int>(std::min<std::int64_t>(smoother.sampleCount, std::numeric_limits<int>::max())));
    snapshot.forecastLine = WeatherCopy::forecastLine(snapshot.condition, control, trendPerMinute, projected);
    // The line's figure for a view that writes it in °F, unrounded as the
    // line's own: converted after rounding, a figure can come out a degree off.
    snapshot.forecastFigure = WeatherCopy::forecastFigure(snapshot.condition, control, trendPerMinute, projected);
    snapshot.unroundedTemperature = displayedTemperature();
    snapshot.temperature = Format::roundHalfAwayFromZero(displayedTemperature(), 1);
    snapshot.trendPerMinute = Format::roundHalfAwayFromZero(trendPerMinute, 1);
    snapshot.projected30Min = Format::roundHalfAwayFromZero(projected, 0);
    weatherSnapshot.assign(std::move(snapshot));
}

}  // namespace brevanto
