/*
 * Limits repeated log lines. Under one mutex, say() keeps a map from each recent message to when
 * it was last written and how many repeats were held back since then. On each call it decides
 * whether to write the message, count it or flush it.
 */
#include "Platform/Foundation/RepeatedLog.h"

#include <algorithm>
#include <utility>

namespace brevanto {

namespace {

std::string withRepeats(const std::string& message, std::size_t times) {
    return message + " (repeated " + std::to_string(times) + (times == 1 ? " time" : " times") +
           " since last logged)";
}

}  // namespace

RepeatedLog::RepeatedLog(Log log, LogLevel level, std::shared_ptr<MonotonicClock> clock, Duration interval)
    : log_(std::move(log)), level_(level), clock_(std::move(clock)), interval_(interval) {}

void RepeatedLog::flush(const std::string& message, const Seen& seen) {
    if (seen.heldBack > 0) log_.write(level_, withRepeats(message, seen.heldBack));
}

void RepeatedLog::say(std::string message) {
    const Instant now = clock_->now();
    // Written under the lock, so the lines of one source keep their order.
    std::lock_guard lock(mutex_);
    // Messages quiet for an interval are forgotten, their held-back counts told first.
    for (auto it = seen_.begin(); it != seen_.end();) {
        // Quiet is measured from an entry's last write. The current message is never dropped here,
        // because it is looked up just below.
        if (it->first != message && now - it->second.writtenAt >= interval_) {
            flush(it->first, it->second);
            it = seen_.erase(it);
        } else {
            ++it;
        }
    }
    if (const auto found = seen_.find(message); found != seen_.end()) {
        Seen& seen = found->second;
        if (now - seen.writtenAt < interval_) {
            ++seen.heldBack;
            return;
        }
        // With a one-minute interval: the message is written at 0 s, held at 10 s and 20 s
        // (heldBack 2), then written at 70 s as "(repeated 3 times since last logged)". The count
        // includes this call.
        log_.write(level_, seen.heldBack == 0 ? message : withRepeats(message, seen.heldBack + 1));
        seen = Seen{now, 0};
        return;
    }
    if (seen_.size() >= rememberedMessages) {
        const auto oldest = std::min_element(seen_.begin(), seen_.end(), [](const auto& a, const auto& b) {
            return a.second.writtenAt < b.second.writtenAt;
        });
        flush(oldest->first, oldest->second);
        seen_.erase(oldest);
    }
    log_.write(level_, message);
    seen_.emplace(std::move(message), Seen{now, 0});
}

}  // namespace brevanto
