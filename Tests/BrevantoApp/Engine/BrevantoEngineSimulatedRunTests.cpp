// The engine as the program runs it on the simulated Mac, under the manual
// clock: handing the fans back at quit (a fan target that overlaps a slow
// restore at the driver, and the orderly quit of an engine driving the fans
// through the slow, outdated helper of the "helper-outdated" scenario, each
// ending with every simulated fan under automatic control), a quit while an
// almanac save is slow, and the log of a helper that awaits the user's approval.
#include "ControlPathTestSupport.h"

#include "BrevantoApp/Engine/OrderlyQuit.h"
#include "BrevantoApp/Engine/ThermalAlmanac.h"
#include "BrevantoSMC/IOKitSMCTransport.h"
#include "Simulated/SimTestSupport.h"
#include "Simulated/SimulatedHelperDaemon.h"
#include "Simulated/SimulatedSession.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::Running;
using HelperState = SMCDriverActor::HelperState;

bool anyFanForced(const sim::SimulatedMac& mac) {
    for (int fan = 0; fan < mac.fanCount(); ++fan) {
        if (mac.fan(fan).forced) return true;
    }
    return false;
}

// The laptop's fans behind the simulated helper daemon and a driver over
// both, on one manual clock. The daemon answers at once until a test slows it.
class SlowHelperTest : public ::testing::Test {
protected:
    SlowHelperTest() {
        sim::SimulatedHelperOptions options;
        options.initialStatus = SMAppServiceStatus::enabled;
        helper = sim::SimulatedHelper::start(std::make_shared<sim::SimulatedMacFans>(mac.mac), mac.clock, options);
        SMCDriverActor::Environment environment{mac.clock, helper.xpc, helper.serviceManagement, [](void (*)()) {}};
        driver = std::make_shared<SMCDriverActor>(
            [iokit = mac.iokit] { return std::make_shared<SMCKernelBridge>(std::make_unique<IOKitSMCTransport>(*iokit)); },
            environment);
        EXPECT_EQ(Running<HelperState>(driver->currentState()).value(), HelperState::connected());
        EXPECT_EQ(Running<double>(driver->setTargetRPM(0, 3000)).value(), 3000);
        EXPECT_TRUE(mac.mac->fan(0).forced);
        // From here each reply leaves 0.3 s after its message came, in order.
        helper.daemon->setLatency(0.3);
    }
    ~SlowHelperTest() override {
        helper.daemon->setLatency(0);
        driver.reset();
        helper = {};
    }

    std::size_t received(std::string_view selector) const { return helper.daemon->messagesReceived(selector); }
    // Lets the messages already sent arrive, then moves the clock to their replies.
    void answer(std::size_t restores, std::size_t targets) {
        ASSERT_TRUE(test::pumpUntil([&] {
            return received(BrevantoXPCProtocol::restoreAutomaticControlSelector) == restores &&
                   received(BrevantoXPCProtocol::setTargetRPMSelector) == targets;
        }));
        mac.clock->advance(300ms);
    }

    sim::test::Rig mac{sim::test::shippedProfile("laptop-two-fans")};
    sim::SimulatedHelper helper;
    std::shared_ptr<SMCDriverActor> driver;
};

// The restore is sent first and the write right behind it, so the daemon
// forces the fan again after handing it back. The fan stays taken, and the
// driver hands it back when it goes.
TEST_F(SlowHelperTest, AWriteThatOverlapsARestoreIsHandedBackWhenTheDriverGoes) {
    Running<void> restore(driver->restoreAuto());
    ASSERT_TRUE(test::pumpUntil([&] { return received(BrevantoXPCProtocol::restoreAutomaticControlSelector) == 1; }));
    Running<double> write(driver->setTargetRPM(0, 3500));
    answer(1, 2);
    ASSERT_TRUE(test::pumpUntil([&] { return restore.done() && write.done(); }));
    EXPECT_TRUE(mac.mac->fan(0).forced) << "the write reached the daemon after the restore";

    helper.daemon->setLatency(0);
    driver.reset();
    EXPECT_FALSE(anyFanForced(*mac.mac));
    EXPECT_EQ(received(BrevantoXPCProtocol::restoreAutomaticControlSelector), 2u);
}

// The orderly quit's restore is asked again when a write went out behind it,
// within its bound.
TEST_F(SlowHelperTest, AnOrderlyQuitAsksAgainWhenAWriteOverlapsItsRestore) {
    Running<bool> quit(driver->restoreAutoBeforeQuit());
    ASSERT_TRUE(test::pumpUntil([&] { return received(BrevantoXPCProtocol::restoreAutomaticControlSelector) == 1; }));
    Running<double> write(driver->setTargetRPM(1, 3000));
    answer(1, 2);
    answer(2, 2);
    EXPECT_TRUE(quit.value());
    EXPECT_FALSE(anyFanForced(*mac.mac));
}

