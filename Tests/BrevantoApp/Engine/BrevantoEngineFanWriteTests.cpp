// Fan writes: the ramp at the spool rate, what a failed write or a time-out
// leaves behind and what clears it, the hand-back, and the manual tick.
#include "ControlPathTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::ControlRig;
using test::fanStatus;
using test::Running;
using test::WriteAnswer;
using Writes = std::vector<std::pair<std::int64_t, double>>;

TEST(FanWriteRamp, EachWriteMovesAFanByAtMostTheSpoolRateTimesTheTickFromWhereItIs) {
    struct Case {
        const char* name;
        std::function<void(ControlRig&)> setUp;
        std::vector<BrevantoEngine::FanTargets> lists;  // pushed one after the other
        Writes expected;
    };
    // Builds a set-up step that only replaces the fan readings, for cases that need nothing else.
    auto fans = [](std::vector<FanStatus> list) { return [list](ControlRig& rig) { rig.setFans(list); }; };
    const Case cases[] = {
        {"900 RPM/s from a measured 2000", fans({fanStatus(0, 2000, 1200, 6000)}), {{{0, 4000}}, {{0, 4000}}},
         {{0, 2090}, {0, 2180}}},
        {"the speed the helper applied is the next start",
         [&](ControlRig& rig) {
             rig.setFans({fanStatus(0, 2000, 1200, 6000)});
             // The helper answers the first write with 2050 rather than the 2090 it was sent, so
             // the second step starts there: 2050 + 90 = 2140.
             rig.script->queueWrites({WriteAnswer::applied(2050)});
         },
         {{{0, 4000}}, {{0, 4000}}},
         {{0, 2090}, {0, 2140}}},
        {"down at the same rate", fans({fanStatus(0, 4000, 1200, 6000)}), {{{0, 2000}}}, {{0, 3910}}},
        {"a target closer than one step is sent as it is", fans({fanStatus(0, 3950, 1200, 6000)}), {{{0, 4000}}},
         {{0, 4000}}},
        {"the last step wins over the reading",
         [&](ControlRig& rig) {
             rig.setFans({fanStatus(0, 2000, 1200, 6000)});
             rig.set(rig->rampedTargets, std::map<int, double>{{0, 3000.0}});
         },
         {{{0, 4000}}},
         {{0, 3090}}},
        {"the slowest rate", [&](ControlRig& rig) {
             rig.setFans({fanStatus(0, 2000, 1200, 6000)});
             // At 120 RPM/s a step is 120 × 0.1 s = 12, so 2000 climbs to 2012; the 900 RPM/s
             // cases move 90 per write, which puts the tick at 0.1 s.
             rig->spoolRate.assign(120.0);
         },
         {{{0, 4000}}}, {{0, 2012}}},
        {"an instant rate sends the target at once", [&](ControlRig& rig) {
             rig.setFans({fanStatus(0, 2000, 1200, 6000)});
             rig->spoolRate.assign(BrevantoEngine::spoolRateInstant);
         },
         {{{0, 4000}}}, {{0, 4000}}},
        {"a fan not in the fan map is sent its target", fans({fanStatus(0, 2000, 1200, 6000)}), {{{1, 3000}}},
         {{1, 3000}}},
        // A failed reading says nothing of the speed: a ramp from 0 would pull
        // a spinning fan down toward its minimum.
        {"a fan whose reading failed starts from its minimum",
         fans({FanStatus{0, 0, 1200, 6000, 0, false, false}}), {{{0, 4000}}}, {{0, 1290}}},
    };
    // Each case gets a fresh connected rig, so ramps, errors and queued answers never carry over
    // between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlRig rig;
        rig.connect();
        c.setUp(rig);
        // Each list is pushed to the end before the next, so a second list ramps from the step the
        // first one recorded.
        for (const auto& list : c.lists) rig.push(list);
        EXPECT_EQ(rig.writes(), c.expected);
        // The recorded ramp for the last fan written must equal the value sent, since that is
        // where its next step begins.
        EXPECT_EQ(rig->rampedTargets().at(static_cast<int>(c.expected.back().first)), c.expected.back().second);
        EXPECT_TRUE(rig->isControlling());
    }
}

