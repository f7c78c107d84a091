// One control-chain step per fan: curve pipeline → RPM → deadband → slew → vetting,
// as the engine and the driver run it on every 0.1 s tick while fans are driven.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "BrevantoShared/FanControlMath.h"

namespace {

using namespace brevanto;

struct Fan {
    double hardwareMin;
    double hardwareMax;
    TargetDeadband deadband;
    double ramped;
};

void BM_ControlChainStep(benchmark::State& state) {
    const auto fanCount = static_cast<std::size_t>(state.range(0));
    ControlPipeline pipeline(
        FanCurve(std::vector<std::pair<double, double>>{{35, 0.0}, {55, 0.35}, {70, 0.65}, {85, 1.0}}),
        EMAFilter(0.3), 0.1);
    const SlewLimiter slew(600);
    std::vector<Fan> fans;
    for (std::size_t i = 0; i < fanCount; ++i) {
        fans.push_back(Fan{1200.0 + 100.0 * static_cast<double>(i), 5200.0, TargetDeadband(), 1500.0});
    }
    double temperature = 40.0;
    for (auto _ : state) {
        // Sweep the control temperature so every branch of the chain is taken.
        temperature = temperature >= 95.0 ? 40.0 : temperature + 0.7;
        const double fraction = pipeline.targetPercentage(temperature);
        for (auto& fan : fans) {
            const double desired = ControlPipeline::percentageToRPM(fraction, fan.hardwareMin, fan.hardwareMax);
            const double committed = fan.deadband.commit(desired);
            fan.ramped = slew.step(fan.ramped, committed, 0.1);
            auto verdict = WritePolicy::vet(fan.ramped, fan.hardwareMin, fan.hardwareMax);
            benchmark::DoNotOptimize(verdict);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fanCount));
}
BENCHMARK(BM_ControlChainStep)->Arg(1)->Arg(2)->Arg(4);

// The rejection path builds its reason text, the one allocation the chain may make.
void BM_WritePolicyReject(benchmark::State& state) {
    double request = -1.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(request);
        auto verdict = WritePolicy::vet(request, 1200, 5200);
        benchmark::DoNotOptimize(verdict);
    }
}
BENCHMARK(BM_WritePolicyReject);

}  // namespace
