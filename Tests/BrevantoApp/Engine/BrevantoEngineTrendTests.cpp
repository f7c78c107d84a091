// The thermal trend with its forecast chip and pre-spool floor, and the
// thermal weather with the almanac it records and saves.
#include "OverrideTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "Platform/Foundation/Format.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::Steps;

class TrendTest : public ::testing::Test {
protected:
    BrevantoEngine& engine() { return rig.engine(); }

    // One second of the loop's once-a-second work with `celsius` as the hottest
    // reading and the control temperature.
    void second(double celsius) {
        TrackedTestAccess::assign(engine().lastMaxTempSample, celsius);
        TrackedTestAccess::assign(engine().controlTemperature, celsius);
        TrackedTestAccess::assign(engine().displayedTemperature, celsius);
        Steps::updateThermalTrend(engine());
        Steps::updateWeather(engine());
        rig.clocks().advance(1s);
    }
    void almanacLoaded() { TrackedTestAccess::assign(engine().weatherAlmanacLoaded, true); }
    // The peak of `hour` in the saved almanac's last day; none before a save.
    std::optional<double> savedPeak(int hour) const {
        const ThermalAlmanac saved = ThermalAlmanacStore::load(almanacFile().parent_path());
        if (saved.days.empty()) return std::nullopt;
        const auto& peaks = saved.days.back().hourPeaks;
        const auto found = peaks.find(hour);
        return found == peaks.end() ? std::nullopt : std::optional<double>(found->second);
    }
    std::filesystem::path almanacFile() const {
        return rig.almanacFolder.path() / "Brevanto" / std::string(ThermalAlmanacStore::fileName);
    }

    test::OverrideRig rig;
};

// A machine warming by 6 °C a minute towards the 90 °C threshold.
TEST_F(TrendTest, AHeatUpRaisesTheChipAndTheWeather) {
    for (int s = 0; s < 90; ++s) second(60 + 0.1 * s);
    const ThermalTrend trend = engine().thermalTrend();
    ASSERT_TRUE(trend.isRising());
    ASSERT_TRUE(trend.etaMinutes().has_value());
    EXPECT_NEAR(*trend.etaMinutes(), (90 - 68.9) / 6, 0.1);
    EXPECT_EQ(engine().forecastChip(), (ForecastChipState{"arrow.up.right", "Rising", 4, true}));

    const WeatherSnapshot& weather = engine().weatherSnapshot();
    EXPECT_EQ(weather.condition, WeatherCondition::heatFront);
    EXPECT_NEAR(weather.trendPerMinute, 6.0, 0.3);
    EXPECT_EQ(weather.temperature, 68.9);
    // The level plus the 12 °C a projection may add at most.
    EXPECT_EQ(weather.projected30Min, Format::roundHalfAwayFromZero(engine().weatherSmoother().level + 12, 0));
    EXPECT_EQ(weather.forecastLine,
              WeatherCopy::forecastLine(WeatherCondition::heatFront, 68.9,
                                        engine().weatherSmoother().trendPerSample * 60,
                                        engine().weatherSmoother().projected(1800)));
    // The line's figure and the temperature ride along unrounded, so a view
    // can write them in °F converted first and rounded once.
    EXPECT_EQ(weather.forecastFigure, engine().weatherSmoother().projected(1800));
    ASSERT_TRUE(weather.unroundedTemperature.has_value());
    EXPECT_EQ(weather.temperature, Format::roundHalfAwayFromZero(*weather.unroundedTemperature, 1));
    ASSERT_FALSE(weather.hourly.empty());
    EXPECT_EQ(weather.hourly.front().label, "now");
    EXPECT_FALSE(weather.outlookLine.has_value());
    EXPECT_FALSE(weather.outlook.has_value());

    // Then the machine levels off: the chip follows within the fit's window.
    for (int s = 0; s < 120; ++s) second(69);
    EXPECT_EQ(engine().forecastChip(), (ForecastChipState{"arrow.right", "Steady", std::nullopt, false}));
    EXPECT_EQ(engine().weatherSnapshot().trendPerMinute, 0);  // the fitted trend rules out the smoother's rest
}

