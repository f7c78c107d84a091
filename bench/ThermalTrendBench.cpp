// Cost of one trend fit as the engine runs it once a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BrevantoShared/ThermalTrend.h"

namespace {

// One sample a second, warming slowly with a little ripple, as a busy machine does.
std::vector<brevanto::ThermalTrend::Sample> warmingSamples(int count) {
    std::vector<brevanto::ThermalTrend::Sample> samples;
    samples.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t = 1.7e9 + i;
        samples.push_back({t, 55.0 + 0.02 * i + 0.4 * std::sin(i * 0.7)});
    }
    return samples;
}

void BM_ThermalTrendFit(benchmark::State& state) {
    const auto samples = warmingSamples(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto trend = brevanto::ThermalTrend::fit(samples, 95.0);
        benchmark::DoNotOptimize(trend);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ThermalTrendFit)->Arg(120)->Arg(150);

}  // namespace
