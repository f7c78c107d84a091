// The control loop on the simulated Mac under the manual clock: start, the
// cadences of a pass's work, the sleep decision, stopping, and the almanac
// load at start.
#include "LoopMachine.h"

#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::LoopMachine;

// When each counter moved, in simulated seconds.
struct Cadence {
    // Each vector gets one entry per counter increment, stamped with the simulated second at which
    // note() first saw it, so two increments within one step show up as two equal times.
    std::vector<double> power, mic, heat;
};

TEST(EngineLoopCadence, PowerEverySecondMicrophoneEveryTenHeatByVisibilityAndNoCatchUp) {
    LoopMachine machine;
    BrevantoEngine& engine = *machine.engine;
    engine.meetingQuietEnabled.assign(true);
    Cadence seen;
    int power = 0, mic = 0, heat = 0;
    // Moves each local count up to the machine's counter and stamps every new increment with the
    // current time. It must run after every advance, or increments would be credited to a later
    // second.
    const auto note = [&] {
        const double t = machine.seconds();
        for (; power < machine.power->reads; ++power) seen.power.push_back(t);
        for (; mic < machine.audio->probes; ++mic) seen.mic.push_back(t);
        for (; heat < machine.processes->samples; ++heat) seen.heat.push_back(t);
    };

    // The settled start is the pass at second 0. It gives the first power read and microphone
    // probe, and the one heat sample expected before 60.
    machine.startAndSettle();
    note();
    // Seconds 1 to 129 together with the start give exactly 130 power reads, at 0 through 129.
    for (int second = 1; second < 130; ++second) {
        // Opening the Power page does not move the pending 60 s deadline.
        if (second == 30) engine.powerPanelVisible.assign(true);
        machine.advance(1s);
        note();
    }
    // A stalled pass: one pass 7 s later, then the deadlines go on from it.
    machine.advance(7s);
    note();
    // New deadlines count from 136: microphone at 146, heat at 141. So at 137 only power is read.
    machine.advance(1s);
    note();

    Cadence expected;
    for (int t = 0; t < 130; ++t) expected.power.push_back(t);
    expected.power.insert(expected.power.end(), {136, 137});
    for (int t = 0; t <= 120; t += 10) expected.mic.push_back(t);
    // The missed 130 probe appears once, at 136. A catch-up would have added more probes at that
    // time.
    expected.mic.push_back(136);
    expected.heat.push_back(0);
    // The first fast sample comes at 60 because the deadline set at 0 stood. The last one before
    // the stall is at 125, since 130 was never reached in the loop.
    for (int t = 60; t <= 125; t += 5) expected.heat.push_back(t);
    expected.heat.push_back(136);
    EXPECT_EQ(seen.power, expected.power);
    EXPECT_EQ(seen.mic, expected.mic);
    EXPECT_EQ(seen.heat, expected.heat);
}

TEST(EngineLoopCadence, MeetingQuietOffNeverProbesTheMicrophone) {
    LoopMachine machine;
    machine.startAndSettle();
    for (int second = 1; second <= 25; ++second) machine.advance(1s);
    EXPECT_EQ(machine.audio->probes, 0);
    // The start pass plus 25 one-second advances gives 26 reads. With meeting quiet off, the 10 s
    // microphone deadline never leads to a probe.
    EXPECT_EQ(machine.power->reads, 26);
}

