// The helper's state: only the newest attempt publishes, the debounced
// refreshes, the version check and its one bounce per run, the registration
// actions, and the SMC reopen.
#include "ControlPathTestSupport.h"

#include <gtest/gtest.h>

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::ControlRig;
using HelperState = SMCDriverActor::HelperState;

std::vector<test::FakeCall> callsOf(const ControlRig& rig, std::string_view selector) {
    std::vector<test::FakeCall> found;
    for (std::size_t i = 0; i < rig.xpc->callCount(); ++i) {
        test::FakeCall call = rig.xpc->call(i);
        if (call.selector == selector) found.push_back(std::move(call));
    }
    return found;
}

constexpr std::string_view heartbeat = BrevantoXPCProtocol::heartbeatSelector;
constexpr std::string_view versionQuery = BrevantoXPCProtocol::helperVersionSelector;
const std::string bounceLog =
    "resident helper 1.1.0 \u2260 app 1.2.0 \u2014 relaunching daemon to load the updated binary";

TEST(HelperStateCommit, OnlyTheNewestAttemptPublishesAndEqualStatesAreToldOnce) {
    ControlRig rig({.withSMC = false});
    test::NotificationLog log(*rig);
    const std::int64_t first = ControlPathTestAccess::beginAttempt(*rig);
    const std::int64_t second = ControlPathTestAccess::beginAttempt(*rig);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(log.count("helperStateGeneration"), 2);

    // Answered in the opposite order: the first one's answer is stale.
    ControlPathTestAccess::commit(*rig, HelperState::requiresApproval(), second);
    ControlPathTestAccess::commit(*rig, HelperState::enabled(), first);
    EXPECT_EQ(rig->helperState(), HelperState::requiresApproval());

    const std::int64_t third = ControlPathTestAccess::beginAttempt(*rig);
    ControlPathTestAccess::commit(*rig, HelperState::unavailable("reason a"), third);
    ControlPathTestAccess::commit(*rig, HelperState::unavailable("reason a"), third);
    ControlPathTestAccess::commit(*rig, HelperState::unavailable("reason b"), third);
    EXPECT_EQ(log.count("helperState"), 3);
    // Nothing connected: no version check.
    EXPECT_FALSE(rig->helperVersionChecked());
}

// A button press while a tick refresh waits: the press wins, and the tick's
// answer is dropped but still clears its in-flight mark.
TEST(HelperStateCommit, APressOvertakesAWaitingTickRefresh) {
    ControlRig rig;
    rig.script->silence(true, false);
    ControlPathTestAccess::refreshFromTick(*rig);
    ASSERT_TRUE(test::pumpUntil([&] { return callsOf(rig, heartbeat).size() == 1; }));
    rig->refreshHelperState();
    ASSERT_TRUE(test::pumpUntil([&] { return callsOf(rig, heartbeat).size() == 2; }));

    callsOf(rig, heartbeat)[0].reply(100);
    ASSERT_TRUE(test::pumpUntil([&] { return !rig->isTickRefreshInFlight(); }));
    EXPECT_EQ(rig->helperState(), HelperState::notRegistered());

    rig.script->silence(false, false);
    callsOf(rig, heartbeat)[1].reply(100);
    ASSERT_TRUE(test::pumpUntil([&] { return rig->helperState().isConnected(); }));
}

TEST(HelperRefreshFromTick, AtMostOneWaitingAndOneBegunPerTwoSeconds) {
    ControlRig rig;
    rig.script->silence(true, false);
    const std::int64_t attempts = rig->helperStateGeneration();
    ControlPathTestAccess::refreshFromTick(*rig);
    ASSERT_TRUE(test::pumpUntil([&] { return callsOf(rig, heartbeat).size() == 1; }));
    // 3.9 s of a 0.1 s loop while the first answer waits for its handshake.
    for (int pass = 0; pass < 39; ++pass) {
        rig.clocks.advance(100ms);
        ControlPathTestAccess::refreshFromTick(*rig);
        test::pumpBriefly(2);
    }
    EXPECT_EQ(rig->helperStateGeneration() - attempts, 1);
    EXPECT_TRUE(rig->isTickRefreshInFlight());
    EXPECT_EQ(callsOf(rig, heartbeat).size(), 1u);
}

