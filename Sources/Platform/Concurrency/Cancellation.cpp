#include "Platform/Concurrency/Cancellation.h"

#include "Platform/Concurrency/FirstWinsGuard.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

namespace brevanto {

struct CancellationToken::State {
    std::mutex mutex;
    bool cancelled = false;
    CallbackId nextId = 1;
    std::vector<std::pair<CallbackId, std::function<void()>>> callbacks;
};

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

void CancellationToken::cancel() const {
    std::vector<std::pair<CallbackId, std::function<void()>>> callbacks;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->cancelled) return;
        state_->cancelled = true;
        callbacks.swap(state_->callbacks);
    }
    for (auto& entry : callbacks) {
        if (entry.second) entry.second();
    }
}

bool CancellationToken::isCancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

CancellationToken::CallbackId CancellationToken::onCancel(std::function<void()> callback) const {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->cancelled) {
            const CallbackId id = state_->nextId++;
            state_->callbacks.emplace_back(id, std::move(callback));
            return id;
        }
    }
    if (callback) callback();
    return 0;
}

void CancellationToken::removeCallback(CallbackId id) const {
    if (id == 0) return;
    std::lock_guard lock(state_->mutex);
    auto& callbacks = state_->callbacks;
    callbacks.erase(std::remove_if(callbacks.begin(), callbacks.end(),
                                   [id](const auto& entry) { return entry.first == id; }),
                    callbacks.end());
}

namespace {

// Whole milliseconds, rounded up so a timer never fires before the deadline.
int timerMilliseconds(Duration left) {
    using namespace std::chrono;
    const auto ms = ceil<milliseconds>(left).count();
    return static_cast<int>(std::clamp<decltype(ms)>(ms, 0, 24LL * 3600 * 1000));
}

}  // namespace

QCoro::Task<bool> sleepUntil(Instant deadline, MonotonicClock& clock, CancellationToken token) {
    if (token.isCancelled()) co_return false;

    auto guard = FirstWinsGuard<bool>::create();
    const auto cancelCallback = token.onCancel([guard] { guard->resolve(false); });

    ManualClock* manual = clock.asManual();
    ManualClock::WaiterId waiter = 0;
    std::unique_ptr<QTimer> timer;
    if (manual) {
        waiter = manual->addWaiter(deadline, [guard] { guard->resolve(true); });
    } else if (clock.now() >= deadline) {
        guard->resolve(true);
    } else {
        timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QTimer* t = timer.get();
        // Runs on this thread; the timer dies with this frame, so `clock` is still alive.
        QObject::connect(t, &QTimer::timeout, t, [t, &clock, deadline, guard] {
            const Duration left = deadline - clock.now();
            if (left > Duration{0}) {
                t->start(std::max(1, timerMilliseconds(left)));
                return;
            }
            guard->resolve(true);
        });
        t->start(timerMilliseconds(deadline - clock.now()));
    }

    const bool reached = co_await guard->wait();
    token.removeCallback(cancelCallback);
    if (manual && !reached) manual->cancel(waiter);
    co_return reached;
}

QCoro::Task<bool> sleepFor(Duration duration, MonotonicClock& clock, CancellationToken token) {
    const Instant start = clock.now();
    duration = std::max(duration, Duration{0});
    // Saturates: a duration beyond the clock's range means "until cancelled".
    const Instant deadline =
        start > Instant{0} && duration > Instant::max() - start ? Instant::max() : start + duration;
    co_return co_await sleepUntil(deadline, clock, std::move(token));
}

}  // namespace brevanto
