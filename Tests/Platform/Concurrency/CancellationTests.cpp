// Cancellation tokens and the cancellable sleep.
#include "Platform/Concurrency/Cancellation.h"
#include "Platform/Concurrency/Tasks.h"
#include "Support/RuntimeTestSupport.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <latch>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace brevanto {
namespace {

using test::pumpBriefly;
using test::pumpUntil;
using test::TestActor;

// Copies share one token, so cancelling `copy` cancels `token`. Callback 2 is removed before the
// cancel, so only 1 and 3 run, in the order they were added.
TEST(CancellationToken, RunsEachCallbackOnceAndLateOnesAtOnce) {
    CancellationToken token;
    const CancellationToken copy = token;
    std::vector<int> calls;
    token.onCancel([&] { calls.push_back(1); });
    const auto removed = token.onCancel([&] { calls.push_back(2); });
    token.onCancel([&] { calls.push_back(3); });
    token.removeCallback(removed);
    EXPECT_FALSE(copy.isCancelled());

    // The second cancel finds the token already cancelled and runs no callback again, so `calls`
    // stays {1, 3}.
    copy.cancel();
    copy.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));

    // A callback added after cancellation runs at once, inside onCancel, and the id returned for
    // it is 0.
    EXPECT_EQ(token.onCancel([&] { calls.push_back(4); }), 0u);
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 4}));
    // Equality follows the shared state: a copy compares equal, a freshly made token does not.
    EXPECT_EQ(token, copy);
    EXPECT_FALSE(token == CancellationToken{});
}

// The 50 rounds repeat the race to widen its window. In each round, four threads all cancel at the
// same moment, and a count of exactly 8 shows that each of the 8 callbacks ran once, however many
// cancels overlapped.
TEST(CancellationToken, ConcurrentCancelsRunCallbacksExactlyOnce) {
    for (int round = 0; round < 50; ++round) {
        CancellationToken token;
        std::atomic<int> runs{0};
        for (int i = 0; i < 8; ++i) token.onCancel([&] { ++runs; });
        // Each thread's arrive_and_wait counts the latch down and blocks until all four have
        // arrived, so no cancel starts before every thread is ready.
        std::latch start(4);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                start.arrive_and_wait();
                token.cancel();
            });
        }
        for (auto& t : threads) t.join();
        EXPECT_EQ(runs.load(), 8);
    }
}

// Starts `sleep` now and records its answer when it ends.
struct SleepProbe {
    // Stays empty until the sleep ends. It is then true if the deadline was reached and false if
    // the token cancelled the sleep, as the tests below expect.
    std::optional<bool> answer;
    // Records the thread the wrapper coroutine resumed on, so tests can check where the resumption
    // ran.
    QThread* resumedOn = nullptr;
    // Keeps the wrapper coroutine alive while it is suspended. A QCoro task starts running as soon
    // as it is created, so the sleep is already waiting when start() returns.
    QCoro::Task<void> task;
    void start(QCoro::Task<bool> sleep) {
        // Self and the sleep are passed as parameters rather than captures. A coroutine lambda's
        // captures live in the lambda object, a temporary destroyed right after this call, while
        // parameters are moved into the coroutine frame.
        task = [](SleepProbe* self, QCoro::Task<bool> s) -> QCoro::Task<void> {
            const bool a = co_await s;
            self->resumedOn = QThread::currentThread();
            self->answer = a;
        }(this, std::move(sleep));
    }
};

// With the token already cancelled, sleepFor returns a ready task that answers false and registers
// no waiter on the clock, so nothing needs pumping.
TEST(Sleep, AnAlreadyCancelledTokenEndsTheSleepWithoutSuspending) {
    ManualClock clock;
    CancellationToken token;
    token.cancel();
    auto sleep = sleepFor(1h, clock, token);
    EXPECT_TRUE(sleep.isReady());
    EXPECT_FALSE(QCoro::waitFor(sleep));
    EXPECT_EQ(clock.waiterCount(), 0u);
}

