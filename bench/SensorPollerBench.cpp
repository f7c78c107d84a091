// One sensor-poller snapshot on each machine profile of the simulated Mac,
// including the hop onto the poller's thread and back: a pass that refreshes
// every SMC and HID sensor (a simulated second has passed), and a pass between
// refreshes that reads only the fans. Physics under a load held constant.
#include "Platform/Foundation/Log.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "BrevantoApp/Engine/SensorPoller.h"
#include "BrevantoSMC/IOKitSMCTransport.h"
#include "BrevantoSMC/SMCKernelBridge.h"
#include "Simulated/SimulatedIOKit.h"
#include "Simulated/SimulatedObservers.h"
#include "Simulated/SimulatedStartup.h"

namespace {

using namespace brevanto;

struct PollerRig {
    explicit PollerRig(const std::string& profile)
        : mac(std::make_shared<sim::SimulatedMac>(
              sim::loadProfile(profile), clock)),
          iokit(std::make_shared<sim::SimulatedIOKit>(mac)),
          parts(sim::SimulatedObservers::make(mac)) {
        mac->setLoad(0.3);
        auto bridge = std::make_shared<SMCKernelBridge>(std::make_unique<IOKitSMCTransport>(*iokit));
        poller = std::make_unique<SensorPoller>(bridge, clock, parts.hid);
        QCoro::waitFor(poller->prime());
        QCoro::waitFor(poller->snapshot());
    }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<sim::SimulatedMac> mac;
    std::shared_ptr<sim::SimulatedIOKit> iokit;
    sim::SimulatedObservers parts;
    std::unique_ptr<SensorPoller> poller;
};

void BM_PollerSnapshot(benchmark::State& state, const char* profile, bool refresh) {
    // Waiting for the poller needs an application object on this thread.
    bench::ensureApplication();
    PollerRig rig(profile);
    std::size_t sensors = 0;
    for (auto _ : state) {
        if (refresh) rig.clock->advance(std::chrono::seconds(1));
        auto snap = QCoro::waitFor(rig.poller->snapshot());
        if (snap.sensorsRefreshed != refresh) state.SkipWithError("unexpected refresh state");
        sensors = snap.allSensors.size();
        benchmark::DoNotOptimize(snap);
    }
    state.counters["sensors"] = static_cast<double>(sensors);
}
BENCHMARK_CAPTURE(BM_PollerSnapshot, laptop_two_fans_refresh, "laptop-two-fans", true);
BENCHMARK_CAPTURE(BM_PollerSnapshot, laptop_two_fans_cached, "laptop-two-fans", false);
BENCHMARK_CAPTURE(BM_PollerSnapshot, laptop_fanless_refresh, "laptop-fanless", true);
BENCHMARK_CAPTURE(BM_PollerSnapshot, laptop_fanless_cached, "laptop-fanless", false);
BENCHMARK_CAPTURE(BM_PollerSnapshot, intel_desktop_refresh, "intel-desktop", true);
BENCHMARK_CAPTURE(BM_PollerSnapshot, intel_desktop_cached, "intel-desktop", false);

}  // namespace
