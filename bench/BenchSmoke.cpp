// Baseline: the cost of an empty benchmark loop on this machine.
#include <benchmark/benchmark.h>

static void BM_Empty(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_Empty);
