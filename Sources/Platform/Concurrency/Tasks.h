#pragma once
// Starting and hopping coroutines.
//
// `spawn(body)` is the counterpart of an unstructured task: it enqueues the start
// of `body` on the main thread (or on a given context's thread) instead of
// running it at once, as calling a QCoro coroutine would. The spawned coroutine
// owns `body` (and so its captures) until it ends; an exception escaping it is
// logged, not lost.
//
// `runOn(context, body)` is the one hop used everywhere: the awaiting coroutine
// suspends, `body` starts on `context`'s thread on a later turn of its event
// loop, and when body's task ends, its value or exception is handed back and the
// awaiting coroutine resumes on its own thread. Actors use it for every public
// asynchronous operation (see Actor.h).
//
// Both take a callable returning a QCoro::Task<T>, never a task: a task would
// already be running on the caller's thread. A body may instead take a
// CancellationToken; spawn then passes the token of the handle it returns.
// runOn's body is written inside a co_await expression, so a body that owns
// captured values must be named first (see AwaitedBody.h).
//
// When the target is an actor that stops (see Actor.h), a hop not yet started
// is not started: its caller resumes with a CancellationError; a spawned task
// not yet started never starts, and one running has its token cancelled.
#include "Platform/Concurrency/AwaitedBody.h"
#include "Platform/Concurrency/Cancellation.h"
#include "Platform/Concurrency/FirstWinsGuard.h"
#include "Platform/Concurrency/ThreadContext.h"

#include <qcoro/qcorotask.h>

#include <atomic>
#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace brevanto {

namespace detail {

template <typename T>
struct IsTask : std::false_type {};
template <typename T>
struct IsTask<QCoro::Task<T>> : std::true_type {};

template <typename F>
concept TaskFactory = std::invocable<F&> && IsTask<std::invoke_result_t<F&>>::value;
template <typename F>
concept CancellableTaskFactory =
    std::invocable<F&, CancellationToken> && IsTask<std::invoke_result_t<F&, CancellationToken>>::value;

// Logs an exception that ended a spawned task.
void logEscapedError(std::exception_ptr error) noexcept;

}  // namespace detail

