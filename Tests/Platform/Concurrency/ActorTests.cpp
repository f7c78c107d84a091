// The actor hop, spawn and the thread contexts.
#include "Platform/Foundation/Log.h"

#include "Platform/Concurrency/Actor.h"
#include "Platform/Concurrency/Background.h"
#include "Platform/Concurrency/FirstWinsGuard.h"
#include "Platform/Concurrency/Tasks.h"
#include "Platform/Concurrency/ThreadContext.h"
#include "Platform/PlatformError.h"
#include "Support/RuntimeTestSupport.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QThread>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace brevanto {
namespace {

using test::pumpBriefly;
using test::pumpUntil;
using test::TestActor;

// Checks the thread a hop's body runs on, the thread its caller resumes on, and when the body's
// copy is released.
TEST(ActorHop, BodyRunsOnTheActorAndTheCallerResumesOnItsOwnThread) {
    TestActor actor;
    QThread* const main = QThread::currentThread();
    QThread* bodyThread = nullptr;
    QThread* resumedOn = nullptr;
    // The shared_ptr's use_count tracks how many copies of body exist.
    auto captured = std::make_shared<int>(0);
    long useCountBefore = 0;
    long useCountOnResume = 0;

    // waitFor drives the coroutine to completion from the main thread.
    const int answer = QCoro::waitFor([&]() -> QCoro::Task<int> {
        // Owns a capture, so it is named (see AwaitedBody.h).
        auto body = [&, captured]() -> QCoro::Task<int> {
            bodyThread = QThread::currentThread();
            EXPECT_FALSE(isMainThread());
            co_return captured ? 42 : 0;
        };
        // One count for `captured` itself and one for the copy inside `body`.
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
    // Equal counts show the copy made by run was destroyed before the caller resumed.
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
                // co_return makes the lambda a coroutine, so the throw happens inside the task on
                // the actor, not when the lambda is called.
                throw expected;
                co_return;
            });
        } catch (const PlatformError& e) {
            caught = true;
            // The same error value arrives, caught on the main thread.
            EXPECT_EQ(e, expected);
            EXPECT_TRUE(isMainThread());
        }
    }());
    EXPECT_TRUE(caught);
}

// Whether the helper takes a callable passed as `F&&` (F a reference: a named one).
template <typename F>
constexpr bool hopAccepts = requires(F&& body) { runOn(static_cast<QObject*>(nullptr), std::forward<F>(body)); };
// The same check for runInBackground.
template <typename F>
constexpr bool backgroundAccepts = requires(F&& job) { runInBackground(std::forward<F>(job)); };

// isSafeAwaitedBody rejects an rvalue of a lambda that captures by value and accepts it by
// reference. A lambda holding only references and a pointer is accepted even as an rvalue.
TEST(ActorHop, CallablesThatOwnCapturesMustBeNamedForEveryHelper) {
    std::string name = "fan";
    int* pointer = nullptr;
    auto owning = [name]() -> QCoro::Task<void> { co_return; };
    auto borrowing = [&name, pointer]() -> QCoro::Task<void> { co_return; };
    static_assert(!detail::isSafeAwaitedBody<decltype(owning)&&>);
    static_assert(detail::isSafeAwaitedBody<decltype(owning)&>);
    static_assert(detail::isSafeAwaitedBody<const decltype(owning)&>);
    static_assert(detail::isSafeAwaitedBody<decltype(borrowing)&&>);

    // The helpers refuse an owning temporary and take it named.
    static_assert(!hopAccepts<decltype(owning)>);
    static_assert(hopAccepts<decltype(owning)&>);
    static_assert(hopAccepts<decltype(borrowing)>);
    // runInBackground applies the same rule to plain callables that are not coroutines.
    auto owningJob = [name] { return name.size(); };
    static_assert(!backgroundAccepts<decltype(owningJob)>);
    static_assert(backgroundAccepts<decltype(owningJob)&>);
    (void)pointer;
}

