/*
 * Checks the logging front end: how format markers are expanded into text, what each record
 * carries, that numbers are written without regard to the process locale, and how sinks are
 * installed, nested, reset and swapped. Most tests read back what a capturing sink received,
 * through the LogCaptureTest fixture or a local ScopedLogCapture. The default-sink test resets the
 * sink to null and reads standard error instead. The last test swaps sinks while other threads are
 * logging.
 */
#include "Platform/Foundation/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <thread>

#include "Support/TestSupport.h"

namespace brevanto {
namespace {

// Has a logDescription method, and the %s case in NumbersAreLocaleFree expects that text to be
// printed in place of the object.
struct Described {
    std::string logDescription() const { return "described thing"; }
};

// Each case passes arguments that are already strings to Log::expand. The table sets the rules:
// {public} and {private} annotations are dropped, %% becomes one %, length modifiers such as ll
// are ignored, a marker with no argument left stays as written, surplus arguments are dropped, and
// an unfinished marker stays as written. Width pads on the left, and on the right with a minus
// flag: %-4s on "c" gives "c" followed by three spaces.
TEST(LogExpandTest, MarkersAreReplacedInOrder) {
    const struct {
        const char* format;
        std::vector<std::string> args;
        const char* expected;
    } cases[] = {
        {"register failed: %{public}s", {"denied"}, "register failed: denied"},
        {"resident helper %{public}s ≠ app %{public}s", {"1.2", "1.3"}, "resident helper 1.2 ≠ app 1.3"},
        {"%{public}@ then %{private}d", {"a", "7"}, "a then 7"},
        {"plain %s and %d", {"x", "42"}, "plain x and 42"},
        {"100%% sure %s", {"yes"}, "100% sure yes"},
        {"%lld and %ld", {"1", "2"}, "1 and 2"},
        {"missing %s and %d", {"one"}, "missing one and %d"},
        {"extra %s", {"one", "two"}, "extra one"},
        {"no markers", {"ignored"}, "no markers"},
        {"trailing %", {}, "trailing %"},
        {"broken %{public", {"x"}, "broken %{public"},
        {"[%5s|%-4s]", {"ab", "c"}, "[   ab|c   ]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Log::expand(c.format, c.args), c.expected) << c.format;
    }
}

// The ScopedLogCapture member lives for the whole test body, so every log call in a TEST_F lands
// in capture_.sink().
class LogCaptureTest : public ::testing::Test {
protected:
    ScopedLogCapture capture_;
};

TEST_F(LogCaptureTest, RecordsCarrySubsystemCategoryAndLevel) {
    Log::driver().notice("helper handshake OK (XPC)");
    Log::smc().error("SMC bridge open attempt failed: %{public}s", std::string("no service"));
    Log::category("custom").notice("x");

    const auto records = capture_.sink().records();
    ASSERT_EQ(records.size(), 3u);
    // notice is recorded at LogLevel::defaultLevel, and both records carry the same subsystem
    // string.
    EXPECT_EQ(records[0], (LogRecord{"com.brevanto.app", "driver", LogLevel::defaultLevel, "helper handshake OK (XPC)"}));
    EXPECT_EQ(records[1], (LogRecord{"com.brevanto.app", "smc", LogLevel::error,
                                     "SMC bridge open attempt failed: no service"}));
    EXPECT_EQ(records[2].category, "custom");
    // categoryName is read from the accessors without logging anything.
    EXPECT_EQ(Log::lifecycle().categoryName(), "lifecycle");
    EXPECT_EQ(Log::engine().categoryName(), "engine");
    EXPECT_EQ(Log::alerts().categoryName(), "alerts");
}

// The arguments are typed values, not strings. With a comma-decimal locale active, every decimal
// point in the output must still be a dot.
TEST_F(LogCaptureTest, NumbersAreLocaleFree) {
    test::CommaLocaleGuard guard;
    ASSERT_TRUE(guard.active()) << "no comma-decimal locale installed (de_DE.UTF-8 expected)";

    // %.1f of 23.45 is expected as 23.4, %{public}@ of 900.0 as "900.0", and a bool under %s as
    // "true".
    Log::engine().notice("t %{public}.1f d %d f %f s %{public}@ b %s", 23.45, 1234567, 0.5, 900.0, true);
    // A double under %d is truncated (2.9 gives 2), and the uint64 maximum under %d prints
    // unsigned and in full.
    Log::engine().notice("%.2f %d %d %x %X %e", 0.125, 2.9, std::numeric_limits<std::uint64_t>::max(), 255, 255, 1500.0);
    // Zero padding keeps the sign first (-0042), a Described argument prints its logDescription,
    // and a null const char* prints (null).
    Log::engine().notice("%05d|%5.1f|%s|%s", -42, 3.14159, Described{}, static_cast<const char*>(nullptr));

    const auto messages = capture_.sink().messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "t 23.4 d 1234567 f 0.500000 s 900.0 b true");
    EXPECT_EQ(messages[1], "0.12 2 18446744073709551615 ff FF 1.500000e+03");
    EXPECT_EQ(messages[2], "-0042|  3.1|described thing|(null)");
}

// contains matches substrings, so both the full message and "overheat" hit, and clear empties the
// record list.
TEST_F(LogCaptureTest, CaptureHelpers) {
    Log::alerts().notice("overheat at %d", 95);
    EXPECT_TRUE(capture_.sink().contains("overheat at 95"));
    EXPECT_TRUE(capture_.sink().contains("overheat"));
    EXPECT_FALSE(capture_.sink().contains("underheat"));
    capture_.sink().clear();
    EXPECT_TRUE(capture_.sink().records().empty());
}

// The inner capture takes the records while it lives. After its destructor the outer one receives
// again, and it never saw "inner".
TEST(LogSinkTest, NestedCapturesRestoreThePreviousSink) {
    ScopedLogCapture outer;
    {
        ScopedLogCapture inner;
        Log::engine().notice("inner");
        EXPECT_EQ(inner.sink().messages(), std::vector<std::string>{"inner"});
    }
    Log::engine().notice("outer");
    EXPECT_EQ(outer.sink().messages(), std::vector<std::string>{"outer"});
}

// setSink(nullptr) selects the built-in sink. Each line is the subsystem, the category in
// brackets, "error: " for errors only, then the message and a newline, so notice lines carry no
// level word.
TEST(LogSinkTest, DefaultSinkWritesToStandardError) {
    Log::setSink(nullptr);
    ::testing::internal::CaptureStderr();
    Log::smc().error("reopen failed after %d tries", 3);
    Log::engine().notice("helper XPC connection lost — refreshing helper state");
    const std::string output = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("com.brevanto.app[smc] error: reopen failed after 3 tries\n"), std::string::npos) << output;
    EXPECT_NE(output.find("com.brevanto.app[engine] helper XPC connection lost — refreshing helper state\n"),
              std::string::npos)
        << output;
}

TEST(LogSinkTest, SinkSwapWhileOtherThreadsLog) {
    auto first = std::make_shared<CapturingLogSink>();
    auto second = std::make_shared<CapturingLogSink>();
    Log::setSink(first);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&started, t] {
            ++started;
            for (int i = 0; i < kPerThread; ++i) Log::engine().notice("thread %d message %d", t, i);
        });
    }
    while (started.load() < kThreads) std::this_thread::yield();
    // All threads have started, so their messages race this swap and each may reach either sink.
    Log::setSink(second);
    for (auto& thread : threads) thread.join();
    // Resets to the default sink so neither capturing sink stays installed after the test.
    Log::setSink(nullptr);

    // Every message reaches exactly one of the two sinks, whole.
    EXPECT_EQ(first->records().size() + second->records().size(), static_cast<std::size_t>(kThreads * kPerThread));
    // rfind at position 0 checks for the "thread " prefix, so a torn or interleaved message fails
    // the check.
    for (const auto& m : second->messages()) EXPECT_EQ(m.rfind("thread ", 0), 0u) << m;
}

}  // namespace
}  // namespace brevanto
