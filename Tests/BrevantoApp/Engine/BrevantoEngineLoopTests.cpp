// The control loop on the simulated Mac under the manual clock: start, the
// cadences of a pass's work, the sleep decision, stopping, and the almanac
// load at start.
#include "EngineTestSupport.h"

#include "Support/OwningSimulatedTransport.h"
#include "BrevantoSMC/SMCKernelBridge.h"
#include "Platform/CoreAudio.h"
#include "Platform/HIDEventSystem.h"
#include "Platform/PowerSources.h"
#include "Platform/ProcessInfoSource.h"
#include "Platform/Simulated/SimTestSupport.h"
#include "Platform/Simulated/SimulatedHelperDaemon.h"
#include "Platform/Simulated/SimulatedObservers.h"
#include "Platform/ServiceManagement.h"
#include "Platform/XPC.h"
#include "Platform/Workspace.h"
#include "Support/RuntimeTestSupport.h"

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

// Counts the power readings: each reading asks for the power-source information once.
class CountingPower final : public power::PowerServices {
public:
    explicit CountingPower(std::shared_ptr<power::PowerServices> inner) : inner_(std::move(inner)) {}
    std::unique_ptr<power::PowerSourcesInfo> copyPowerSourcesInfo() override {
        ++reads;
        return inner_->copyPowerSourcesInfo();
    }
    std::optional<std::string> providingPowerSourceType(const power::PowerSourcesInfo& info) override {
        return inner_->providingPowerSourceType(info);
    }
    power::io_registry_entry_t getMatchingService(std::string_view name) override {
        return inner_->getMatchingService(name);
    }
    power::io_registry_entry_t registryEntryFromPath(std::string_view path) override {
        return inner_->registryEntryFromPath(path);
    }
    PropertyValue registryEntryProperty(power::io_registry_entry_t entry, std::string_view key) override {
        return inner_->registryEntryProperty(entry, key);
    }
    void objectRelease(power::io_registry_entry_t entry) override { inner_->objectRelease(entry); }

    std::atomic<int> reads{0};

private:
    std::shared_ptr<power::PowerServices> inner_;
};

// Counts microphone probes: each asks for the default input device once.
class CountingAudio final : public coreaudio::AudioObjects {
public:
    explicit CountingAudio(std::shared_ptr<coreaudio::AudioObjects> inner) : inner_(std::move(inner)) {}
    coreaudio::OSStatus getPropertyData(coreaudio::AudioObjectID object,
                                        const coreaudio::AudioObjectPropertyAddress& address,
                                        std::uint32_t* ioDataSize, void* outData) override {
        if (address.selector == coreaudio::kAudioHardwarePropertyDefaultInputDevice) ++probes;
        return inner_->getPropertyData(object, address, ioDataSize, outData);
    }

    std::atomic<int> probes{0};

private:
    std::shared_ptr<coreaudio::AudioObjects> inner_;
};

// Counts heat samples: each walks the process list once.
class CountingProcesses final : public ProcessInfoSource {
public:
    std::optional<std::vector<ProcessRecord>> allProcesses() override {
        ++samples;
        return std::vector<ProcessRecord>{};
    }
    std::atomic<int> samples{0};
};


