// Cost of one heat-attribution pass over this machine's real processes, as the
// control loop runs it every 5 s while the power page is shown. No day file is
// written: the folder is left out, so the figure is the procfs walk and the sums.
#include <benchmark/benchmark.h>

#include "BrevantoApp/Engine/HeatAttributionSampler.h"
#include "Platform/Linux/ProcfsProcessInfoSource.h"

#include <memory>

namespace {

void BM_HeatAttributionSample(benchmark::State& state) {
    auto calendar = std::make_shared<brevanto::SystemWallClock>();
    auto processes = std::make_shared<brevanto::ProcfsProcessInfoSource>();
    brevanto::HeatAttributionLedger ledger(std::nullopt, calendar->now(), calendar, processes);
    ledger.sample(calendar->now());  // baselines, as after start-up
    std::size_t processCount = 0;
    if (auto all = processes->allProcesses()) processCount = all->size();
    for (auto _ : state) {
        auto snapshot = ledger.sample(calendar->now());
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["processes"] = static_cast<double>(processCount);
}
BENCHMARK(BM_HeatAttributionSample)->Unit(benchmark::kMillisecond);

void BM_ProcfsProcessList(benchmark::State& state) {
    brevanto::ProcfsProcessInfoSource processes;
    for (auto _ : state) {
        auto all = processes.allProcesses();
        benchmark::DoNotOptimize(all);
    }
}
BENCHMARK(BM_ProcfsProcessList)->Unit(benchmark::kMillisecond);

}  // namespace
