#pragma once
// Cooperative cancellation and the cancellable sleep every loop and timed task uses.
#include "Platform/Foundation/Clock.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace brevanto {

// What an awaiting caller receives when the work it waits for cannot finish
// because an actor it depends on stopped (see Actor.h).
class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("cancelled: the actor stopped") {}
};

// A flag shared by copies: whoever holds a copy may cancel, and everyone sees it.
// Cancelling is idempotent and cannot be undone.
class CancellationToken {
public:
    using CallbackId = std::uint64_t;

    // A fresh token, not cancelled.
    CancellationToken();

    // Sets the flag and, the first time only, runs the registered callbacks on the
    // calling thread, outside the token's lock, in registration order.
    void cancel() const;
    bool isCancelled() const;

    // Registers `callback` to run once on cancellation. When the token is already
    // cancelled the callback runs at once, before returning, and 0 is returned.
    CallbackId onCancel(std::function<void()> callback) const;
    // Forgets a callback that has not run. A callback that `cancel()` is already
    // running on another thread may still be running when this returns, so a
    // callback must own (not borrow) what it touches.
    void removeCallback(CallbackId id) const;

    // Same shared flag.
    bool operator==(const CancellationToken& other) const { return state_ == other.state_; }

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Sleeps until `clock` reaches `deadline`, or less if `token` is cancelled.
// Answers true when the deadline was reached and false when the sleep was
// cancelled (also when the token was already cancelled: then it does not
// suspend at all). It never throws.
//
// The sleeper always resumes on its own thread (which must run an event loop):
//  - with the system's continuous or suspending clock a kernel timer on that
//    very clock (CLOCK_BOOTTIME or CLOCK_MONOTONIC) is armed at the absolute
//    deadline, so a sleep on the continuous clock ends at its deadline also
//    when the machine was suspended meanwhile;
//  - with any other clock a single-shot timer on the sleeper's thread measures
//    the time, re-armed if it fires before the clock reached the deadline;
//  - with a ManualClock a waiter is registered on the clock; its wake, on the
//    thread that advances the clock, posts the resumption back to the sleeper.
// A sleep on an actor that stops ends as cancelled. `clock` must outlive the sleep.
QCoro::Task<bool> sleepUntil(Instant deadline, MonotonicClock& clock, CancellationToken token = {});
QCoro::Task<bool> sleepFor(Duration duration, MonotonicClock& clock, CancellationToken token = {});

}  // namespace brevanto
