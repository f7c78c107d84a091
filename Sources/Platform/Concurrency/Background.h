#pragma once
// Detached background work: a plain function run on the global thread pool.
// The awaiting coroutine resumes on its own thread (through a first-wins
// guard), with the function's value or exception as thrown; the value type
// needs no default constructor. Awaited on an actor that stops, it resumes
// with a CancellationError and the function's outcome is dropped when it comes.
//
//     const PowerReading r = co_await runInBackground([] { return probePower(); });
//
// A function that owns captured values is named first and passed as an lvalue
// (see AwaitedBody.h); runInBackground copies it.
//
// Work that no coroutine awaits but that a caller may have to wait for without
// one (a destructor, the quit path) starts with BackgroundWork::start.
#include "Platform/Concurrency/AwaitedBody.h"
#include "Platform/Concurrency/FirstWinsGuard.h"
#include "Platform/Concurrency/Tasks.h"
#include "Platform/Concurrency/ThreadContext.h"

#include <QFuture>
#include <QPromise>
#include <QRunnable>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace brevanto {

namespace detail {

// One piece of work for a pool; the pool deletes it after it ran.
template <typename F>
class PoolJob final : public QRunnable {
public:
    explicit PoolJob(F work) : work_(std::move(work)) {}
    void run() override {
#if defined(__SANITIZE_THREAD__)
        sync_.acquire();
#endif
        work_();
    }

private:
    F work_;
#if defined(__SANITIZE_THREAD__)
    // The pool hands the job over through Qt; declared last, so it releases
    // once the job is complete and is destroyed first (see ThreadContext.h).
    PostedSync sync_;
#endif
};

}  // namespace detail

// Starts `work` on `pool`, so that everything before the call happens before
// the work, also as ThreadSanitizer sees it.
template <typename F>
void startOnPool(QThreadPool& pool, F&& work) {
    pool.start(new detail::PoolJob<std::decay_t<F>>(std::forward<F>(work)));
}

namespace detail {

template <typename F>
auto runInBackgroundImpl(F fn) -> QCoro::Task<std::invoke_result_t<F&>> {
    using T = std::invoke_result_t<F&>;
    auto guard = FirstWinsGuard<T>::create();
    startOnPool(*QThreadPool::globalInstance(), [fn = std::move(fn), guard]() mutable {
        try {
            if constexpr (std::is_void_v<T>) {
                fn();
                guard->resolve();
            } else {
                guard->resolve(fn());
            }
        } catch (...) {
            guard->reject(std::current_exception());
        }
    });
    if constexpr (std::is_void_v<T>) {
        co_await guard->wait();
    } else {
        co_return co_await guard->wait();
    }
}

}  // namespace detail

template <typename F>
    requires std::is_invocable_v<std::decay_t<F>&> && detail::SafeAwaitedBody<F&&>
auto runInBackground(F&& fn) {
    return detail::runInBackgroundImpl(std::decay_t<F>(std::forward<F>(fn)));
}

// Detached work on the global thread pool that is waited for as a QFuture
// rather than awaited: it starts through startOnPool, so everything before
// start() happens before the work, and everything the work did happens before
// wait() (or an isFinished() that answers true) returns, also as
// ThreadSanitizer sees it. An exception escaping the work is logged and
// dropped. An empty one (never started) is finished.
class BackgroundWork {
public:
    BackgroundWork() = default;

    template <typename F>
        requires std::is_invocable_v<std::decay_t<F>&>
    static BackgroundWork start(F&& work) {
        BackgroundWork started;
        QPromise<void> promise;
        started.future_ = promise.future();
        promise.start();
        startOnPool(*QThreadPool::globalInstance(),
                    [work = std::decay_t<F>(std::forward<F>(work)), promise = std::move(promise),
                     done = started.done_]() mutable {
                        try {
                            work();
                        } catch (...) {
                            detail::logEscapedError(std::current_exception());
                        }
                        done.release();
                        promise.finish();
                    });
        return started;
    }

    bool isFinished() const {
        if (!future_.isFinished()) return false;
        done_.acquire();
        return true;
    }
    void wait() const {
        QFuture<void> future = future_;
        future.waitForFinished();
        done_.acquire();
    }
    QFuture<void> future() const { return future_; }

private:
    // Where the work's end meets the waiter: Qt's future is not seen by ThreadSanitizer.
    class Done {
    public:
#if defined(__SANITIZE_THREAD__)
        void release() const { detail::tsanRelease(address_.get()); }
        void acquire() const { detail::tsanAcquire(address_.get()); }

    private:
        std::shared_ptr<const char> address_ = std::make_shared<const char>();
#else
        void release() const {}
        void acquire() const {}
#endif
    };

    QFuture<void> future_;
    Done done_;
};

}  // namespace brevanto
