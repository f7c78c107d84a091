/*
 * Implements the clocks. The system clocks read clock_gettime, and the system wall clock converts
 * through the C library's time-zone functions. The manual clocks, for tests, move only when told
 * to. ManualClock keeps waiters with deadlines under a mutex and calls their wake callbacks
 * outside the lock as time passes them. ManualClocks moves its three manual clocks together;
 * suspend leaves the suspending clock behind, as a sleeping machine would.
 */
#include "Platform/Foundation/Clock.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace brevanto {

namespace {

Instant readClock(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return std::chrono::seconds{ts.tv_sec} + std::chrono::nanoseconds{ts.tv_nsec};
}

// Whole seconds of a wall instant, rounded towards the past so that instants
// before the epoch with a fractional part land in the right second.
std::time_t floorSeconds(WallTime t) {
    // Flooring, not truncating: an instant half a second before the epoch gives -1, where
    // truncation would give 0.
    return static_cast<std::time_t>(
        std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count());
}

LocalDateTime fromTm(const std::tm& tm, int utcOffsetSeconds) {
    LocalDateTime out;
    // tm_year counts from 1900 and tm_mon from zero; toTm undoes both.
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    out.weekday = tm.tm_wday;
    out.utcOffsetSeconds = utcOffsetSeconds;
    return out;
}

std::tm toTm(const LocalDateTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // A value of -1 lets mktime decide whether daylight saving applies at that local time.
    tm.tm_isdst = -1;
    return tm;
}

}  // namespace

Duration durationFromSeconds(double s) {
    // NaN and non-positive values give zero.
    if (!std::isfinite(s) || s <= 0) return Duration{0};
    // Beyond this the nanosecond count would overflow; such a duration means "forever".
    constexpr double maxSeconds = static_cast<double>(std::numeric_limits<Duration::rep>::max()) / 1e9;
    if (s >= maxSeconds) return Duration::max();
    // duration_cast truncates, so a value below one nanosecond, such as 1e-10, gives zero.
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

// MARK: System clocks

Instant SystemContinuousClock::now() const { return readClock(CLOCK_BOOTTIME); }

// CLOCK_MONOTONIC stops while the system is suspended, unlike CLOCK_BOOTTIME above.
Instant SystemSuspendingClock::now() const { return readClock(CLOCK_MONOTONIC); }

// MARK: ManualClock

ManualClock::ManualClock(Instant start) : now_(start) {}

Instant ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void ManualClock::advance(Duration d) {
    // Zero or negative steps do nothing, so time never moves back and no waiter wakes.
    if (d <= Duration{0}) return;
    {
        std::lock_guard lock(mutex_);
        now_ += d;
    }
    // One waiter at a time, earliest deadline first (ties in registration order),
    // so that a waiter cancelled or added by an earlier one's wake is honoured.
    for (;;) {
        // The list is scanned again on each pass. With waiters due at 3 and 5 and time moved to
        // 10, the one at 3 wakes first, then the one at 5. Because the comparison is strict, the
        // earlier-registered waiter wins a tie.
        std::function<void()> wake;
        {
            std::lock_guard lock(mutex_);
            auto due = waiters_.end();
            for (auto it = waiters_.begin(); it != waiters_.end(); ++it) {
                if (it->deadline > now_) continue;
                if (due == waiters_.end() || it->deadline < due->deadline) due = it;
            }
            if (due == waiters_.end()) return;
            wake = std::move(due->wake);
            waiters_.erase(due);
        }
        // The wake runs outside the lock, so it may call addWaiter or cancel without deadlocking.
        if (wake) wake();
    }
}

ManualClock::WaiterId ManualClock::addWaiter(Instant deadline, std::function<void()> wake) {
    WaiterId id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        // A deadline already reached is not stored. Its wake runs at once on the caller's thread,
        // outside the lock, and cancel on its id returns false.
        if (deadline > now_) {
            waiters_.push_back({id, deadline, std::move(wake)});
            return id;
        }
    }
    if (wake) wake();
    return id;
}

// Returns false for a waiter already woken, already cancelled or never added.
bool ManualClock::cancel(WaiterId id) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(waiters_.begin(), waiters_.end(), [id](const Waiter& w) { return w.id == id; });
    if (it == waiters_.end()) return false;
    waiters_.erase(it);
    return true;
}

