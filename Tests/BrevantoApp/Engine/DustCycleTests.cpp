/*
 * Tests DustCycle's fixed pattern of fan levels and its verdict function. The verdict turns
 * elapsed time, temperature and helper presence into a run order, the finish or one of two aborts,
 * and the table fixes which of these wins.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BrevantoApp/Engine/DustCycle.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using Verdict = DustCycle::Verdict;

// Builds a Duration from milliseconds so rows can sit one millisecond before a step boundary.
Duration ms(long long millis) { return std::chrono::milliseconds(millis); }

TEST(DustCycle, PatternAlternatesHighAndLowForTwentyFiveSeconds) {
    const auto& pattern = DustCycle::pattern();
    ASSERT_EQ(pattern.size(), 10u);
    Duration total{};
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Even indices must be the high steps and odd ones the low steps; the streamed index names
        // a failing step.
        EXPECT_EQ(pattern[i], (i % 2 == 0 ? DustCycle::Step{0.8, 3s} : DustCycle::Step{0.3, 2s})) << i;
        total += pattern[i].duration;
    }
    EXPECT_EQ(total, DustCycle::totalDuration);
    EXPECT_EQ(DustCycle::totalDuration, 25s);
}

TEST(DustCycle, VerdictTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Duration elapsed;
        double temp;
        bool helper;
        Verdict expected;
    };
    // A run row holds the step's level, its index and the time left of the whole cycle. At 2999 ms
    // step 0 still runs with 25 s − 2.999 s = 22.001 s left, and at 24900 ms step 9 runs with 100
    // ms left. Heat wins over the end of the cycle, and a lost helper wins over both.
    const Case cases[] = {
        {0s, 50.0, true, Verdict::run(0.8, 0, 25s)},
        {ms(2999), 50.0, true, Verdict::run(0.8, 0, ms(22001))},
        {3s, 50.0, true, Verdict::run(0.3, 1, 22s)},
        {ms(4999), 50.0, true, Verdict::run(0.3, 1, ms(20001))},
        {5s, 50.0, true, Verdict::run(0.8, 2, 20s)},
        {ms(24900), 50.0, true, Verdict::run(0.3, 9, ms(100))},
        {25s, 50.0, true, Verdict::finished()},
        {60s, 50.0, true, Verdict::finished()},
        // Too hot, from the start or at any time; a temperature that is no number too.
        {10s, 85.0, true, Verdict::abortOverTemp()},
        {10s, 84.99, true, Verdict::run(0.8, 4, 15s)},
        {0s, nan, true, Verdict::abortOverTemp()},
        {30s, 90.0, true, Verdict::abortOverTemp()},
        // The helper check comes first, also after the end.
        {10s, 90.0, false, Verdict::abortHelperLost()},
        {30s, 50.0, false, Verdict::abortHelperLost()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DustCycle::verdict(c.elapsed, c.temp, c.helper), c.expected)
            << "elapsed " << c.elapsed.count() << " ns, " << c.temp << " C, helper " << c.helper;
    }
}

}  // namespace
}  // namespace brevanto
