#include "Platform/Concurrency/Cancellation.h"

#include "Platform/Concurrency/FirstWinsGuard.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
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

// The kernel clock behind one of the system's monotonic clocks, whose readings
// are that clock's own.
std::optional<clockid_t> kernelClockOf(MonotonicClock& clock) {
    if (dynamic_cast<SystemContinuousClock*>(&clock)) return CLOCK_BOOTTIME;
    if (dynamic_cast<SystemSuspendingClock*>(&clock)) return CLOCK_MONOTONIC;
    return std::nullopt;
}

// A kernel timer on `clockId` at the absolute `deadline`, watched on the
// calling thread's event loop; `fired` answers whether the wait is over, else
// the timer is armed again. The kernel measures the time on that very clock,
// so on CLOCK_BOOTTIME time spent suspended counts.
class KernelTimer {
public:
    // None when the kernel refuses the timer.
    static std::unique_ptr<KernelTimer> start(clockid_t clockId, Instant deadline, std::function<bool()> fired) {
        const int fd = timerfd_create(clockId, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd < 0) return nullptr;
        std::unique_ptr<KernelTimer> timer(new KernelTimer(fd, deadline, std::move(fired)));
        if (!timer->arm()) return nullptr;
        return timer;
    }
    ~KernelTimer() {
        notifier_.reset();
        ::close(fd_);
    }
    KernelTimer(const KernelTimer&) = delete;
    KernelTimer& operator=(const KernelTimer&) = delete;

private:
    KernelTimer(int fd, Instant deadline, std::function<bool()> fired)
        : fd_(fd), deadline_(deadline), fired_(std::move(fired)),
          notifier_(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read)) {
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
            std::uint64_t expirations = 0;
            if (::read(fd_, &expirations, sizeof expirations) != sizeof expirations) return;
            if (!fired_()) arm();
        });
    }

    bool arm() {
        const auto whole = std::chrono::duration_cast<std::chrono::seconds>(deadline_);
        itimerspec spec{};
        spec.it_value.tv_sec = static_cast<std::time_t>(whole.count());
        spec.it_value.tv_nsec = static_cast<long>((deadline_ - whole).count());
        return timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr) == 0;
    }

    const int fd_;
    const Instant deadline_;
    std::function<bool()> fired_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace

QCoro::Task<bool> sleepUntil(Instant deadline, MonotonicClock& clock, CancellationToken token) {
    if (token.isCancelled()) co_return false;

    auto guard = FirstWinsGuard<bool>::create();
    const auto cancelCallback = token.onCancel([guard] { guard->resolve(false); });

    ManualClock* manual = clock.asManual();
    const std::optional<clockid_t> kernelClock = manual ? std::nullopt : kernelClockOf(clock);
    ManualClock::WaiterId waiter = 0;
    std::unique_ptr<KernelTimer> kernelTimer;
    std::unique_ptr<QTimer> timer;
    if (manual) {
        waiter = manual->addWaiter(deadline, [guard] { guard->resolve(true); });
    } else if (clock.now() >= deadline) {
        guard->resolve(true);
    } else {
        if (kernelClock) {
            // Fires at the deadline; the timer and this frame live on this thread.
            kernelTimer = KernelTimer::start(*kernelClock, deadline, [&clock, deadline, guard] {
                if (clock.now() < deadline) return false;
                guard->resolve(true);
                return true;
            });
        }
        if (!kernelTimer) {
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
    }

    bool reached = false;
    try {
        reached = co_await guard->wait();
    } catch (const CancellationError&) {
        // The sleeper's actor is stopping.
    }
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
