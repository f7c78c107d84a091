/*
 * Checks that a temperature prints with one decimal when precise and in whole degrees otherwise,
 * in Celsius or converted to Fahrenheit, that value() is display() without the unit, and that the
 * decimal separator stays a full stop under a comma locale.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BrevantoShared/TemperatureFormat.h"
#include "Support/TestSupport.h"

namespace brevanto {
namespace {

struct Case {
    double celsius;
    bool fahrenheit;
    bool precise;
    const char* display;
};

// Whole-degree output rounds 36.6 up to 37, and 37 °C converts to 98.6 °F.
const Case kCases[] = {
    {23.45, false, true, "23.4°C"},  // the stored value lies just below 23.45
    {100, true, false, "212°F"},
    {-40, true, true, "-40.0°F"},
    {36.6, false, false, "37°C"},
    {0, false, true, "0.0°C"},
    {37, true, true, "98.6°F"},
    {-0.04, false, true, "-0.0°C"},  // as the C library writes it
};

TEST(TemperatureFormatTests, DisplayAndValue) {
    for (const auto& c : kCases) {
        std::string display = TemperatureFormat::display(c.celsius, c.fahrenheit, c.precise);
        EXPECT_EQ(display, c.display) << c.celsius;
        std::string value = TemperatureFormat::value(c.celsius, c.fahrenheit, c.precise);
        EXPECT_EQ(value + (c.fahrenheit ? "°F" : "°C"), display);
    }
    EXPECT_EQ(TemperatureFormat::value(36.6, false, false), "37");
    EXPECT_EQ(TemperatureFormat::display(std::nan(""), false, true), "nan°C");
}

TEST(TemperatureFormatTests, UsesAFullStopUnderACommaLocale) {
    test::CommaLocaleGuard guard;
    // Skipped rather than failed when the guard could not switch to a comma-decimal locale.
    if (!guard.active()) GTEST_SKIP() << "no comma-decimal locale installed";
    for (const auto& c : kCases) {
        EXPECT_EQ(TemperatureFormat::display(c.celsius, c.fahrenheit, c.precise), c.display) << c.celsius;
    }
}

}  // namespace
}  // namespace brevanto
