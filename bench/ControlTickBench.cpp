// One control tick of the balanced curve for two fans, with its fan writes:
// the engine's side of a driven pass. The driver is the real actor over a
// two-fan fake SMC; its daemon is a double that answers every message at once,
// so the round trip measured is the engine → driver → engine hops alone.
// Also the engine's own share: the curve's targets and the ramp, without writes.
// Allocations are counted on every thread (the driver's and the daemon's too).
#include "Platform/Foundation/Log.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "BenchSupport.h"
#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoSMC/IOKitSMCTransport.h"
#include "BrevantoSMC/SMCKernelBridge.h"
#include "BrevantoShared/BrevantoXPCProtocol.h"
#include "Platform/XPC.h"
#include "Support/FakeSMC.h"

namespace brevanto {

// The engine's private control steps, for this program.
struct ControlPathTestAccess {
    static QCoro::Task<void> controlTick(BrevantoEngine& engine, const FanProfile& profile,
                                         const SensorPoller::Snapshot& snapshot) {
        return engine.applyControlTick(profile, snapshot);
    }
    static BrevantoEngine::FanTargets curveTargets(BrevantoEngine& engine, const FanProfile& profile,
                                                   const std::vector<FanStatus>& fans) {
        return engine.curveTargets(profile, fans);
    }
    static double rampedTarget(BrevantoEngine& engine, int fan, double desired) {
        return engine.rampedTarget(fan, desired);
    }
    static void commit(BrevantoEngine& engine, const SMCDriverActor::HelperState& state) {
        engine.commitHelperState(state, engine.beginHelperStateAttempt());
    }
};

namespace {

// A daemon that answers every message at once, on the caller's thread.
class InstantDaemon final : public XPCRemoteProxy, public BrevantoXPCProtocol {
public:
    void setTargetRPM(std::int64_t, double rpm, SetTargetRPMReply reply) override { reply(rpm, std::nullopt); }
    void setManualControl(std::int64_t, bool, ErrorReply reply) override { reply(std::nullopt); }
    void restoreAutomaticControl(ErrorReply reply) override { reply(std::nullopt); }
    void heartbeat(HeartbeatReply reply) override { reply(1.0); }
    void helperVersion(VersionReply reply) override { reply("1.2.0"); }
};

class InstantConnection final : public XPCConnection {
public:
    const std::string& serviceName() const override { return name_; }
    std::uint64_t options() const override { return 0; }
    void setRemoteObjectInterface(XPCInterface) override {}
    void setCodeSigningRequirement(std::string) override {}
    void setInvalidationHandler(Handler) override {}
    void setInterruptionHandler(Handler) override {}
    void resume() override {}
    void invalidate() override {}
    std::shared_ptr<XPCRemoteProxy> remoteObjectProxyWithErrorHandler(ErrorHandler) override { return daemon_; }

private:
    std::string name_ = "bench";
    std::shared_ptr<InstantDaemon> daemon_ = std::make_shared<InstantDaemon>();
};

class InstantXPC final : public XPCServices {
public:
    std::shared_ptr<XPCConnection> makeConnection(const std::string&, std::uint64_t) override {
        return std::make_shared<InstantConnection>();
    }
};

// An engine on the balanced curve, its helper connected, over two fans.
struct ControlBench {
    ControlBench() {
        bench::ensureApplication();
        Log::setSink(std::make_shared<CapturingLogSink>());
        smc.addKey("FNum", "ui8 ", test::FakeSMC::ui8(2));
        smc.addKey("F0Mn", "fpe2", test::FakeSMC::fpe2(1200));
        smc.addKey("F0Mx", "fpe2", test::FakeSMC::fpe2(6000));
        smc.addKey("F1Mn", "flt ", test::FakeSMC::flt(1000));
        smc.addKey("F1Mx", "flt ", test::FakeSMC::flt(5500));
        SMCDriverActor::Environment driverEnvironment;
        driverEnvironment.continuousClock = clocks.clocks().continuous;
        driverEnvironment.xpc = std::make_shared<InstantXPC>();
        driverEnvironment.registerExitHook = [](void (*)()) {};
        driver = std::make_shared<SMCDriverActor>(
            [this] { return std::make_shared<SMCKernelBridge>(std::make_unique<IOKitSMCTransport>(smc)); },
            driverEnvironment);
        BrevantoEngine::Environment environment;
        environment.clocks = clocks.clocks();
        environment.defaults = std::make_shared<InMemoryUserDefaults>();
        std::string folderTemplate = (std::filesystem::temp_directory_path() / "brevanto-bench-XXXXXX").string();
        if (mkdtemp(folderTemplate.data())) heatFolder = folderTemplate;
        environment.heatDirectory = heatFolder;
        engine = std::make_unique<BrevantoEngine>(FanProfile::brevaStandard(), driver, environment);
        // The driver's fan reader comes with its first state check.
        bool checked = false;
        auto check = [&]() -> QCoro::Task<void> {
            co_await driver->currentState();
            checked = true;
        };
        auto checking = check();
        while (!checked) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        ControlPathTestAccess::commit(*engine, SMCDriverActor::HelperState::connected());
        snapshot.fans = {FanStatus{0, 2400, 1200, 6000, 2400, true, true},
                         FanStatus{1, 2100, 1000, 5500, 2100, true, true}};
        snapshot.smcAvailable = true;
        std::map<int, FanStatus> map;
        for (const FanStatus& fan : snapshot.fans) map.emplace(fan.id, fan);
        TrackedTestAccess::assign(engine->fans, std::move(map));
    }
    ~ControlBench() {
        engine.reset();
        driver.reset();
        QCoreApplication::processEvents();
        Log::setSink(nullptr);
        if (!heatFolder.empty()) std::filesystem::remove_all(heatFolder);
    }

