/*
 * Checks the power telemetry record: its defaults, the onBattery test, the fan-power and
 * battery-runtime estimates, and its five-key JSON form. The estimates are static functions that
 * return 0 for zero, negative or NaN inputs instead of failing, as each table row shows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BrevantoShared/PowerModel.h"
#include "RecordCodingSupport.h"
#include "Support/TestSupport.h"

namespace brevanto {
namespace {

using test::setting;
using test::kNaN;

TEST(PowerTelemetryTests, DefaultsAndOnBattery) {
    PowerTelemetry reading;
    // A default reading has an unknown source with every other field zero or false. onBattery is
    // false for it; only PowerSource::battery counts as on battery.
    EXPECT_EQ(reading, (PowerTelemetry{PowerSource::unknown, 0, false, false, 0}));
    EXPECT_FALSE(reading.onBattery());
    EXPECT_FALSE((PowerTelemetry{PowerSource::ac, 10, true, false, 50}).onBattery());
    EXPECT_TRUE((PowerTelemetry{PowerSource::battery, 10, false, false, 50}).onBattery());
}

TEST(PowerTelemetryTests, FanWattsFollowTheCubicLaw) {
    struct Case {
        double rpm, maxRPM, watts;
    };
    // Worked case: 3000 of 6000 rpm is half speed, 0.5 cubed is 0.125, and times the 2.5 W at full
    // speed that gives 0.3125. Speeds above the maximum stay at 2.5.
    const Case cases[] = {
        {3000, 6000, 0.3125}, {6000, 6000, 2.5}, {9000, 6000, 2.5}, {0, 6000, 0},     {3000, 0, 0},
        {-100, 6000, 0},      {3000, -1, 0},     {kNaN, 6000, 0},   {3000, kNaN, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PowerTelemetry::fanWatts(c.rpm, c.maxRPM), c.watts) << c.rpm << " / " << c.maxRPM;
    }
    // 0.3125 plus 2.5 gives 2.8125, and an empty list sums to 0.
    EXPECT_EQ(PowerTelemetry::totalFanWatts({{3000, 6000}, {6000, 6000}}), 2.8125);
    EXPECT_EQ(PowerTelemetry::totalFanWatts({}), 0);
}

TEST(PowerTelemetryTests, BatteryImpactMinutes) {
    struct Case {
        double wh, baseline, delta, minutes;
    };
    // 60 Wh at a 10 W baseline plus 5 W expects 120 minutes, the drop from 6 hours (60/10) to 4
    // hours (60/15). Any zero, negative or NaN input yields 0.
    const Case cases[] = {
        {60, 10, 5, 120}, {60, 10, 0, 0}, {60, 0, 5, 0},    {60, 10, -1, 0},  {0, 10, 5, 0},
        {-5, 10, 5, 0},   {kNaN, 10, 5, 0}, {60, kNaN, 5, 0}, {60, 10, kNaN, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(PowerTelemetry::estimatedBatteryImpactMinutes(c.wh, c.baseline, c.delta), c.minutes)
            << c.wh << " " << c.baseline << " " << c.delta;
    }
}

TEST(PowerTelemetryTests, JsonRoundTripAndRejections) {
    PowerTelemetry reading{PowerSource::battery, 12.5, true, true, 72.4};
    Json j = toJson(reading);
    // Exactly five keys, with the source written by name, such as "battery".
    EXPECT_EQ(j.size(), 5u);
    EXPECT_EQ(j["source"], "battery");
    EXPECT_EQ(PowerTelemetry::fromJson(JsonCoding::parse(JsonCoding::dump(j))), reading);
    for (PowerSource s : PowerSource::allCases()) EXPECT_EQ(PowerSource::fromJson(toJson(s)), s);
    // An unknown source name, a numeric source, 0 for a bool, a string for a double and null each
    // fail decoding.
    test::expectEachMutationRefused(j,
                                    {setting("source", "mains"), setting("source", 0), setting("isCharging", 0),
                                     setting("systemWatts", "12.5"), setting("isClamshell", Json())},
                                    PowerTelemetry::fromJson);
    // As with the other records, a non-finite field is refused at encoding.
    reading.systemWatts = std::numeric_limits<double>::infinity();
    EXPECT_THROW(toJson(reading), EncodingError);
}

}  // namespace
}  // namespace brevanto