std::size_t ManualClock::waiterCount() const {
    std::lock_guard lock(mutex_);
    return waiters_.size();
}

// MARK: SystemWallClock

WallTime SystemWallClock::now() const { return std::chrono::system_clock::now(); }

LocalDateTime SystemWallClock::local(WallTime t) const {
    // tzset picks up a changed TZ; localtime_r alone need not.
    tzset();
    std::time_t secs = floorSeconds(t);
    std::tm tm{};
    // If localtime_r fails, a default LocalDateTime is returned.
    if (!localtime_r(&secs, &tm)) return LocalDateTime{};
    // tm_gmtoff is the offset in force at that instant, daylight saving included.
    return fromTm(tm, static_cast<int>(tm.tm_gmtoff));
}

WallTime SystemWallClock::fromLocal(const LocalDateTime& t) const {
    tzset();
    std::tm tm = toTm(t);
    std::time_t secs = mktime(&tm);
    return WallTime{std::chrono::seconds{secs}};
}

// MARK: ManualWallClock

ManualWallClock::ManualWallClock(WallTime start, int utcOffsetSeconds) : now_(start), offset_(utcOffsetSeconds) {}

WallTime ManualWallClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

LocalDateTime ManualWallClock::local(WallTime t) const {
    int offset;
    {
        std::lock_guard lock(mutex_);
        offset = offset_;
    }
    // The offset shifts the instant, and gmtime_r then reads it as UTC: with offset 3600, instant
    // 0 gives 01:00:00 with offset 3600.
    std::time_t secs = floorSeconds(t) + offset;
    std::tm tm{};
    if (!gmtime_r(&secs, &tm)) return LocalDateTime{};
    return fromTm(tm, offset);
}

WallTime ManualWallClock::fromLocal(const LocalDateTime& t) const {
    int offset;
    {
        std::lock_guard lock(mutex_);
        offset = offset_;
    }
    std::tm tm = toTm(t);
    tm.tm_isdst = 0;
    // timegm reads the fields as UTC, and removing the offset inverts local(): 01:00:00 with
    // offset 3600 gives instant 0.
    std::time_t secs = timegm(&tm);
    return WallTime{std::chrono::seconds{secs - offset}};
}

void ManualWallClock::set(WallTime t) {
    std::lock_guard lock(mutex_);
    now_ = t;
}

void ManualWallClock::advance(Duration d) {
    std::lock_guard lock(mutex_);
    now_ += std::chrono::duration_cast<WallTime::duration>(d);
}

void ManualWallClock::setUtcOffset(int seconds) {
    std::lock_guard lock(mutex_);
    offset_ = seconds;
}

// MARK: Clocks

Clocks Clocks::system() {
    // Shared statics, so every call hands out the same three clock objects.
    static const auto continuous = std::make_shared<SystemContinuousClock>();
    static const auto suspending = std::make_shared<SystemSuspendingClock>();
    static const auto wall = std::make_shared<SystemWallClock>();
    return Clocks{continuous, suspending, wall};
}

ManualClocks::ManualClocks(WallTime wallStart, int utcOffsetSeconds)
    : continuous_(std::make_shared<ManualClock>()),
      suspending_(std::make_shared<ManualClock>()),
      wall_(std::make_shared<ManualWallClock>(wallStart, utcOffsetSeconds)) {}

void ManualClocks::advance(Duration d) {
    if (d <= Duration{0}) return;
    // The wall clock first, continuous last: a waiter woken by the continuous
    // clock already sees the other two moved.
    wall_->advance(d);
    suspending_->advance(d);
    continuous_->advance(d);
}

// Suspending for 10 s moves the wall and continuous clocks by 10 s and leaves the suspending clock
// where it was.
void ManualClocks::suspend(Duration d) {
    if (d <= Duration{0}) return;
    wall_->advance(d);
    continuous_->advance(d);
}

// The clocks are handed out as shared pointers, so code holding this Clocks sees every later
// advance or suspend.
Clocks ManualClocks::clocks() const { return Clocks{continuous_, suspending_, wall_}; }

}  // namespace brevanto
