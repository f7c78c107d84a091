/*
 * Checks number-to-text helpers that must ignore the process locale: fixed digits with printf
 * rounding, half-away-from-zero text and value, truncation, shortest round-trip text, plain
 * integers, and saturating conversions from double to integer. Every text test runs through the
 * FormatTest fixture, which installs a comma-decimal locale for its whole run, so a stray ',' or
 * digit grouping would fail the test. Special values are covered throughout: NaN, signed zero and
 * infinities.
 */
#include "Platform/Foundation/Format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "Support/TestSupport.h"

namespace brevanto {
namespace {

using test::kNaN;
using test::kInf;

// Holds one case: the value, the count of digits after the point, and the expected text.
struct TextCase {
    double value;
    int digits;
    const char* expected;
};

// Every case runs under a comma-decimal locale: the output must still use '.'.
class FormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT in SetUp fails the test before its body runs when the guard could not switch to
        // the locale. `guard_` is built before SetUp and lasts for the whole test.
        ASSERT_TRUE(guard_.active()) << "no comma-decimal locale installed (de_DE.UTF-8 expected)";
    }
    test::CommaLocaleGuard guard_;
};

// printf rounds half to even only on exact binary ties: 0.125 and 2.5 are exact. 23.45, 2.675 and
// 1.005 are stored just below their decimal ties, so they round down.
TEST_F(FormatTest, FixedFollowsPrintfRounding) {
    const TextCase cases[] = {
        {0.125, 2, "0.12"},   // exact tie, rounds to even
        {0.375, 2, "0.38"},   // exact tie, rounds to even
        {2.5, 0, "2"},        {3.5, 0, "4"},        {-2.5, 0, "-2"},
        {23.45, 1, "23.4"},   // binary value is just below the tie
        {0.15, 1, "0.1"},     {2.675, 2, "2.67"},   {1.005, 2, "1.00"},
        {1234.5678, 3, "1234.568"},                 {0.0, 2, "0.00"},
        {-0.0, 1, "-0.0"},    {-1.25, 1, "-1.2"},   {1e21, 0, "1000000000000000000000"},
        {42.0, -3, "42"},     // negative precision behaves as zero digits
        {kNaN, 2, "nan"},     {-kNaN, 2, "-nan"},   {kInf, 1, "inf"},     {-kInf, 0, "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format::fixed(c.value, c.digits), c.expected) << c.value << " digits " << c.digits;
    }
}

TEST_F(FormatTest, HalfAwayFromZeroText) {
    const TextCase cases[] = {
        {2.5, 0, "3"},     {-2.5, 0, "-3"},   {0.5, 0, "1"},     {1.4999, 0, "1"},
        {23.45, 1, "23.5"},                   {0.745 * 100, 0, "75"},
        {0.125, 2, "0.13"}, {-0.125, 2, "-0.13"}, {78.6, 0, "79"},  {36.04, 1, "36.0"},
        {1e20, 1, "100000000000000000000.0"},
        {kNaN, 1, "nan"}, {kInf, 0, "inf"}, {-kInf, 2, "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format::halfAwayFromZero(c.value, c.digits), c.expected) << c.value << " digits " << c.digits;
    }
}

TEST_F(FormatTest, RoundHalfAwayFromZeroValue) {
    EXPECT_EQ(Format::roundHalfAwayFromZero(2.5), 3.0);
    EXPECT_EQ(Format::roundHalfAwayFromZero(-2.5), -3.0);
    EXPECT_EQ(Format::roundHalfAwayFromZero(0.745, 2), 0.75);
    EXPECT_EQ(Format::roundHalfAwayFromZero(23.45, 1), 23.5);
    EXPECT_EQ(Format::roundHalfAwayFromZero(36.44, 1), 36.4);
    EXPECT_EQ(Format::roundHalfAwayFromZero(1e300, 3), 1e300);  // too large to scale: unchanged
    EXPECT_TRUE(std::isnan(Format::roundHalfAwayFromZero(kNaN, 1)));
    EXPECT_EQ(Format::roundHalfAwayFromZero(-kInf, 1), -kInf);
}

// Digits are cut toward zero for both signs, so 1.999999 gives 1.99 rather than rounding to 2.00,
// and −900.99 gives −900.
TEST_F(FormatTest, TruncatedCutsTowardZero) {
    const TextCase cases[] = {
        {900.99, 0, "900"}, {-900.99, 0, "-900"}, {2.79, 1, "2.7"},  {-2.79, 1, "-2.7"},
        {1.999999, 2, "1.99"}, {5.0, 2, "5.00"}, {kNaN, 0, "nan"}, {kInf, 0, "inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format::truncated(c.value, c.digits), c.expected) << c.value << " digits " << c.digits;
    }
}

// Whole numbers keep ".0", and exponent form appears at 1e-05 and 1e16. 0.1 + 0.2 needs all 17
// digits to read back as the same double. A negative NaN prints as "nan" here, unlike fixed().
TEST_F(FormatTest, ShortestRoundTripText) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {1200.0, "1200.0"}, {-5.0, "-5.0"},  {0.1, "0.1"},     {0.5, "0.5"},     {0.0, "0.0"},
        {-0.0, "-0.0"},     {100000.0, "100000.0"},            {1234.5678, "1234.5678"},
        {0.0001, "0.0001"}, {1e-05, "1e-05"}, {1e16, "1e+16"},  {1e300, "1e+300"},
        {0.1 + 0.2, "0.30000000000000004"},  {kNaN, "nan"},    {-kNaN, "nan"},   {kInf, "inf"},
        {-kInf, "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format::shortest(c.value), c.expected);
    }
}

TEST_F(FormatTest, IntegerText) {
    EXPECT_EQ(Format::integer(0), "0");
    EXPECT_EQ(Format::integer(1234567), "1234567");  // no grouping under a grouping locale
    EXPECT_EQ(Format::integer(-42), "-42");
    // LLONG_MIN prints exactly, with all 19 digits.
    EXPECT_EQ(Format::integer(LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(Format::integer(LLONG_MAX), "9223372036854775807");
}

// NaN gives 0, and fractions are cut toward zero (−0.5 gives 0). 9223372036854775808.0 is 2^63,
// one past LLONG_MAX, so it clamps, while −2^63 equals LLONG_MIN exactly. 2147483647.9 cuts to
// INT_MAX itself.
TEST(FormatConversionTest, SaturatingConversions) {
    EXPECT_EQ(Format::saturatingInt64(kNaN), 0);
    EXPECT_EQ(Format::saturatingInt64(kInf), LLONG_MAX);
    EXPECT_EQ(Format::saturatingInt64(-kInf), LLONG_MIN);
    EXPECT_EQ(Format::saturatingInt64(9223372036854775808.0), LLONG_MAX);
    EXPECT_EQ(Format::saturatingInt64(-9223372036854775808.0), LLONG_MIN);
    EXPECT_EQ(Format::saturatingInt64(1e300), LLONG_MAX);
    EXPECT_EQ(Format::saturatingInt64(2499.9), 2499);
    EXPECT_EQ(Format::saturatingInt64(-2499.9), -2499);

    EXPECT_EQ(Format::saturatingInt(kNaN), 0);
    EXPECT_EQ(Format::saturatingInt(kInf), INT_MAX);
    EXPECT_EQ(Format::saturatingInt(-kInf), INT_MIN);
    EXPECT_EQ(Format::saturatingInt(2147483647.9), INT_MAX);
    EXPECT_EQ(Format::saturatingInt(2147483648.0), INT_MAX);
    EXPECT_EQ(Format::saturatingInt(-2147483648.9), INT_MIN);
    EXPECT_EQ(Format::saturatingInt(-2147483649.0), INT_MIN);
    EXPECT_EQ(Format::saturatingInt(-3e10), INT_MIN);
    EXPECT_EQ(Format::saturatingInt(77.99), 77);
    EXPECT_EQ(Format::saturatingInt(-0.5), 0);
}

}  // namespace
}  // namespace brevanto
