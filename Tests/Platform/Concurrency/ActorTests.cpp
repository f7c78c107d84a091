// The actor hop, spawn and the thread contexts.
#include "Platform/Foundation/Log.h"

#include "Platform/Concurrency/Actor.h"
#include "Platform/PlatformError.h"
#include "Platform/Concurrency/Tasks.h"
#include "Platform/Concurrency/ThreadContext.h"
#include "Support/RuntimeTestSupport.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QThread>

#include <memory>
#include <numeric>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace brevanto {
namespace {

using test::pumpBriefly;
using test::pumpUntil;
using test::TestActor;

TEST(ActorHop, BodyRunsOnTheActorAndTheCallerResumesOnItsOwnThread) {
    TestActor actor;
    QThread* const main = QThread::currentThread();
    QThread* bodyThread = nullptr;
    QThread* resumedOn = nullptr;
    auto captured = std::make_shared<int>(0);
    long useCountBefore = 0;
    long useCountOnResume = 0;

    const int answer = QCoro::waitFor([&]() -> QCoro::Task<int> {
        // Owns a capture, so it is named (see AwaitedBody.h).
        auto body = [&, captured]() -> QCoro::Task<int> {
            bodyThread = QThread::currentThread();
            EXPECT_FALSE(isMainThread());
            co_return captured ? 42 : 0;
        };
        useCountBefore = captured.use_count();
        const int v = co_await actor.run(body);  // runs a copy of `body`
        resumedOn = QThread::currentThread();
        // The copy and its captures are gone before the caller goes on.
        useCountOnResume = captured.use_count();
        co_return v;
    }());

    EXPECT_EQ(answer, 42);
    EXPECT_EQ(bodyThread, actor.thread());
    EXPECT_EQ(resumedOn, main);
    EXPECT_EQ(useCountOnResume, useCountBefore);
    EXPECT_TRUE(isMainThread());
}

TEST(ActorHop, ErrorsReachTheCallerUnchangedOnItsThread) {
    TestActor actor;
    const PlatformError expected("com.brevanto.driver", 1002, "fan index 7 out of range");
    bool caught = false;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            co_await actor.run([&]() -> QCoro::Task<void> {
                throw expected;
                co_return;
            });
        } catch (const PlatformError& e) {
            caught = true;
            EXPECT_EQ(e, expected);
            EXPECT_TRUE(isMainThread());
        }
    }());
    EXPECT_TRUE(caught);
}

TEST(ActorHop, BodiesThatOwnCapturesMustBeNamed) {
    std::string name = "fan";
    int* pointer = nullptr;
    auto owning = [name]() -> QCoro::Task<void> { co_return; };
    auto borrowing = [&name, pointer]() -> QCoro::Task<void> { co_return; };
    static_assert(!detail::isSafeAwaitedBody<decltype(owning)&&>);
    static_assert(detail::isSafeAwaitedBody<decltype(owning)&>);
    static_assert(detail::isSafeAwaitedBody<const decltype(owning)&>);
    static_assert(detail::isSafeAwaitedBody<decltype(borrowing)&&>);
    (void)pointer;
}

TEST(ActorHop, ActorCallingActorResumesOnTheCallingActor) {
    TestActor caller("caller");
    TestActor callee("callee");
    QThread* bodyThread = nullptr;
    QThread* resumedOn = nullptr;
    QCoro::waitFor(caller.run([&]() -> QCoro::Task<void> {
        const std::string text = co_await callee.run([&]() -> QCoro::Task<std::string> {
            bodyThread = QThread::currentThread();
            co_return std::string("reply");
        });
        EXPECT_EQ(text, "reply");
        resumedOn = QThread::currentThread();
    }));
    EXPECT_EQ(bodyThread, callee.thread());
    EXPECT_EQ(resumedOn, caller.thread());
}

TEST(ActorHop, ActorRunsOperationsOneAtATimeOnItsThread) {
    TestActor actor;
    // Plain (non-atomic) state: only the actor's thread touches it.
    int inside = 0;
    int overlaps = 0;
    long total = 0;
    std::vector<QThread*> threads;

    constexpr int perCaller = 100;
    auto callerBody = [&](int base) -> QCoro::Task<void> {
        for (int i = 0; i < perCaller; ++i) {
            co_await actor.run([&, i, base]() -> QCoro::Task<void> {
                if (inside++ != 0) ++overlaps;
                total += base + i;
                threads.push_back(QThread::currentThread());
                --inside;
                co_return;
            });
        }
    };
    // Callers on the main thread and on two other actors hammer it at once.
    TestActor otherA("other.a");
    TestActor otherB("other.b");
    auto mainDone = spawn([&]() -> QCoro::Task<void> { co_await callerBody(0); });
    auto aDone = otherA.spawnHere([&]() -> QCoro::Task<void> { co_await callerBody(1000); });
    auto bDone = otherB.spawnHere([&]() -> QCoro::Task<void> { co_await callerBody(2000); });
    ASSERT_TRUE(pumpUntil([&] { return mainDone.isFinished() && aDone.isFinished() && bDone.isFinished(); }));

    EXPECT_EQ(overlaps, 0);
    const long expectedTotal = 3L * (perCaller * (perCaller - 1) / 2) + perCaller * (0L + 1000 + 2000);
    EXPECT_EQ(total, expectedTotal);
    ASSERT_EQ(threads.size(), 3u * perCaller);
    for (QThread* t : threads) EXPECT_EQ(t, actor.thread());
}

