// One pass of the control loop on the simulated Mac under the manual clock:
// idle (the fans under automatic control, a pass every second) and driving
// (Balanced through the simulated helper, a pass every 0.1 s). The CPU time
// column is the whole process's (the poller, the driver, the background
// probes and the helper daemon run on threads of their own); allocations are
// counted on every thread. Beside it, per pass, the counters split that time
// (in microseconds):
//  - "engine_us": the main thread, where the engine runs its pass (beside the
//    little the benchmark does there to advance the clock and wait);
//  - "poller_us", "driver_us", "helper_us", "other_us": the other threads by
//    name ("other" are the thread pools: background probes, XPC deliveries);
//  - "simSMC_us": time inside the simulated SMC (the simulated Mac's byte-level
//    SMC and its physics, which stand in for the kernel and the firmware), on
//    whichever thread calls it; the poller's and the driver's figures include
//    it; "simSMCallocs" the allocations made inside it, which the
//    allocation count includes. The helper daemon's thread is simulated too
//    (it stands in for a separate privileged program).
// The driver's round trip to the helper, which a driving pass makes once per
// fan, is measured apart.
#include "Platform/Foundation/Log.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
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
#include "Simulated/MachineProfile.h"
#include "Simulated/Scenario.h"
#include "Simulated/SimulatedHelperDaemon.h"
#include "Simulated/SimulatedIOKit.h"
#include "Simulated/SimulatedMac.h"
#include "Simulated/SimulatedObservers.h"
#include "Simulated/SimulatedStartup.h"
#include "Platform/Workspace.h"
#include "Platform/XPC.h"

namespace {

using namespace brevanto;
using namespace std::chrono_literals;

std::uint64_t threadCPUNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t steadyNanoseconds() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Time spent inside the simulated SMC, summed over every calling thread. The
// steady clock is read (not the thread's CPU clock, a system call that would
// cost more than many SMC calls): the simulated SMC never waits, and with the
// benchmark on one core a call is preempted only when another thread runs.
std::atomic<std::uint64_t> simulatedSMCNanoseconds{0};
std::atomic<std::uint64_t> simulatedSMCCalls{0};
std::atomic<std::uint64_t> simulatedSMCAllocations{0};

// The simulated Mac's SMC as the bridges reach it, timed per call.
class TimedSimulatedTransport final : public SMCTransport {
public:
    explicit TimedSimulatedTransport(std::shared_ptr<sim::SimulatedIOKit> io) : inner_(std::move(io)) {}
    SMCParamStruct call(const SMCParamStruct& request) override {
        const std::uint64_t allocationsBefore = bench::threadAllocationCount();
        const std::uint64_t start = steadyNanoseconds();
        SMCParamStruct reply = inner_.call(request);
        simulatedSMCNanoseconds.fetch_add(steadyNanoseconds() - start, std::memory_order_relaxed);
        simulatedSMCAllocations.fetch_add(bench::threadAllocationCount() - allocationsBefore,
                                          std::memory_order_relaxed);
        simulatedSMCCalls.fetch_add(1, std::memory_order_relaxed);
        return reply;
    }

private:
    test::OwningSimulatedTransport inner_;
};

// CPU time of every thread of the process, by thread name (from the
// scheduler's statistics, in nanoseconds).
std::map<std::string, std::uint64_t> threadTimesByName() {
    std::map<std::string, std::uint64_t> times;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::ifstream schedstat(task.path() / "schedstat");
        std::string name;
        std::uint64_t ran = 0;
        if (std::getline(comm, name) && (schedstat >> ran)) times[name] += ran;
    }
    return times;
}

// The threads' names as Linux keeps them (15 characters), grouped for the counters.
std::string threadGroup(const std::string& name) {
    if (name.starts_with("com.brevanto.se")) return "poller";
    if (name.starts_with("com.brevanto.dr")) return "driver";
    if (name.starts_with("com.brevanto.SM")) return "helper";
    return "other";
}

// Per-pass microseconds of CPU time: the engine's main thread, each thread
// group, and the simulated SMC.
class PassCosts {
public:
    PassCosts() : threads_(threadTimesByName()), main_(threadCPUNanoseconds()), smc_(simulatedSMCNanoseconds.load()),
          calls_(simulatedSMCCalls.load()),
          smcAllocations_(simulatedSMCAllocations.load()) {}

    void report(benchmark::State& state) const {
        const double passes = static_cast<double>(state.iterations());
        const auto perPass = [passes](double nanoseconds) { return benchmark::Counter(nanoseconds / 1000.0 / passes); };
        const std::uint64_t mainNow = threadCPUNanoseconds();
        state.counters["engine_us"] = perPass(static_cast<double>(mainNow - main_));
        state.counters["simSMC_us"] = perPass(static_cast<double>(simulatedSMCNanoseconds.load() - smc_));
        state.counters["smcCalls"] = benchmark::Counter(static_cast<double>(simulatedSMCCalls.load() - calls_) / passes);
        state.counters["simSMCallocs"] =
            benchmark::Counter(static_cast<double>(simulatedSMCAllocations.load() - smcAllocations_) / passes);
        std::map<std::string, double> groups{{"poller", 0}, {"driver", 0}, {"helper", 0}, {"other", 0}};
        const std::string mainName = mainThreadName();
        for (const auto& [name, ran] : threadTimesByName()) {
            if (name == mainName) continue;  // counted above, precisely
            const auto before = threads_.find(name);
            const std::uint64_t earlier = before == threads_.end() ? 0 : before->second;
            if (ran > earlier) groups[threadGroup(name)] += static_cast<double>(ran - earlier);
        }
        for (const auto& [group, ran] : groups) state.counters[group + "_us"] = perPass(ran);
    }

private:
    static std::string mainThreadName() {
        std::ifstream comm("/proc/self/comm");
        std::string name;
        std::getline(comm, name);
        return name;
    }

    std::map<std::string, std::uint64_t> threads_;
    std::uint64_t main_;
    std::uint64_t smc_;
    std::uint64_t calls_;
    std::uint64_t smcAllocations_;
};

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
                return std::make_shared<SMCKernelBridge>(std::make_unique<TimedSimulatedTransport>(io));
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
        sim::SimulatedHelper::uninstall();
        sim::SimulatedObservers::uninstall();
    }

    static void turn(int rounds) {
        for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // Waits, without spinning, until the loop sleeps again. (The overload of
    // processEvents with a time limit drops WaitForMoreEvents and polls in a
    // busy loop, which the figures would count as the engine's.)
    void settle() {
        while (clocks.continuous().waiterCount() != 1) waitForEvents();
    }
    static void waitForEvents() {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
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
    const PassCosts costs;
    for (auto _ : state) machine.pass(interval);
    costs.report(state);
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
    const PassCosts costs;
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
        while (!done) Machine::waitForEvents();
    }
    costs.report(state);
    state.counters["allocations/write"] = benchmark::Counter(
        static_cast<double>(bench::allocationCount() - allocationsBefore) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DriverRoundTrip)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
