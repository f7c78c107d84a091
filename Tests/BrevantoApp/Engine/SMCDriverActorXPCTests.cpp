// The driver's call discipline over the helper connection: one outcome per
// call, the time-out, connection loss, the heartbeat and the exit hook. The
// daemon is answered by hand, the clock is moved by hand.
#include "DriverTestSupport.h"

#include "BrevantoShared/HelperConstants.h"
#include "Simulated/SimulatedServiceManagement.h"

#include <gtest/gtest.h>

#include <atomic>

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::errorAs;
using test::FakeCall;
using test::FakeXPC;
using test::Running;
using DriverError = SMCDriverActor::DriverError;
using HelperState = SMCDriverActor::HelperState;

TEST(ContinuationGuard, OnlyTheFirstClaimWinsAndItCancelsTheTimeout) {
    auto guard = SMCDriverActor::ContinuationGuard<int>::create();
    TaskHandle timeout;
    guard->attachTimeout(timeout);
    EXPECT_FALSE(timeout.isCancelled());

    EXPECT_FALSE(guard->claim());
    EXPECT_TRUE(timeout.isCancelled());
    EXPECT_TRUE(guard->claim());
    EXPECT_TRUE(guard->claim());

    guard->resume(7);
    const int value = QCoro::waitFor([](auto g) -> QCoro::Task<int> { co_return co_await g->wait(); }(guard));
    EXPECT_EQ(value, 7);

    // A time-out attached after the guard was claimed is cancelled at once.
    auto claimed = SMCDriverActor::ContinuationGuard<void>::create();
    EXPECT_FALSE(claimed->claim());
    TaskHandle late;
    claimed->attachTimeout(late);
    EXPECT_TRUE(late.isCancelled());
}

class DriverXPCTest : public ::testing::Test {
protected:
    DriverXPCTest() {
        test::addTwoFans(smc);
        management->setStatus(HelperConstants::daemonPlistName(), SMAppServiceStatus::enabled);
    }

    SMCDriverActor& driver(bool withSMC = true) {
        if (!driver_) {
            SMCDriverActor::Environment environment;
            environment.continuousClock = clock;
            environment.xpc = xpc;
            environment.serviceManagement = management;
            environment.registerExitHook = [this](void (*)()) { ++exitHooks; };
            SMCDriverActor::BridgeFactory factory;
            if (withSMC) factory = [this] { return test::bridgeOver(smc); };
            driver_ = std::make_unique<SMCDriverActor>(factory, environment);
            Running<void>(driver_->setConnectionLossHandler([this] { ++losses; })).value();
        }
        return *driver_;
    }

    // Lets everything already posted to the driver's thread run, and what that
    // posts in turn, a few steps deep.
    void settle() {
        for (int round = 0; round < 4; ++round) {
            std::atomic<bool> reached{false};
            postTo(driver().context(), [&reached] { reached = true; });
            ASSERT_TRUE(test::pumpUntil([&] { return reached.load(); }));
        }
    }

    void advance(double s) {
        clock->advance(durationFromSeconds(s));
        test::pumpBriefly();
    }

    // A handshake the daemon answers with `uptime`.
    void connect(double uptime) {
        const std::size_t before = xpc->callCount();
        Running<HelperState> state(driver().handshake());
        ASSERT_TRUE(xpc->waitForCalls(before + 1));
        xpc->lastCall().reply(uptime);
        EXPECT_EQ(state.value(), HelperState::connected());
        settle();
    }

    // One turn of the heartbeat loop answered with `uptime`.
    void beat(double uptime) {
        const std::size_t before = xpc->callCount(BrevantoXPCProtocol::heartbeatSelector);
        advance(HelperConstants::heartbeatInterval());
        ASSERT_TRUE(test::pumpUntil(
            [&] { return xpc->callCount(BrevantoXPCProtocol::heartbeatSelector) == before + 1; }));
        xpc->lastCall().reply(uptime);
        settle();
    }

    test::FakeSMC smc;
    std::shared_ptr<FakeXPC> xpc = std::make_shared<FakeXPC>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<sim::SimulatedServiceManagement> management =
        std::make_shared<sim::SimulatedServiceManagement>();
    std::atomic<int> losses{0};
    std::atomic<int> exitHooks{0};
    ScopedLogCapture log;
    std::unique_ptr<SMCDriverActor> driver_;
};