// A spawned task, as seen from outside: ask it to stop (cooperatively, through
// its token) and see whether it has ended. Copies refer to the same task.
class TaskHandle {
public:
    TaskHandle() : finished_(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const { token_.cancel(); }
    bool isCancelled() const { return token_.isCancelled(); }
    // Ended, or will never start (its context went away first).
    bool isFinished() const { return finished_->load(std::memory_order_acquire); }
    const CancellationToken& token() const { return token_; }

private:
    template <typename F>
    friend TaskHandle spawn(const ContextHandle& context, F&& body);

    CancellationToken token_;
    std::shared_ptr<std::atomic<bool>> finished_;
};

namespace detail {

// Counts a task as running on the calling thread's context while alive, so a
// stopping actor waits for it.
class RunningOnContext {
public:
    RunningOnContext() : context_(currentContextHandle()) { context_.taskStarted(); }
    ~RunningOnContext() { context_.taskEnded(); }
    RunningOnContext(const RunningOnContext&) = delete;
    RunningOnContext& operator=(const RunningOnContext&) = delete;
    const ContextHandle& context() const { return context_; }

private:
    ContextHandle context_;
};

// Marks a spawned task finished when the task ends, or when its start is
// dropped unrun. Move-only; the last holder marks.
class FinishMark {
public:
    explicit FinishMark(std::shared_ptr<std::atomic<bool>> finished) : finished_(std::move(finished)) {}
    FinishMark(FinishMark&&) noexcept = default;
    FinishMark& operator=(FinishMark&&) = delete;
    ~FinishMark() {
        if (finished_) finished_->store(true, std::memory_order_release);
    }

private:
    std::shared_ptr<std::atomic<bool>> finished_;
};

// The spawned coroutine. `body` is a parameter, so it lives in this frame until
// the coroutine ends, and a lambda body's captures stay valid throughout. The
// returned task is dropped at once; a QCoro frame whose task is gone frees
// itself when it ends.
template <typename F>
QCoro::Task<void> runSpawned(F body, CancellationToken token, FinishMark finished) {
    RunningOnContext running;
    // Stopping the actor cancels the task.
    const std::uint64_t stopId = running.context().onStop([token] { token.cancel(); });
    try {
        if constexpr (CancellableTaskFactory<F>) {
            co_await body(token);
        } else {
            co_await body();
        }
    } catch (...) {
        logEscapedError(std::current_exception());
    }
    running.context().removeOnStop(stopId);
    (void)finished;
}

}  // namespace detail

// Enqueues `body` to start on `context`'s thread. If the context is gone or
// stopping (or is destroyed before the start), the body never runs and the
// handle reads finished.
template <typename F>
TaskHandle spawn(const ContextHandle& context, F&& body) {
    using Body = std::decay_t<F>;
    static_assert(detail::TaskFactory<Body> || detail::CancellableTaskFactory<Body>,
                  "spawn takes a callable returning a QCoro::Task, optionally taking a CancellationToken");
    TaskHandle handle;
    if (context.isStopping()) {
        handle.finished_->store(true, std::memory_order_release);
        return handle;
    }
    context.post([body = Body(std::forward<F>(body)), token = handle.token_,
                  finished = detail::FinishMark(handle.finished_)]() mutable {
        if (currentContextHandle().isStopping()) return;
        detail::runSpawned(std::move(body), std::move(token), std::move(finished));
    });
    return handle;
}

// The same for a context object that is alive now (see contextHandleOf).
template <typename F>
TaskHandle spawn(QObject* context, F&& body) {
    return spawn(contextHandleOf(context), std::forward<F>(body));
}

// Enqueues `body` on the main thread.
template <typename F>
TaskHandle spawn(F&& body) {
    return spawn(mainContextHandle(), std::forward<F>(body));
}

namespace detail {

// Rejects the hop's guard with a CancellationError unless the hop took it:
// a hop dropped unrun (its context gone) still resumes its caller.
template <typename T>
class HopTicket {
public:
    explicit HopTicket(std::shared_ptr<FirstWinsGuard<T>> guard) : guard_(std::move(guard)) {}
    HopTicket(HopTicket&&) noexcept = default;
    HopTicket& operator=(HopTicket&&) = delete;
    ~HopTicket() {
        if (guard_) guard_->reject(CancellationError{});
    }
    std::shared_ptr<FirstWinsGuard<T>> take() { return std::move(guard_); }

private:
    std::shared_ptr<FirstWinsGuard<T>> guard_;
};

// Runs on the target thread. Everything this side holds (the body and its
// captures) is released before the caller is resumed, so nothing of the call
// is left to die on this thread afterwards.
template <typename T, typename F>
QCoro::Task<void> runHopped(F body, std::shared_ptr<FirstWinsGuard<T>> guard) {
    using Value = typename FirstWinsGuard<T>::Value;
    RunningOnContext running;
    std::variant<std::monostate, Value, std::exception_ptr> outcome;
    try {
        F ran = std::move(body);
        if constexpr (std::is_void_v<T>) {
            co_await ran();
            outcome.template emplace<1>();
        } else {
            outcome.template emplace<1>(co_await ran());
        }
    } catch (...) {
        outcome.template emplace<2>(std::current_exception());
    }
    if (outcome.index() == 2) {
        guard->reject(std::get<2>(std::move(outcome)));
    } else {
        guard->resolve(std::get<1>(std::move(outcome)));
    }
}

template <typename T, typename F>
class HopAwaiter {
public:
    HopAwaiter(ContextHandle target, F body)
        : target_(std::move(target)), body_(std::move(body)), guard_(FirstWinsGuard<T>::create()), waiting_(guard_->wait()) {}

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> caller) {
        if (target_.isStopping()) {
            guard_->reject(CancellationError{});
        } else {
            // Refused (a context that is gone): the ticket dies with the
            // rejected closure and rejects the guard.
            target_.post([body = std::move(body_), ticket = HopTicket<T>(guard_)]() mutable {
                auto guard = ticket.take();
                if (currentContextHandle().isStopping()) {
                    guard->reject(CancellationError{});
                    return;
                }
                runHopped<T>(std::move(body), std::move(guard));
            });
        }
        // The outcome may already be there; then the caller goes on at once.
        return waiting_.await_suspend(caller);
    }

    T await_resume() { return waiting_.await_resume(); }

private:
    ContextHandle target_;
    F body_;
    std::shared_ptr<FirstWinsGuard<T>> guard_;
    typename FirstWinsGuard<T>::Awaiter waiting_;
};

}  // namespace detail

// `co_await runOn(context, [..]() -> QCoro::Task<T> { .. })` gives T (or rethrows).
// The awaiting thread needs an event loop. When the target context is gone or
// stopping the caller resumes with a CancellationError; so it does when its
// own actor stops while it waits.
template <typename F>
    requires detail::TaskFactory<std::decay_t<F>> && detail::SafeAwaitedBody<F&&>
auto runOn(const ContextHandle& context, F&& body) {
    using Body = std::decay_t<F>;
    using T = typename std::invoke_result_t<Body&>::value_type;
    return detail::HopAwaiter<T, Body>(context, Body(std::forward<F>(body)));
}

// The same for a context object that is alive now (see contextHandleOf).
template <typename F>
    requires detail::TaskFactory<std::decay_t<F>> && detail::SafeAwaitedBody<F&&>
auto runOn(QObject* context, F&& body) {
    using Body = std::decay_t<F>;
    using T = typename std::invoke_result_t<Body&>::value_type;
    return detail::HopAwaiter<T, Body>(contextHandleOf(context), Body(std::forward<F>(body)));
}

}  // namespace brevanto
