#pragma once
// Detached background work: a plain function run on the global thread pool and
// awaited as a QFuture. The awaiting coroutine resumes on its own thread (the
// future's watcher lives there), with the function's value or exception.
//
//     const PowerReading r = co_await runInBackground([] { return probePower(); });
#include <QFuture>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>
#include <utility>

namespace brevanto {

template <typename F>
    requires std::is_invocable_v<F&>
auto runInBackground(F fn) -> QCoro::Task<std::invoke_result_t<F&>> {
    using T = std::invoke_result_t<F&>;
    QFuture<T> future = QtConcurrent::run(std::move(fn));
    try {
        co_return co_await qCoro(future).waitForFinished();
    } catch (const QUnhandledException& wrapped) {
        // The pool wraps exceptions it does not know; hand back the original.
        if (wrapped.exception()) std::rethrow_exception(wrapped.exception());
        throw;
    }
}

}  // namespace brevanto
