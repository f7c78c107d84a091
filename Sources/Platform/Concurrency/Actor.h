#pragma once
// An actor: an object whose operations run one at a time on its own thread.
//
// The actor owns a QThread, started in the constructor, with a context object
// living on it. Every public asynchronous operation is written as
//
//     QCoro::Task<double> Driver::heartbeat() {
//         co_return co_await onActor([this]() -> QCoro::Task<double> {
//             ... // runs on the actor's thread
//         });
//     }
//
// The caller suspends, the body runs on the actor's thread, and the caller
// resumes on its own thread with the body's value or exception. Bodies of one
// actor never run at the same time, but they interleave at every co_await
// inside them (the actor is re-entrant, like a Swift actor): re-read state
// after each co_await.
//
// When the actor goes: a subclass whose operations touch its own members calls
// `stopActor()` first in its destructor, so the thread is gone before those
// members are. Stopping takes no new work and ends what is pending, on the
// actor's thread, before the thread ends:
//  - a caller whose operation had not started, or whose operation is waiting
//    (on a first-wins guard, a sleep, another actor), resumes on its own
//    thread with a CancellationError; an operation that is running finishes
//    and its caller gets its outcome;
//  - a caller that comes later gets the CancellationError at once;
//  - tasks spawned on the actor have their tokens cancelled and are let end;
//  - whatever finishes such a wait later (a reply, a time-out) is dropped and
//    never touches the actor.
// Operations must therefore let a CancellationError pass (or end on it).
#include "Platform/Concurrency/Tasks.h"
#include "Platform/Concurrency/ThreadContext.h"

#include <QObject>
#include <QThread>

#include <memory>
#include <string>
#include <utility>

namespace brevanto {

class Actor {
public:
    explicit Actor(const std::string& name);
    virtual ~Actor();
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    // The context object on the actor's thread (for QTimer parents, and for
    // posting while the actor surely lives); none once the actor stopped.
    QObject* context() const { return handle_.object(); }
    // The same as a handle, safe to keep and post through at any time.
    const ContextHandle& contextHandle() const { return handle_; }
    QThread* thread() const;
    bool isOnActorThread() const;
    // Stopping has begun: the actor takes no new work.
    bool isStopping() const { return handle_.isStopping(); }

protected:
    // The hop onto this actor's thread; see runOn in Tasks.h.
    template <typename F>
    auto onActor(F&& body) {
        return runOn(handle_, std::forward<F>(body));
    }
    // Enqueues a task on the actor's thread, not awaited.
    template <typename F>
    TaskHandle spawnOnActor(F&& body) {
        return spawn(handle_, std::forward<F>(body));
    }

    // Ends every pending operation as described above, then quits and joins
    // the thread; idempotent. Called by the destructor at the latest. Must not
    // be called on the actor's own thread.
    void stopActor();

private:
    class Thread;
    const ContextHandle handle_;
    std::unique_ptr<Thread> thread_;
};

}  // namespace brevanto