// The program's run on the simulated Mac of a built-in scenario, the engine
// on the session's manual clock. The driver has a clock of its own that never
// moves, as the tests move time faster than the threads answer: no call
// time-out or heartbeat fires on its own, and the helper answers in its time.
struct SimulatedRun {
    explicit SimulatedRun(const char* scenario) : scenarioChoice(sim::kScenarioVariable, scenario) {
        sim::SimulatedSessionOptions options;
        options.clock = clocks.clocks().continuous;
        options.registrationFile = std::nullopt;
        session = std::make_unique<sim::SimulatedSession>(std::move(options));
        driver = std::make_shared<SMCDriverActor>(
            &SMCDriverActor::openRealBridge,
            SMCDriverActor::Environment{std::make_shared<ManualClock>(), nullptr, nullptr, [](void (*)()) {}});
        BrevantoEngine::Environment environment;
        environment.clocks = clocks.clocks();
        environment.defaults = std::make_shared<test::RecordingDefaults>();
        environment.heatDirectory = folder.path() / "heat";
        environment.almanacDirectory = folder.path() / "almanac";
        engine = std::make_unique<BrevantoEngine>(FanProfile::appleAuto(), driver, environment);
    }
    ~SimulatedRun() { end(); }

    // As the program starts: the services come up and the helper is
    // registered (approval may still be needed).
    void start() {
        engine->start();
        engine->installHelper();
    }
    // Time runs on a tenth of a second at a time, each step once the threads
    // had a turn, until `done` holds or `limit` has passed; answers `done`.
    template <class Done>
    bool runUntil(Done done, Duration limit) {
        for (Duration t{0}; t < limit && !done(); t += 100ms) {
            clocks.advance(100ms);
            test::pumpUntil(done, 5);
        }
        return done();
    }
    void run(Duration d) {
        runUntil([] { return false; }, d);
    }
    // The engine, the driver and then the session go, as at the program's end.
    void end() {
        if (engine || driver) test::releaseEngineAndDriver(engine, driver, clocks.continuous());
        // A background almanac save still running finds its folder in place.
        QThreadPool::globalInstance()->waitForDone();
        session.reset();
    }
    const sim::SimulatedMac& mac() const { return session->mac(); }
    const sim::SimulatedHelperDaemon& daemon() const { return *session->helper().daemon; }

    test::ScopedEnv scenarioChoice;
    ManualClocks clocks;
    test::TempDir folder;
    std::unique_ptr<sim::SimulatedSession> session;
    std::shared_ptr<SMCDriverActor> driver;
    std::unique_ptr<BrevantoEngine> engine;
};

TEST(SimulatedRunTest, QuitWhileDrivingThroughTheOutdatedHelperHandsEveryFanBack) {
    ScopedLogCapture log;
    SimulatedRun program("helper-outdated");
    const sim::SimulatedMac& mac = program.mac();

    // The outdated helper is re-registered (relaunched) and connected again.
    program.start();
    ASSERT_TRUE(program.runUntil(
        [&] { return program.daemon().launchCount() == 2 && program.engine->helperState().isConnected(); }, 30s));
    EXPECT_TRUE(log.sink().contains("relaunching daemon to load the updated binary"));

    // Full speed: the fans ramp up through the slow helper.
    program.engine->selectPreset(FanPreset::max);
    ASSERT_TRUE(program.runUntil([&] { return mac.fan(0).forced && mac.fan(1).forced; }, 30s));
    program.run(300ms);  // still ramping: writes are on their way to the helper
    ASSERT_TRUE(program.engine->isControlling());

    // The programs' quit: asked twice (a signal, then another), it ends the loop once.
    int finished = 0;
    OrderlyQuit quit(*program.engine, [&] {
        ++finished;
        EXPECT_FALSE(anyFanForced(mac)) << "the fans are back before the loop ends";
    });
    quit.request();
    quit.request();
    ASSERT_TRUE(program.runUntil([&] { return finished > 0; }, 3s));
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(program.engine->isStoppedForQuit());
    EXPECT_FALSE(anyFanForced(mac));
    EXPECT_FALSE(program.engine->isControlling());
    EXPECT_FALSE(log.sink().contains("quit: the helper did not confirm that the fans are back under automatic control"));
    program.run(2s);
    EXPECT_FALSE(anyFanForced(mac)) << "nothing writes once the quit has begun";

    program.end();
    ASSERT_FALSE(log.sink().messages().empty());
    EXPECT_EQ(log.sink().messages().back(), "simulated fans at exit: fan0=automatic fan1=automatic");
}

