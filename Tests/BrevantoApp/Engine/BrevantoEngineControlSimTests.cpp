// The control path end to end on the simulated Mac: the engine on the real
// driver actor, over the simulated helper daemon and the simulated SMC, on
// the manual clock, its control tick driven at the loop's 0.1 s cadence.
#include "ControlPathTestSupport.h"

#include "BrevantoSMC/IOKitSMCTransport.h"
#include "Simulated/SimTestSupport.h"
#include "Simulated/SimulatedHelperDaemon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::Running;
using HelperState = SMCDriverActor::HelperState;

// The simulated Mac's fans behind the daemon, with every target it was sent.
class RecordingMacFans final : public sim::HelperDaemonBackend {
public:
    explicit RecordingMacFans(std::shared_ptr<sim::SimulatedMac> mac) : inner_(std::move(mac)) {}
    int fanCount() override { return inner_.fanCount(); }
    std::optional<Bounds> fanBounds(int fan) override { return inner_.fanBounds(fan); }
    bool setFanTarget(int fan, double rpm) override {
        {
            std::lock_guard lock(mutex_);
            sent_[fan].push_back(rpm);
        }
        return inner_.setFanTarget(fan, rpm);
    }
    bool setFanAutomatic(int fan) override { return inner_.setFanAutomatic(fan); }
    bool restoreAutomatic() override { return inner_.restoreAutomatic(); }
    std::map<int, std::vector<double>> sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    sim::SimulatedMacFans inner_;
    std::mutex mutex_;
    std::map<int, std::vector<double>> sent_;
};

