/*
 * Checks the time layer: converting seconds to Duration, the two system monotonic clocks, a
 * ManualClock whose advance() wakes registered waiters in deadline order, manual and system wall
 * clocks that split instants into local calendar fields, and ManualClocks, which moves all three
 * clocks together. Waiters are added with addWaiter and are woken by advance() or at once if
 * already due, and they may call back into the clock. Fixed instants and offsets let each expected
 * value be worked out by hand.
 */
#include "Platform/Foundation/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace brevanto {
namespace {

// Negative, NaN and infinite inputs all give 0, including positive infinity, while the finite
// 1e300 s saturates at Duration::max().
TEST(DurationFromSeconds, ConvertsAndRejectsInvalidInput) {
    struct Case {
        double seconds;
        Duration expected;
    };
    const Case cases[] = {
        {2.5, 2500ms},
        {0.1, 100ms},
        {0.0, 0ns},
        {-1.0, 0ns},
        {std::nan(""), 0ns},
        {-std::numeric_limits<double>::infinity(), 0ns},
        {std::numeric_limits<double>::infinity(), 0ns},
        {1e300, Duration::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(durationFromSeconds(c.seconds), c.expected) << c.seconds;
    }
    // The reverse conversion: 1500 ms gives 1.5 s.
    EXPECT_DOUBLE_EQ(seconds(1500ms), 1.5);
}

TEST(SystemClocks, AreMonotonicAndContinuousCountsAtLeastAsMuch) {
    SystemContinuousClock continuous;
    SystemSuspendingClock suspending;
    const Instant c1 = continuous.now();
    const Instant s1 = suspending.now();
    const Instant c2 = continuous.now();
    const Instant s2 = suspending.now();
    EXPECT_LE(c1, c2);
    EXPECT_LE(s1, s2);
    // Boot time includes suspended time, so it never lags the monotonic clock.
    EXPECT_GE(c2 + 1ms, s2);
    // asManual() gives null for system clocks and the manual clock itself for a ManualClock, as
    // the ManualClocks test shows.
    EXPECT_EQ(continuous.asManual(), nullptr);
    auto clocks = Clocks::system();
    ASSERT_TRUE(clocks.continuous && clocks.suspending && clocks.wall);
    EXPECT_EQ(clocks.continuous->asManual(), nullptr);
}

// The clock starts at 10 s. Waiters are added out of order at 13, 11, 12 and 20 s, so the wake
// order must come from the deadlines, not from insertion.
TEST(ManualClock, RunsDueWaitersInDeadlineOrderOnlyWhenReached) {
    ManualClock clock{10s};
    std::vector<int> order;
    clock.addWaiter(13s, [&] { order.push_back(3); });
    clock.addWaiter(11s, [&] { order.push_back(1); });
    clock.addWaiter(12s, [&] { order.push_back(2); });
    clock.addWaiter(20s, [&] { order.push_back(9); });
    EXPECT_EQ(clock.waiterCount(), 4u);

    // After this step `now` is 10.999 s, before any deadline.
    clock.advance(999ms);
    EXPECT_TRUE(order.empty());
    clock.advance(-5s);  // ignored
    EXPECT_EQ(clock.now(), 10s + 999ms);

    clock.advance(2001ms);  // now = 13 s: the deadline itself counts as reached
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // Only the 20 s waiter is left.
    EXPECT_EQ(clock.waiterCount(), 1u);
    EXPECT_EQ(clock.now(), 13s);
}

// The clock reads 5 s, so the 5 s deadline is reached and the 1 s deadline is past. Both run
// inside addWaiter and are never queued.
TEST(ManualClock, PastDeadlineRunsAtOnceAndCancelRemoves) {
    ManualClock clock{5s};
    int ran = 0;
    clock.addWaiter(5s, [&] { ++ran; });
    clock.addWaiter(1s, [&] { ++ran; });
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(clock.waiterCount(), 0u);

    const auto id = clock.addWaiter(6s, [&] { ran += 10; });
    // The first cancel removes the waiter and returns true. A second cancel of the same id finds
    // nothing and returns false.
    EXPECT_TRUE(clock.cancel(id));
    EXPECT_FALSE(clock.cancel(id));
    // The clock moves to 10 s, past the cancelled 6 s deadline, yet `ran` stays 2.
    clock.advance(5s);
    EXPECT_EQ(ran, 2);
}

TEST(ManualClock, WakeRunsOutsideTheLockAndMayUseTheClock) {
    ManualClock clock;
    std::vector<std::string> log;
    ManualClock::WaiterId later = 0;
    // A wake that reads the clock, cancels a later due waiter and adds a new one
    // would deadlock or misbehave if it ran under the clock's lock.
    clock.addWaiter(1s, [&] {
        // advance(3s) sets `now` to 3 s before waking anyone, so the first wake reads
        // 3,000,000,000 ns.
        log.push_back("first@" + std::to_string(clock.now().count()));
        EXPECT_TRUE(clock.cancel(later));
        clock.addWaiter(2s, [&] { log.push_back("added"); });
    });
    later = clock.addWaiter(2s, [&] { log.push_back("cancelled"); });
    clock.addWaiter(3s, [&] { log.push_back("third"); });
    clock.advance(3s);
    // The added waiter's 2 s deadline is already behind `now` (3 s), so it runs at once, before
    // the 3 s waiter. The cancelled one never runs.
    EXPECT_EQ(log, (std::vector<std::string>{"first@3000000000", "added", "third"}));
}

TEST(ManualClock, AdvancingFromSeveralThreadsWakesEveryWaiterOnce) {
    ManualClock clock;
    std::atomic<int> woken{0};
    // Duration counts nanoseconds, so i * 1,000,000 is i ms, and the deadlines run from 1 ms to
    // 200 ms.
    for (int i = 1; i <= 200; ++i) clock.addWaiter(Duration{i * 1'000'000}, [&] { ++woken; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) clock.advance(1ms);
        });
    }
    for (auto& t : threads) t.join();
    // Four threads each advance 100 times by 1 ms, so the clock ends at 400 ms, past every
    // deadline, and each waiter is woken exactly once.
    EXPECT_EQ(clock.now(), 400ms);
    EXPECT_EQ(woken.load(), 200);
    EXPECT_EQ(clock.waiterCount(), 0u);
}