TEST(ActorHop, AHopAfterTheActorStoppedFailsInsteadOfHanging) {
    TestActor actor;
    actor.stopActor();
    EXPECT_EQ(actor.context(), nullptr);
    bool failed = false;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            co_await actor.run([]() -> QCoro::Task<void> { co_return; });
        } catch (const std::logic_error&) {
            failed = true;
        }
    }());
    EXPECT_TRUE(failed);
}

TEST(Spawn, StartsOnALaterTurnNotAtOnce) {
    std::vector<std::string> order;
    spawn([&]() -> QCoro::Task<void> {
        order.push_back("task");
        co_return;
    });
    order.push_back("after spawn");
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"after spawn", "task"}));
}

TEST(Spawn, KeepsTheBodyAndItsCapturesAliveUntilItEnds) {
    ManualClock clock;
    auto result = std::make_shared<long>(0);
    TaskHandle handle;
    {
        std::vector<int> captured(1000);
        std::iota(captured.begin(), captured.end(), 1);
        // The closure is the only owner of `captured`; it must survive the suspension.
        handle = spawn([captured, result, &clock]() -> QCoro::Task<void> {
            co_await sleepFor(5s, clock);
            *result = std::accumulate(captured.begin(), captured.end(), 0L);
        });
    }
    ASSERT_TRUE(pumpUntil([&] { return clock.waiterCount() == 1; }));
    EXPECT_FALSE(handle.isFinished());
    clock.advance(5s);
    ASSERT_TRUE(pumpUntil([&] { return handle.isFinished(); }));
    EXPECT_EQ(*result, 500500);
}

TEST(Spawn, LogsAnEscapedErrorAndEndsTheTask) {
    ScopedLogCapture capture;
    auto handle = spawn([]() -> QCoro::Task<void> {
        throw PlatformError("com.brevanto.driver", 1001, "rejected: non-finite or negative RPM -1");
        co_return;
    });
    ASSERT_TRUE(pumpUntil([&] { return handle.isFinished(); }));
    const auto records = capture.sink().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LogLevel::error);
    EXPECT_NE(records[0].message.find("rejected: non-finite or negative RPM -1"), std::string::npos);
}

TEST(Spawn, RunsOnTheGivenContextAndItsHandleCancelsThroughTheToken) {
    TestActor actor;
    ManualClock clock;
    QThread* ranOn = nullptr;
    bool sleptFully = true;
    auto handle = actor.spawnHere([&](CancellationToken token) -> QCoro::Task<void> {
        ranOn = QThread::currentThread();
        sleptFully = co_await sleepFor(1h, clock, token);
    });
    ASSERT_TRUE(pumpUntil([&] { return clock.waiterCount() == 1; }));
    handle.cancel();
    EXPECT_TRUE(handle.isCancelled());
    ASSERT_TRUE(pumpUntil([&] { return handle.isFinished(); }));
    EXPECT_FALSE(sleptFully);
    EXPECT_EQ(ranOn, actor.thread());
    EXPECT_EQ(clock.waiterCount(), 0u);
}

TEST(ThreadContext, EachThreadHasItsOwn) {
    EXPECT_EQ(currentThreadContext(), QCoreApplication::instance());
    EXPECT_EQ(mainThreadContext(), QCoreApplication::instance());
    TestActor actor;
    QObject* onActor = nullptr;
    QCoro::waitFor(actor.run([&]() -> QCoro::Task<void> {
        onActor = currentThreadContext();
        co_return;
    }));
    EXPECT_EQ(onActor, actor.context());

    // A plain Qt thread gets a context made for it, living on it.
    QObject* made = nullptr;
    QThread* madeThread = nullptr;
    std::unique_ptr<QThread> plain(QThread::create([&] {
        made = currentThreadContext();
        madeThread = made->thread();
    }));
    plain->start();
    plain->wait();
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(madeThread, plain.get());
}

TEST(ThreadContext, PostedWorkRunsOnTheContextsThreadOnALaterTurn) {
    bool ran = false;
    ASSERT_TRUE(postTo(currentThreadContext(), [&] { ran = true; }));
    EXPECT_FALSE(ran);
    ASSERT_TRUE(pumpUntil([&] { return ran; }));
    EXPECT_FALSE(postTo(nullptr, [] {}));
}

#ifndef NDEBUG
TEST(MainThreadAssertionDeathTest, StopsOffTheMainThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BREVANTO_ASSERT_MAIN_THREAD();  // passes here
    EXPECT_DEATH(
        {
            std::thread t([] { BREVANTO_ASSERT_MAIN_THREAD(); });
            t.join();
        },
        "must run on the main thread");
}
#endif

}  // namespace
}  // namespace brevanto
