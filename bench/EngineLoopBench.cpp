// One pass of the control loop on the simulated Mac under the manual clock:
// idle (the fans under automatic control, a pass every second) and driving
// (Balanced through the simulated helper, a pass every 0.1 s). CPU time is
// the whole process's (the poller, the background probes and the helper
// daemon run on threads of their own); allocations are counted on every
// thread. The driver's round trip to the helper, which a driving pass makes
// once per fan, is measured apart.
#include "Platform/Foundation/Log.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "AllocationCount.h"
#include "BenchSupport.h"
#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "Support/OwningSimulatedTransport.h"
#include "BrevantoSMC/SMCKernelBridge.h"
#include "Platform/CoreAudio.h"
#include "Platform/HIDEventSystem.h"
#include "Platform/PowerSources.h"
#include "Platform/ProcessInfoSource.h"
#include "Platform/ServiceManagement.h"
#include "Platform/Simulated/MachineProfile.h"
#include "Platform/Simulated/Scenario.h"
#include "Platform/Simulated/SimulatedHelperDaemon.h"
#include "Platform/Simulated/SimulatedIOKit.h"
#include "Platform/Simulated/SimulatedMac.h"
#include "Platform/Simulated/SimulatedObservers.h"
#include "Platform/Simulated/SimulatedStartup.h"
#include "Platform/Workspace.h"
#include "Platform/XPC.h"

namespace {

using namespace brevanto;
using namespace std::chrono_literals;

// The shipped two-fan laptop at a steady 30 % load, its helper enabled, and
// an engine whose loop is the only sleeper on the manual continuous clock.
struct Machine {
    Machine()
        : script(sim::Scenario::fromText(R"({"profile": "laptop-two-fans", "load": {"points": [{"at": 0, "cpu": 0.3}]}})",
                                         "bench scenario")),
          mac(std::make_shared<sim::SimulatedMac>(
              sim::loadProfile("laptop-two-fans", std::string(BREVANTO_SOURCE_DIR) + "/Resources"),
              clocks.clocks().continuous, &script)),
          iokit(std::make_shared<sim::SimulatedIOKit>(mac)),
          parts(sim::SimulatedObservers::make(mac, &script)) {
        parts.install();
        installProcessInfoSource(nullptr);
        sim::SimulatedHelperOptions options;
        options.initialStatus = SMAppServiceStatus::enabled;
        helper = sim::SimulatedHelper::start(std::make_shared<sim::SimulatedMacFans>(mac), clocks.clocks().continuous,
                                             options);
        helper.install();
        SMCDriverActor::Environment driverEnvironment;
        driverEnvironment.continuousClock = std::make_shared<ManualClock>();
        driverEnvironment.registerExitHook = [](void (*)()) {};
        driver = std::make_shared<SMCDriverActor>(
            [io = iokit] {
                return std::make_shared<SMCKernelBridge>(std::make_unique<test::OwningSimulatedTransport>(io));
            },
            driverEnvironment);
        BrevantoEngine::Environment environment;
        environment.clocks = clocks.clocks();
        environment.defaults = std::make_shared<InMemoryUserDefaults>();
        environment.heatDirectory = std::filesystem::temp_directory_path() / "brevanto-bench-heat";
        environment.almanacDirectory = std::filesystem::temp_directory_path() / "brevanto-bench-almanac";
        engine = std::make_unique<BrevantoEngine>(FanProfile::appleAuto(), driver, environment);
    }
    ~Machine() {
        engine.reset();
        turn(20);
        driver.reset();
        turn(20);
        helper = {};
        xpc::installServices(nullptr);
        servicemanagement::installBackend(nullptr);
        hid::installEventSystem(nullptr);
        power::installPowerServices(nullptr);
        coreaudio::installAudioObjects(nullptr);
        workspace::installWorkspace(nullptr);
    }

    static void turn(int rounds) {
        for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // Waits, without spinning, until the loop sleeps again.
    void settle() {
        while (clocks.continuous().waiterCount() != 1) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
        }
    }
    void pass(Duration interval) {
        clocks.advance(interval);
        settle();
    }

    ManualClocks clocks;
    sim::Scenario script;
    std::shared_ptr<sim::SimulatedMac> mac;
    std::shared_ptr<sim::SimulatedIOKit> iokit;
    sim::SimulatedObservers parts;
    sim::SimulatedHelper helper;
    std::shared_ptr<SMCDriverActor> driver;
    std::unique_ptr<BrevantoEngine> engine;
};

void runPasses(benchmark::State& state, bool driving) {
    bench::ensureApplication();
    const ScopedLogCapture quiet;
    Machine machine;
    machine.engine->start();
    machine.settle();
    if (driving) machine.engine->selectPreset(FanPreset::auto_);
    const Duration interval = driving ? BrevantoEngine::drivenPassInterval : BrevantoEngine::idlePassInterval;
    for (int i = 0; i < 50; ++i) machine.pass(interval);  // the helper connects, the fans spin up
    if (driving && !machine.engine->isControlling()) {
        const std::string why = "the fans are not under control; helper " +
                                std::to_string(static_cast<int>(machine.engine->helperState().kind())) + " " +
                                machine.engine->helperState().reason() + "; " +
                                machine.engine->lastError().value_or("no error");
        state.SkipWithError(why.c_str());
    }

    const std::uint64_t allocationsBefore = bench::allocationCount();
    for (auto _ : state) machine.pass(interval);
    state.counters["allocations/pass"] = benchmark::Counter(
        static_cast<double>(bench::allocationCount() - allocationsBefore) / static_cast<double>(state.iterations()));
}

void BM_LoopPassIdle(benchmark::State& state) { runPasses(state, false); }
BENCHMARK(BM_LoopPassIdle)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_LoopPassDriving(benchmark::State& state) { runPasses(state, true); }
BENCHMARK(BM_LoopPassDriving)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// One fan write through the driver and the simulated helper, as a driving pass makes per fan.
void BM_DriverRoundTrip(benchmark::State& state) {
    bench::ensureApplication();
    const ScopedLogCapture quiet;
    Machine machine;
    machine.engine->start();
    machine.engine->installHelper();
    machine.settle();
    for (int i = 0; i < 5; ++i) machine.pass(1s);
    const std::shared_ptr<SMCDriverActor> driver = machine.driver;
    const std::uint64_t allocationsBefore = bench::allocationCount();
    double rpm = 2000;
    for (auto _ : state) {
        bool done = false;
        rpm = rpm > 4000 ? 2000 : rpm + 10;
        spawn([driver, rpm, &done]() -> QCoro::Task<void> {
            try {
                auto writing = driver->setTargetRPM(0, rpm);
                co_await std::move(writing);
            } catch (...) {
            }
            done = true;
        });
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
    }
    state.counters["allocations/write"] = benchmark::Counter(
        static_cast<double>(bench::allocationCount() - allocationsBefore) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DriverRoundTrip)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
