// The status item's text rules and the engine's pure readouts: hottest sensor,
// short names, fan-speed quantising, spin tier, forecast chip, the weather
// card's hour row and system controls read by name.
#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Engine/MenuBarItemRenderer.h"
#include "Simulated/SimTestSupport.h"
#include "Simulated/SimulatedSystemControls.h"
#include "Platform/SystemControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Support/TestSupport.h"

namespace brevanto {
namespace {

using test::kNaN;

SMCSensor sensor(const std::string& key, const std::string& name, double value) {
    return SMCSensor{key, key, name, SensorCategory::cpu, value, SensorClass::temperature, "°C"};
}

// ---- hottest sensor -----------------------------------------------------------------

TEST(MenuBarItemRendererHottest, NamedSensorsFirstFirstOfEqualsAndNoValueNeverWins) {
    using R = MenuBarItemRenderer;
    EXPECT_EQ(R::hottestSensor({}), std::nullopt);

    // Every name equals its key: the hottest of all.
    auto pick = R::hottestSensor({sensor("TA0P", "TA0P", 40), sensor("TA1P", "TA1P", 55)});
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->key, "TA1P");

    // A named sensor at 60 °C wins over an unnamed one at 90 °C.
    pick = R::hottestSensor({sensor("TA0P", "TA0P", 90), sensor("TC0P", "CPU Proximity", 60)});
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->key, "TC0P");

    // Equal temperatures: the first in the list.
    pick = R::hottestSensor({sensor("TC0P", "CPU A", 70), sensor("TC1P", "CPU B", 70)});
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->key, "TC0P");

    // A sensor without a value neither wins nor hides a hotter one after it.
    pick = R::hottestSensor({sensor("TC0P", "CPU A", kNaN), sensor("TC1P", "CPU B", 50), sensor("TC2P", "CPU C", 65)});
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->key, "TC2P");

    // Named sensors without values leave the unnamed readings to choose from.
    pick = R::hottestSensor({sensor("TC0P", "CPU A", kNaN), sensor("TA0P", "TA0P", 48)});
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->key, "TA0P");
    EXPECT_EQ(R::hottestSensor({sensor("TC0P", "CPU A", kNaN)}), std::nullopt);
}

// ---- short names ---------------------------------------------------------------------

TEST(MenuBarItemRendererShortName, FirstWordCutToEightCharactersAsSeen) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"CPU Performance Core 1", "CPU"},
        {"  GPU  Cluster", "GPU"},
        {"Thunderbolt", "Thunderb"},         // 11 letters
        {"Proximity123", "Proximit"},        // 12 characters
        {"Airports", "Airports"},            // exactly 8
        {"Battery", "Battery"},              // 7
        {"", ""},
        {"   ", "   "},                      // no word: the whole name
        {"Température Capteur", "Tempéra" "t"},  // an accented letter is one character
        {"e\xCC\x81" "eeeeeeeeee", "e\xCC\x81" "eeeeeee"},  // a combining accent joins its letter
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuBarItemRenderer::shortSensorName(c.name), c.expected) << '"' << c.name << '"';
    }
}

// ---- fan-speed quantising -------------------------------------------------------------

TEST(MenuBarItemRendererQuantize, WholeNumbersToTheNearestFiftyAnythingElseUnchanged) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"1224", "1200"},
        {"1225", "1250"},
        {"1274", "1250"},
        {"0", "0"},
        {"24", "0"},
        {"-24", "0"},
        {"-75", "-100"},
        {"-74", "-50"},
        {"+25", "50"},
        {"00075", "100"},
        {" 25", " 25"},
        {"25 ", "25 "},
        {"1,200", "1,200"},
        {"1200 rpm", "1200 rpm"},
        {"12.5", "12.5"},
        {"--", "--"},
        {"-", "-"},
        {"+", "+"},
        {"", ""},
        {"+-5", "+-5"},
        {"9223372036854775807", "9223372036854775800"},
        {"9223372036854775808", "9223372036854775808"},
        {"-9223372036854775808", "-9223372036854775800"},
        {"-9223372036854775809", "-9223372036854775809"},
        {"99999999999999999999999", "99999999999999999999999"},
        {"9223372036854775775", "9223372036854775800"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuBarItemRenderer::quantizedRPMText(c.text), c.expected) << '"' << c.text << '"';
    }
}