// The clock starts at 100 s, so the 10 s sleep's deadline is 110 s. Advancing 10 s − 1 ns leaves
// it 1 ns short, and nothing ends.
TEST(Sleep, ManualClockSleepEndsOnlyOnceTheDeadlineIsReached) {
    ManualClock clock{100s};
    SleepProbe probe;
    probe.start(sleepFor(10s, clock));
    EXPECT_EQ(clock.waiterCount(), 1u);

    clock.advance(10s - 1ns);
    pumpBriefly();
    EXPECT_FALSE(probe.answer.has_value());

    clock.advance(1ns);
    // The wake only posts the resumption; it runs on a later turn of this thread.
    EXPECT_FALSE(probe.answer.has_value());
    // The final 1 ns lands exactly on 110 s. That counts as reached, so the answer is true once
    // the posted resumption runs.
    ASSERT_TRUE(pumpUntil([&] { return probe.answer.has_value(); }));
    EXPECT_TRUE(*probe.answer);
    EXPECT_EQ(probe.resumedOn, QThread::currentThread());
}

TEST(Sleep, ManualClockSleepResumesOnTheSleepersThreadNotTheAdvancingOne) {
    TestActor actor;
    ManualClock clock;
    std::atomic<bool> done{false};
    QThread* resumedOn = nullptr;
    bool answer = false;
    actor.spawnHere([&]() -> QCoro::Task<void> {
        answer = co_await sleepUntil(2s, clock);
        resumedOn = QThread::currentThread();
        done = true;
    });
    // Waits until the actor has registered its waiter. If the clock moved first, the 2 s deadline
    // would already be behind `now` when the sleep began, and the sleep would end without being
    // woken from another thread.
    ASSERT_TRUE(pumpUntil([&] { return clock.waiterCount() == 1; }));
    // Advanced from a third thread.
    std::thread([&] { clock.advance(3s); }).join();
    ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
    EXPECT_TRUE(answer);
    // The resumption runs on the actor's thread, not on the third thread that called advance.
    EXPECT_EQ(resumedOn, actor.thread());
}

// Runs the same check with a manual clock and a system clock, both used through the MonotonicClock
// base. A 1 h sleep cancelled from another thread must answer false on the test thread, well under
// 5000 ms, and leave no waiter on the manual clock.
TEST(Sleep, CancellingFromAnotherThreadEndsItAtOnce) {
    struct Case {
        const char* name;
        bool manual;
    };
    for (const Case c : {Case{"manual clock", true}, Case{"system clock", false}}) {
        SCOPED_TRACE(c.name);
        ManualClock manual;
        SystemContinuousClock system;
        MonotonicClock& clock = c.manual ? static_cast<MonotonicClock&>(manual) : system;
        CancellationToken token;
        QElapsedTimer elapsed;
        elapsed.start();
        SleepProbe probe;
        probe.start(sleepFor(1h, clock, token));
        pumpBriefly();
        EXPECT_FALSE(probe.answer.has_value());

        std::thread([&] { token.cancel(); }).join();
        ASSERT_TRUE(pumpUntil([&] { return probe.answer.has_value(); }));
        EXPECT_FALSE(*probe.answer);
        EXPECT_EQ(probe.resumedOn, QThread::currentThread());
        EXPECT_EQ(manual.waiterCount(), 0u);
        EXPECT_LT(elapsed.elapsed(), 5000);
    }
}

// The manual clock reads 50 s, so a 10 s deadline is 40 s past, and 0 s or −3 s durations put the
// deadline at or before `now`. Each sleep answers true, as reached, and none registers a waiter.
TEST(Sleep, PastOrZeroDeadlinesEndAtOnceAsReached) {
    ManualClock manual{50s};
    SystemSuspendingClock system;
    EXPECT_TRUE(QCoro::waitFor(sleepUntil(10s, manual)));
    EXPECT_TRUE(QCoro::waitFor(sleepFor(0s, manual)));
    EXPECT_TRUE(QCoro::waitFor(sleepFor(-3s, system)));
    EXPECT_EQ(manual.waiterCount(), 0u);
}

