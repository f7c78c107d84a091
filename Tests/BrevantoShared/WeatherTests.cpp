/*
 * Tests the weather model through five groups of checks. The first covers the five
 * WeatherCondition cases, with their raw, display and symbol strings and their JSON form. The
 * second covers the ordered rules by which resolve picks a condition from temperature, trend, fan
 * duty, workload boost and a hot threshold. The third covers the Holt smoother, which keeps a
 * level and a per-sample trend and projects within fixed bounds. The last two cover the snapshot
 * placeholder and equality, and the forecast lines in Celsius or Fahrenheit. Most suites feed NaN,
 * infinite and huge values to show that nothing throws and no state goes non-finite.
 */
#include "BrevantoShared/Weather.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

#include "Support/TestSupport.h"

namespace brevanto {
namespace {

using test::kNaN;
using test::kInf;
// The largest finite double: kHuge + kHuge or kHuge − (−kHuge) overflows to infinity, so it checks
// that smoothing and whole-degree formatting stay finite or clamp.
constexpr double kHuge = std::numeric_limits<double>::max();

// MARK: - WeatherCondition

TEST(WeatherConditionTest, CasesNamesAndSymbols) {
    // One row per case, in the order allCases must return them; the raw string is also exactly
    // what the JSON encoding holds.
    struct Row {
        WeatherCondition condition;
        const char* raw;
        const char* display;
        const char* symbol;
    };
    const Row rows[] = {
        {WeatherCondition::clear, "clear", "Clear", "sun.max.fill"},
        {WeatherCondition::building, "building", "Building", "cloud.sun.fill"},
        {WeatherCondition::heatFront, "heatFront", "Heat Front", "wind"},
        {WeatherCondition::storm, "storm", "Storm", "cloud.bolt.fill"},
        {WeatherCondition::cooldown, "cooldown", "Cooldown", "cloud.fill"},
    };
    const auto all = WeatherCondition::allCases();
    // ASSERT rather than EXPECT because the loop indexes rows by positions in all, and a longer
    // all would read past the array.
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(all[i], row.condition);
        EXPECT_EQ(row.condition.rawValue(), row.raw);
        EXPECT_EQ(row.condition.displayName(), row.display);
        EXPECT_EQ(row.condition.symbolName(), row.symbol);
        // fromRawValue must invert rawValue for every case.
        EXPECT_EQ(WeatherCondition::fromRawValue(row.raw), row.condition);

        // The conversion goes through nlohmann's to_json lookup for WeatherCondition; the encoding
        // is a bare JSON string, not an object.
        const nlohmann::json encoded = row.condition;
        EXPECT_EQ(encoded, nlohmann::json(row.raw));
        EXPECT_EQ(encoded.get<WeatherCondition>(), row.condition);
    }
    // Matching is case-sensitive: "Storm" is the display name, not a raw value, so it yields
    // nullopt, as does the empty string.
    EXPECT_EQ(WeatherCondition::fromRawValue("Storm"), std::nullopt);
    EXPECT_EQ(WeatherCondition::fromRawValue(""), std::nullopt);
    // Decoding throws a json exception both for an unknown string and for a value that is not a
    // string at all.
    EXPECT_THROW(nlohmann::json("hail").get<WeatherCondition>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json(3).get<WeatherCondition>(), nlohmann::json::exception);