// Hops nest: the caller actor awaits a callee actor and resumes on its own thread, not the main
// one.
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

    // Three callers make 100 hops each, 300 bodies in all.
    constexpr int perCaller = 100;
    auto callerBody = [&](int base) -> QCoro::Task<void> {
        for (int i = 0; i < perCaller; ++i) {
            co_await actor.run([&, i, base]() -> QCoro::Task<void> {
                // A nonzero count on entry would mean another body was running at the same time.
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
    // spawn starts on the current main-thread context, spawnHere on that actor's thread, so three
    // threads call at once.
    auto mainDone = spawn([&]() -> QCoro::Task<void> { co_await callerBody(0); });
    auto aDone = otherA.spawnHere([&]() -> QCoro::Task<void> { co_await callerBody(1000); });
    auto bDone = otherB.spawnHere([&]() -> QCoro::Task<void> { co_await callerBody(2000); });
    // ASSERT so the checks below never run on bodies still in flight.
    ASSERT_TRUE(pumpUntil([&] { return mainDone.isFinished() && aDone.isFinished() && bDone.isFinished(); }));

    EXPECT_EQ(overlaps, 0);
    // Each caller adds base + i for i from 0 to 99. That is 3 × 4950 + 100 × (0 + 1000 + 2000) =
    // 14850 + 300000 = 314850.
    const long expectedTotal = 3L * (perCaller * (perCaller - 1) / 2) + perCaller * (0L + 1000 + 2000);
    EXPECT_EQ(total, expectedTotal);
    ASSERT_EQ(threads.size(), 3u * perCaller);
    for (QThread* t : threads) EXPECT_EQ(t, actor.thread());
}

TEST(ActorHop, AHopAfterTheActorStoppedFailsAtOnceInsteadOfHanging) {
    TestActor actor;
    actor.stopActor();
    // Once stopped, the actor has no context, and this is what run and spawnHere check.
    EXPECT_EQ(actor.context(), nullptr);
    EXPECT_TRUE(actor.isStopping());
    bool failed = false;
    bool ran = false;
    auto call = [&]() -> QCoro::Task<void> {
        try {
            co_await actor.run([&]() -> QCoro::Task<void> {
                ran = true;
                co_return;
            });
        } catch (const CancellationError&) {
            failed = true;
        }
    }();
    // Not suspended: the caller went on at once.
    EXPECT_TRUE(call.isReady());
    EXPECT_TRUE(failed);
    EXPECT_FALSE(ran);
    // Nor does a task spawned on it start.
    const TaskHandle spawned = actor.spawnHere([&]() -> QCoro::Task<void> {
        ran = true;
        co_return;
    });
    EXPECT_TRUE(spawned.isFinished());
    // Pumping lets any posted start run; the body must still not have run.
    pumpBriefly();
    EXPECT_FALSE(ran);
}

// What one call from the main thread came back with.
struct CallOutcome {
    // Set last, after whichever path finished the call.
    bool done = false;
    bool cancelled = false;
    // Holds a value only when the hop succeeded.
    std::optional<int> value;
    QThread* resumedOn = nullptr;
};

// body is a named parameter, so run receives an lvalue, as the named-callable rule requires.
// Errors other than CancellationError propagate out of the task.
QCoro::Task<void> callAndRecord(TestActor& actor, std::function<QCoro::Task<int>()> body, CallOutcome& out) {
    try {
        out.value = co_await actor.run(body);
    } catch (const CancellationError&) {
        out.cancelled = true;
    }
    out.resumedOn = QThread::currentThread();
    out.done = true;
}

TEST(ActorStop, AQueuedHopIsNotStartedAndItsCallerResumesWithACancellation) {
    // Kept in a unique_ptr so the actor is destroyed at a chosen point, after both calls are done.
    auto actor = std::make_unique<TestActor>();
    std::atomic<bool> running{false};
    bool secondRan = false;
    CallOutcome first;
    CallOutcome second;
    // The first body keeps the actor's thread busy until the stop has begun;
    // the second hop is queued behind it.
    auto busy = callAndRecord(*actor, [&]() -> QCoro::Task<int> {
        // Atomic because it is written on the actor thread and read on the main thread.
        running = true;
        while (!actor->isStopping()) QThread::yieldCurrentThread();
        co_return 1;
    }, first);
    // Waiting until the first body runs makes sure the second hop is queued behind it.
    ASSERT_TRUE(pumpUntil([&] { return running.load(); }));
    auto queued = callAndRecord(*actor, [&]() -> QCoro::Task<int> {
        secondRan = true;
        co_return 2;
    }, second);

    actor->stopActor();
    ASSERT_TRUE(pumpUntil([&] { return first.done && second.done; }));
    // The running body finished; the queued one never started.
    EXPECT_EQ(first.value, 1);
    EXPECT_TRUE(second.cancelled);
    EXPECT_FALSE(secondRan);
    // The cancellation is delivered on the caller's thread, not the actor's.
    EXPECT_EQ(second.resumedOn, QThread::currentThread());
    actor.reset();
}

// A body that waits when its actor stops, for each thing it can wait on; the
// wait is ended later from another thread, which then changes nothing.
TEST(ActorStop, AWaitingBodyResumesItsCallerWithACancellationAndALateEndTouchesNothing) {
    struct Case {
        const char* name;
        // Starts the wait inside the body; answers what ends it from outside.
        std::function<QCoro::Task<int>(std::function<void()>& endLater)> wait;
    };
    // The clock moves only through advance, so a sleep ends only when the test says so.
    ManualClock clock;
    TestActor other("other");
    const Case cases[] = {
        {"a first-wins guard",
         [](std::function<void()>& endLater) -> QCoro::Task<int> {
             auto guard = FirstWinsGuard<int>::create();
             // resolve reports false because the stop has already settled the guard, so 7 is never
             // delivered.
             endLater = [guard] { EXPECT_FALSE(guard->resolve(7)); };
             co_return co_await guard->wait();
         }},
        {"a sleep",
         [&clock](std::function<void()>& endLater) -> QCoro::Task<int> {
             // Advancing the full hour would end the sleep if anything still waited on it.
             endLater = [&clock] { clock.advance(1h); };
             // A sleep on a stopping actor ends as cancelled, without throwing.
             if (!co_await sleepFor(1h, clock)) throw CancellationError{};
             co_return 1;
         }},
        {"background work",
         [](std::function<void()>& endLater) -> QCoro::Task<int> {
             // Shared so both the job and endLater keep the promise alive; the job blocks its
             // worker until set_value.
             auto release = std::make_shared<std::promise<void>>();
             endLater = [release] { release->set_value(); };
             // A shared_future can be copied, which lets the job be copied too.
             auto job = [done = release->get_future().share()] {
                 done.wait();
                 return 7;
             };
             co_return co_await runInBackground(job);
         }},
        {"another actor",
         [&other](std::function<void()>& endLater) -> QCoro::Task<int> {
             // The body on the other actor waits on this guard until endLater resolves it.
             auto guard = FirstWinsGuard<int>::create();
             endLater = [guard] { guard->resolve(7); };
             auto body = [guard]() -> QCoro::Task<int> { co_return co_await guard->wait(); };
             co_return co_await other.run(body);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh actor per case, since each case ends by stopping it.
        auto actor = std::make_unique<TestActor>();
        std::function<void()> endLater;
        std::atomic<bool> waiting{false};
        CallOutcome outcome;
        auto call = callAndRecord(*actor, [&]() -> QCoro::Task<int> {
            auto started = c.wait(endLater);
            // Set only after the wait has been started, so the stop below hits a body that is
            // already waiting.
            waiting = true;
            co_return co_await started;
        }, outcome);
        ASSERT_TRUE(pumpUntil([&] { return waiting.load(); }));
        test::pumpBriefly();

        actor->stopActor();
        ASSERT_TRUE(pumpUntil([&] { return outcome.done; }));
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_EQ(outcome.resumedOn, QThread::currentThread());
        // Cancelling a sleep also removes its waiter from the clock.
        EXPECT_EQ(clock.waiterCount(), 0u);

        // The actor is gone; whatever ends the wait now is dropped.
        actor.reset();
        // Runs the ending action on another thread, then joins it; with the actor gone it must
        // neither crash nor resume anything.
        std::thread(endLater).join();
        test::pumpBriefly();
    }
}

TEST(ActorStop, AGuardFinishedWhileTheActorStopsResumesItsCallerOnceEitherWay) {
    // Fifty rounds vary how the resolve and the stop interleave.
    for (int round = 0; round < 50; ++round) {
        auto actor = std::make_unique<TestActor>();
        auto guard = FirstWinsGuard<int>::create();
        std::atomic<bool> waiting{false};
        CallOutcome outcome;
        auto call = callAndRecord(*actor, [&]() -> QCoro::Task<int> {
            waiting = true;
            co_return co_await guard->wait();
        }, outcome);
        ASSERT_TRUE(pumpUntil([&] { return waiting.load(); }));
        // The resolve races the stop on another thread.
        std::thread reply([&] { guard->resolve(round); });
        actor->stopActor();
        reply.join();
        ASSERT_TRUE(pumpUntil([&] { return outcome.done; }));
        // Exactly one outcome: either the value or the cancellation, never both and never neither.
        EXPECT_NE(outcome.cancelled, outcome.value.has_value());
        if (outcome.value) {
            EXPECT_EQ(*outcome.value, round);
        }
    }
}

TEST(ActorStop, TasksSpawnedOnTheActorAreCancelledAndEndBeforeItsThread) {
    auto actor = std::make_unique<TestActor>();
    ManualClock clock;
    std::atomic<int> turns{0};
    bool ended = false;
    // A loop that goes on after a failed turn, as the heartbeat does: only its
    // token ends it.
    const TaskHandle loop = actor->spawnHere([&](CancellationToken token) -> QCoro::Task<void> {
        while (!token.isCancelled()) {
            ++turns;
            co_await sleepFor(1s, clock, token);
        }
        ended = true;
    });
    // One waiter means the loop is suspended in its first sleep.
    ASSERT_TRUE(pumpUntil([&] { return clock.waiterCount() == 1; }));
    actor->stopActor();
    // These are checked with no pumping, so stopActor returns only after the spawned loop has
    // ended.
    EXPECT_TRUE(loop.isCancelled());
    EXPECT_TRUE(loop.isFinished());
    EXPECT_TRUE(ended);
    EXPECT_EQ(turns.load(), 1);
    EXPECT_EQ(clock.waiterCount(), 0u);
}

// Shows that spawn defers its body to a later turn of the event loop.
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
    // 1 + 2 + … + 1000 = 1000·1001 ÷ 2 = 500500.
    EXPECT_EQ(*result, 500500);
}

// An error escaping a spawned task is logged once at error level, with its message, and is not
// rethrown.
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
    // cancel reaches the body through its token, so sleepFor returns false early and drops its
    // waiter.
    handle.cancel();
    EXPECT_TRUE(handle.isCancelled());
    ASSERT_TRUE(pumpUntil([&] { return handle.isFinished(); }));
    EXPECT_FALSE(sleptFully);
    EXPECT_EQ(ranOn, actor.thread());
    EXPECT_EQ(clock.waiterCount(), 0u);
}

TEST(ThreadContext, EachThreadHasItsOwn) {
    // On the main thread, the context is the QCoreApplication instance.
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
    // currentThreadContext is called from inside this thread, which has no actor.
    std::unique_ptr<QThread> plain(QThread::create([&] {
        made = currentThreadContext();
        madeThread = made->thread();
#if defined(__SANITIZE_THREAD__)
        detail::tsanRelease(&made);
#endif
    }));
    plain->start();
    plain->wait();
#if defined(__SANITIZE_THREAD__)
    // QThread::wait synchronises through Qt, unseen by ThreadSanitizer.
    detail::tsanAcquire(&made);
#endif
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(madeThread, plain.get());
}

TEST(ThreadContext, PostedWorkRunsOnTheContextsThreadOnALaterTurn) {
    bool ran = false;
    // postTo returns true once the work is queued and does not run it synchronously.
    ASSERT_TRUE(postTo(currentThreadContext(), [&] { ran = true; }));
    EXPECT_FALSE(ran);
    ASSERT_TRUE(pumpUntil([&] { return ran; }));
    // A null context is refused with false.
    EXPECT_FALSE(postTo(nullptr, [] {}));
}

#ifndef NDEBUG
TEST(MainThreadAssertionDeathTest, StopsOffTheMainThread) {
    // The threadsafe style re-runs the test binary for the death statement, which suits a
    // statement that starts a thread.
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
