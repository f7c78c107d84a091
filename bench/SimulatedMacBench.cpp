// The application's SMC read path over the simulated Mac: a full discovery of
// each machine profile, and one poller pass (refresh every sensor, read every
// fan) on the default laptop. Time moves on a manual clock between passes, so
// each pass also pays for the physics it has to catch up on.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "BrevantoSMC/IOKitSMCTransport.h"
#include "BrevantoSMC/SMCFanReader.h"
#include "BrevantoSMC/SMCKernelBridge.h"
#include "BrevantoSMC/SensorDiscovery.h"
#include "Simulated/SimulatedIOKit.h"
#include "Simulated/SimulatedStartup.h"

namespace {

using namespace brevanto;

struct SimRig {
    explicit SimRig(const std::string& profile)
        : mac(std::make_shared<sim::SimulatedMac>(
              sim::loadProfile(profile), clock)),
          iokit(std::make_shared<sim::SimulatedIOKit>(mac)) {}
    std::shared_ptr<SMCKernelBridge> bridge() {
        return std::make_shared<SMCKernelBridge>(std::make_unique<IOKitSMCTransport>(*iokit));
    }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<sim::SimulatedMac> mac;
    std::shared_ptr<sim::SimulatedIOKit> iokit;
};

// A fresh bridge each time: discovery runs once per opened bridge and pays
// for every key's information on its first walk.
void BM_SimulatedDiscovery(benchmark::State& state, const char* profile) {
    SimRig rig(profile);
    std::size_t found = 0;
    for (auto _ : state) {
        auto bridge = rig.bridge();
        auto sensors = SensorDiscovery(bridge).discoverAll(rig.clock->now());
        found = sensors.size();
        benchmark::DoNotOptimize(sensors);
    }
    state.counters["sensors"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(BM_SimulatedDiscovery, laptop_two_fans, "laptop-two-fans");
BENCHMARK_CAPTURE(BM_SimulatedDiscovery, laptop_fanless, "laptop-fanless");
BENCHMARK_CAPTURE(BM_SimulatedDiscovery, intel_desktop, "intel-desktop");

// One poller pass a second of simulated time after the last.
void BM_SimulatedRefreshAndFans(benchmark::State& state) {
    SimRig rig("laptop-two-fans");
    rig.mac->setLoad(0.7);
    auto bridge = rig.bridge();
    SensorDiscovery discovery(bridge);
    SMCFanReader fans(bridge);
    auto sensors = discovery.discoverAll(rig.clock->now());
    for (auto _ : state) {
        rig.clock->advance(std::chrono::seconds(1));
        sensors = discovery.refresh(std::move(sensors), rig.clock->now());
        auto all = fans.allFans();
        benchmark::DoNotOptimize(all);
    }
    state.counters["sensors"] = static_cast<double>(sensors.size());
}
BENCHMARK(BM_SimulatedRefreshAndFans);

}  // namespace