// The trend's times are continuous-clock seconds: setting the wall clock back
// an hour does not freeze the chip on its old reading.
TEST_F(TrendTest, AWallClockSetBackLeavesTheChipUpdating) {
    for (int s = 0; s < 60; ++s) second(60 + 0.1 * s);
    ASSERT_TRUE(engine().thermalTrend().isRising());
    rig.clocks().wall().set(rig.clocks().wall().now() - 1h);
    for (int s = 0; s < 121; ++s) second(66 - 0.05 * s);
    EXPECT_EQ(engine().forecastChip().labelWord, "Cooling");
}

TEST_F(TrendTest, KeepsTheLatestHundredAndFiftySamples) {
    for (int s = 1; s <= 151; ++s) second(40 + s * 0.01);
    const auto& samples = engine().trendSamples();
    ASSERT_EQ(samples.size(), BrevantoEngine::trendWindow);
    EXPECT_DOUBLE_EQ(samples.front().temp, 40.02);
    EXPECT_DOUBLE_EQ(samples.back().temp, 41.51);
}

TEST_F(TrendTest, NoReadingNoSampleAndNoWeather) {
    almanacLoaded();
    for (const double none : {0.0, -5.0, std::nan("")}) second(none);
    EXPECT_TRUE(engine().trendSamples().empty());
    EXPECT_EQ(engine().weatherSmoother().sampleCount, 0);
    EXPECT_TRUE(engine().weatherAlmanac().days.empty());
    EXPECT_EQ(engine().weatherSnapshot(), WeatherSnapshot::placeholder());
    EXPECT_FALSE(engine().lastAlmanacSave().has_value());
}

// The weather's trend per minute takes the smoother's slope only where the
// fitted trend agrees with its sign.
TEST_F(TrendTest, TrendPerMinuteFollowsTheFittedTrend) {
    struct Row {
        ThermalTrend trend;
        double slopePerSample;
        double perMinute;
    };
    const Row rows[] = {
        {ThermalTrend::rising(), 0.05, 3.0},  {ThermalTrend::rising(), -0.05, 0.0},
        {ThermalTrend::steady(), 0.05, 0.0},  {ThermalTrend::cooling(), 0.02, 0.0},
        {ThermalTrend::cooling(), -0.05, -3.0},
    };
    for (const Row& row : rows) {
        HoltSmoother smoother(0.35, 0.1);
        smoother.update(50);
        smoother.trendPerSample = row.slopePerSample;
        // One more sample along the slope keeps it as it is.
        TrackedTestAccess::assign(engine().weatherSmoother, smoother);
        TrackedTestAccess::assign(engine().thermalTrend, row.trend);
        TrackedTestAccess::assign(engine().controlTemperature, 50 + row.slopePerSample);
        Steps::updateWeather(engine());
        EXPECT_NEAR(engine().weatherSnapshot().trendPerMinute, row.perMinute, 1e-9) << row.slopePerSample;
    }
}

// The almanac is recorded into and saved only once loaded; a save starts with
// the first recorded sample and then at most every 300 s.
TEST_F(TrendTest, AlmanacRecordsAndSavesOnceLoaded) {
    rig.setLocalTime(14, 30);
    second(60);
    test::pumpBriefly();
    EXPECT_TRUE(engine().weatherAlmanac().days.empty());
    EXPECT_FALSE(std::filesystem::exists(almanacFile()));
    EXPECT_FALSE(engine().weatherSnapshot().outlookLine.has_value());
    EXPECT_EQ(engine().weatherSnapshot().condition, WeatherCondition::clear);

    almanacLoaded();
    second(61);
    ASSERT_EQ(engine().weatherAlmanac().days.size(), 1u);
    EXPECT_EQ(engine().weatherAlmanac().days[0].hourPeaks.at(14), 61);
    ASSERT_TRUE(test::pumpUntil([&] { return std::filesystem::exists(almanacFile()); }));
    const Instant firstSave = *engine().lastAlmanacSave();

    for (int s = 0; s < 299; ++s) second(62);
    EXPECT_EQ(*engine().lastAlmanacSave(), firstSave);  // the step 299 s after the save
    second(70);
    EXPECT_EQ(*engine().lastAlmanacSave() - firstSave, 300s);
    ASSERT_TRUE(test::pumpUntil([&] { return savedPeak(14) == 70; }));
}

