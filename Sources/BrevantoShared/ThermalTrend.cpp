#include "BrevantoShared/ThermalTrend.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace brevanto {

std::string_view ThermalTrend::sfSymbolName() const {
    switch (kind_) {
    case Kind::rising: return "arrow.up.right";
    case Kind::steady: return "arrow.right";
    case Kind::cooling: return "arrow.down.right";
    }
    return "arrow.right";
}

std::string_view ThermalTrend::label() const {
    switch (kind_) {
    case Kind::rising: return "Rising";
    case Kind::steady: return "Steady";
    case Kind::cooling: return "Cooling";
    }
    return "Steady";
}

ThermalTrend ThermalTrend::fit(std::span<const Sample> samples, double ceiling) {
    // A non-finite time would make "newest" and the ordering meaningless (and
    // sorting with NaN keys is undefined); a non-finite temperature would turn
    // the whole window's slope into NaN. Such samples are simply not readings.
    auto usable = [](const Sample& s) { return std::isfinite(s.t) && std::isfinite(s.temp); };

    bool any = false;
    double latest = 0;
    for (const Sample& s : samples) {
        if (!usable(s)) continue;
        latest = any ? std::max(latest, s.t) : s.t;
        any = true;
    }
    if (!any) return steady();

    const double oldestKept = latest - windowSeconds;
    std::vector<Sample> kept;
    kept.reserve(samples.size());
    for (const Sample& s : samples) {
        if (usable(s) && s.t >= oldestKept) kept.push_back(s);
    }
    // Equal times keep their list order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Sample& a, const Sample& b) { return a.t < b.t; });

    if (kept.size() < static_cast<std::size_t>(minimumSamples)) return steady();
    if (kept.back().t - kept.front().t < minimumSpanSeconds) return steady();

    const double n = static_cast<double>(kept.size());
    double sumT = 0;
    double sumY = 0;
    for (const Sample& s : kept) {
        sumT += s.t;
        sumY += s.temp;
    }
    const double meanT = sumT / n;
    const double meanY = sumY / n;
    double sxy = 0;
    double sxx = 0;
    for (const Sample& s : kept) {
        const double dt = s.t - meanT;
        sxy += dt * (s.temp - meanY);
        sxx += dt * dt;
    }
    // Also catches a NaN from overflowing sums.
    if (!(sxx > 0)) return steady();

    // °C per minute: the fitted slope per second, times 60.
    const double slope = sxy / sxx * 60.0;

    if (slope >= slopeThreshold) {
        const double gap = ceiling - kept.back().temp;
        if (gap > 0) {
            const double eta = gap / slope;
            if (eta > 0 && eta <= etaHorizonMinutes) return rising(eta);
        }
        return rising();
    }
    if (slope <= -slopeThreshold) return cooling();
    return steady();
}

}  // namespace brevanto