    // Moves the control temperature over the curve so targets keep changing.
    void nextTemperature() {
        temperature = temperature >= 88 ? 40 : temperature + 0.7;
        TrackedTestAccess::assign(engine->controlTemperature, temperature);
    }

    ManualClocks clocks;
    std::filesystem::path heatFolder;
    test::FakeSMC smc;
    std::shared_ptr<SMCDriverActor> driver;
    std::unique_ptr<BrevantoEngine> engine;
    SensorPoller::Snapshot snapshot;
    double temperature = 40;
};

// Runs `pass` once per iteration, each at a new control temperature, and
// reports the allocations made per pass.
template <class Pass>
void measurePasses(benchmark::State& state, ControlBench& rig, Pass pass) {
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        rig.nextTemperature();
        const std::uint64_t before = bench::allocationCount();
        pass();
        allocations += bench::allocationCount() - before;
    }
    state.counters["allocs/pass"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_ControlTickWithWritesTwoFans(benchmark::State& state) {
    ControlBench rig;
    const FanProfile profile = FanProfile::brevaStandard();
    measurePasses(state, rig, [&] {
        bool done = false;
        auto tick = [&]() -> QCoro::Task<void> {
            auto ticking = ControlPathTestAccess::controlTick(*rig.engine, profile, rig.snapshot);
            co_await std::move(ticking);
            done = true;
        };
        auto running = tick();
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents);
    });
}
BENCHMARK(BM_ControlTickWithWritesTwoFans)->UseRealTime();

void BM_CurveTargetsAndRampTwoFans(benchmark::State& state) {
    ControlBench rig;
    const FanProfile profile = FanProfile::brevaStandard();
    measurePasses(state, rig, [&] {
        const BrevantoEngine::FanTargets targets =
            ControlPathTestAccess::curveTargets(*rig.engine, profile, rig.snapshot.fans);
        for (const auto& [fan, desired] : targets) {
            benchmark::DoNotOptimize(ControlPathTestAccess::rampedTarget(*rig.engine, fan, desired));
        }
    });
}
BENCHMARK(BM_CurveTargetsAndRampTwoFans);

}  // namespace
}  // namespace brevanto