TEST_F(DriverXPCTest, TheConnectionIsMadeOnDemandForThePrivilegedServiceWithTheDaemonsRequirement) {
    Running<std::string> version(driver().daemonVersion());
    ASSERT_TRUE(xpc->waitForCalls(1));
    ASSERT_EQ(xpc->connectionCount(), 1);
    const auto connection = xpc->connection(0);
    EXPECT_EQ(connection.name, "com.brevanto.SMCService.xpc");
    EXPECT_EQ(connection.options, 4096u);
    EXPECT_EQ(connection.requirement, HelperConstants::daemonRequirement());
    EXPECT_EQ(connection.interface.protocolName, "BrevantoXPCProtocol");
    EXPECT_EQ(connection.interface.selectors.size(), 5u);
    EXPECT_TRUE(connection.resumed);
    EXPECT_EQ(xpc->call(0).selector, "helperVersionWithReply:");

    xpc->call(0).reply(0, "1.1.0");
    EXPECT_EQ(version.value(), "1.1.0");

    // The next call goes over the same connection.
    Running<void> restore(driver().restoreAuto());
    ASSERT_TRUE(xpc->waitForCalls(2));
    xpc->call(1).reply();
    restore.value();
    EXPECT_EQ(xpc->connectionCount(), 1);
}

// Whichever of reply, connection error and time-out comes first decides the
// call; everything later is dropped.
TEST_F(DriverXPCTest, RaceBetweenReplyErrorAndTimeOut) {
    const XPCError daemonError{"com.brevanto.SMCService", 4, "SMC write failed"};
    struct Case {
        const char* name;
        double answerAt;  // seconds after the call; negative: never
        enum class Answer { reply, error, connectionError } answer;
        bool expectTimedOut;
        std::optional<PlatformError> expectError;
    };
    const Case cases[] = {
        {"reply at 3.9 s wins", 3.9, Case::Answer::reply, false, std::nullopt},
        {"no reply until 4.0 s times out", -1, Case::Answer::reply, true, std::nullopt},
        {"a late reply at 4.1 s is ignored", 4.1, Case::Answer::reply, true, std::nullopt},
        {"the daemon's error passes through", 1.0, Case::Answer::error, false,
         PlatformError("com.brevanto.SMCService", 4, "SMC write failed")},
        {"a connection error passes through", 1.0, Case::Answer::connectionError, false,
         PlatformErrorTexts::xpcConnectionInterrupted()},
    };
    bool previousTimedOut = true;  // the first call makes the first connection
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int connectionsBefore = xpc->connectionCount();
        const int lossesBefore = losses.load();
        const std::size_t callsBefore = xpc->callCount();

        Running<void> restore(driver().restoreAuto());
        ASSERT_TRUE(xpc->waitForCalls(callsBefore + 1));
        const FakeCall call = xpc->lastCall();
        const int connection = call.connection;

        auto answer = [&] {
            switch (c.answer) {
                case Case::Answer::reply:
                    call.reply();
                    break;
                case Case::Answer::error:
                    call.replyError(daemonError);
                    break;
                case Case::Answer::connectionError:
                    call.fail(PlatformErrorTexts::xpcConnectionInterrupted());
                    break;
            }
        };
        std::exception_ptr error;
        if (c.answerAt >= 0 && c.answerAt < 4.0) {
            advance(c.answerAt);
            answer();
            error = restore.error();
        } else {
            advance(4.0);
            error = restore.error();
            if (c.answerAt >= 0) {
                advance(c.answerAt - 4.0);
                answer();
            }
        }
        // Whatever still comes (the time-out, another reply) changes nothing.
        advance(0.5);
        call.reply();
        settle();
        EXPECT_TRUE(restore.done());

        if (c.expectTimedOut) {
            EXPECT_EQ(errorAs<DriverError>(error), DriverError::timedOut());
            EXPECT_EQ(xpc->connection(connection).invalidations, 1);
            EXPECT_EQ(losses.load(), lossesBefore + 1);
        } else if (c.expectError) {
            EXPECT_EQ(errorAs<PlatformError>(error), c.expectError);
            EXPECT_EQ(xpc->connection(connection).invalidations, 0);
            EXPECT_EQ(losses.load(), lossesBefore);
        } else {
            EXPECT_FALSE(error);
            EXPECT_EQ(xpc->connection(connection).invalidations, 0);
            EXPECT_EQ(losses.load(), lossesBefore);
        }
        // A time-out ends the connection; the next call makes a new one.
        EXPECT_EQ(xpc->connectionCount() > connectionsBefore, previousTimedOut);
        previousTimedOut = c.expectTimedOut;
    }
}

TEST_F(DriverXPCTest, AProxyThatDoesNotConformFailsWithNoProxyAndKeepsTheConnection) {
    xpc->setConforming(false);
    const auto error = Running<void>(driver().restoreAuto()).error();
    EXPECT_EQ(errorAs<DriverError>(error), DriverError::noProxy());
    EXPECT_EQ(errorAs<DriverError>(Running<std::string>(driver().daemonVersion()).error()), DriverError::noProxy());
    EXPECT_EQ(xpc->connectionCount(), 1);
    EXPECT_EQ(xpc->connection(0).invalidations, 0);
    EXPECT_EQ(losses.load(), 0);
    // No description of its own: the platform's generic one.
    EXPECT_EQ(DriverError::noProxy().description(),
              "The operation couldn\u2019t be completed. (Brevanto.SMCDriverActor.DriverError error 0.)");
}

