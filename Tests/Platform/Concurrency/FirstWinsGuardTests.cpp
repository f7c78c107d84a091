// The first-wins guard, background work and the platform error type.
#include "Platform/Foundation/Log.h"
#include "Platform/Concurrency/Background.h"
#include "Platform/Concurrency/FirstWinsGuard.h"
#include "Platform/PlatformError.h"
#include "Support/RuntimeTestSupport.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QThread>

#include <atomic>
#include <latch>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace brevanto {
namespace {

using test::pumpBriefly;
using test::pumpUntil;
using test::TestActor;

// An empty type used as the rejection error, which the waiter receives as a thrown exception.
struct TimedOut {};

// Over 100 rounds, four threads race to settle one guard. Even-numbered parties resolve in one
// call, odd ones claim and then deliver, and exactly one must win across both styles.
TEST(FirstWinsGuard, ExactlyOneOfSeveralRacingThreadsWins) {
    constexpr int parties = 4;
    for (int round = 0; round < 100; ++round) {
        auto guard = FirstWinsGuard<int>::create();
        std::atomic<int> cleanups{0};
        // The cleanup must run exactly once, when the guard is won.
        guard->attachCleanup([&] { ++cleanups; });

        std::optional<int> received;
        QThread* resumedOn = nullptr;
        // The waiter starts before the race. The guard and the out-references are parameters, so
        // they live in the coroutine frame and not in a temporary lambda.
        auto waiter = [](std::shared_ptr<FirstWinsGuard<int>> g, std::optional<int>& out,
                         QThread*& where) -> QCoro::Task<void> {
            out = co_await g->wait();
            where = QThread::currentThread();
        }(guard, received, resumedOn);

        std::atomic<int> winner{-1};
        std::atomic<int> wins{0};
        std::latch start(parties);
        std::vector<std::thread> threads;
        for (int p = 0; p < parties; ++p) {
            threads.emplace_back([&, p] {
                start.arrive_and_wait();
                // Half the parties claim and deliver in two steps, the driver's way.
                const bool won = p % 2 == 0 ? guard->resolve(p) : (guard->tryClaim() ? (guard->deliver(p), true) : false);
                if (won) {
                    ++wins;
                    winner = p;
                }
            });
        }
        for (auto& t : threads) t.join();

        ASSERT_EQ(wins.load(), 1);
        EXPECT_EQ(cleanups.load(), 1);
        EXPECT_FALSE(received.has_value());  // posted, not resumed on a party's thread
        ASSERT_TRUE(pumpUntil([&] { return received.has_value(); }));
        EXPECT_EQ(*received, winner.load());
        EXPECT_EQ(resumedOn, QThread::currentThread());
        // Once won, the guard refuses any further resolve or reject by returning false.
        EXPECT_FALSE(guard->resolve(99));
        EXPECT_FALSE(guard->reject(TimedOut{}));
    }
}

// An outcome settled before anyone awaits is stored. A later reject returns false, and wait() then
// yields "reply".
TEST(FirstWinsGuard, AnOutcomeBeforeTheAwaitIsKeptAndLaterOnesIgnored) {
    auto guard = FirstWinsGuard<std::string>::create();
    EXPECT_TRUE(guard->resolve("reply"));
    EXPECT_FALSE(guard->reject(TimedOut{}));
    EXPECT_TRUE(guard->isClaimed());
    EXPECT_EQ(QCoro::waitFor([](auto g) -> QCoro::Task<std::string> { co_return co_await g->wait(); }(guard)),
              "reply");
}

TEST(FirstWinsGuard, ATimeOutWinningResumesWithItsErrorAndAnEarlierWinCancelsALateTimeOut) {
    auto timedOutGuard = FirstWinsGuard<void>::create();
    bool threw = false;
    auto waiter = [](auto g, bool& threw) -> QCoro::Task<void> {
        try {
            co_await g->wait();
        } catch (const TimedOut&) {
            threw = true;
        }
    }(timedOutGuard, threw);
    // Each thread is joined before the next starts, so the reject surely comes first. The later
    // resolve returns false, and the waiter rethrows TimedOut.
    std::thread([&] { EXPECT_TRUE(timedOutGuard->reject(TimedOut{})); }).join();
    std::thread([&] { EXPECT_FALSE(timedOutGuard->resolve()); }).join();
    ASSERT_TRUE(pumpUntil([&] { return waiter.isReady(); }));
    EXPECT_TRUE(threw);

    // The reply already won when the time-out is attached: it is cancelled at once.
    auto replied = FirstWinsGuard<double>::create();
    // The guard is already won when attachCleanup is called, so the cleanup runs inside that call.
    EXPECT_TRUE(replied->resolve(1234.5));
    bool timeoutCancelled = false;
    replied->attachCleanup([&] { timeoutCancelled = true; });
    EXPECT_TRUE(timeoutCancelled);
}

TEST(FirstWinsGuard, ResolvingOnTheWaitersOwnThreadStillPostsTheResumption) {
    auto guard = FirstWinsGuard<int>::create();
    std::optional<int> received;
    auto waiter = [](auto g, std::optional<int>& out) -> QCoro::Task<void> { out = co_await g->wait(); }(guard, received);
    // Even resolving on the waiter's own thread does not resume the waiter inside resolve, so
    // `received` is still empty right after it.
    EXPECT_TRUE(guard->resolve(7));
    EXPECT_FALSE(received.has_value());
    ASSERT_TRUE(pumpUntil([&] { return received.has_value(); }));
    EXPECT_EQ(*received, 7);
}

TEST(FirstWinsGuard, AWaiterOnAnActorResumesThereWhenAForeignThreadReplies) {
    TestActor actor;
    auto guard = FirstWinsGuard<int>::create();
    std::atomic<bool> waiting{false};
    QThread* resumedOn = nullptr;
    int value = 0;
    auto call = [&]() -> QCoro::Task<void> {
        co_await actor.run([&]() -> QCoro::Task<void> {
            waiting = true;
            value = co_await guard->wait();
            resumedOn = QThread::currentThread();
        });
    };
    auto task = call();
    // `waiting` is set just before the await. A resolve that lands before the actor suspends is
    // still kept, as the test above shows.
    ASSERT_TRUE(pumpUntil([&] { return waiting.load(); }));
    std::thread([&] { guard->resolve(5); }).join();
    ASSERT_TRUE(pumpUntil([&] { return task.isReady(); }));
    EXPECT_EQ(value, 5);
    // The reply came from a foreign thread, but the waiter resumes on the actor's thread.
    EXPECT_EQ(resumedOn, actor.thread());
}

TEST(Background, RunsOnThePoolAndResumesOnTheAwaitingThread) {
    QThread* ranOn = nullptr;
    // The lambda runs on a thread other than the caller's, and its result, 21 * 2 = 42, comes back
    // through the awaited task.
    const int v = QCoro::waitFor(runInBackground([&] {
        ranOn = QThread::currentThread();
        return 21 * 2;
    }));
    EXPECT_EQ(v, 42);
    EXPECT_NE(ranOn, nullptr);
    EXPECT_NE(ranOn, QThread::currentThread());
}

TEST(Background, HandsBackTheOriginalException) {
    bool caught = false;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            // The exception thrown on the background thread reaches the awaiting coroutine as the
            // same PlatformError, with code 1002, and the catch runs on the main thread.
            co_await runInBackground([] { throw PlatformError("com.brevanto.driver", 1002, "fan index 3 out of range"); });
        } catch (const PlatformError& e) {
            caught = true;
            EXPECT_EQ(e.code(), 1002);
            EXPECT_TRUE(isMainThread());
        }
    }());
    EXPECT_TRUE(caught);
}