TEST(EngineLoopStart, SecondStartStartsNothingAndStopEndsTheLoop) {
    LoopMachine machine;
    BrevantoEngine& engine = *machine.engine;
    machine.startAndSettle();
    const auto task = engine.controlTask();
    const auto observer = engine.workloadObserver();
    ASSERT_TRUE(task);
    ASSERT_TRUE(observer);
    // Counting the observer's tokens now lets the test show that the second start registers
    // nothing more on the same observer.
    const std::size_t tokens = observer->observerTokenCount();

    engine.start();
    test::pumpBriefly();
    EXPECT_EQ(engine.controlTask()->token(), task->token());
    EXPECT_EQ(engine.workloadObserver(), observer);
    EXPECT_EQ(observer->observerTokenCount(), tokens);
    // Still one read: had the second start begun another loop, its first pass would have read
    // power again.
    EXPECT_EQ(machine.power->reads, 1);
    EXPECT_TRUE(machine.parked());  // one loop, one sleeper

    // The task and the observer are cleared at once. The sleeping loop leaves the continuous clock
    // only later, which is why the test pumps until the waiter count reaches zero.
    engine.stop();
    EXPECT_FALSE(engine.controlTask());
    EXPECT_FALSE(engine.workloadObserver());
    EXPECT_EQ(observer->observerTokenCount(), 0u);
    ASSERT_TRUE(test::pumpUntil([&] { return machine.clocks.continuous().waiterCount() == 0; }));
    machine.clocks.advance(10s);
    test::pumpBriefly();
    // Ten simulated seconds after stop bring no new pass, so the loop has really ended and is not
    // just parked.
    EXPECT_EQ(machine.power->reads, 1);

    // A later start brings everything up again.
    machine.startAndSettle();
    // The new start's first pass adds exactly one read, and it comes with a fresh observer object.
    EXPECT_EQ(machine.power->reads, 2);
    ASSERT_TRUE(engine.workloadObserver());
    EXPECT_NE(engine.workloadObserver(), observer);
}

TEST(EngineLoopStart, AnEngineGoneWhileTheLoopSleepsOrBeforeItRunsEndsIt) {
    {
        LoopMachine machine;
        machine.startAndSettle();
        // The engine goes away while the loop is parked. Waking it at 5 s must not run another
        // pass, so reads stay at the first one.
        machine.engine.reset();
        machine.clocks.advance(5s);
        test::pumpBriefly();
        EXPECT_EQ(machine.power->reads, 1);
    }
    {
        LoopMachine machine;
        machine.engine->start();
        machine.engine.reset();  // before the control task ran
        test::pumpBriefly();
        // Zero reads: the task queued by start finds no engine and never makes a first pass.
        EXPECT_EQ(machine.power->reads, 0);
    }
}

TEST(EngineLoopStart, FirstPassAppliesTheMachineAndPublishesTheLabel) {
    LoopMachine machine;
    BrevantoEngine& engine = *machine.engine;
    // The driver opened the SMC: available before the first pass, not only after it.
    EXPECT_TRUE(engine.smcAvailable());
    machine.startAndSettle();
    EXPECT_TRUE(engine.smcAvailable());
    EXPECT_TRUE(engine.hasDiscoveredSensors());
    EXPECT_TRUE(engine.hasControlReading());
    // Above 20 means a plausible reading came from the simulated sensors, not the 0 reported when
    // there is no reading.
    EXPECT_GT(engine.controlTemperature(), 20);
    EXPECT_EQ(engine.fans().size(), 2u);
    const MenuBarLabelState& label = engine.menuBarLabelModel().state();
    // "--" is what the label shows without a value, as the SMC-less test below expects. Each field
    // being something else shows the first pass published real text.
    EXPECT_NE(label.temperatureText, "--");
    EXPECT_NE(label.fanText, "--");
    EXPECT_NE(label.hottestSensorText, "--");
}

TEST(EngineLoopSMC, WithoutTheSMCReadingsShowDashesAndAReopenIsAskedEveryFiveSeconds) {
    LoopMachine machine(false);
    BrevantoEngine& engine = *machine.engine;
    test::NotificationLog log(engine);
    machine.startAndSettle();
    for (int second = 1; second <= 12; ++second) {
        // Each attempt ends before the next is due (it runs beside the loop).
        ASSERT_TRUE(test::pumpUntil([&] { return !engine.isSMCReopenInFlight(); }));
        machine.advance(1s);
    }
    EXPECT_FALSE(engine.smcAvailable());
    // Over 12 seconds the 5 s cadence asks at 0, 5 and 10. Each attempt changes
    // lastSMCReopenAttempt once.
    EXPECT_EQ(log.count("lastSMCReopenAttempt"), 3);  // at 0, 5 and 10 s
    EXPECT_EQ(engine.lastSMCReopenAttempt(), std::optional<Instant>(10s));
    const MenuBarLabelState& label = engine.menuBarLabelModel().state();
    EXPECT_EQ(label.temperatureText, "--");
    EXPECT_EQ(label.fanText, "--");
    EXPECT_EQ(label.hottestSensorText, "--");
}

