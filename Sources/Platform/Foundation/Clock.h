#pragma once
// Injectable clocks. The application reads time only through these, so tests
// drive every cadence, time-out and calendar rule with a manual clock.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace brevanto {

// Nanoseconds since an arbitrary origin fixed for the life of the clock.
using Instant = std::chrono::nanoseconds;
using Duration = std::chrono::nanoseconds;

// Seconds as a double, the unit the control code works in.
inline double seconds(Duration d) { return std::chrono::duration<double>(d).count(); }
// A duration from seconds; non-finite or negative inputs give zero.
Duration durationFromSeconds(double s);

// A monotonic clock: either continuous (keeps counting while the machine sleeps)
// or suspending (stops during sleep).
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual Instant now() const = 0;

    // A manual clock tells its waiters when time moves; system clocks return nullptr.
    virtual class ManualClock* asManual() { return nullptr; }
};

// CLOCK_BOOTTIME: counts during suspend.
class SystemContinuousClock final : public MonotonicClock {
public:
    Instant now() const override;
};

// CLOCK_MONOTONIC: stops during suspend.
class SystemSuspendingClock final : public MonotonicClock {
public:
    Instant now() const override;
};

// A clock that moves only when told to. Waiters registered with a deadline are
// called (on the advancing thread, outside the clock's lock) once `now()` reaches it.
class ManualClock final : public MonotonicClock {
public:
    using WaiterId = std::uint64_t;

    explicit ManualClock(Instant start = Instant{0});
    Instant now() const override;
    ManualClock* asManual() override { return this; }

    // Moves time forward by `d` (negative durations are ignored) and runs due waiters
    // in deadline order.
    void advance(Duration d);
    // Registers `wake` to run once `now() >= deadline`; runs it at once (before
    // returning) when the deadline has already passed. Returns an id for `cancel`.
    WaiterId addWaiter(Instant deadline, std::function<void()> wake);
    // Removes a waiter that has not run yet; true when it was removed.
    bool cancel(WaiterId id);
    // Number of registered, not yet run waiters (tests use it to know a sleeper is parked).
    std::size_t waiterCount() const;

private:
    struct Waiter {
        WaiterId id;
        Instant deadline;
        std::function<void()> wake;
    };
    mutable std::mutex mutex_;
    Instant now_;
    WaiterId nextId_ = 1;
    std::vector<Waiter> waiters_;
};

// Calendar fields of a wall-clock instant in some time zone.
struct LocalDateTime {
    int year = 1970;
    int month = 1;    // 1-12
    int day = 1;      // 1-31
    int hour = 0;     // 0-23
    int minute = 0;   // 0-59
    int second = 0;   // 0-60
    int weekday = 4;  // 0 = Sunday
    int utcOffsetSeconds = 0;

    int minuteOfDay() const { return hour * 60 + minute; }
    bool operator==(const LocalDateTime&) const = default;
};

using WallTime = std::chrono::system_clock::time_point;

// Wall time with the local time zone.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual WallTime now() const = 0;
    virtual LocalDateTime local(WallTime t) const = 0;
    // The instant of a local calendar time (normalising out-of-range fields).
    virtual WallTime fromLocal(const LocalDateTime& t) const = 0;
    LocalDateTime localNow() const { return local(now()); }
};

// The host's wall clock and its current local time zone (TZ / /etc/localtime).
class SystemWallClock final : public WallClock {
public:
    WallTime now() const override;
    LocalDateTime local(WallTime t) const override;
    WallTime fromLocal(const LocalDateTime& t) const override;
};

// A wall clock for tests: a settable instant and a fixed UTC offset.
class ManualWallClock final : public WallClock {
public:
    explicit ManualWallClock(WallTime start, int utcOffsetSeconds = 0);
    WallTime now() const override;
    LocalDateTime local(WallTime t) const override;
    WallTime fromLocal(const LocalDateTime& t) const override;
    void set(WallTime t);
    void advance(Duration d);
    void setUtcOffset(int seconds);

private:
    mutable std::mutex mutex_;
    WallTime now_;
    int offset_;
};

// The three clocks a service receives.
struct Clocks {
    std::shared_ptr<MonotonicClock> continuous;
    std::shared_ptr<MonotonicClock> suspending;
    std::shared_ptr<WallClock> wall;

    static Clocks system();
};

// Manual versions of all three, moved together; `suspend` moves only the
// continuous and wall clocks, as a sleeping machine does.
class ManualClocks {
public:
    explicit ManualClocks(WallTime wallStart = WallTime{std::chrono::seconds{1'800'000'000}},
                          int utcOffsetSeconds = 0);
    void advance(Duration d);
    void suspend(Duration d);
    Clocks clocks() const;
    ManualClock& continuous() { return *continuous_; }
    ManualClock& suspending() { return *suspending_; }
    ManualWallClock& wall() { return *wall_; }

private:
    std::shared_ptr<ManualClock> continuous_;
    std::shared_ptr<ManualClock> suspending_;
    std::shared_ptr<ManualWallClock> wall_;
};

}  // namespace brevanto