TEST(HelperConnectionLoss, ReportsCloserThanTwoSecondsAreOneRefresh) {
    struct Case {
        Duration apart;
        int refreshes;
    };
    for (const Case c : {Case{1900ms, 1}, Case{2000ms, 2}}) {
        SCOPED_TRACE(seconds(c.apart));
        ControlRig rig({.withSMC = false});
        const std::int64_t attempts = rig->helperStateGeneration();
        ControlPathTestAccess::connectionLost(*rig);
        // Answered at once without an SMC.
        ASSERT_TRUE(test::pumpUntil([&] { return rig->helperStateGeneration() == attempts + 1 && !rig->helperState().isConnected() && rig->helperState() != HelperState::notRegistered(); }));
        test::pumpBriefly();
        rig.clocks.advance(c.apart);
        ControlPathTestAccess::connectionLost(*rig);
        EXPECT_EQ(rig->helperStateGeneration() - attempts, c.refreshes);
        // Said once: a repeat within a minute is only counted.
        EXPECT_EQ(rig.logged("helper XPC connection lost").size(), 1u);
        ASSERT_TRUE(test::pumpUntil([&] { return rig->helperState() == HelperState::unavailable("cannot open AppleSMC"); }));
    }
    ControlRig rig({.withSMC = false});
    ControlPathTestAccess::connectionLost(*rig);
    EXPECT_EQ(rig.logged("helper XPC connection lost"),
              (std::vector<std::string>{"helper XPC connection lost \u2014 refreshing helper state"}));
}

// The driver reports a lost connection from its own thread; it reaches the engine.
TEST(HelperConnectionLoss, TheDriversReportRefreshesTheState) {
    ControlRig rig;
    rig.connect();
    const std::int64_t attempts = rig->helperStateGeneration();
    rig.xpc->interrupt(0);
    ASSERT_TRUE(test::pumpUntil([&] { return rig->helperStateGeneration() == attempts + 1; }));
    ASSERT_TRUE(test::pumpUntil([&] { return rig->helperState().isConnected(); }));
}

// ---- the version check ------------------------------------------------------------------

TEST(HelperVersion, AnOutdatedHelperIsBouncedOncePerRun) {
    ControlRig rig;
    rig.script->version = "1.1.0";
    rig.connect();
    ASSERT_TRUE(test::pumpUntil([&] { return rig.serviceManagement->registerCount() == 1; }));
    // After the bounce a fresh attempt, not the bounce's answer, is published.
    ASSERT_TRUE(test::pumpUntil([&] { return rig->helperStateGeneration() == 2; }));
    ASSERT_TRUE(test::pumpUntil([&] { return rig->helperState().isConnected(); }));
    EXPECT_TRUE(rig->helperBounceAttempted());
    EXPECT_EQ(rig.serviceManagement->unregisterCount(), 1);
    EXPECT_EQ(rig.logged("relaunching daemon"), (std::vector<std::string>{bounceLog}));

    // Still outdated, connected again and again: no second query, no second bounce.
    for (int round = 0; round < 2; ++round) {
        const std::int64_t token = ControlPathTestAccess::beginAttempt(*rig);
        ControlPathTestAccess::commit(*rig, HelperState::unavailable("gone"), token);
        rig->refreshHelperState();
        ASSERT_TRUE(test::pumpUntil([&] { return rig->helperState().isConnected(); }));
    }
    test::pumpBriefly();
    EXPECT_EQ(callsOf(rig, versionQuery).size(), 1u);
    EXPECT_EQ(rig.serviceManagement->registerCount(), 1);
    EXPECT_EQ(rig.logged("relaunching daemon").size(), 1u);
}

TEST(HelperVersion, TheExpectedVersionOrNoAnswerEndsTheCheckQuietly) {
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the expected version" : "no answer");
        ControlRig rig;
        if (!answers) rig.script->version.reset();
        rig->refreshHelperState();
        ASSERT_TRUE(test::pumpUntil([&] { return callsOf(rig, versionQuery).size() == 1; }));
        // An unanswered query times out after 4 s (and its connection is dropped
        // and refreshed, which connects again).
        rig.clocks.advance(5s);
        test::pumpBriefly(50);
        ASSERT_TRUE(test::pumpUntil([&] { return rig->helperState().isConnected(); }));
        test::pumpBriefly(50);
        EXPECT_TRUE(rig->helperVersionChecked());
        EXPECT_FALSE(rig->helperBounceAttempted());
        EXPECT_EQ(callsOf(rig, versionQuery).size(), 1u);
        EXPECT_EQ(rig.serviceManagement->registerCount(), 0);
        EXPECT_TRUE(rig.logged("relaunching daemon").empty());
    }
}