// Work waited for without a coroutine (a destructor, the quit path): what the
// caller wrote before starting it reaches the work, and what the work wrote
// reaches the caller once wait() or isFinished() says it ended, also as
// ThreadSanitizer sees it (plain memory, no locks).
TEST(Background, WorkWaitedForWithoutACoroutineSharesPlainMemoryBothWays) {
    // The 20 rounds alternate between wait() on even rounds and polling isFinished() on odd ones.
    // Each input holds 256 copies of `round`, so the last output must be round + 1.
    for (int round = 0; round < 20; ++round) {
        std::vector<int> input(256, round);
        std::vector<int> output;
        const bool byPolling = round % 2 == 1;
        BackgroundWork work = BackgroundWork::start([&input, &output] {
            for (const int value : input) output.push_back(value + 1);
        });
        if (byPolling) {
            ASSERT_TRUE(pumpUntil([&] { return work.isFinished(); }));
        } else {
            work.wait();
        }
        ASSERT_EQ(output.size(), input.size());
        EXPECT_EQ(output.back(), round + 1);
    }
    // One never started has nothing to wait for.
    const BackgroundWork none;
    // A default-constructed BackgroundWork returns from wait() at once and reports itself
    // finished.
    none.wait();
    EXPECT_TRUE(none.isFinished());
}

TEST(Background, WorkWaitedForWithoutACoroutineLogsAnEscapedErrorInsteadOfThrowing) {
    ScopedLogCapture capture;
    BackgroundWork work = BackgroundWork::start([] { throw PlatformError("com.brevanto.driver", 1002, "fan index 3 out of range"); });
    // An exception escaping the work is not rethrown by wait(). Instead, exactly one error record
    // carrying its message is logged.
    EXPECT_NO_THROW(work.wait());
    const auto records = capture.sink().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LogLevel::error);
    EXPECT_NE(records[0].message.find("fan index 3 out of range"), std::string::npos);
}

}  // namespace
}  // namespace brevanto
