#include "BrevantoShared/ThermalTrend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>
#include "Support/TestSupport.h"

namespace brevanto {
namespace {

using Sample = ThermalTrend::Sample;

using test::kNaN;
using test::kInf;

// `count` evenly spaced samples starting at `t0`, each `dTemp` warmer than the last.
std::vector<Sample> ramp(int count, double dt, double dTemp, double base = 50.0, double t0 = 1000.0) {
    std::vector<Sample> samples;
    for (int i = 0; i < count; ++i) samples.push_back({t0 + dt * i, base + dTemp * i});
    return samples;
}

TEST(ThermalTrendTest, SymbolsAndLabels) {
    EXPECT_EQ(ThermalTrend::rising(4.0).sfSymbolName(), "arrow.up.right");
    EXPECT_EQ(ThermalTrend::rising(4.0).label(), "Rising");
    EXPECT_EQ(ThermalTrend::steady().sfSymbolName(), "arrow.right");
    EXPECT_EQ(ThermalTrend::steady().label(), "Steady");
    EXPECT_EQ(ThermalTrend::cooling().sfSymbolName(), "arrow.down.right");
    EXPECT_EQ(ThermalTrend::cooling().label(), "Cooling");
    EXPECT_EQ(ThermalTrend(), ThermalTrend::steady());
}

TEST(ThermalTrendTest, EqualityComparesCaseAndEstimate) {
    EXPECT_EQ(ThermalTrend::rising(), ThermalTrend::rising(std::nullopt));
    EXPECT_EQ(ThermalTrend::rising(5.0), ThermalTrend::rising(5.0));
    EXPECT_NE(ThermalTrend::rising(5.0), ThermalTrend::rising(5.5));
    EXPECT_NE(ThermalTrend::rising(5.0), ThermalTrend::rising());
    EXPECT_NE(ThermalTrend::rising(), ThermalTrend::steady());
    EXPECT_NE(ThermalTrend::steady(), ThermalTrend::cooling());
}

// 9.375 s steps with 0.125 °C steps make exactly 0.8 °C per minute, so the
// threshold itself is tested rather than a neighbour of it.
struct SlopeCase {
    const char* name;
    std::vector<Sample> samples;
    ThermalTrend::Kind expected;
};

TEST(ThermalTrendTest, FitSlopeAndSampleRules) {
    const std::vector<SlopeCase> cases = {
        {"no samples", {}, ThermalTrend::Kind::steady},
        {"exactly +0.8 per minute", ramp(8, 9.375, 0.125), ThermalTrend::Kind::rising},
        {"exactly -0.8 per minute", ramp(8, 9.375, -0.125), ThermalTrend::Kind::cooling},
        {"+0.79 per minute", ramp(8, 9.375, 0.79 * 9.375 / 60), ThermalTrend::Kind::steady},
        {"-0.79 per minute", ramp(8, 9.375, -0.79 * 9.375 / 60), ThermalTrend::Kind::steady},
        {"seven steep samples over 60 s", ramp(7, 10, 5), ThermalTrend::Kind::steady},
        {"eight steep samples over 29 s", ramp(8, 29.0 / 7, 5), ThermalTrend::Kind::steady},
        {"eight steep samples over 30 s", ramp(8, 30.0 / 7, 5), ThermalTrend::Kind::rising},
        {"all at one time", std::vector<Sample>(10, Sample{1000, 60}), ThermalTrend::Kind::steady},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThermalTrend::fit(c.samples, 200).kind(), c.expected) << c.name;
    }
}

TEST(ThermalTrendTest, OnlyTheNewestTwoMinutesCountInAnyOrder) {
    // A steep fall long ago, listed first, then a rise over the last 70 s, shuffled.
    std::vector<Sample> samples = ramp(20, 5, -3.0, 90.0, 700.0);  // t 700...795
    std::vector<Sample> rise = ramp(8, 10, 0.5, 50.0, 1000.0);     // t 1000...1070, +3 °C/min
    std::swap(rise[0], rise[6]);
    std::swap(rise[2], rise[7]);
    samples.insert(samples.end(), rise.begin(), rise.end());
    EXPECT_TRUE(ThermalTrend::fit(samples, 200).isRising());

    // A sample exactly 120 s older than the newest still counts: with it the
    // window has eight samples, without it only seven.
    std::vector<Sample> edge = ramp(7, 10, 0.5, 53.0, 1010.0);   // t 1010...1070
    edge.push_back({1070 - 120, 52.0});                          // t 950
    edge.push_back({1070 - 120.5, 0.0});                         // just outside
    EXPECT_TRUE(ThermalTrend::fit(edge, 200).isRising());
    edge.erase(edge.end() - 2);
    EXPECT_TRUE(ThermalTrend::fit(edge, 200).isSteady());
}

TEST(ThermalTrendTest, EqualTimesKeepListOrderForTheLastTemperature) {
    // The estimate measures the gap from the last kept sample after sorting; of
    // several samples at the newest time, the last one in the list is last.
    std::vector<Sample> samples = ramp(8, 7.5, 0.25);  // +2 °C/min, t 1000...1052.5
    for (int i = 0; i < 30; ++i) samples.push_back({1052.5, 51.0 + 0.05 * (i % 7)});
    samples.push_back({1052.5, 52.0});
    samples.push_back({1052.5, 51.75});
    const ThermalTrend trend = ThermalTrend::fit(samples, 61.75);
    ASSERT_TRUE(trend.isRising());
    ASSERT_TRUE(trend.etaMinutes().has_value());

    // The same set with the last two swapped: same slope, gap from 52.0 instead of 51.75.
    std::swap(samples[samples.size() - 1], samples[samples.size() - 2]);
    const ThermalTrend swapped = ThermalTrend::fit(samples, 61.75);
    ASSERT_TRUE(swapped.etaMinutes().has_value());
    EXPECT_DOUBLE_EQ(*trend.etaMinutes() / *swapped.etaMinutes(), 10.0 / 9.75);
}

TEST(ThermalTrendTest, MinutesToTheCeiling) {
    // 2 °C per minute, the last sample at 51.75 °C.
    const std::vector<Sample> samples = ramp(8, 7.5, 0.25);
    struct Case {
        double ceiling;
        std::optional<double> eta;
    };
    const Case cases[] = {
        {61.75, 5.0},            // 10 °C below: five minutes
        {51.75 + 120, 60.0},     // exactly an hour still counts
        {51.75 + 130, std::nullopt},
        {51.75, std::nullopt},   // at the ceiling
        {40.0, std::nullopt},    // above it
        {kNaN, std::nullopt},
        {kInf, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThermalTrend::fit(samples, c.ceiling), ThermalTrend::rising(c.eta)) << "ceiling " << c.ceiling;
    }
}

TEST(ThermalTrendTest, UnusableSamplesAreLeftOut) {
    std::vector<Sample> samples = ramp(8, 7.5, 0.25);
    // A NaN or infinite temperature, and a NaN or infinite time (which would
    // otherwise become the newest time or break the ordering), are skipped.
    samples.insert(samples.begin() + 3, Sample{1020, kNaN});
    samples.insert(samples.begin() + 5, Sample{kNaN, 55});
    samples.push_back({kInf, 55});
    samples.push_back({1030, -kInf});
    samples.push_back({-kInf, 55});
    EXPECT_EQ(ThermalTrend::fit(samples, 61.75), ThermalTrend::rising(5.0));

    const std::vector<Sample> allBad(12, Sample{kNaN, kNaN});
    EXPECT_EQ(ThermalTrend::fit(allBad, 90), ThermalTrend::steady());
}

TEST(ThermalTrendTest, HugeValuesGiveATrendWithoutFaults) {
    constexpr double huge = std::numeric_limits<double>::max();
    std::vector<Sample> temps;
    for (int i = 0; i < 10; ++i) temps.push_back({1000.0 + 10 * i, (i % 2 ? 1 : -1) * huge});
    const ThermalTrend a = ThermalTrend::fit(temps, 90);
    EXPECT_FALSE(a.etaMinutes().has_value());

    std::vector<Sample> times;
    for (int i = 0; i < 10; ++i) times.push_back({huge - 1e300 * (9 - i), 50.0 + i});
    const ThermalTrend b = ThermalTrend::fit(times, 90);
    if (b.etaMinutes()) {
        EXPECT_TRUE(std::isfinite(*b.etaMinutes()));
    }

    // A steep but finite rise from far below the ceiling: the estimate stays bounded.
    const ThermalTrend c = ThermalTrend::fit(ramp(8, 10, 1e300), huge);
    ASSERT_TRUE(c.isRising());
    if (c.etaMinutes()) {
        EXPECT_LE(*c.etaMinutes(), 60.0);
    }
}

}  // namespace
}  // namespace brevanto