TEST(ManualWallClock, LocalFieldsFollowTheOffset) {
    // 2024-02-29 23:30:15 UTC, a Thursday.
    const WallTime t{std::chrono::seconds{1709249415}};
    ManualWallClock wall{t, 0};
    // The fields are year, month, day, hour, minute, second, weekday and offset in seconds. The
    // weekday counts Thursday as 4 and, below, Friday as 5 and Monday as 1.
    EXPECT_EQ(wall.localNow(), (LocalDateTime{2024, 2, 29, 23, 30, 15, 4, 0}));

    wall.setUtcOffset(3600);
    // An offset of +3600 moves 23:30 past midnight. 2024 is a leap year, so the next day is 1
    // March, a Friday. fromLocal maps the fields back to the same instant.
    EXPECT_EQ(wall.local(t), (LocalDateTime{2024, 3, 1, 0, 30, 15, 5, 3600}));
    EXPECT_EQ(wall.fromLocal(wall.local(t)), t);

    wall.setUtcOffset(-5 * 3600);
    // An offset of −5 h turns 23:30 into 18:30, and minuteOfDay is 18 × 60 + 30 = 1110.
    EXPECT_EQ(wall.local(t).hour, 18);
    EXPECT_EQ(wall.local(t).minuteOfDay(), 18 * 60 + 30);

    // Out-of-range fields are normalised: the 32nd of December is the 1st of January.
    wall.setUtcOffset(0);
    const WallTime newYear = wall.fromLocal(LocalDateTime{2023, 12, 32, 0, 0, 0, 0, 0});
    // local() reports the real weekday, Monday 1, even though the fields passed to fromLocal had
    // weekday 0.
    EXPECT_EQ(wall.local(newYear), (LocalDateTime{2024, 1, 1, 0, 0, 0, 1, 0}));

    // An instant before the epoch with a fraction falls in the earlier second.
    EXPECT_EQ(wall.local(WallTime{-1500ms}).second, 58);

    wall.advance(90s);
    EXPECT_EQ(wall.now(), t + 90s);
    wall.set(newYear);
    EXPECT_EQ(wall.now(), newYear);
}

