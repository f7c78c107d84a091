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
#include "Platform/Concurrency/AwaitedBody.h"
#include "Platform/Concurrency/Cancellation.h"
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
    bool isFinished() const { return finished_->load(std::memory_order_acquire); }
    const CancellationToken& token() const { return token_; }

private:
    template <typename F>
    friend TaskHandle spawn(QObject* context, F&& body);

    CancellationToken token_;
    std::shared_ptr<std::atomic<bool>> finished_;
};

namespace detail {

// The spawned coroutine. `body` is a parameter, so it lives in this frame until
// the coroutine ends, and a lambda body's captures stay valid throughout. The
// returned task is dropped at once; a QCoro frame whose task is gone frees
// itself when it ends.
template <typename F>
QCoro::Task<void> runSpawned(F body, CancellationToken token, std::shared_ptr<std::atomic<bool>> finished) {
    try {
        if constexpr (CancellableTaskFactory<F>) {
            co_await body(token);
        } else {
            co_await body();
        }
    } catch (...) {
        logEscapedError(std::current_exception());
    }
    finished->store(true, std::memory_order_release);
}

}  // namespace detail

// Enqueues `body` to start on `context`'s thread. If `context` is null (no
// application yet) or is destroyed before the start, the body never runs.
template <typename F>
TaskHandle spawn(QObject* context, F&& body) {
    using Body = std::decay_t<F>;
    static_assert(detail::TaskFactory<Body> || detail::CancellableTaskFactory<Body>,
                  "spawn takes a callable returning a QCoro::Task, optionally taking a CancellationToken");
    TaskHandle handle;
    postTo(context, [body = Body(std::forward<F>(body)), token = handle.token_,
                     finished = handle.finished_]() mutable {
        detail::runSpawned(std::move(body), std::move(token), std::move(finished));
    });
    return handle;
}

// Enqueues `body` on the main thread.
template <typename F>
TaskHandle spawn(F&& body) {
    return spawn(mainThreadContext(), std::forward<F>(body));
}

namespace detail {

template <typename T>
struct HopResult {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::mutex mutex;
    std::variant<std::monostate, Value, std::exception_ptr> outcome;
};

// Runs on the target thread. Everything this side holds (the body and its
// captures, its reference to the result) is released before the caller is
// resumed, so nothing of the call is left to die on this thread afterwards.
template <typename T, typename F>
QCoro::Task<void> runHopped(F body, std::shared_ptr<HopResult<T>> result, QObject* home,
                            std::coroutine_handle<> caller) {
    std::variant<std::monostate, typename HopResult<T>::Value, std::exception_ptr> outcome;
    try {
        F running = std::move(body);
        if constexpr (std::is_void_v<T>) {
            co_await running();
            outcome.template emplace<1>();
        } else {
            outcome.template emplace<1>(co_await running());
        }
    } catch (...) {
        outcome.template emplace<2>(std::current_exception());
    }
    {
        std::lock_guard lock(result->mutex);
        result->outcome = std::move(outcome);
    }
    result.reset();
    postTo(home, [caller] { caller.resume(); });
}

template <typename T, typename F>
class HopAwaiter {
public:
    HopAwaiter(QObject* target, F body)
        : target_(target), body_(std::move(body)), result_(std::make_shared<HopResult<T>>()) {}

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> caller) {
        if (!target_) {
            result_->outcome.template emplace<2>(
                std::make_exception_ptr(std::logic_error("runOn: no context to run on")));
            return false;
        }
        // Nothing of this awaiter is touched after the post: the caller may be
        // resumed (and this object gone) before postTo returns.
        postTo(target_, [body = std::move(body_), result = result_, home = currentThreadContext(),
                         caller]() mutable {
            runHopped<T>(std::move(body), std::move(result), home, caller);
        });
        return true;
    }

    T await_resume() {
        decltype(result_->outcome) outcome;
        {
            std::lock_guard lock(result_->mutex);
            outcome = std::move(result_->outcome);
        }
        if (outcome.index() == 2) std::rethrow_exception(std::get<2>(outcome));
        if constexpr (!std::is_void_v<T>) return std::move(std::get<1>(outcome));
    }

private:
    QObject* target_;
    F body_;
    std::shared_ptr<HopResult<T>> result_;
};

}  // namespace detail

// `co_await runOn(context, [..]() -> QCoro::Task<T> { .. })` gives T (or rethrows).
// The awaiting thread needs an event loop; both `context` and the awaiting
// thread's context must outlive the call.
template <typename F>
    requires detail::TaskFactory<std::decay_t<F>>
auto runOn(QObject* context, F&& body) {
    BREVANTO_CHECK_AWAITED_BODY(F&&);
    using Body = std::decay_t<F>;
    using T = typename std::invoke_result_t<Body&>::value_type;
    return detail::HopAwaiter<T, Body>(context, Body(std::forward<F>(body)));
}

}  // namespace brevanto