TEST_F(DriverXPCTest, ATimeOutOverAReplacedConnectionLeavesTheNewOneAlone) {
    Running<void> stale(driver().restoreAuto());
    ASSERT_TRUE(xpc->waitForCalls(1));
    // The old connection is dropped by an interruption notice while the call waits.
    xpc->interrupt(0);
    settle();
    EXPECT_EQ(losses.load(), 1);

    Running<std::string> version(driver().daemonVersion());
    ASSERT_TRUE(xpc->waitForCalls(2));
    ASSERT_EQ(xpc->lastCall().connection, 1);
    xpc->lastCall().reply(0, "1.2.0");
    EXPECT_EQ(version.value(), "1.2.0");

    advance(4.0);
    EXPECT_EQ(errorAs<DriverError>(stale.error()), DriverError::timedOut());
    settle();
    EXPECT_EQ(xpc->connection(1).invalidations, 0);
    EXPECT_EQ(losses.load(), 1);
    // The new connection still carries calls.
    Running<void> restore(driver().restoreAuto());
    ASSERT_TRUE(xpc->waitForCalls(3));
    EXPECT_EQ(xpc->lastCall().connection, 1);
    xpc->lastCall().reply();
    restore.value();
}

TEST_F(DriverXPCTest, InterruptionAndInvalidationOfTheCurrentConnectionAreReportedOnce) {
    for (const bool invalidation : {false, true}) {
        SCOPED_TRACE(invalidation ? "invalidated" : "interrupted");
        log.sink().clear();
        const int lossesBefore = losses.load();
        connect(10);
        const int current = xpc->connectionCount() - 1;

        if (invalidation) {
            xpc->invalidateFromPeer(current);
        } else {
            xpc->interrupt(current);
        }
        settle();
        EXPECT_TRUE(log.sink().contains(invalidation ? "helper XPC connection invalidated"
                                                     : "helper XPC connection interrupted"));
        EXPECT_EQ(losses.load(), lossesBefore + 1);

        // A second notice about the same, now former, connection changes nothing,
        // and the heartbeat loop has stopped with it.
        xpc->interrupt(current);
        const std::size_t beats = xpc->callCount(BrevantoXPCProtocol::heartbeatSelector);
        advance(3 * HelperConstants::heartbeatInterval());
        settle();
        EXPECT_EQ(losses.load(), lossesBefore + 1);
        EXPECT_EQ(xpc->callCount(BrevantoXPCProtocol::heartbeatSelector), beats);
    }
    // Each handshake after a loss made a new connection.
    EXPECT_EQ(xpc->connectionCount(), 2);
}

// A call that fails because its connection is invalid lets that connection go
// at once: the next call (an install clicked right after a failed handshake)
// opens a new one even before the invalidation notice comes, and the late
// notice reports no second loss.
TEST_F(DriverXPCTest, ACallFailedOnAnInvalidConnectionLetsItGoBeforeTheNotice) {
    for (const PlatformError& failure :
         {PlatformErrorTexts::xpcConnectionInvalid(), XPCErrors::codeSigningRequirementFailure()}) {
        SCOPED_TRACE(failure.code());
        const int lossesBefore = losses.load();
        const std::size_t callsBefore = xpc->callCount();
        Running<void> failed(driver().restoreAuto());
        ASSERT_TRUE(xpc->waitForCalls(callsBefore + 1));
        const int dead = xpc->lastCall().connection;
        xpc->lastCall().fail(failure);
        EXPECT_EQ(errorAs<PlatformError>(failed.error()), failure);

        Running<void> next(driver().restoreAuto());
        ASSERT_TRUE(xpc->waitForCalls(callsBefore + 2));
        EXPECT_EQ(xpc->lastCall().connection, dead + 1);
        xpc->lastCall().reply();
        next.value();

        xpc->invalidateFromPeer(dead);
        settle();
        EXPECT_EQ(losses.load(), lossesBefore + 1);
    }
}