// ---- registration actions ------------------------------------------------------------------------

TEST(HelperActions, InstallRegistersApprovalOpensSettingsUninstallHandsBackFirstWhenDriving) {
    ControlRig rig;
    rig.connect();  // the first check, as start-up makes it
    const std::int64_t before = rig->helperStateGeneration();
    rig->installHelper();
    ASSERT_TRUE(test::pumpUntil([&] { return rig.serviceManagement->registerCount() == 1; }));
    EXPECT_EQ(rig->helperStateGeneration(), before + 1);
    ASSERT_TRUE(test::pumpUntil([&] { return rig->helperState().isConnected(); }));

    const std::int64_t attempts = rig->helperStateGeneration();
    rig->openHelperApproval();
    ASSERT_TRUE(test::pumpUntil([&] { return rig.serviceManagement->loginItemsOpenCount() == 1; }));
    EXPECT_EQ(rig->helperStateGeneration(), attempts);

    // Not driving: only the driver's own hand-back precedes the unregistering.
    rig->uninstallHelper();
    EXPECT_EQ(rig->helperStateGeneration(), attempts + 1);
    ASSERT_TRUE(test::pumpUntil([&] { return rig.serviceManagement->unregisterCount() == 1; }));
    test::pumpBriefly();
    EXPECT_EQ(rig.restores(), 1u);

    // Driving: the engine hands back (and forgets its ramps) first.
    rig.push({{0, 3000}});
    ASSERT_TRUE(rig->isControlling());
    rig->uninstallHelper();
    ASSERT_TRUE(test::pumpUntil([&] { return rig.serviceManagement->unregisterCount() == 2; }));
    EXPECT_EQ(rig.restores(), 3u);
    EXPECT_FALSE(rig->isControlling());
    EXPECT_TRUE(rig->rampedTargets().empty());
}

// A registration the user asked for answers the state itself: the checks the
// control path and a lost connection would begin while it waits for the
// daemon give way to it, or the daemon's word from before the registration
// would be published over it. Once it has answered they run again.
TEST(HelperActions, ChecksAskedWhileARegistrationWaitsGiveWayToIt) {
    ControlRig rig;
    rig.script->silence(true, false);
    rig->installHelper();
    ASSERT_TRUE(test::pumpUntil([&] { return callsOf(rig, heartbeat).size() == 1; }));
    const std::int64_t attempts = rig->helperStateGeneration();
    ControlPathTestAccess::refreshFromTick(*rig);
    ControlPathTestAccess::connectionLost(*rig);
    test::pumpBriefly();
    EXPECT_EQ(rig->helperStateGeneration(), attempts);
    EXPECT_EQ(callsOf(rig, heartbeat).size(), 1u);
    EXPECT_FALSE(ControlPathTestAccess::refreshWaiting(*rig));

    rig.script->silence(false, false);
    callsOf(rig, heartbeat)[0].reply(100);
    ASSERT_TRUE(test::pumpUntil([&] { return rig->helperState().isConnected(); }));
    rig.clocks.advance(2s);
    ControlPathTestAccess::refreshFromTick(*rig);
    EXPECT_EQ(rig->helperStateGeneration(), attempts + 1);
}

// Installing cannot open the SMC: the registration goes through the same
// check as a refresh, so it never reports the helper connected (nor starts
// its heartbeat) while the SMC is closed, though the daemon would answer.
TEST(HelperActions, InstallWithTheSMCClosedRegistersYetNeverReportsConnected) {
    ControlRig rig({.withSMC = false});
    rig->installHelper();
    ASSERT_TRUE(test::pumpUntil([&] { return rig.serviceManagement->registerCount() == 1; }));
    ASSERT_TRUE(test::pumpUntil([&] { return rig->helperState() == HelperState::unavailable("cannot open AppleSMC"); }));
    test::pumpBriefly();
    EXPECT_EQ(rig.heartbeats(), 0u);
    EXPECT_EQ(rig->helperState(), HelperState::unavailable("cannot open AppleSMC"));
}

