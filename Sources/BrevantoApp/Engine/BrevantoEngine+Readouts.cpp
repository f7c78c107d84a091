// Pure readouts derived from the engine's state: the status item's spin tier,
// the forecast chip, the weather card's hour row, and the machine facts read
// by name from the kernel.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <chrono>
#include <cmath>
#include <cstdint>

#include "Platform/Foundation/Format.h"
#include "Platform/SystemControls.h"

namespace brevanto {

int BrevantoEngine::menuBarSpinTier(double fanFraction) {
    if (!std::isfinite(fanFraction) || fanFraction <= 0.02) return 0;
    return static_cast<int>(clamped(std::ceil(5 * fanFraction), 1.0, 5.0));
}

ForecastChipState BrevantoEngine::forecastChipState(const ThermalTrend& trend) {
    ForecastChipState chip;
    chip.symbolName = std::string(trend.sfSymbolName());
    chip.labelWord = std::string(trend.label());
    if (trend.isRising()) {
        if (const std::optional<double>& eta = trend.etaMinutes(); eta && *eta < 15) {
            chip.etaWholeMinutes = Format::saturatingInt(Format::roundHalfAwayFromZero(*eta));
            chip.etaIsUrgent = *eta < 5;
        }
    }
    return chip;
}

std::vector<WeatherSnapshot::HourlyEntry> BrevantoEngine::hourlyEntries(WallTime now, const WallClock& calendar,
                                                                        double currentTemp, double projected30Min,
                                                                        const ThermalAlmanac& almanac,
                                                                        int smootherSampleCount) {
    std::vector<WeatherSnapshot::HourlyEntry> entries;
    const int hour = calendar.local(now).hour;
    // A past hour's peak comes from the record of the day that hour belongs
    // to, so the hours before midnight are still shown after it.
    for (const int offset : {-2, -1}) {
        const WallTime then = now + std::chrono::hours(offset);
        const int pastHour = calendar.local(then).hour;
        const std::string day = ThermalAlmanac::dateKey(then, calendar);
        for (const ThermalAlmanac::DayRecord& record : almanac.days) {
            if (record.dayKey != day) continue;
            if (const auto peak = record.hourPeaks.find(pastHour); peak != record.hourPeaks.end()) {
                entries.push_back({offset, ThermalAlmanac::shortHourLabel(pastHour), peak->second, false});
            }
        }
    }
    // Rounded entries keep what they were rounded from, for a view that
    // writes them in °F.
    entries.push_back({0, "now", Format::roundHalfAwayFromZero(currentTemp, 1), false, currentTemp});
    if (smootherSampleCount >= 60) {
        entries.push_back({1, ThermalAlmanac::shortHourLabel((hour + 1) % 24),
                           Format::roundHalfAwayFromZero(projected30Min, 0), true, projected30Min});
    }
    for (const int offset : {2, 3}) {
        const int ahead = (hour + offset) % 24;
        const std::optional<ThermalAlmanac::HourProfile> profile = almanac.profile(ahead);
        if (profile && profile->sampleCount > 3) {
            entries.push_back({offset, ThermalAlmanac::shortHourLabel(ahead),
                               Format::roundHalfAwayFromZero(profile->mean, 1), true, profile->mean});
        }
    }
    return entries;
}

std::optional<int> BrevantoEngine::sysctlInt(std::string_view name) {
    std::int32_t value = 0;
    std::size_t size = sizeof value;
    if (sysctl::systemControls()->sysctlbyname(name, &value, &size) != 0) return std::nullopt;
    return value;
}

const DeviceSensorMap::CoreCounts& BrevantoEngine::coreCounts() {
    static const DeviceSensorMap::CoreCounts counts{sysctlInt("hw.perflevel0.physicalcpu").value_or(0),
                                                    sysctlInt("hw.perflevel1.physicalcpu").value_or(0)};
    return counts;
}

}  // namespace brevanto