TEST_F(DriverXPCTest, HeartbeatEveryIntervalDetectsOnlyAStrictlyLowerUptime) {
    connect(10);
    const std::string restarted = "helper daemon restarted (uptime reset) \u2014 manual state must be re-engaged";

    beat(12.5);
    beat(12.5);  // equal: not a restart
    EXPECT_FALSE(log.sink().contains(restarted));
    beat(3);
    EXPECT_TRUE(log.sink().contains(restarted));

    // A failed heartbeat is logged and the loop goes on.
    const std::size_t before = xpc->callCount(BrevantoXPCProtocol::heartbeatSelector);
    advance(HelperConstants::heartbeatInterval());
    ASSERT_TRUE(test::pumpUntil(
        [&] { return xpc->callCount(BrevantoXPCProtocol::heartbeatSelector) == before + 1; }));
    xpc->lastCall().fail(PlatformErrorTexts::xpcConnectionInterrupted());
    settle();
    EXPECT_TRUE(log.sink().contains("heartbeat failed: Couldn\u2019t communicate with a helper application."));
    beat(5.5);

    // Another handshake while the loop runs starts no second loop; a handshake
    // reports no restart of its own.
    log.sink().clear();
    connect(1);
    EXPECT_FALSE(log.sink().contains(restarted));
    const std::size_t beats = xpc->callCount(BrevantoXPCProtocol::heartbeatSelector);
    beat(4);
    EXPECT_EQ(xpc->callCount(BrevantoXPCProtocol::heartbeatSelector), beats + 1);
    EXPECT_EQ(xpc->connectionCount(), 1);
}

TEST_F(DriverXPCTest, AfterAReconnectionTheFirstHeartbeatIsNeverARestart) {
    connect(100);
    beat(102.5);
    xpc->interrupt(0);
    settle();
    log.sink().clear();
    connect(1);
    beat(3.5);
    EXPECT_FALSE(log.sink().contains("helper daemon restarted"));
}

TEST_F(DriverXPCTest, UnreadableBoundsLetTheRequestGoAsGivenAndAreReadAgainNextTime) {
    // The daemon applies what it is sent.
    xpc->setResponder([](const FakeCall& call) { call.reply(call.rpm); });
    ASSERT_EQ(Running<HelperState>(driver().currentState()).value(), HelperState::connected());
    smc.setFault("F1Mx", test::FakeSMC::Fault::read(0x85));
    EXPECT_EQ(Running<double>(driver().setTargetRPM(1, 9000)).value(), 9000.0);
    smc.clearFault("F1Mx");
    EXPECT_EQ(Running<double>(driver().setTargetRPM(1, 9000)).value(), 5500.0);
}

TEST_F(DriverXPCTest, TheExitHookIsInstalledByTheFirstCheckWithAnSMCAndSendsARestoreWithoutWaiting) {
    xpc->setResponder([](const FakeCall& call) {
        if (call.selector == BrevantoXPCProtocol::heartbeatSelector) call.reply(1);
    });
    // No current connection: nothing is sent.
    SMCDriverActor::exitSafety();
    EXPECT_EQ(xpc->callCount(), 0u);

    EXPECT_EQ(Running<HelperState>(driver().currentState()).value(), HelperState::connected());
    EXPECT_EQ(Running<HelperState>(driver().currentState()).value(), HelperState::connected());
    EXPECT_EQ(exitHooks.load(), 1);

    const std::size_t before = xpc->callCount();
    SMCDriverActor::exitSafety();
    ASSERT_EQ(xpc->callCount(), before + 1);
    EXPECT_EQ(xpc->lastCall().selector, "restoreAutomaticControlWithReply:");
}

TEST_F(DriverXPCTest, WithoutAnSMCTheCheckAnswersAtOnceAndInstallsNoExitHook) {
    const auto state = Running<HelperState>(driver(false).currentState()).value();
    EXPECT_EQ(state, HelperState::unavailable("cannot open AppleSMC"));
    EXPECT_EQ(exitHooks.load(), 0);
    EXPECT_EQ(xpc->connectionCount(), 0);
}

TEST_F(DriverXPCTest, AnOrderlyQuitWaitsAtMostOneAndAHalfSecondsForTheRestore) {
    // Answered in time.
    xpc->setResponder([](const FakeCall& call) { call.reply(); });
    EXPECT_TRUE(Running<bool>(driver().restoreAutoBeforeQuit()).value());
    EXPECT_TRUE(driver().restoreAutoBeforeQuitBlocking());
    EXPECT_EQ(xpc->callCount("restoreAutomaticControlWithReply:"), 2u);

    // A daemon that does not answer: the quit goes on after 1.5 s.
    xpc->setResponder(nullptr);
    Running<bool> quit(driver().restoreAutoBeforeQuit());
    ASSERT_TRUE(xpc->waitForCalls(3));
    advance(1.4);
    EXPECT_FALSE(quit.done());
    advance(0.1);
    EXPECT_FALSE(quit.value());
    // The call itself still ends with its own time-out.
    advance(2.5);
    EXPECT_TRUE(test::pumpUntil([&] { return losses.load() == 1; }));
}

}  // namespace
}  // namespace brevanto