// The almanac's save runs on the thread pool, and on a slow disk it may still
// be writing when the program ends. The quit waits for it (as it waits for the
// driver), so the task awaiting the save resumes and ends instead of being left
// behind with what it holds; nothing is logged about it. A save that hangs
// holds the quit up only for the bound; the release then answers that work is
// left on the pool, and the program ends without it (the end-to-end tests).
TEST(SimulatedRunTest, AQuitWhileWorkOnAnotherThreadIsSlowLeavesNoTaskWaiting) {
    for (const bool hangs : {false, true}) {
        SCOPED_TRACE(hangs ? "a save that hangs" : "a slow save");
        ScopedLogCapture log;
        // Outlives the program: a save still running at its end reads it.
        struct SlowSave {
            bool hangs = false;
            std::atomic<bool> started{false};
            std::atomic<bool> released{false};
            std::weak_ptr<SMCDriverActor> driver;
        };
        const auto slow = std::make_shared<SlowSave>();
        slow->hangs = hangs;
        SimulatedRun program("stress-cycle");
        slow->driver = program.driver;
        // The first save, once it has judged the stored file, writes on until
        // the quit has let the driver go, and a moment longer; or, hanging,
        // until the test lets it go.
        ThermalAlmanacStore::setSaveHookForTesting([slow](ThermalAlmanacStore::SaveStep step, std::uint64_t) {
            if (step != ThermalAlmanacStore::SaveStep::checked || slow->started.exchange(true)) return;
            const auto over = [&] { return slow->hangs ? slow->released.load() : slow->driver.expired(); };
            for (int wait = 0; wait < 2000 && !over(); ++wait) std::this_thread::sleep_for(5ms);
            std::this_thread::sleep_for(100ms);
        });
        struct Unhook {
            ~Unhook() { ThermalAlmanacStore::setSaveHookForTesting({}); }
        } unhook;

        program.start();
        ASSERT_TRUE(program.runUntil([&] { return slow->started.load(); }, 30s));

        bool finished = false;
        OrderlyQuit quit(*program.engine, [&] { finished = true; });
        quit.request();
        ASSERT_TRUE(program.runUntil([&] { return finished; }, 3s));
        EXPECT_EQ(releaseEngineThenDriver(program.engine, program.driver), !hangs);
        EXPECT_TRUE(slow->driver.expired());
        EXPECT_EQ(workLeftOnThePool(), hangs);
        EXPECT_FALSE(log.sink().contains("quit:")) << ::testing::PrintToString(log.sink().messages());
        if (hangs) {
            slow->released = true;
        } else {
            EXPECT_EQ(mainContextHandle().runningTasks(), 0) << "a task was left awaiting work on the pool";
        }
        // A task left behind ends here, so it does not run on into what follows.
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_TRUE(test::pumpUntil([] { return mainContextHandle().runningTasks() == 0; }, 1000));
    }
}

// A first start on a fresh Mac, as the programs make it: the services come up
// and the helper is registered in the same turn. The helper is connected at
// the first handshake and nothing is logged at error level. A helper that is
// really not registered, waits for approval or cannot be registered still
// says so, at error level.
TEST(SimulatedRunTest, AFirstStartConnectsTheHelperItRegistersWithoutAnError) {
    struct Case {
        const char* scenario;
        bool registers;
        HelperState state;
        const char* errorLine;  // none: no line at error level
    };
    const char* refused =
        "helper handshake failed: Couldn\u2019t communicate with a helper application. (NSCocoaErrorDomain error 4099)";
    const Case cases[] = {
        {"stress-cycle", true, HelperState::connected(), nullptr},
        {"stress-cycle", false, HelperState::notRegistered(), refused},
        {"helper-approval", true, HelperState::requiresApproval(), refused},
        {"helper-failing", true, HelperState::unavailable("register failed: Operation not permitted"),
         "SMAppService register failed: Operation not permitted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + (c.registers ? ", registering" : ""));
        ScopedLogCapture log;
        SimulatedRun program(c.scenario);
        if (c.registers) {
            program.start();
        } else {
            program.engine->start();
        }
        ASSERT_TRUE(program.runUntil([&] { return program.engine->helperState() == c.state; }, 5s));
        program.run(1s);
        std::vector<std::string> errors;
        std::size_t handshakes = 0;
        for (const LogRecord& record : log.sink().records()) {
            if (record.level == LogLevel::error) errors.push_back(record.message);
            if (record.message == "helper handshake OK (XPC)") ++handshakes;
        }
        if (c.errorLine) {
            EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                                    [&](const std::string& e) { return e.starts_with(c.errorLine); }))
                << ::testing::PrintToString(errors);
        } else {
            EXPECT_EQ(program.engine->helperState(), c.state) << "and it stays";
            EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
            EXPECT_FALSE(log.sink().contains("helper XPC connection invalidated"));
            EXPECT_GE(handshakes, 1u);
        }
    }
}

// Every tick refresh fails its handshake while the user has not approved the
// helper: each failure is said once, then at most once a minute with its count.
TEST(SimulatedRunTest, AHelperAwaitingApprovalLogsAHandfulOfLinesAMinute) {
    ScopedLogCapture log;
    SimulatedRun program("helper-approval");
    program.start();
    program.engine->selectPreset(FanPreset::auto_);
    program.run(60s);
    EXPECT_EQ(program.engine->helperState(), HelperState::requiresApproval());
    std::map<std::string, int> lines;
    for (const std::string& message : log.sink().messages()) ++lines[message.substr(0, message.find(" (repeated "))];
    EXPECT_GE(lines["helper handshake failed: Couldn\u2019t communicate with a helper application. "
                    "(NSCocoaErrorDomain error 4099)"],
              1);
    for (const auto& [text, count] : lines) EXPECT_LE(count, 2) << text;
    EXPECT_LE(log.sink().messages().size(), 10u) << ::testing::PrintToString(log.sink().messages());
}

}  // namespace
}  // namespace brevanto