// The engine over a simulated Mac whose continuous clock is the engine's. The
// driver has a clock of its own that never moves, so the only sleeper on the
// engine's clock is the control loop.
struct LoopMachine {
    explicit LoopMachine(bool withSMC = true, bool withHelper = false, const std::string& profile = "laptop-two-fans")
        : script(sim::Scenario::fromText(R"({"profile": ")" + profile +
                                             R"(", "load": {"points": [{"at": 0, "cpu": 0.3}]}})",
                                         "scenario loop")),
          mac(std::make_shared<sim::SimulatedMac>(sim::test::shippedProfile(profile), clocks.clocks().continuous,
                                                  &script)),
          iokit(std::make_shared<sim::SimulatedIOKit>(mac)),
          parts(sim::SimulatedObservers::make(mac, &script)) {
        parts.install();
        power = std::make_shared<CountingPower>(parts.power);
        audio = std::make_shared<CountingAudio>(parts.audio);
        power::installPowerServices(power);
        coreaudio::installAudioObjects(audio);
        installProcessInfoSource(processes);
        if (withHelper) {
            sim::SimulatedHelperOptions options;
            options.initialStatus = SMAppServiceStatus::enabled;
            helper = sim::SimulatedHelper::start(std::make_shared<sim::SimulatedMacFans>(mac),
                                                 clocks.clocks().continuous, options);
            helper.install();
        }

        SMCDriverActor::Environment driverEnvironment;
        driverEnvironment.continuousClock = std::make_shared<ManualClock>();
        driverEnvironment.registerExitHook = [](void (*)()) {};
        SMCDriverActor::BridgeFactory factory = [] { return std::shared_ptr<SMCKernelBridge>(); };
        if (withSMC) {
            factory = [io = iokit] {
                return std::make_shared<SMCKernelBridge>(std::make_unique<test::OwningSimulatedTransport>(io));
            };
        }
        driver = std::make_shared<SMCDriverActor>(factory, driverEnvironment);

        BrevantoEngine::Environment environment;
        environment.clocks = clocks.clocks();
        environment.defaults = std::make_shared<test::RecordingDefaults>();
        environment.heatDirectory = folder.path() / "heat";
        environment.almanacDirectory = folder.path() / "almanac";
        engine = std::make_unique<BrevantoEngine>(FanProfile::appleAuto(), driver, environment);
    }

    ~LoopMachine() {
        engine.reset();
        test::pumpBriefly();
        driver.reset();
        test::pumpBriefly();
        helper = {};
        xpc::installServices(nullptr);
        servicemanagement::installBackend(nullptr);
        hid::installEventSystem(nullptr);
        power::installPowerServices(nullptr);
        coreaudio::installAudioObjects(nullptr);
        workspace::installWorkspace(nullptr);
        installProcessInfoSource(nullptr);
    }

    // The loop has finished its pass and sleeps.
    bool parked() const { return clocks.continuous().waiterCount() == 1; }
    void startAndSettle() {
        engine->start();
        ASSERT_TRUE(test::pumpUntil([&] { return parked(); }));
    }
    // Moves time on by `d` and waits for the pass that wakes (if any) to finish.
    void advance(Duration d) {
        clocks.advance(d);
        ASSERT_TRUE(test::pumpUntil([&] { return parked(); }));
    }
    double seconds() const { return brevanto::seconds(clocks.continuous().now()); }

    ScopedLogCapture logs;
    mutable ManualClocks clocks;
    sim::Scenario script;
    std::shared_ptr<sim::SimulatedMac> mac;
    std::shared_ptr<sim::SimulatedIOKit> iokit;
    sim::SimulatedObservers parts;
    std::shared_ptr<CountingPower> power;
    std::shared_ptr<CountingAudio> audio;
    std::shared_ptr<CountingProcesses> processes = std::make_shared<CountingProcesses>();
    sim::SimulatedHelper helper;
    test::TempDir folder;
    std::shared_ptr<SMCDriverActor> driver;
    std::unique_ptr<BrevantoEngine> engine;
};

// When each counter moved, in simulated seconds.
struct Cadence {
    std::vector<double> power, mic, heat;
};

TEST(EngineLoopCadence, PowerEverySecondMicrophoneEveryTenHeatByVisibilityAndNoCatchUp) {
    LoopMachine machine;
    BrevantoEngine& engine = *machine.engine;
    engine.meetingQuietEnabled.assign(true);
    Cadence seen;
    int power = 0, mic = 0, heat = 0;
    const auto note = [&] {
        const double t = machine.seconds();
        for (; power < machine.power->reads; ++power) seen.power.push_back(t);
        for (; mic < machine.audio->probes; ++mic) seen.mic.push_back(t);
        for (; heat < machine.processes->samples; ++heat) seen.heat.push_back(t);
    };

    machine.startAndSettle();
    note();
    for (int second = 1; second < 130; ++second) {
        // Opening the Power page does not move the pending 60 s deadline.
        if (second == 30) engine.powerPanelVisible.assign(true);
        machine.advance(1s);
        note();
    }
    // A stalled pass: one pass 7 s later, then the deadlines go on from it.
    machine.advance(7s);
    note();
    machine.advance(1s);
    note();

    Cadence expected;
    for (int t = 0; t < 130; ++t) expected.power.push_back(t);
    expected.power.insert(expected.power.end(), {136, 137});
    for (int t = 0; t <= 120; t += 10) expected.mic.push_back(t);
    expected.mic.push_back(136);
    expected.heat.push_back(0);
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
    const std::size_t tokens = observer->observerTokenCount();

    engine.start();
    test::pumpBriefly();
    EXPECT_EQ(engine.controlTask()->token(), task->token());
    EXPECT_EQ(engine.workloadObserver(), observer);
    EXPECT_EQ(observer->observerTokenCount(), tokens);
    EXPECT_EQ(machine.power->reads, 1);
    EXPECT_TRUE(machine.parked());  // one loop, one sleeper

    engine.stop();
    EXPECT_FALSE(engine.controlTask());
    EXPECT_FALSE(engine.workloadObserver());
    EXPECT_EQ(observer->observerTokenCount(), 0u);
    ASSERT_TRUE(test::pumpUntil([&] { return machine.clocks.continuous().waiterCount() == 0; }));
    machine.clocks.advance(10s);
    test::pumpBriefly();
    EXPECT_EQ(machine.power->reads, 1);

    // A later start brings everything up again.
    machine.startAndSettle();
    EXPECT_EQ(machine.power->reads, 2);
    ASSERT_TRUE(engine.workloadObserver());
    EXPECT_NE(engine.workloadObserver(), observer);
}