// ---- the sleep decision ------------------------------------------------------------------

TEST(EngineLoopSleep, EachDrivingConditionAloneGivesTheShortPass) {
    SensorPoller::Snapshot automatic;
    automatic.fans = {FanStatus{0, 2000, 1200, 6000, 0, false, true}};
    SensorPoller::Snapshot managed = automatic;
    managed.fans.push_back(FanStatus{1, 2000, 1200, 6000, 3000, true, true});

    // Each row sets one condition on a fresh rig and gives the snapshot to judge. 1 s is the
    // resting pass and 100 ms the short pass used while anything is driven.
    const struct {
        const char* what;
        void (*set)(BrevantoEngine&);
        const SensorPoller::Snapshot* snapshot;
        Duration interval;
    } cases[] = {
        {"nothing driven", [](BrevantoEngine&) {}, &automatic, 1s},
        {"no profile at all", [](BrevantoEngine& e) { TrackedTestAccess::assign(e.activeProfile, std::nullopt); },
         &automatic, 1s},
        {"manual targets",
         [](BrevantoEngine& e) { TrackedTestAccess::assign(e.manualFanTargets, std::map<int, double>{{0, 3000}}); },
         &automatic, 100ms},
        {"controlling", [](BrevantoEngine& e) { TrackedTestAccess::assign(e.isControlling, true); }, &automatic,
         100ms},
        {"dust cycle",
         [](BrevantoEngine& e) { TrackedTestAccess::assign(e.dustCycleStartedAt, std::optional<Instant>(0s)); },
         &automatic, 100ms},
        {"a curve profile",
         [](BrevantoEngine& e) { TrackedTestAccess::assign(e.activeProfile, FanProfile::brevaStandard()); },
         &automatic, 100ms},
        {"a managed fan", [](BrevantoEngine&) {}, &managed, 100ms},
    };
    // A new EngineRig for every row keeps each condition alone, so no row inherits another's
    // state.
    for (const auto& c : cases) {
        test::EngineRig rig;
        c.set(*rig);
        EXPECT_EQ(rig->passInterval(*c.snapshot), c.interval) << c.what;
    }
}

// ---- the almanac at start ---------------------------------------------------------------------