// Each clock is measured with its own now(), so the 15 ms lower bound holds on that clock's own
// count.
TEST(Sleep, SystemClockSleepLastsAtLeastItsDuration) {
    SystemSuspendingClock suspending;
    SystemContinuousClock continuous;
    for (MonotonicClock* clock : {static_cast<MonotonicClock*>(&suspending), static_cast<MonotonicClock*>(&continuous)}) {
        const Instant start = clock->now();
        EXPECT_TRUE(QCoro::waitFor(sleepFor(15ms, *clock)));
        EXPECT_GE(clock->now() - start, 15ms);
    }
}

// The kernel timers this process holds, by descriptor, with what
// /proc/self/fdinfo tells of each.
std::map<int, std::string> kernelTimers() {
    std::map<int, std::string> timers;
    // Every open descriptor appears as a symlink under /proc/self/fd, and a timerfd's link reads
    // "anon_inode:[timerfd]".
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        // The error_code overload is used so that a descriptor closed after listing is skipped
        // instead of throwing.
        if (error || target.string() != "anon_inode:[timerfd]") continue;
        const int fd = std::stoi(entry.path().filename().string());
        // For a timerfd, Linux fdinfo includes the clockid, the settime flags and it_value, which
        // the test below searches.
        std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
        std::stringstream text;
        text << info.rdbuf();
        timers[fd] = text.str();
    }
    return timers;
}

// A suspend cannot be made in a test: what makes a sleep end at its deadline
// across one is the kernel timer it waits on, armed on the clock itself at the
// absolute deadline, so time the clock counts while suspended counts for it.
TEST(Sleep, ASystemClockSleepWaitsOnAKernelTimerOfThatClockAtItsAbsoluteDeadline) {
    struct Case {
        const char* name;
        std::shared_ptr<MonotonicClock> clock;
        const char* clockId;  // CLOCK_BOOTTIME 7, CLOCK_MONOTONIC 1
    };
    const Case cases[] = {
        {"continuous", std::make_shared<SystemContinuousClock>(), "clockid: 7\n"},
        {"suspending", std::make_shared<SystemSuspendingClock>(), "clockid: 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the sleep starts, so removing these descriptors leaves only the timers that
        // the sleep created.
        const auto before = kernelTimers();
        CancellationToken token;
        SleepProbe probe;
        // The task starts at once, so its timer is already armed when the next line lists timers
        // again.
        probe.start(sleepFor(1h, *c.clock, token));

        auto after = kernelTimers();
        for (const auto& [fd, info] : before) after.erase(fd);
        ASSERT_EQ(after.size(), 1u);
        const std::string& info = after.begin()->second;
        EXPECT_NE(info.find(c.clockId), std::string::npos) << info;
        EXPECT_NE(info.find("settime flags: 01\n"), std::string::npos) << info;  // TFD_TIMER_ABSTIME
        // it_value shows the seconds left. An hour is 3600 s, and a moment after arming about
        // 3599.x s remain, which matches "(359".
        EXPECT_NE(info.find("it_value: (359"), std::string::npos) << info;       // about an hour left

        token.cancel();
        ASSERT_TRUE(pumpUntil([&] { return probe.answer.has_value(); }));
        EXPECT_FALSE(*probe.answer);
        // After the cancel and the resumption, the timer count is back to its earlier size, so the
        // sleep's timer is closed.
        EXPECT_EQ(kernelTimers().size(), before.size());
    }
}

// The sleep ends true at its deadline. A cancel afterwards, even with the event loop pumped, must
// not turn the answer to false.
TEST(Sleep, CancellingAfterTheSleepEndedChangesNothing) {
    ManualClock clock;
    CancellationToken token;
    SleepProbe probe;
    probe.start(sleepFor(1s, clock, token));
    clock.advance(1s);
    ASSERT_TRUE(pumpUntil([&] { return probe.answer.has_value(); }));
    token.cancel();
    pumpBriefly();
    EXPECT_TRUE(*probe.answer);
}

}  // namespace
}  // namespace brevanto
