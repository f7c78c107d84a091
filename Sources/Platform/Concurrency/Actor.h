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
// Lifetime: the actor must outlive its running operations. A subclass whose
// operations touch its own members calls `stopActor()` first in its destructor,
// so the thread is gone before those members are; work still queued then is
// dropped.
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

    // The context object on the actor's thread (for runOn, spawn, QTimer parents).
    QObject* context() const { return context_; }
    QThread* thread() const;
    bool isOnActorThread() const;

protected:
    // The hop onto this actor's thread; see runOn in Tasks.h.
    template <typename F>
    auto onActor(F&& body) {
        return runOn(context_, std::forward<F>(body));
    }
    // Enqueues a task on the actor's thread, not awaited.
    template <typename F>
    TaskHandle spawnOnActor(F&& body) {
        return spawn(context_, std::forward<F>(body));
    }

    // Quits and joins the thread; idempotent. Called by the destructor at the latest.
    void stopActor();

private:
    class Thread;
    std::unique_ptr<Thread> thread_;
    QObject* context_ = nullptr;
};

}  // namespace brevanto