TEST(EngineLoopAlmanac, LoadedOnceAndALateLoadIsDropped) {
    LoopMachine machine;
    BrevantoEngine& engine = *machine.engine;
    ThermalAlmanac stored;
    stored.days.push_back({"2027-01-14", {{9, 61.5}}});
    // The almanac is saved under the machine's folder before start, so the load at start finds it.
    ThermalAlmanacStore::saveSynchronously(stored, machine.folder.path() / "almanac");

    machine.startAndSettle();
    ASSERT_TRUE(test::pumpUntil([&] { return engine.weatherAlmanacLoaded(); }));
    // The stored days come first; the weather step records the present hour after them.
    ASSERT_FALSE(engine.weatherAlmanac().days.empty());
    EXPECT_EQ(engine.weatherAlmanac().days.front(), stored.days.front());

    // A load that ends after the almanac was taken as loaded is dropped. The
    // pool's one thread is held until the load is under way.
    LoopMachine second;
    ThermalAlmanacStore::saveSynchronously(stored, second.folder.path() / "almanac");
    BrevantoEngine& other = *second.engine;
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // With one thread, and that thread blocked on the semaphore, the load that start queues cannot
    // run until the gate is released.
    pool->setMaxThreadCount(1);
    QSemaphore gate;
    pool->start([&gate] { gate.acquire(); });
    other.start();
    test::pumpBriefly();
    ThermalAlmanac recorded;
    recorded.days.push_back({"2027-01-15", {{8, 55.0}}});
    // While the load is held, the engine is given a recorded almanac and marked loaded, as the
    // weather step would do. The held load then ends late.
    TrackedTestAccess::assign(other.weatherAlmanac, recorded);
    TrackedTestAccess::assign(other.weatherAlmanacLoaded, true);
    gate.release();
    ASSERT_TRUE(test::pumpUntil([&] { return second.parked(); }));
    pool->waitForDone();
    // Restores the global pool's thread count, so later tests do not run on a single thread.
    pool->setMaxThreadCount(threads);
    test::pumpBriefly(50);
    // The weather step goes on recording into the almanac the engine kept; the
    // stored day of the late load never came in.
    const auto& days = other.weatherAlmanac().days;
    // Only the recorded day remains: the late load's stored day was dropped and not merged in.
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].dayKey, "2027-01-15");
    // At least 55: the weather step may raise this hour's peak while it keeps recording.
    EXPECT_GE(days[0].hourPeaks.at(8), 55.0);
}

// ---- no reading ---------------------------------------------------------------------------

TEST(EngineLoopNoReading, ACurveWithNothingToReadHandsTheFansBackUntilReadingsReturn) {
    LoopMachine machine(true, true);
    BrevantoEngine& engine = *machine.engine;
    machine.startAndSettle();
    engine.selectPreset(FanPreset::auto_);
    const auto managedFans = [&] {
        int managed = 0;
        for (const auto& [id, fan] : engine.fans()) managed += fan.isManaged ? 1 : 0;
        return managed;
    };
    // Each advance is one 100 ms pass, the short interval used while the fans are driven.
    const auto runFor = [&](int passes) {
        for (int i = 0; i < passes; ++i) machine.advance(100ms);
    };
    ASSERT_TRUE(test::pumpUntil([&] { return engine.helperState().isConnected(); }));
    // Three seconds of passes let the automatic curve take both fans before the readings fail.
    runFor(30);
    ASSERT_EQ(managedFans(), 2);
    ASSERT_TRUE(engine.isControlling());

    // Every temperature key stops answering: 5 s later the sensors have no value.
    std::vector<std::string> temperatureKeys;
    // Temperature keys are taken as the four-character key names that begin with 'T' in the
    // simulated machine's profile.
    for (const auto& key : machine.mac->profile().keys) {
        if (key.name.size() == 4 && key.name[0] == 'T') temperatureKeys.push_back(key.name);
    }
    for (const auto& key : temperatureKeys) machine.mac->failKey(key);
    // Seven seconds is past the 5 s after which the sensors lose their value, so the curve has
    // nothing to read.
    runFor(70);
    EXPECT_FALSE(engine.hasControlReading());
    EXPECT_EQ(engine.controlTemperature(), 0);
    EXPECT_EQ(managedFans(), 0);
    EXPECT_FALSE(engine.isControlling());
    // The fans are handed back without clearing the preset, so control can resume by itself.
    EXPECT_EQ(engine.activePreset(), FanPreset(FanPreset::auto_));  // the choice stays
    EXPECT_EQ(engine.menuBarLabelModel().state().temperatureText, "--");
    EXPECT_EQ(engine.menuBarLabelModel().state().hottestSensorText, "--");

    for (const auto& key : temperatureKeys) machine.mac->restoreKey(key);
    // After three seconds of restored keys, readings return and the same preset manages both fans
    // again.
    runFor(30);
    EXPECT_TRUE(engine.hasControlReading());
    EXPECT_EQ(managedFans(), 2);
    EXPECT_NE(engine.menuBarLabelModel().state().temperatureText, "--");
}

}  // namespace
}  // namespace brevanto