    // The set needs a std::hash for WeatherCondition; five entries show hash and equality tell all
    // five cases apart.
    std::unordered_set<WeatherCondition> set(all.begin(), all.end());
    EXPECT_EQ(set.size(), 5u);
}

// The cases pin each threshold at and just under its edge. Storm needs temperature at least hot
// and duty at least 0.8. Heat front follows when the trend is at least 1.5, or at least 0.8 with a
// boost of at least 0.3. Building follows at a trend of at least 0.3, cooldown at −0.5 or lower,
// and clear takes the rest.
TEST(WeatherConditionTest, ResolveTakesTheFirstRuleThatHolds) {
    // Fields follow resolve's argument order, with hot as the temperature threshold for storm.
    struct Case {
        double temp, trend, duty, boost, hot;
        WeatherCondition expected;
    };
    // Example: {60, 1.0, 0, 0.3, 72} is under the 1.5 trend but reaches 0.8 with boost 0.3, so
    // heat front; with boost 0.29 it is building, since 1.0 ≥ 0.3.
    const Case cases[] = {
        {95, -5, 0.8, 0, 95, WeatherCondition::storm},        // hot and fans high, whatever the trend
        {95, 3, 0.8, 1, 95, WeatherCondition::storm},
        {95, 0, 0.79, 0, 95, WeatherCondition::clear},        // falls through to the trend rules
        {95, 1.5, 0.79, 0, 95, WeatherCondition::heatFront},
        {94.99, 0, 1.0, 0, 95, WeatherCondition::clear},
        {60, 1.5, 0, 0, 72, WeatherCondition::heatFront},
        {60, 1.49, 0, 0, 72, WeatherCondition::building},
        {60, 1.0, 0, 0.3, 72, WeatherCondition::heatFront},
        {60, 1.0, 0, 0.29, 72, WeatherCondition::building},
        {60, 0.8, 0, 0.3, 72, WeatherCondition::heatFront},
        {60, 0.79, 0, 0.3, 72, WeatherCondition::building},
        {60, 0.3, 0, 0, 72, WeatherCondition::building},
        {60, 0.29, 0, 0, 72, WeatherCondition::clear},
        {60, -0.5, 0, 0, 72, WeatherCondition::cooldown},
        {60, -0.49, 0, 0, 72, WeatherCondition::clear},
        // Readings that are not numbers satisfy no rule.
        {kNaN, kNaN, kNaN, kNaN, kNaN, WeatherCondition::clear},
        {kNaN, 2, 1, 0, 72, WeatherCondition::heatFront},
        {80, kNaN, 1, 0, 72, WeatherCondition::storm},
        {kInf, 0, 1, 0, 72, WeatherCondition::storm},
        {60, -kInf, 0, 0, 72, WeatherCondition::cooldown},
    };
    // Any comparison with NaN is false, so a NaN temperature can never reach storm and falls to
    // the trend rules, while an infinite temperature passes the hot test.
    for (const Case& c : cases) {
        EXPECT_EQ(WeatherCondition::resolve(c.temp, c.trend, c.duty, c.boost, c.hot), c.expected)
            << "temp " << c.temp << " trend " << c.trend << " duty " << c.duty << " boost " << c.boost;
    }
}

// MARK: - HoltSmoother

TEST(HoltSmootherTest, FirstUpdateSetsTheLevelThenSmooths) {
    // Alpha 0.35 weights the new reading in the level; beta 0.1 weights the new level change in
    // the trend; all state starts at zero.
    HoltSmoother smoother(0.35, 0.1);
    EXPECT_EQ(smoother.level, 0);
    EXPECT_EQ(smoother.trendPerSample, 0);
    EXPECT_EQ(smoother.alpha, 0.35);
    EXPECT_EQ(smoother.beta, 0.1);
    EXPECT_EQ(smoother.sampleCount, 0);

    // The first finite reading becomes the level outright with no trend, so smoothing does not
    // start from zero and projected returns 60 for any horizon.
    smoother.update(60);
    EXPECT_EQ(smoother.level, 60);
    EXPECT_EQ(smoother.trendPerSample, 0);
    EXPECT_EQ(smoother.sampleCount, 1);
    EXPECT_EQ(smoother.projected(1800), 60);

    smoother.update(70);  // level 0.35·70 + 0.65·60, trend 0.1·(63.5 − 60)
    // 0.35·70 + 0.65·60 = 24.5 + 39 = 63.5, and the trend is 0.1·3.5 + 0.9·0 = 0.35.
    EXPECT_DOUBLE_EQ(smoother.level, 63.5);
    EXPECT_DOUBLE_EQ(smoother.trendPerSample, 0.35);
    EXPECT_EQ(smoother.sampleCount, 2);

    smoother.update(70);  // level 0.35·70 + 0.65·(63.5 + 0.35), trend 0.1·Δlevel + 0.9·0.35
    // The previous level plus trend is 63.85, giving a level of 24.5 + 41.5025 = 66.0025 and a
    // trend of 0.1·2.5025 + 0.315 = 0.56525.
    EXPECT_DOUBLE_EQ(smoother.level, 0.35 * 70 + 0.65 * 63.85);
    EXPECT_DOUBLE_EQ(smoother.trendPerSample, 0.1 * (smoother.level - 63.5) + 0.9 * 0.35);
    EXPECT_EQ(smoother.sampleCount, 3);
}

// The cases show the swing, trend × ahead, held to ±12 and the result held to [0, 120]. Example:
// 0.01 × 1800 = 18 is held to 12, giving 72, while 0.002 × 1800 = 3.6 gives 63.6. A NaN swing
// counts as zero, and a negative ahead is not rejected: 0.5 × −10 gives 55.
TEST(HoltSmootherTest, ProjectionIsBounded) {
    struct Case {
        double level, trend, ahead, expected;
    };
    const Case cases[] = {
        {115, 0.5, 1800, 120},  // swing held to 12, result to 120
        {5, -1, 1800, 0},
        {60, 0.01, 1800, 72},   // 18 held to 12
        {60, -0.01, 1800, 48},
        {60, 0.002, 1800, 63.6},
        {60, 0.5, 0, 60},
        {60, 0.5, -10, 55},
        {60, 0, kInf, 60},      // ∞ × 0 is no swing
        {60, 0.5, kInf, 72},
        {60, 0.5, kNaN, 60},
        {150, 0, 0, 120},
        {-20, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh smoother per case with level and trend written directly, so projection is
        // checked apart from update.
        HoltSmoother smoother(0.35, 0.1);
        smoother.level = c.level;
        smoother.trendPerSample = c.trend;
        EXPECT_DOUBLE_EQ(smoother.projected(c.ahead), c.expected)
            << "level " << c.level << " trend " << c.trend << " ahead " << c.ahead;
    }
}

// The cases give trendPerSample × 60 ÷ interval: 0.05 × 60 ÷ 1 = 3.0 and ÷ 2 = 1.5.
TEST(HoltSmootherTest, TrendPerMinute) {
    HoltSmoother smoother(0.35, 0.1);
    smoother.trendPerSample = 0.05;
    EXPECT_DOUBLE_EQ(smoother.trendPerMinute(1), 3.0);
    EXPECT_DOUBLE_EQ(smoother.trendPerMinute(2), 1.5);
    // Zero, negative, NaN and −∞ intervals all give 0 instead of an infinite, NaN or sign-flipped
    // rate.
    for (double interval : {0.0, -1.0, kNaN, -kInf}) {
        EXPECT_EQ(smoother.trendPerMinute(interval), 0) << interval;
    }
    // An infinite interval also gives 0.
    EXPECT_EQ(smoother.trendPerMinute(kInf), 0);
}

// Non-finite readings are skipped whole: no counter, level or trend moves.
TEST(HoltSmootherTest, BadReadingsDoNotPoisonTheState) {
    HoltSmoother smoother(0.35, 0.1);
    smoother.update(kNaN);  // not even a first value
    EXPECT_EQ(smoother.sampleCount, 0);
    smoother.update(60);
    smoother.update(62);
    // A copy of the whole state, compared through HoltSmoother's operator==.
    const HoltSmoother before = smoother;
    for (double bad : {kNaN, kInf, -kInf}) smoother.update(bad);
    EXPECT_EQ(smoother, before);

    smoother.update(64);  // carries on as if the bad readings never came
    // Applying 64 to the saved copy must give the same state, so the skipped readings leave no
    // trace that alters later smoothing.
    HoltSmoother reference = before;
    reference.update(64);
    EXPECT_EQ(smoother, reference);
    EXPECT_TRUE(std::isfinite(smoother.projected(1800)));
}

// A plain difference between kHuge and −kHuge is infinite, so this requires level and trend to
// stay finite after each of 50 alternating updates.
TEST(HoltSmootherTest, HugeReadingsKeepTheStateFinite) {
    HoltSmoother smoother(0.35, 0.1);
    for (int i = 0; i < 50; ++i) {
        // −kHuge on i = 0, 3, 6, … and +kHuge otherwise, so the sign flips often.
        smoother.update(i % 3 == 0 ? -kHuge : kHuge);
        ASSERT_TRUE(std::isfinite(smoother.level)) << i;
        ASSERT_TRUE(std::isfinite(smoother.trendPerSample)) << i;
    }
    // Even after these extremes the projection stays inside [0, 120].
    const double projection = smoother.projected(1800);
    EXPECT_GE(projection, 0.0);
    EXPECT_LE(projection, 120.0);
    smoother.update(60);
    EXPECT_TRUE(std::isfinite(smoother.level));
}

// MARK: - WeatherSnapshot

TEST(WeatherSnapshotTest, PlaceholderAndEquality) {
    // placeholder returns a reference to one shared instance, so its address is the same on each
    // call.
    const WeatherSnapshot& placeholder = WeatherSnapshot::placeholder();
    EXPECT_EQ(&placeholder, &WeatherSnapshot::placeholder());
    EXPECT_EQ(placeholder.condition, WeatherCondition::clear);
    EXPECT_EQ(placeholder.temperature, 0);
    EXPECT_EQ(placeholder.trendPerMinute, 0);
    EXPECT_EQ(placeholder.projected30Min, 0);
    EXPECT_EQ(placeholder.forecastLine, "\xE2\x80\x94");  // one em dash
    EXPECT_FALSE(placeholder.outlookLine.has_value());
    EXPECT_TRUE(placeholder.hourly.empty());

    // Equality covers outlookLine, the hourly entries, and each entry's isForecast flag: changing
    // any one makes the snapshots differ.
    WeatherSnapshot other = placeholder;
    EXPECT_EQ(other, placeholder);
    other.outlookLine = "Builds usually arrive around 2p, typical peak 79\xC2\xB0";
    EXPECT_NE(other, placeholder);
    other = placeholder;
    // The last brace field, false, is the isForecast flag flipped below.
    other.hourly.push_back({0, "now", 61.5, false});
    EXPECT_NE(other, placeholder);
    WeatherSnapshot forecastHour = other;
    forecastHour.hourly[0].isForecast = true;
    EXPECT_NE(forecastHour, other);
}

// MARK: - Forecast lines

TEST(WeatherCopyTest, ForecastLinesUseTheirFixedTextsInAnyLocale) {
    // The guard is held for the whole test, so each line is built while the locale it sets is in
    // force.
    test::CommaLocaleGuard comma;
    struct Case {
        WeatherCondition condition;
        double temperature, trend, projected;
        const char* line;
    };
    // Clear and cooldown lines are fixed texts. Building quotes the trend to one decimal after a
    // literal "+". Heat front quotes the projection in whole degrees, rounded half away from zero:
    // 84.5 → 85 and −0.5 → −1. Storm quotes the temperature the same way. A non-finite figure
    // prints "--", and a figure beyond the 64-bit range prints the 64-bit limit.
    const Case cases[] = {
        {WeatherCondition::clear, 60, 0.1, 61, "Clear \xC2\xB7 steady"},
        {WeatherCondition::cooldown, 60, -1, 50, "Cooling: clearing shortly"},
        {WeatherCondition::building, 60, 0.46, 65, "Warming: trending +0.5\xC2\xB0/min"},
        {WeatherCondition::building, 60, 1.25, 65, "Warming: trending +1.2\xC2\xB0/min"},  // C rounding of 1.25
        {WeatherCondition::building, 60, 12.0, 65, "Warming: trending +12.0\xC2\xB0/min"},
        {WeatherCondition::building, 60, -0.4, 65, "Warming: trending +-0.4\xC2\xB0/min"},  // "+" is fixed text
        {WeatherCondition::heatFront, 60, 2, 84.5, "Heat front: likely 85\xC2\xB0 within 30 min"},
        {WeatherCondition::heatFront, 60, 2, 84.49, "Heat front: likely 84\xC2\xB0 within 30 min"},
        {WeatherCondition::heatFront, 60, 2, -0.5, "Heat front: likely -1\xC2\xB0 within 30 min"},
        {WeatherCondition::storm, 95.5, 0, 100, "Storm: fans answering, 96\xC2\xB0 holding"},
        {WeatherCondition::storm, 95.49, 0, 100, "Storm: fans answering, 95\xC2\xB0 holding"},
        // Whole-degree figures that cannot be computed, or exceed a 64-bit integer.
        {WeatherCondition::storm, kNaN, 0, 100, "Storm: fans answering, --\xC2\xB0 holding"},
        {WeatherCondition::storm, kInf, 0, 100, "Storm: fans answering, --\xC2\xB0 holding"},
        {WeatherCondition::heatFront, 60, 2, -kInf, "Heat front: likely --\xC2\xB0 within 30 min"},
        {WeatherCondition::storm, kHuge, 0, 100, "Storm: fans answering, 9223372036854775807\xC2\xB0 holding"},
        {WeatherCondition::heatFront, 60, 2, -1e300, "Heat front: likely -9223372036854775808\xC2\xB0 within 30 min"},
    };
    // The condition's raw value names a failing case.
    for (const Case& c : cases) {
        EXPECT_EQ(WeatherCopy::forecastLine(c.condition, c.temperature, c.trend, c.projected), c.line)
            << c.condition.rawValue();
    }
}

// The line written again in °F from the figure it quotes: the number
// converted (a rate without the offset) and the unit named.
TEST(WeatherCopyTest, InFahrenheitTheFigureIsConvertedAndTheUnitNamed) {
    // Same guard as above, so Fahrenheit formatting is checked under the same locale.
    test::CommaLocaleGuard comma;
    struct Case {
        WeatherCondition condition;
        double temperature, trend, projected;
        // The number the line quotes: none for clear and cooldown, the trend for building, the
        // projection for heat front, and the temperature for storm.
        std::optional<double> figure;
        const char* fahrenheit;
    };
    // A rate is only scaled: 1.5 × 1.8 = 2.7. Temperatures add the offset: 95 × 1.8 + 32 = 203 and
    // 90 × 1.8 + 32 = 194.
    const Case cases[] = {
        {WeatherCondition::clear, 60, 0.1, 61, std::nullopt, "Clear \xC2\xB7 steady"},
        {WeatherCondition::cooldown, 60, -1, 50, std::nullopt, "Cooling: clearing shortly"},
        {WeatherCondition::building, 60, 1.5, 65, 1.5, "Warming: trending +2.7\u00B0F/min"},
        {WeatherCondition::heatFront, 60, 2, 95, 95, "Heat front: likely 203\u00B0F within 30 min"},
        {WeatherCondition::heatFront, 60, 2, 84.4, 84.4, "Heat front: likely 184\u00B0F within 30 min"},  // 183.92
        {WeatherCondition::storm, 90, 0, 100, 90, "Storm: fans answering, 194\u00B0F holding"},
        {WeatherCondition::storm, kNaN, 0, 100, kNaN, "Storm: fans answering, --\u00B0F holding"},
    };
    for (const Case& c : cases) {
        const auto figure = WeatherCopy::forecastFigure(c.condition, c.temperature, c.trend, c.projected);
        EXPECT_EQ(figure.has_value(), c.figure.has_value()) << c.condition.rawValue();
        // NaN never equals NaN, so for a NaN figure only its presence is compared; the line then
        // shows "--".
        if (figure && !std::isnan(*c.figure)) {
            EXPECT_EQ(*figure, *c.figure) << c.condition.rawValue();
        }
        // This overload takes the figure and a flag that selects Fahrenheit.
        EXPECT_EQ(WeatherCopy::forecastLine(c.condition, figure, true), c.fahrenheit) << c.condition.rawValue();
        // In Celsius the same figure gives the engine's line.
        EXPECT_EQ(WeatherCopy::forecastLine(c.condition, figure, false),
                  WeatherCopy::forecastLine(c.condition, c.temperature, c.trend, c.projected))
            << c.condition.rawValue();
    }
}

}  // namespace
}  // namespace brevanto