// An hour that usually runs hot gives the outlook line and, beside it, the
// hour and peak it says, for a view that writes it in °F.
TEST_F(TrendTest, TheOutlookCarriesItsHourAndPeak) {
    rig.setLocalTime(14, 30);
    ThermalAlmanac almanac;
    for (int day = 1; day <= 7; ++day) {
        almanac.days.push_back({"2025-03-0" + std::to_string(day), {{16, 78.0 + day * 0.2}}});
    }
    TrackedTestAccess::assign(engine().weatherAlmanac, almanac);
    almanacLoaded();
    second(60);
    const WeatherSnapshot& weather = engine().weatherSnapshot();
    ASSERT_TRUE(weather.outlook.has_value());
    EXPECT_EQ(weather.outlook->hour, 16);
    EXPECT_NEAR(weather.outlook->typicalPeak, 78.8, 1e-9);
    EXPECT_EQ(weather.outlookLine, "Builds usually arrive around 4p, typical peak 79\u00B0");
    EXPECT_EQ(weather.forecastFigure, std::nullopt) << "a clear sky quotes no figure";
}

// An almanac file that cannot be read loads as empty, and the first save
// keeps it aside instead of writing over it.
TEST_F(TrendTest, AnUnreadableAlmanacIsKeptAsideByTheFirstSave) {
    std::filesystem::create_directories(almanacFile().parent_path());
    std::filesystem::permissions(almanacFile().parent_path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    test::writeText(almanacFile(), "{not json");
    engine().start();
    ASSERT_TRUE(test::pumpUntil([&] { return engine().weatherAlmanacLoaded(); }));
    engine().stop();
    EXPECT_TRUE(engine().weatherAlmanac().days.empty());

    second(65);
    ASSERT_TRUE(test::pumpUntil([&] { return savedPeak(rig.clocks().wall().localNow().hour) == 65; }));
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(almanacFile().parent_path())) {
        if (entry.path().filename().string().starts_with("ThermalAlmanac.json.corrupt-")) {
            EXPECT_EQ(test::readText(entry.path()), "{not json");
            ++kept;
        }
    }
    EXPECT_EQ(kept, 1);
}

TEST(TrendRules, OverheatAndPreSpool) {
    EXPECT_TRUE(BrevantoEngine::computeOverheat(90, 90));
    EXPECT_FALSE(BrevantoEngine::computeOverheat(89.99, 90));
    EXPECT_FALSE(BrevantoEngine::computeOverheat(std::nan(""), 90));

    struct Row {
        ThermalTrend trend;
        bool enabled;
        double floor;
    };
    const Row rows[] = {
        {ThermalTrend::rising(2), false, 0},     {ThermalTrend::steady(), true, 0},
        {ThermalTrend::rising(), true, 0},       {ThermalTrend::rising(10.5), true, 0},
        {ThermalTrend::rising(10), true, 0.10},  {ThermalTrend::rising(6.5), true, 0.175},
        {ThermalTrend::rising(3), true, 0.25},   {ThermalTrend::rising(2), true, 0.25},
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(BrevantoEngine::preSpoolFloor(row.trend, row.enabled), row.floor, 1e-12)
            << row.trend.etaMinutes().value_or(-1);
    }
}

}  // namespace
}  // namespace brevanto