// The ramp records each step before it is tried.
TEST(FanWriteRamp, TheStepIsRecordedBeforeTheWriteIsAnswered) {
    ControlRig rig;
    rig.connect();
    rig.setFans({fanStatus(0, 2000, 1200, 6000)});
    // A silent answer never replies, so the write stays in flight until the clock moves.
    rig.script->queueWrites({WriteAnswer::silent()});
    // The push is started without waiting for it to end, so the test can look at the ramp while
    // the write is still unanswered.
    Running<void> pushing(ControlPathTestAccess::pushTargets(*rig, {{0, 4000}}));
    ASSERT_TRUE(test::pumpUntil([&] { return rig.writes().size() == 1; }));
    EXPECT_EQ(rig->rampedTargets().at(0), 2090);
    // Moving the clocks 4 s on lets the unanswered write run out its time, which ends the push.
    rig.clocks.advance(4s);
    ASSERT_TRUE(pushing.finish());
    // A step that failed is where the next ramp starts.
    EXPECT_EQ(rig->rampedTargets().at(0), 2090);
    // A push whose only write failed leaves the engine not controlling.
    EXPECT_FALSE(rig->isControlling());
}

// ---- failures ----------------------------------------------------------------------------------

TEST(FanWriteFailures, ATimeOutStopsTheListReportsAndAsksForARefresh) {
    ControlRig rig;
    rig.connect();
    rig->spoolRate.assign(BrevantoEngine::spoolRateInstant);
    // An earlier write failure is set here to show that a time-out replaces it with its own text.
    rig.set(rig->lastError, std::optional<std::string>("write failed: earlier"));
    rig.script->queueWrites({WriteAnswer::silent()});
    const std::int64_t attempts = rig->helperStateGeneration();
    Running<void> pushing(ControlPathTestAccess::pushTargets(*rig, {{0, 3000}, {1, 3000}}));
    // Waiting for the first write proves the list stopped there: fan 1 is never tried once fan 0
    // goes silent.
    ASSERT_TRUE(test::pumpUntil([&] { return rig.writes().size() == 1; }));
    rig.clocks.advance(4s);
    ASSERT_TRUE(pushing.finish());
    EXPECT_EQ(rig.writes(), (Writes{{0, 3000}}));
    EXPECT_EQ(rig->lastError(), "write failed: fan-control helper timed out");
    EXPECT_FALSE(rig->isControlling());
    // The write path asked for its refresh once, when the time-out came; the
    // driver's report of the connection it dropped asked for the other.
    EXPECT_EQ(rig->lastHelperTickRefresh(), rig.clocks.continuous().now());
    ASSERT_TRUE(test::pumpUntil([&] { return !rig->isTickRefreshInFlight(); }));
    // Two refreshes in all: one asked by the write path at the time-out, one from the driver
    // reporting the dropped connection.
    EXPECT_EQ(rig->helperStateGeneration() - attempts, 2);
    EXPECT_TRUE(rig->helperState().isConnected());

    // Once a whole list goes through, the text is gone.
    rig.push({{0, 3000}, {1, 3000}});
    // One write from the timed-out list plus both fans of this one; a whole list going through
    // clears the error.
    EXPECT_EQ(rig.writes().size(), 3u);
    EXPECT_EQ(rig->lastError(), std::nullopt);
}

// Each case gives the error text before the push and the answers queued, then checks the text
// after it, whether the engine counts as controlling, and whether a helper refresh was asked.
TEST(FanWriteFailures, WhatAListLeavesBehind) {
    struct Case {
        const char* name;
        std::optional<std::string> before;
        std::vector<WriteAnswer> answers;
        BrevantoEngine::FanTargets list;
        std::optional<std::string> after;
        bool controlling;
        bool refreshAsked;
    };
    // The text the rig's default daemon error turns into once the write path adds its prefix.
    const std::string refused = "write failed: SMC refused the target";
    const Case cases[] = {
        {"an error, then a success: the error stays", std::nullopt,
         {WriteAnswer::failing(test::daemonError()), WriteAnswer::echo()}, {{0, 3000}, {1, 3000}}, refused, true,
         true},
        {"a success, then an error: the error stays", std::nullopt,
         {WriteAnswer::echo(), WriteAnswer::failing(test::daemonError())}, {{0, 3000}, {1, 3000}}, refused, true,
         true},
        {"all succeed: a write failure clears", "write failed: earlier", {}, {{0, 3000}, {1, 3000}}, std::nullopt,
         true, false},
        {"all succeed: a restore failure clears", "restore failed: earlier", {}, {{0, 3000}}, std::nullopt, true,
         false},
        {"all succeed: an export failure stays", "CSV export failed: disk full", {}, {{0, 3000}},
         "CSV export failed: disk full", true, false},
        {"an empty list clears", "write failed: earlier", {}, {}, std::nullopt, false, false},
        {"a fan the SMC does not have", std::nullopt, {}, {{5, 3000}}, "write failed: fan index 5 out of range",
         false, true},
        {"a target the vetting refuses", std::nullopt, {}, {{0, -5}},
         "write failed: rejected: non-finite or negative RPM -5.0", false, true},
    };
    // As the cases show, one failed write anywhere in a list keeps its error even when another
    // write succeeds, a list where every write succeeds clears write and restore failures but not
    // an export failure, and any failure asks for a refresh.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlRig rig;
        rig.connect();
        rig->spoolRate.assign(BrevantoEngine::spoolRateInstant);
        rig.set(rig->lastError, c.before);
        // Answers are used in the order of the list's writes; writes with no queued answer take
        // the rig's default answer.
        for (const WriteAnswer& answer : c.answers) rig.script->queueWrites({answer});
        rig.push(c.list);
        EXPECT_EQ(rig->lastError(), c.after);
        EXPECT_EQ(rig->isControlling(), c.controlling);
        EXPECT_EQ(rig->lastHelperTickRefresh().has_value(), c.refreshAsked);
    }
}