// ---- the SMC reopen ----------------------------------------------------------------------------

TEST(SMCReopen, ASuccessfulReopenGivesTheEngineANewPollerOverTheNewConnection) {
    ControlRig rig({.withSMC = false});
    const std::shared_ptr<SensorPoller> first = rig->poller();
    EXPECT_FALSE(first->hasBridge());
    test::NotificationLog log(*rig);

    ASSERT_TRUE(test::Running<void>(ControlPathTestAccess::reopenSMC(*rig)).finish());
    EXPECT_EQ(rig->poller(), first);
    EXPECT_EQ(log.count("poller"), 0);

    rig.smcOpens->store(true);
    ASSERT_TRUE(test::Running<void>(ControlPathTestAccess::reopenSMC(*rig)).finish());
    EXPECT_EQ(log.count("poller"), 1);
    EXPECT_TRUE(rig->poller()->hasBridge());
    // The driver answers from its reopened SMC from now on.
    rig->refreshHelperState();
    ASSERT_TRUE(test::pumpUntil([&] { return rig->helperState().isConnected(); }));
}

// A reopen leaves the new poller's first discovery queued behind it: once the
// engine and its driver are gone, that poller (and the SMC connection it
// holds) goes too, while the SMC's owner still lives.
TEST(SMCReopen, ThePollerAReopenMadeGoesWithTheEngineAndItsDriver) {
    ControlRig rig({.withSMC = false});
    rig.smcOpens->store(true);
    ASSERT_TRUE(test::Running<void>(ControlPathTestAccess::reopenSMC(*rig)).finish());
    const std::weak_ptr<SensorPoller> reopened = rig->poller();
    ASSERT_TRUE(rig->poller()->hasBridge());
    test::releaseEngineAndDriver(rig.engine, rig.driver, rig.clocks.continuous());
    EXPECT_TRUE(test::pumpUntil([&] { return reopened.expired(); })) << "the reopened poller outlives the engine";
}

}  // namespace
}  // namespace brevanto

namespace brevanto {
namespace {

// A helper that stops answering: every call times out, and each time-out is
// also reported as a lost connection, whose refresh must not overtake the
// answer already on its way. The state comes to say the helper is gone, the
// control path stops writing into it, and all recovers once it answers.
TEST(HelperConnectionLoss, AHelperThatStopsAnsweringIsSeenAsNotConnectedUntilItAnswers) {
    test::ControlRig rig;
    rig.connect();
    const std::vector<FanStatus> fans{test::fanStatus(0, 1800, 1200, 6000)};
    auto pass = [&] {
        rig.setFans(fans);
        ASSERT_TRUE(rig.runWhileAdvancing(
            ControlPathTestAccess::controlTick(*rig, FanProfile::maxThermalBlast(), test::snapshotOf(fans)), 100ms,
            60s));
        // A refresh the helper answers is in before time moves on.
        test::pumpUntil([&] { return !ControlPathTestAccess::refreshWaiting(*rig); }, 50);
        rig.clocks.advance(100ms);
    };

    rig.script->silence(true, true);
    std::optional<std::string> firstError;
    for (int n = 0; n < 100 && rig->helperState().isConnected(); ++n) {
        pass();
        if (!firstError) firstError = rig->lastError();
    }
    EXPECT_FALSE(rig->helperState().isConnected());
    EXPECT_EQ(firstError, "write failed: fan-control helper timed out");
    ASSERT_TRUE(rig->lastError().has_value());
    EXPECT_TRUE(rig->lastError()->starts_with("write failed: "));
    const std::size_t written = rig.writes().size();
    for (int n = 0; n < 30; ++n) pass();
    EXPECT_EQ(rig.writes().size(), written);
    EXPECT_FALSE(rig->helperState().isConnected());

    rig.script->silence(false, false);
    for (int n = 0; n < 100 && rig->lastError().has_value(); ++n) pass();
    EXPECT_TRUE(rig->helperState().isConnected());
    EXPECT_EQ(rig->lastError(), std::nullopt);
    EXPECT_GT(rig.writes().size(), written);
}

}  // namespace
}  // namespace brevanto
