#pragma once
// Detached background work: a plain function run on the global thread pool and
// awaited as a QFuture. The awaiting coroutine resumes on its own thread (the
// future's watcher lives there), with the function's value or exception.
//
//     const PowerReading r = co_await runInBackground([] { return probePower(); });
//
// Inside a coroutine, do not write a lambda that owns captured values inside the
// co_await expression itself (see AwaitedBody.h): name it first, or build the
// task in a plain function as `return runInBackground([state] { .. });`.
//
// The value or exception travels in a mutex-guarded slot of our own rather than
// through the future's result store, so any exception arrives as thrown (the
// pool would wrap unknown ones) and the value type needs no default constructor.
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <variant>

namespace brevanto {

namespace detail {
template <typename T>
struct BackgroundResult {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::mutex mutex;
    std::variant<std::monostate, Value, std::exception_ptr> outcome;
};

template <typename F>
auto runInBackgroundImpl(F fn) -> QCoro::Task<std::invoke_result_t<F&>> {
    using T = std::invoke_result_t<F&>;
    auto result = std::make_shared<detail::BackgroundResult<T>>();
    QFuture<void> done = QtConcurrent::run([fn = std::move(fn), result]() mutable {
        decltype(result->outcome) outcome;
        try {
            if constexpr (std::is_void_v<T>) {
                fn();
                outcome.template emplace<1>();
            } else {
                outcome.template emplace<1>(fn());
            }
        } catch (...) {
            outcome.template emplace<2>(std::current_exception());
        }
        std::lock_guard lock(result->mutex);
        result->outcome = std::move(outcome);
    });
    co_await qCoro(done).waitForFinished();

    decltype(result->outcome) outcome;
    {
        std::lock_guard lock(result->mutex);
        outcome = std::move(result->outcome);
    }
    if (outcome.index() == 2) std::rethrow_exception(std::get<2>(outcome));
    if constexpr (!std::is_void_v<T>) co_return std::move(std::get<1>(outcome));
}

}  // namespace detail

template <typename F>
    requires std::is_invocable_v<std::decay_t<F>&>
auto runInBackground(F&& fn) {
    return detail::runInBackgroundImpl(std::decay_t<F>(std::forward<F>(fn)));
}

}  // namespace brevanto