// One fan's failure does not stop the rest of the list; only a time-out does.
TEST(FanWriteFailures, EveryFanOfAListIsTriedAfterAnError) {
    ControlRig rig;
    rig.connect();
    rig->spoolRate.assign(BrevantoEngine::spoolRateInstant);
    rig.script->queueWrites({WriteAnswer::failing(test::daemonError())});
    rig.push({{0, 3000}, {1, 2800}});
    // The instant spool rate sends each target whole, so the writes equal the targets.
    EXPECT_EQ(rig.writes(), (Writes{{0, 3000}, {1, 2800}}));
    // The failed fan's next ramp starts from the step that was tried.
    EXPECT_EQ(rig->rampedTargets(), (std::map<int, double>{{0, 3000.0}, {1, 2800.0}}));
}

// ---- restore --------------------------------------------------------------------------------

TEST(FanWriteRestore, AHandBackForgetsTheRampsAndEndsAWriteFailure) {
    struct Case {
        std::optional<std::string> before;
        std::optional<std::string> after;
    };
    // The first value is the error text before the hand-back, the second the text expected after
    // it.
    const Case cases[] = {{"write failed: earlier", std::nullopt},
                          {"restore failed: earlier", std::nullopt},
                          {"CSV export failed: disk full", "CSV export failed: disk full"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.value_or(""));
        ControlRig rig;
        rig.connect();
        rig.setFans({fanStatus(0, 2000, 1200, 6000)});
        // The push leaves fan 0 with a ramped target of 2090, which the hand-back must then
        // forget.
        rig.push({{0, 4000}});
        rig.set(rig->lastError, c.before);
        // The hand-back finishes while the connected helper answers at once.
        ASSERT_TRUE(Running<void>(ControlPathTestAccess::restoreAuto(*rig)).finish());
        EXPECT_FALSE(rig->isControlling());
        EXPECT_TRUE(rig->rampedTargets().empty());
        // Only write and restore failures end with the hand-back; an unrelated failure such as the
        // CSV export stays.
        EXPECT_EQ(rig->lastError(), c.after);
        // The next ramp starts from the measured speed again.
        rig.push({{0, 4000}});
        // With the ramps forgotten, the step starts again from the measured 2000, not from the
        // 2090 sent before.
        EXPECT_EQ(rig.writes().back(), (std::pair<std::int64_t, double>{0, 2090}));
    }
}

// ---- the manual tick ---------------------------------------------------------------------------

TEST(ManualTick, WritesTheTargetsSetByHandOnlyWhileTheHelperIsConnected) {
    // With no SMC the helper cannot connect, so the manual tick writes nothing and only asks for a
    // helper refresh.
    ControlRig rig({.withSMC = false});
    rig.set(rig->manualFanTargets, std::map<int, double>{{0, 2500.0}, {1, 3000.0}});
    ASSERT_TRUE(Running<void>(ControlPathTestAccess::manualTick(*rig)).finish());
    EXPECT_TRUE(rig.writes().empty());
    EXPECT_TRUE(rig->lastHelperTickRefresh().has_value());
    EXPECT_EQ(rig->lastError(), std::nullopt);

    ControlRig connected;
    // A connected rig with an instant spool rate, so each manual target is sent whole.
    connected.connect();
    connected->spoolRate.assign(BrevantoEngine::spoolRateInstant);
    // Neither curve nor clamp: the driver holds 9000 to fan 1's maximum.
    connected.set(connected->manualFanTargets, std::map<int, double>{{1, 9000.0}, {0, 2500.0}});
    ASSERT_TRUE(Running<void>(ControlPathTestAccess::manualTick(*connected)).finish());
    // Writes go out in fan-index order even though fan 1 was listed first, and 9000 arrives as fan
    // 1's 5500 maximum.
    EXPECT_EQ(connected.writes(), (Writes{{0, 2500}, {1, 5500}}));
    // The ramp records the held 5500, not the 9000 that was asked for.
    EXPECT_EQ(connected->rampedTargets(), (std::map<int, double>{{0, 2500.0}, {1, 5500.0}}));
}

}  // namespace
}  // namespace brevanto
