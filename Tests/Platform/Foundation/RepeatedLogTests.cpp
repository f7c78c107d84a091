#include "Platform/Foundation/RepeatedLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace brevanto {
namespace {

using namespace std::chrono_literals;

TEST(RepeatedLog, SaysARepeatOnceThenAtMostOnceAMinuteWithItsCountAndANewOneAtOnce) {
    auto clock = std::make_shared<ManualClock>();
    ScopedLogCapture log;
    RepeatedLog line(Log::driver(), LogLevel::error, clock);
    const auto fail = [&](const char* why) { line("helper handshake failed: %s", why); };

    for (int second = 0; second < 60; second += 2) {  // every 2 s for a minute: 30 failures
        fail("no reply");
        clock->advance(2s);
    }
    fail("no reply");  // a minute after the first line: said again, with the count
    fail("no reply");  // held back
    fail("refused");   // new: said at once
    for (int turn = 0; turn < 10; ++turn) {  // two reasons taking turns: each held back on its own
        clock->advance(1s);
        fail(turn % 2 == 0 ? "no reply" : "refused");
    }
    clock->advance(10min);
    fail("refused");  // the counts held back come first; then this, long after its last line

    EXPECT_EQ(log.sink().messages(), (std::vector<std::string>{
                                         "helper handshake failed: no reply",
                                         "helper handshake failed: no reply (repeated 30 times since last logged)",
                                         "helper handshake failed: refused",
                                         "helper handshake failed: no reply (repeated 6 times since last logged)",
                                         "helper handshake failed: refused (repeated 6 times since last logged)",
                                     }));
    for (const LogRecord& record : log.sink().records()) {
        EXPECT_EQ(record.level, LogLevel::error);
        EXPECT_EQ(record.category, "driver");
    }
}

TEST(RepeatedLog, AMessageIsTextNotAFormat) {
    ScopedLogCapture log;
    RepeatedLog line(Log::engine(), LogLevel::defaultLevel, std::make_shared<ManualClock>());
    line("reason: %s", "100% %s");
    EXPECT_EQ(log.sink().messages(), std::vector<std::string>{"reason: 100% %s"});
}

}  // namespace
}  // namespace brevanto