TEST(EngineLoopStart, AnEngineGoneWhileTheLoopSleepsOrBeforeItRunsEndsIt) {
    {
        LoopMachine machine;
        machine.startAndSettle();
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
        EXPECT_EQ(machine.power->reads, 0);
    }
}

TEST(EngineLoopStart, FirstPassAppliesTheMachineAndPublishesTheLabel) {
    LoopMachine machine;
    BrevantoEngine& engine = *machine.engine;
    machine.startAndSettle();
    EXPECT_TRUE(engine.smcAvailable());
    EXPECT_TRUE(engine.hasDiscoveredSensors());
    EXPECT_TRUE(engine.hasControlReading());
    EXPECT_GT(engine.controlTemperature(), 20);
    EXPECT_EQ(engine.fans().size(), 2u);
    const MenuBarLabelState& label = engine.menuBarLabelModel().state();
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
    ThermalAlmanacStore::saveSynchronously(stored, machine.folder.path() / "almanac");

    machine.startAndSettle();
    ASSERT_TRUE(test::pumpUntil([&] { return engine.weatherAlmanacLoaded(); }));
    EXPECT_EQ(engine.weatherAlmanac(), stored);

    // A load that ends after the almanac was taken as loaded is dropped. The
    // pool's one thread is held until the load is under way.
    LoopMachine second;
    ThermalAlmanacStore::saveSynchronously(stored, second.folder.path() / "almanac");
    BrevantoEngine& other = *second.engine;
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore gate;
    pool->start([&gate] { gate.acquire(); });
    other.start();
    test::pumpBriefly();
    ThermalAlmanac recorded;
    recorded.days.push_back({"2027-01-15", {{8, 55.0}}});
    TrackedTestAccess::assign(other.weatherAlmanac, recorded);
    TrackedTestAccess::assign(other.weatherAlmanacLoaded, true);
    gate.release();
    ASSERT_TRUE(test::pumpUntil([&] { return second.parked(); }));
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    test::pumpBriefly(50);
    EXPECT_EQ(other.weatherAlmanac(), recorded);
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
    const auto runFor = [&](int passes) {
        for (int i = 0; i < passes; ++i) machine.advance(100ms);
    };
    ASSERT_TRUE(test::pumpUntil([&] { return engine.helperState().isConnected(); }));
    runFor(30);
    ASSERT_EQ(managedFans(), 2);
    ASSERT_TRUE(engine.isControlling());

    // Every temperature key stops answering: 5 s later the sensors have no value.
    std::vector<std::string> temperatureKeys;
    for (const auto& key : machine.mac->profile().keys) {
        if (key.name.size() == 4 && key.name[0] == 'T') temperatureKeys.push_back(key.name);
    }
    for (const auto& key : temperatureKeys) machine.mac->failKey(key);
    runFor(70);
    EXPECT_FALSE(engine.hasControlReading());
    EXPECT_EQ(engine.controlTemperature(), 0);
    EXPECT_EQ(managedFans(), 0);
    EXPECT_FALSE(engine.isControlling());
    EXPECT_EQ(engine.activePreset(), FanPreset(FanPreset::auto_));  // the choice stays
    EXPECT_EQ(engine.menuBarLabelModel().state().temperatureText, "--");
    EXPECT_EQ(engine.menuBarLabelModel().state().hottestSensorText, "--");

    for (const auto& key : temperatureKeys) machine.mac->restoreKey(key);
    runFor(30);
    EXPECT_TRUE(engine.hasControlReading());
    EXPECT_EQ(managedFans(), 2);
    EXPECT_NE(engine.menuBarLabelModel().state().temperatureText, "--");
}

}  // namespace
}  // namespace brevanto
