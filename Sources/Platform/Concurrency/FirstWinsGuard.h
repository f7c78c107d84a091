#pragma once
// "Whichever comes first": one waiting coroutine and several parties (a reply,
// an error handler, a time-out) that may each end the wait, on any thread.
// Exactly one party wins; the others are told they lost and do nothing more.
// The waiter is always resumed on its own thread: the winner's outcome is
// stored and the resumption is posted to the waiter's context.
//
//     auto guard = FirstWinsGuard<double>::create();
//     sendRequest([guard](double v) { guard->resolve(v); });          // reply thread
//     startTimeout([guard] { guard->reject(TimedOut{}); });           // timer thread
//     double v = co_await guard->wait();                               // our thread
//
// `tryClaim()` and `deliver…()` split a win in two for callers that must decide
// something between claiming and resuming. A cleanup attached with
// `attachCleanup` (such as cancelling the time-out) runs once, right after the
// first claim, outside the guard's lock; if the guard is already claimed it runs
// at once.
//
// A waiter on an actor that stops loses the wait to a CancellationError, which
// resumes it there before the actor's thread ends; a party that finishes the
// guard later (even after the actor is gone) is told it lost and touches
// nothing of the actor.
#include "Platform/Concurrency/Cancellation.h"
#include "Platform/Concurrency/ThreadContext.h"

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace brevanto {

template <typename T = void>
class FirstWinsGuard : public std::enable_shared_from_this<FirstWinsGuard<T>> {
    struct Private {};

public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    // Guards are shared by their parties; they only exist behind a shared_ptr.
    static std::shared_ptr<FirstWinsGuard> create() { return std::make_shared<FirstWinsGuard>(Private{}); }

    explicit FirstWinsGuard(Private) {}
    FirstWinsGuard(const FirstWinsGuard&) = delete;
    FirstWinsGuard& operator=(const FirstWinsGuard&) = delete;

    // True for the first caller only; that caller must then deliver exactly once.
    bool tryClaim() {
        std::function<void()> cleanup;
        {
            std::lock_guard lock(mutex_);
            if (claimed_) return false;
            claimed_ = true;
            cleanup = std::move(cleanup_);
            cleanup_ = nullptr;
        }
        if (cleanup) cleanup();
        return true;
    }

    bool isClaimed() const {
        std::lock_guard lock(mutex_);
        return claimed_;
    }

    // The winner's outcome; only after a successful `tryClaim`.
    void deliver(Value value) { finish(Outcome{std::in_place_index<1>, std::move(value)}); }
    void deliverError(std::exception_ptr error) { finish(Outcome{std::in_place_index<2>, std::move(error)}); }

    // Claim and deliver in one step; true when this call won.
    bool resolve(Value value) {
        if (!tryClaim()) return false;
        deliver(std::move(value));
        return true;
    }
    bool resolve()
        requires std::is_void_v<T>
    {
        return resolve(std::monostate{});
    }
    bool reject(std::exception_ptr error) {
        if (!tryClaim()) return false;
        deliverError(std::move(error));
        return true;
    }
    template <typename E>
        requires(!std::is_same_v<std::decay_t<E>, std::exception_ptr>)
    bool reject(E&& error) {
        return reject(std::make_exception_ptr(std::forward<E>(error)));
    }

    void attachCleanup(std::function<void()> cleanup) {
        {
            std::lock_guard lock(mutex_);
            if (!claimed_) {
                cleanup_ = std::move(cleanup);
                return;
            }
        }
        if (cleanup) cleanup();
    }

    // Awaits the outcome; one waiter per guard. Does not suspend when the outcome
    // is already there; otherwise resumes on the awaiting thread's event loop.
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<FirstWinsGuard> guard) : guard_(std::move(guard)) {}
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> waiter) {
            const ContextHandle home = currentContextHandle();
            {
                std::lock_guard lock(guard_->mutex_);
                if (guard_->outcome_.index() != 0) return false;
                guard_->waiter_ = waiter;
                guard_->home_ = home;
            }
            // Registered after the waiter: when the home is already stopping the
            // rejection below posts the resumption like any other outcome.
            const std::uint64_t stopId =
                home.onStop([weak = std::weak_ptr<FirstWinsGuard>(guard_)] {
                    if (auto guard = weak.lock()) guard->reject(CancellationError{});
                });
            bool finished = false;
            {
                std::lock_guard lock(guard_->mutex_);
                finished = !guard_->waiter_;
                if (!finished) guard_->stopId_ = stopId;
            }
            if (finished) home.removeOnStop(stopId);
            return true;
        }
        T await_resume() {
            Outcome outcome;
            {
                std::lock_guard lock(guard_->mutex_);
                outcome = std::move(guard_->outcome_);
            }
            if (outcome.index() == 2) std::rethrow_exception(std::get<2>(outcome));
            if constexpr (!std::is_void_v<T>) return std::move(std::get<1>(outcome));
        }

    private:
        std::shared_ptr<FirstWinsGuard> guard_;
    };

    Awaiter wait() { return Awaiter{this->shared_from_this()}; }

private:
    using Outcome = std::variant<std::monostate, Value, std::exception_ptr>;

    void finish(Outcome outcome) {
        std::coroutine_handle<> waiter;
        ContextHandle home;
        std::uint64_t stopId = 0;
        {
            std::lock_guard lock(mutex_);
            outcome_ = std::move(outcome);
            std::swap(waiter, waiter_);
            home = std::move(home_);
            std::swap(stopId, stopId_);
        }
        if (!waiter) return;
        home.removeOnStop(stopId);
        // Refused once the waiter's thread is gone: its actor resumed it with
        // a CancellationError before it went.
        home.post([waiter] { waiter.resume(); });
    }

    mutable std::mutex mutex_;
    bool claimed_ = false;
    std::function<void()> cleanup_;
    Outcome outcome_;
    std::coroutine_handle<> waiter_;
    ContextHandle home_;
    std::uint64_t stopId_ = 0;
};

}  // namespace brevanto