// The laptop with two fans, its helper registered and running, a driver over
// both and an engine over the driver, all on the Mac's clock.
class SimulatedMacRig {
public:
    SimulatedMacRig() {
        sim::SimulatedHelperOptions options;
        options.initialStatus = SMAppServiceStatus::enabled;
        helper = sim::SimulatedHelper::start(fans, mac.clock, options);
        SMCDriverActor::Environment driverEnvironment{mac.clock, helper.xpc, helper.serviceManagement,
                                                      [](void (*)()) {}};
        driver = std::make_shared<SMCDriverActor>(
            [iokit = mac.iokit] { return std::make_shared<SMCKernelBridge>(std::make_unique<IOKitSMCTransport>(*iokit)); },
            driverEnvironment);
        BrevantoEngine::Environment environment;
        environment.clocks = Clocks{mac.clock, std::make_shared<ManualClock>(),
                                    std::make_shared<ManualWallClock>(WallTime{std::chrono::seconds{1'800'000'000}})};
        environment.defaults = std::make_shared<test::RecordingDefaults>();
        environment.heatDirectory = heatFolder.path();
        engine = std::make_unique<BrevantoEngine>(FanProfile::appleAuto(), driver, environment);
        test::pumpBriefly();
    }
    ~SimulatedMacRig() { test::releaseEngineAndDriver(engine, driver, *mac.clock); }

    // One pass of the loop as far as the control path goes: a snapshot, the
    // fan map and control temperature taken from it (the hottest sensor), the
    // control tick, then 0.1 s. A tick that waits on the helper lets time run
    // on until it ends, as the loop would.
    void pass() {
        const SensorPoller::Snapshot snapshot = Running<SensorPoller::Snapshot>(engine->poller()->snapshot()).value();
        std::map<int, FanStatus> map;
        for (const FanStatus& fan : snapshot.fans) map.insert_or_assign(fan.id, fan);
        TrackedTestAccess::assign(engine->fans, std::move(map));
        if (snapshot.sensorsRefreshed) {
            double hottest = -INFINITY;
            for (const SMCSensor& sensor : snapshot.temperatureSensors) {
                if (std::isfinite(sensor.currentTemp)) hottest = std::max(hottest, sensor.currentTemp);
            }
            if (std::isfinite(hottest)) TrackedTestAccess::assign(engine->controlTemperature, hottest);
        }
        const FanProfile profile = *engine->activeProfile();
        Running<void> tick(ControlPathTestAccess::controlTick(*engine, profile, snapshot));
        for (;;) {
            test::pumpUntil([&] { return tick.done(); }, 5);
            if (tick.done()) break;
            mac.clock->advance(100ms);
        }
        // A refresh the helper answers is in before time moves on.
        test::pumpUntil([&] { return !ControlPathTestAccess::refreshWaiting(*engine); }, 50);
        mac.clock->advance(100ms);
    }

    sim::test::Rig mac{sim::test::shippedProfile("laptop-two-fans")};
    std::shared_ptr<RecordingMacFans> fans = std::make_shared<RecordingMacFans>(mac.mac);
    sim::SimulatedHelper helper;
    test::TempDir heatFolder;
    std::shared_ptr<SMCDriverActor> driver;
    std::unique_ptr<BrevantoEngine> engine;
};

TEST(ControlOnTheSimulatedMac, BalancedRampsAtTheSpoolRateSettlesOnItsCurveAndRecoversFromAHelperThatStopsAnswering) {
    SimulatedMacRig rig;
    BrevantoEngine& engine = *rig.engine;
    // Warm under steady work, with the system's own control, until the fans turn.
    rig.mac.mac->setLoad(0.7);
    rig.mac.clock->advance(180s);
    ASSERT_GT(rig.mac.mac->fan(0).currentRPM, 1000);

    engine.refreshHelperState();
    ASSERT_TRUE(test::pumpUntil([&] { return engine.helperState().isConnected(); }));
    engine.selectPreset(FanPreset::auto_);
    std::map<int, double> startRPM;
    for (int fan = 0; fan < 2; ++fan) startRPM[fan] = rig.mac.mac->fan(fan).currentRPM;

    // The last target each fan was sent, after each pass.
    std::vector<std::map<int, double>> commanded;
    for (int pass = 0; pass < 600; ++pass) {
        rig.pass();
        std::map<int, double> last;
        for (const auto& [fan, targets] : rig.fans->sent()) last[fan] = targets.back();
        commanded.push_back(std::move(last));
    }

    // Every commanded step is at most 900 RPM/s × 0.1 s from the one before
    // (the first from the speed the fan had).
    const double maxStep = engine.spoolRate() * BrevantoEngine::controlTickInterval;
    const auto sent = rig.fans->sent();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& [fan, targets] : sent) {
        SCOPED_TRACE(fan);
        ASSERT_GT(targets.size(), 100u);
        double previous = startRPM[fan];
        double largest = 0;
        for (double target : targets) {
            largest = std::max(largest, std::abs(target - previous));
            previous = target;
        }
        // The first step starts from a reading that wobbled by a few RPM since.
        EXPECT_LE(largest, maxStep + 30);
        for (std::size_t i = 1; i < targets.size(); ++i) EXPECT_LE(std::abs(targets[i] - targets[i - 1]), maxStep + 1e-9);
    }

    // Settled: each fan is sent the curve's speed at the control temperature,
    // as far as the deadband lets it lag, and turns at it. (The machine still
    // cools slowly, so the target steps down now and then: a fan whose target
    // moved within the last 5 s is on its way between its recent targets.)
    const double t = engine.controlTemperature();
    const double fraction = FanCurve(FanProfile::brevaStandard().curvePoints).rpmPercentage(t);
    for (int fan = 0; fan < 2; ++fan) {
        SCOPED_TRACE(fan);
        const FanStatus& status = engine.fans().at(fan);
        const double desired = status.minRPM + fraction * (status.maxRPM - status.minRPM);
        const double committed = *engine.deadbands().at(fan).committed();
        // The ramp has reached the committed target (or is on its last steps there).
        EXPECT_NEAR(commanded.back().at(fan), committed, 2 * maxStep);
        EXPECT_GT(committed - desired, -TargetDeadband::risingThreshold - 15);
        EXPECT_LT(committed - desired, TargetDeadband::fallingThreshold + 15);

        // The targets of the last 5 s, and the one they started from.
        double lowest = committed;
        double highest = committed;
        for (std::size_t i = commanded.size() - 51; i < commanded.size(); ++i) {
            lowest = std::min(lowest, commanded[i].at(fan));
            highest = std::max(highest, commanded[i].at(fan));
        }
        const double current = rig.mac.mac->fan(fan).currentRPM;
        const double wobble = 40;
        EXPECT_GE(current, lowest - wobble);
        EXPECT_LE(current, highest + wobble);
    }
    EXPECT_EQ(engine.lastError(), std::nullopt);

    // The helper stops answering: the write times out, the text says so, and
    // no fan is written while the helper is not connected.
    rig.helper.daemon->setNoReply(true);
    for (int pass = 0; pass < 20 && engine.lastError() == std::nullopt; ++pass) rig.pass();
    EXPECT_EQ(engine.lastError(), "write failed: fan-control helper timed out");
    for (int pass = 0; pass < 100 && engine.helperState().isConnected(); ++pass) rig.pass();
    EXPECT_FALSE(engine.helperState().isConnected());
    const auto written = rig.fans->sent();
    for (int pass = 0; pass < 30; ++pass) rig.pass();
    EXPECT_EQ(rig.fans->sent(), written);

    // It answers again: the next refresh connects, writes go through and the text clears.
    rig.helper.daemon->setNoReply(false);
    for (int pass = 0; pass < 100 && engine.lastError() != std::nullopt; ++pass) rig.pass();
    EXPECT_TRUE(engine.helperState().isConnected());
    EXPECT_EQ(engine.lastError(), std::nullopt);
    EXPECT_TRUE(engine.isControlling());
}

}  // namespace
}  // namespace brevanto