// ---- spin tier and forecast chip --------------------------------------------------------

TEST(EngineReadoutsSpinTier, FifthsRoundedUpAboveTheStillBand) {
    const struct {
        double fraction;
        int tier;
    } cases[] = {
        {0.0, 0},      {0.02, 0},      {0.0200001, 1}, {0.021, 1}, {0.2, 1},  {0.2000001, 2},
        {0.4, 2},      {0.6, 3},       {0.8, 4},       {0.81, 5},  {1.0, 5},  {1.7, 5},
        {-0.5, 0},     {kNaN, 0},      {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BrevantoEngine::menuBarSpinTier(c.fraction), c.tier) << c.fraction;
    }
}

TEST(EngineReadoutsForecastChip, RisingShowsNearEstimatesRoundedAndUrgentBelowFive) {
    const struct {
        ThermalTrend trend;
        const char* symbol;
        const char* word;
        std::optional<int> minutes;
        bool urgent;
    } cases[] = {
        {ThermalTrend::steady(), "arrow.right", "Steady", std::nullopt, false},
        {ThermalTrend::cooling(), "arrow.down.right", "Cooling", std::nullopt, false},
        {ThermalTrend::rising(), "arrow.up.right", "Rising", std::nullopt, false},
        {ThermalTrend::rising(14.6), "arrow.up.right", "Rising", 15, false},
        {ThermalTrend::rising(14.9), "arrow.up.right", "Rising", 15, false},
        {ThermalTrend::rising(15.0), "arrow.up.right", "Rising", std::nullopt, false},
        {ThermalTrend::rising(4.99), "arrow.up.right", "Rising", 5, true},
        {ThermalTrend::rising(4.6), "arrow.up.right", "Rising", 5, true},
        {ThermalTrend::rising(5.0), "arrow.up.right", "Rising", 5, false},
        {ThermalTrend::rising(2.5), "arrow.up.right", "Rising", 3, true},
        {ThermalTrend::rising(kNaN), "arrow.up.right", "Rising", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const ForecastChipState chip = BrevantoEngine::forecastChipState(c.trend);
        EXPECT_EQ(chip, (ForecastChipState{c.symbol, c.word, c.minutes, c.urgent}))
            << c.word << " " << c.trend.etaMinutes().value_or(-1);
    }
    EXPECT_EQ(ForecastChipState{}, BrevantoEngine::forecastChipState(ThermalTrend::steady()));
}

// ---- hourly entries ------------------------------------------------------------------------

struct HourRow : ::testing::Test {
    ManualWallClock calendar{WallTime{}};

    WallTime at(int day, int hour, int minute) const { return calendar.fromLocal({2027, 1, day, hour, minute, 0}); }
    std::string key(int day) const { return ThermalAlmanac::dateKey(at(day, 12, 0), calendar); }

    static std::vector<int> ids(const std::vector<WeatherSnapshot::HourlyEntry>& entries) {
        std::vector<int> out;
        for (const auto& e : entries) out.push_back(e.id);
        return out;
    }
};

TEST_F(HourRow, PastPeaksNowProjectionAndUsualHoursInTimeOrder) {
    ThermalAlmanac almanac;
    // Four days with hours 15 and 16: enough for a usual value; hour 17 on three days only.
    for (int day = 10; day <= 13; ++day) {
        almanac.days.push_back({key(day), {{15, 60.0 + day}, {16, 70.04}}});
        if (day > 10) almanac.days.back().hourPeaks[17] = 50;
    }
    almanac.days.push_back({key(14), {{11, 58.25}, {12, 61.5}}});

    auto entries = BrevantoEngine::hourlyEntries(at(14, 13, 5), calendar, 64.26, 67.5, almanac, 60);
    ASSERT_EQ(ids(entries), (std::vector<int>{-2, -1, 0, 1, 2, 3}));
    EXPECT_EQ(entries[0], (WeatherSnapshot::HourlyEntry{-2, "11a", 58.25, false}));
    EXPECT_EQ(entries[1], (WeatherSnapshot::HourlyEntry{-1, "12p", 61.5, false}));
    // A rounded entry keeps what it was rounded from; a past peak is as recorded.
    EXPECT_EQ(entries[2], (WeatherSnapshot::HourlyEntry{0, "now", 64.3, false, 64.26}));
    EXPECT_EQ(entries[3], (WeatherSnapshot::HourlyEntry{1, "2p", 68.0, true, 67.5}));
    EXPECT_EQ(entries[4], (WeatherSnapshot::HourlyEntry{2, "3p", 71.5, true, 71.5}));  // mean of 70...73
    EXPECT_EQ(entries[5], (WeatherSnapshot::HourlyEntry{3, "4p", 70.0, true, almanac.profile(16)->mean}));
    EXPECT_NEAR(*entries[5].unroundedTemperature, 70.04, 1e-9);

    // 59 smoother samples: no projection for the next hour.
    EXPECT_EQ(ids(BrevantoEngine::hourlyEntries(at(14, 13, 5), calendar, 64.26, 67.5, almanac, 59)),
              (std::vector<int>{-2, -1, 0, 2, 3}));
    // At 14:05 hour 17 is three hours ahead, with three samples: no entry.
    EXPECT_EQ(ids(BrevantoEngine::hourlyEntries(at(14, 14, 5), calendar, 64.26, 67.5, almanac, 60)),
              (std::vector<int>{-2, 0, 1, 2}));
    // An empty almanac: "now" alone.
    EXPECT_EQ(ids(BrevantoEngine::hourlyEntries(at(14, 13, 5), calendar, 64.26, 67.5, {}, 0)),
              (std::vector<int>{0}));
}

TEST_F(HourRow, HoursBeforeMidnightComeFromTheDayTheyBelongTo) {
    ThermalAlmanac almanac;
    almanac.days.push_back({key(13), {{22, 55.0}, {23, 57.0}}});
    almanac.days.push_back({key(14), {{0, 52.0}}});
    const auto entries = BrevantoEngine::hourlyEntries(at(14, 0, 20), calendar, 50, 50, almanac, 0);
    ASSERT_EQ(ids(entries), (std::vector<int>{-2, -1, 0}));
    EXPECT_EQ(entries[0], (WeatherSnapshot::HourlyEntry{-2, "10p", 55.0, false}));
    EXPECT_EQ(entries[1], (WeatherSnapshot::HourlyEntry{-1, "11p", 57.0, false}));
    // Midnight and noon labels.
    EXPECT_EQ(BrevantoEngine::hourlyEntries(at(13, 23, 0), calendar, 50, 50, almanac, 60)[2].label, "12a");
    EXPECT_EQ(BrevantoEngine::hourlyEntries(at(13, 11, 0), calendar, 50, 50, almanac, 60)[1].label, "12p");
}

// ---- system controls by name ---------------------------------------------------------------

struct SystemControlsGuard {
    ~SystemControlsGuard() { sysctl::installSystemControls(nullptr); }
};

TEST(EngineReadoutsSysctl, IntegersOfTheMachineAndNothingForUnknownNames) {
    SystemControlsGuard guard;
    EXPECT_EQ(BrevantoEngine::sysctlInt("hw.perflevel0.physicalcpu"), std::nullopt);  // nothing installed

    sim::test::Rig rig(sim::test::smallMachine());
    sim::SimulatedSystemControls::install(rig.mac);
    EXPECT_EQ(BrevantoEngine::sysctlInt("hw.perflevel0.physicalcpu"), 2);
    EXPECT_EQ(BrevantoEngine::sysctlInt("hw.perflevel1.physicalcpu"), std::nullopt);
    EXPECT_EQ(BrevantoEngine::sysctlInt("kern.no.such.name"), std::nullopt);

    // A buffer too small for the value is a failed call.
    sim::SimulatedSystemControls controls(rig.mac);
    std::int16_t small = 0;
    std::size_t size = sizeof small;
    EXPECT_EQ(controls.sysctlbyname("hw.perflevel0.physicalcpu", &small, &size), -1);
}

}  // namespace
}  // namespace brevanto