// Sets TZ for one scope. On destruction it puts back the earlier value, or removes TZ if there was
// none, and calls tzset so the C library rereads the zone.
class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char* tz) {
        // The old value is copied into `saved_`, because setenv may replace the string that getenv
        // pointed to.
        if (const char* old = std::getenv("TZ")) saved_ = old, hadValue_ = true;
        setenv("TZ", tz, 1);
    }
    ~TimeZoneGuard() {
        if (hadValue_) setenv("TZ", saved_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool hadValue_ = false;
};

TEST(SystemWallClock, RespectsTheTimeZoneIncludingDaylightSaving) {
    SystemWallClock wall;
    {
        TimeZoneGuard tz("UTC0");
        const WallTime t{std::chrono::seconds{1709249415}};
        EXPECT_EQ(wall.local(t), (LocalDateTime{2024, 2, 29, 23, 30, 15, 4, 0}));
        EXPECT_EQ(wall.fromLocal(wall.local(t)), t);
    }
    {
        // Central European time with its summer rule, written out so no zone database is needed.
        TimeZoneGuard tz("CET-1CEST,M3.5.0,M10.5.0/3");
        const WallTime winter{std::chrono::seconds{1704067200}};  // 2024-01-01 00:00 UTC
        const WallTime summer{std::chrono::seconds{1719792000}};  // 2024-07-01 00:00 UTC
        // In winter the zone is UTC+1, so 00:00 UTC is 01:00. In summer, CEST is UTC+2, so 00:00
        // UTC is 02:00.
        EXPECT_EQ(wall.local(winter).hour, 1);
        EXPECT_EQ(wall.local(winter).utcOffsetSeconds, 3600);
        EXPECT_EQ(wall.local(summer).hour, 2);
        EXPECT_EQ(wall.local(summer).utcOffsetSeconds, 7200);
        // 02:00 local on 1 July maps back to 00:00 UTC. The summer offset comes from the zone
        // rule, not from the 0 passed in the offset field.
        EXPECT_EQ(wall.fromLocal(LocalDateTime{2024, 7, 1, 2, 0, 0, 0, 0}), summer);
    }
    const auto now = wall.now();
    // The real wall clock must read past 1,600,000,000 s since the epoch.
    EXPECT_GT(now.time_since_epoch(), std::chrono::seconds{1'600'000'000});
}

TEST(ManualClocks, AdvanceMovesAllThreeAndSuspendSkipsTheSuspendingClock) {
    ManualClocks clocks;
    const WallTime wallStart = clocks.wall().now();
    int continuousWakes = 0;
    int suspendingWakes = 0;
    clocks.continuous().addWaiter(3s, [&] { ++continuousWakes; });
    clocks.suspending().addWaiter(3s, [&] { ++suspendingWakes; });

    // After advance(2s), suspend(10s) adds 10 s to the continuous and wall clocks only. The
    // continuous clock reaches 12 s and wakes its 3 s waiter, while the suspending clock stays at
    // 2 s.
    clocks.advance(2s);
    clocks.suspend(10s);
    EXPECT_EQ(clocks.continuous().now(), 12s);
    EXPECT_EQ(clocks.suspending().now(), 2s);
    EXPECT_EQ(clocks.wall().now(), wallStart + 12s);
    EXPECT_EQ(continuousWakes, 1);
    EXPECT_EQ(suspendingWakes, 0);

    // One more second brings the suspending clock to its 3 s deadline.
    clocks.advance(1s);
    EXPECT_EQ(suspendingWakes, 1);

    // clocks() hands out the same three objects, so code given this Clocks drives the manual ones,
    // and asManual() recovers the manual clock.
    const Clocks c = clocks.clocks();
    EXPECT_EQ(c.continuous.get(), &clocks.continuous());
    EXPECT_EQ(c.suspending.get(), &clocks.suspending());
    EXPECT_EQ(c.wall.get(), &clocks.wall());
    EXPECT_EQ(c.continuous->asManual(), &clocks.continuous());
}

}  // namespace
}  // namespace brevanto
