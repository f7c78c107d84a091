#pragma once
// One log line that can come many times a minute, such as a failure retried on
// a cadence: a message is written the first time, then held back and counted
// while it comes again, and written again (with the count) once at least an
// interval has passed since it was last written. A message not seen within
// the interval is written at once, so a change shows straight away; the few
// messages that take turns (a failure that alternates between two reasons)
// are each held back on their own. A count still held back when its message
// goes quiet is written with the next line. Safe from any thread.
#include "Platform/Foundation/Log.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Platform/Foundation/Clock.h"

namespace brevanto {

class RepeatedLog {
public:
    static constexpr Duration defaultInterval = std::chrono::minutes(1);
    // Messages remembered at once; the one written longest ago makes room.
    static constexpr std::size_t rememberedMessages = 8;

    // Writes to `log` at `level`, measuring the interval on `clock`.
    RepeatedLog(Log log, LogLevel level, std::shared_ptr<MonotonicClock> clock, Duration interval = defaultInterval);

    // The message notice() or error() would write for `format` and `args`.
    template <typename... Args>
    void operator()(std::string_view format, const Args&... args) {
        say(Log::message(format, args...));
    }
    void say(std::string message);

private:
    struct Seen {
        Instant writtenAt;
        std::size_t heldBack = 0;  // repeats not written since
    };
    // Writes the held-back count of `message` and forgets it.
    void flush(const std::string& message, const Seen& seen);

    const Log log_;
    const LogLevel level_;
    const std::shared_ptr<MonotonicClock> clock_;
    const Duration interval_;

    std::mutex mutex_;
    std::map<std::string, Seen, std::less<>> seen_;
};

}  // namespace brevanto
