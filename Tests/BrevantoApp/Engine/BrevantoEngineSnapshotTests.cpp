// The intake of a pass and what is derived from it: the fan map's publication
// rule, the sensor lists, the control and displayed temperatures, device rows
// and histories, and the menu-bar label.
#include "EngineTestSupport.h"

#include "Support/SensorTableBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Support/TestSupport.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::SensorTableBuilder;

using test::kNaN;

using test::fan;
using test::refreshed;

// Builds a snapshot carrying only fans with the SMC marked available; it is not marked refreshed,
// so applying it leaves the sensor list alone, as the stale step below relies on.
SensorPoller::Snapshot fansOnly(std::vector<FanStatus> fans) {
    SensorPoller::Snapshot snapshot;
    snapshot.fans = std::move(fans);
    snapshot.smcAvailable = true;
    return snapshot;
}

// ---- the fan map ------------------------------------------------------------------------

struct FanPublishStep {
    // Label printed with a failed expectation to name the step.
    const char* what;
    // How far the manual clock moves before the step's snapshot is applied.
    std::chrono::milliseconds after;  // since the previous step
    std::vector<FanStatus> fans;
    // Whether this apply is expected to raise exactly one "fans" notification and move
    // lastFanPublish to the current instant.
    bool published;
};

// A change of 25 RPM or more, any other field's change, a new fan or a repeated id publishes at
// once; a smaller speed move waits until 0.5 s has passed since the last publish; an identical map
// never publishes, however late.
TEST(EngineSnapshotFans, SmallMovesWaitHalfASecondOtherChangesGoAtOnce) {
    test::EngineRig rig;
    BrevantoEngine& engine = *rig;
    FanStatus base = fan(0, 2000);
    // Each step starts again from base, so the increments below are offsets from 2000, not from
    // the previous step: +24.75 then +49.5 is a move of 24.75 RPM, below 25, while +49.5 then
    // +74.5 is exactly 25 and publishes.
    auto with = [&](auto change) {
        FanStatus f = base;
        change(f);
        return std::vector<FanStatus>{f};
    };
    // Timing trace: "identical" moves 10 s without publishing, so the next small move is 10 s
    // after the last publish and goes; the next one comes 0.2 s later and waits; 0.3 s on, 0.5 s
    // in all, it goes. "validity alone, 0.5 s on" is 10 + 490 ms after "managed".
    const FanPublishStep steps[] = {
        {"first map", 0ms, {base}, true},
        {"identical, long after", 10000ms, {base}, false},
        {"a small move long after the last", 0ms, with([](FanStatus& f) { f.currentRPM += 24.75; }), true},
        {"a small move 0.2 s later", 200ms, with([](FanStatus& f) { f.currentRPM += 49.5; }), false},
        {"the same 0.5 s after the last", 300ms, with([](FanStatus& f) { f.currentRPM += 49.5; }), true},
        {"exactly 25 RPM", 10ms, with([](FanStatus& f) { f.currentRPM += 74.5; }), true},
        {"target", 10ms, with([](FanStatus& f) { f.currentRPM += 74.5, f.targetRPM = 3000; }), true},
        {"minimum", 10ms, with([](FanStatus& f) { f.currentRPM += 74.5, f.targetRPM = 3000, f.minRPM = 1000; }),
         true},
        {"managed", 10ms,
         with([](FanStatus& f) { f.currentRPM += 74.5, f.targetRPM = 3000, f.minRPM = 1000, f.isManaged = true; }),
         true},
        {"validity alone, early", 10ms,
         with([](FanStatus& f) {
             // The comma operator chains the assignments in one statement; the step differs from
             // "managed" only in currentRPMValid.
             f.currentRPM += 74.5, f.targetRPM = 3000, f.minRPM = 1000, f.isManaged = true, f.currentRPMValid = false;
         }),
         false},
        {"validity alone, 0.5 s on", 490ms,
         with([](FanStatus& f) {
             f.currentRPM += 74.5, f.targetRPM = 3000, f.minRPM = 1000, f.isManaged = true, f.currentRPMValid = false;
         }),
         true},
        {"a second fan", 0ms, {fan(0, 2000), fan(1, 1800)}, true},
        {"one id twice: the later", 0ms, {fan(0, 2000), fan(1, 1800), fan(1, 2500)}, true},
    };
    for (const auto& step : steps) {
        rig.clocks.advance(step.after);
        // Kept so a held step can be shown not to move the last publish time.
        const auto before = engine.lastFanPublish();
        // A fresh log per step, so the count covers only this apply.
        test::NotificationLog log(engine);
        engine.apply(fansOnly(step.fans));
        EXPECT_EQ(log.count("fans"), step.published ? 1 : 0) << step.what;
        if (step.published) {
            EXPECT_EQ(engine.lastFanPublish(), rig.clocks.continuous().now()) << step.what;
            // For "one id twice" the back entry is fan 1 at 2500, so this also checks that the
            // later duplicate wins.
            EXPECT_EQ(engine.fans().at(step.fans.back().id), step.fans.back()) << step.what;
        } else {
            EXPECT_EQ(engine.lastFanPublish(), before) << step.what;
        }
    }
    // Three entries in the last step, but only two ids in the map.
    EXPECT_EQ(engine.fans().size(), 2u);
    EXPECT_EQ(engine.fans().at(1).currentRPM, 2500);
}

// ---- sensor lists --------------------------------------------------------------------------

TEST(EngineSnapshotSensors, OnlyARefreshedSnapshotTouchesTheSensorState) {
    test::EngineRig rig;
    BrevantoEngine& engine = *rig;
    // TC0P at 61 is the hottest of the two rows, so it becomes the menu bar's cached hottest
    // sensor.
    const auto table = SensorTableBuilder().key("TC0P", 61.0).named("CPU Proximity").key("TW0P", 40.0).build();
    engine.apply(refreshed(table, {fan(0, 2000)}));
    ASSERT_TRUE(engine.hasDiscoveredSensors());
    ASSERT_TRUE(engine.cachedMenuBarHottestSensor());
    EXPECT_EQ(engine.cachedMenuBarHottestSensor()->key, "TC0P");

    rig.clocks.advance(1s);
    test::NotificationLog log(engine);
    SensorPoller::Snapshot stale = fansOnly({fan(0, 2100)});
    stale.smcAvailable = false;
    // A reading of 99 that, applied, would change the hottest sensor; the list staying equal to
    // table shows it was not taken.
    stale.temperatureSensors = SensorTableBuilder().key("TC0P", 99.0).build();  // not refreshed: ignored
    engine.apply(stale);
    // Only the SMC flag, the fan map and its publish time are heard, in this order; no sensor
    // notification at all.
    std::vector<std::string> expected = test::heard("smcAvailable");
    for (const auto& e : test::heard("fans")) expected.push_back(e);
    for (const auto& e : test::heard("lastFanPublish")) expected.push_back(e);
    EXPECT_EQ(log.events, expected);
    EXPECT_EQ(engine.availableSensors(), table);

    // A refreshed, empty list: nothing discovered any more.
    engine.apply(refreshed({}));
    // The empty refreshed list clears both the discovered flag and the cached hottest sensor.
    EXPECT_FALSE(engine.hasDiscoveredSensors());
    EXPECT_EQ(engine.cachedMenuBarHottestSensor(), std::nullopt);
}

TEST(EngineSnapshotClamshell, LidStateAndItsBoost) {
    test::EngineRig rig;
    BrevantoEngine& engine = *rig;
    engine.setClamshell(true);
    EXPECT_TRUE(engine.isClamshell());
    // Closing the lid adds a boost of 0.10; opening it returns the boost to exactly zero.
    EXPECT_DOUBLE_EQ(engine.clamshellBoost(), 0.10);
    engine.setClamshell(false);
    EXPECT_FALSE(engine.isClamshell());
    EXPECT_EQ(engine.clamshellBoost(), 0.0);
}

// ---- control and displayed temperatures ---------------------------------------------------------

CustomMode modeWith(ModeSensor control, std::optional<ModeSensor> display = std::nullopt, bool drives = false) {
    return CustomMode(Uuid::random(), "Mode", "fan", ModeSpeed::floor(0.3), std::move(control), std::move(display),
                      drives);
}

// The list is assigned before the id, so the active id names a mode already in the list.
void activate(BrevantoEngine& engine, const CustomMode& mode) {
    engine.customModes.assign({mode});
    engine.activeCustomModeID.assign(mode.id());
}

TEST(EngineDerivedTemperatures, ChainsOfSourceModeAndTrustedMaximum) {
    const auto battery = SensorTableBuilder().key("TB0T", 35.0).key("TW0P", 44.0).build();
    // The tables here hold no GPU sensor, so this source never has a reading.
    const auto noGPU = ControlSource(ControlSource::gpuAverage);

    {  // Nothing at all.
        test::EngineRig rig;
        BrevantoEngine& engine = *rig;
        engine.useFahrenheit.assign(true);
        engine.apply(refreshed({}));
        EXPECT_TRUE(engine.controlSourceUnavailable());
        EXPECT_FALSE(engine.hasControlReading());
        // With no sensors the control and displayed values are 0 in Celsius, while the hero
        // readout converts units: 0 °C shows as 32 °F.
        EXPECT_EQ(engine.controlTemperature(), 0);
        EXPECT_EQ(engine.displayedTemperature(), 0);
        EXPECT_EQ(engine.heroDisplayTemperature(), 32);
    }
    {  // The control source gives nothing; the trusted maximum steps in.
        test::EngineRig rig;
        BrevantoEngine& engine = *rig;
        engine.controlSource.assign(noGPU);
        engine.apply(refreshed(battery));
        EXPECT_TRUE(engine.controlSourceUnavailable());
        EXPECT_TRUE(engine.hasControlReading());
        // The fallback is the higher of the two rows, TW0P at 44 over TB0T at 35.
        EXPECT_EQ(engine.controlTemperature(), 44.0);
    }
    {  // A mode's sensor id that is not in the list: the control source's aggregate.
        test::EngineRig rig;
        BrevantoEngine& engine = *rig;
        activate(engine, modeWith(ModeSensor::sensor("nope")));
        engine.apply(refreshed(battery));
        // A mode naming an absent sensor counts as an unavailable source, though a value is still
        // found.
        EXPECT_TRUE(engine.controlSourceUnavailable());
        EXPECT_EQ(engine.controlTemperature(), 44.0);
    }
    {  // A mode driving the readout from a missing sensor: the trusted maximum, not the aggregate.
        test::EngineRig rig;
        BrevantoEngine& engine = *rig;
        engine.controlSource.assign(noGPU);
        activate(engine, modeWith(ModeSensor::sensor("TB0T"), ModeSensor::sensor("nope"), true));
        engine.apply(refreshed(battery));
        // The mode's own control sensor exists, so the source counts as available even with the
        // GPU source chosen.
        EXPECT_FALSE(engine.controlSourceUnavailable());
        EXPECT_EQ(engine.controlTemperature(), 35.0);
        // The mode drives the readout from a missing sensor; the display then shows the trusted
        // maximum of 44, not the mode's 35.
        EXPECT_EQ(engine.displayedTemperature(), 44.0);
    }
    {  // A mode not driving the readout: the display follows the engine's control source.
        test::EngineRig rig;
        BrevantoEngine& engine = *rig;
        activate(engine, modeWith(ModeSensor::sensor("TB0T")));
        engine.apply(refreshed(battery));
        EXPECT_EQ(engine.controlTemperature(), 35.0);
        EXPECT_EQ(engine.displayedTemperature(), 44.0);
        EXPECT_EQ(engine.temperature(ModeSensor::sensor("TB0T")), 35.0);
        EXPECT_EQ(engine.temperature(ModeSensor::sensor("nope")), std::nullopt);
        // The mode is deleted: no active mode any more.
        engine.customModes.assign({});
        EXPECT_EQ(engine.activeCustomMode(), std::nullopt);
    }
}

TEST(EngineDerivedTemperatures, SettingChangesFollowAtOnceWithoutHistory) {
    test::EngineRig rig;
    BrevantoEngine& engine = *rig;
    const auto table = SensorTableBuilder().key("TB0T", 35.0).key("TW0P", 44.25).build();
    engine.apply(refreshed(table));
    // Precise readouts show tenths: 44.25 shows as 44.3.
    EXPECT_EQ(engine.heroDisplayTemperature(), 44.3);
    EXPECT_EQ(engine.displayedTemperatureSourceLabel(), "Hottest");
    const auto historyBefore = engine.sensorHistory();

    engine.controlSource.assign(ControlSource::gpuAverage);
    EXPECT_TRUE(engine.controlSourceUnavailable());
    EXPECT_EQ(engine.displayedTemperatureSourceLabel(), "GPU");
    engine.menuBarTempSource.assign(MenuBarTempSource::cpuPerformance);
    EXPECT_EQ(engine.displayedTemperatureSourceLabel(), "CPU P");
    engine.menuBarTempSource.assign(MenuBarTempSource::hottest);
    // Going back to hottest gives the raw 44.25 again, so the source change did not alter stored
    // readings.
    EXPECT_EQ(engine.displayedTemperature(), 44.25);
    engine.preciseTemperatures.assign(false);
    EXPECT_EQ(engine.heroDisplayTemperature(), 44);
    engine.useFahrenheit.assign(true);
    // 44.25 × 1.8 + 32 = 111.65, shown in whole degrees as 112.
    EXPECT_EQ(engine.heroDisplayTemperature(), 112);  // 111.65 °F
    // Every change above took effect without an apply and added no history sample.
    EXPECT_EQ(engine.sensorHistory(), historyBefore);
}

// ---- device rows and histories ----------------------------------------------------------------------

TEST(EngineDerivedRows, HistoriesKeepTheLatest120AndSkipMissingValues) {
    test::EngineRig rig;
    BrevantoEngine& engine = *rig;
    // 121 readings, 30 to 150; the oldest, 30, falls out, leaving 31 to 150.
    for (int i = 0; i < 121; ++i) {
        engine.apply(refreshed(SensorTableBuilder().key("TB0T", 30.0 + i).key("TW0P", 40.0).build()));
    }
    const std::vector<double> battery = engine.history("TB0T");
    ASSERT_EQ(battery.size(), 120u);
    EXPECT_EQ(battery.front(), 31.0);
    EXPECT_EQ(battery.back(), 150.0);

    // The battery loses its reading: its history stays as it was.
    engine.apply(refreshed(SensorTableBuilder().key("TB0T", kNaN).key("TW0P", 41.0).build()));
    // A NaN reading is skipped, not appended, so the 120 values stay as they were.
    EXPECT_EQ(engine.history("TB0T"), battery);
    EXPECT_EQ(engine.history("TW0P").back(), 41.0);
    // An unknown key answers an empty history rather than failing.
    EXPECT_TRUE(engine.history("unknown").empty());
}

// The rows' text is compared as shown: 45.01 and 45.04 both read 45.0, 45.06 reads 45.1; whole
// degrees round 72.4 to 72 and 72.6 to 73; in °F 20.02 °C is 68.04 and reads 68.0, 20.04 °C is
// 68.07 and reads 68.1.
TEST(EngineDerivedRows, TheDisplayCopyChangesOnlyWhenARowsTextDoes) {
    const struct {
        const char* what;
        double from;
        double to;
        bool precise;
        bool fahrenheit;
        bool replaced;
    } cases[] = {
        {"45.01 to 45.04, tenths", 45.01, 45.04, true, false, false},
        {"45.01 to 45.06, tenths", 45.01, 45.06, true, false, true},
        {"71.04 to 71.09, tenths: the row shows 71.0 then 71.1", 71.04, 71.09, true, false, true},
        {"71.9 to 72.0, whole degrees: both show 72", 71.9, 72.0, false, false, false},
        {"72.4 to 72.6, whole degrees", 72.4, 72.6, false, false, true},
        {"20.0 to 20.02 in °F: 68.0 both", 20.0, 20.02, true, true, false},
        {"20.0 to 20.04 in °F: 68.0 then 68.1", 20.0, 20.04, true, true, true},
    };
    for (const auto& c : cases) {
        test::EngineRig rig;
        BrevantoEngine& engine = *rig;
        engine.preciseTemperatures.assign(c.precise);
        engine.useFahrenheit.assign(c.fahrenheit);
        engine.apply(refreshed(SensorTableBuilder().key("TB0T", c.from).build()));
        test::NotificationLog log(engine);
        engine.apply(refreshed(SensorTableBuilder().key("TB0T", c.to).build()));
        EXPECT_EQ(log.count("deviceSensorsDisplay"), c.replaced ? 1 : 0) << c.what;
        // The full rows are published on every refreshed apply; only the display copy is held
        // back.
        EXPECT_EQ(log.count("deviceSensors"), 1) << c.what;
    }
    // A row that gains or loses its value, or another row set, always counts.
    DeviceSensorReading a{"TB0T", "Battery", "battery.100percent", 30.0};
    DeviceSensorReading none{"TB0T", "Renamed", "other", std::nullopt};
    // The other flag values are the same in all four calls; here one row has a value and the other
    // none.
    EXPECT_TRUE(BrevantoEngine::rowsDisplayDifferently(a, none, false, true));
    EXPECT_FALSE(BrevantoEngine::rowsDisplayDifferently(none, none, false, true));
    EXPECT_TRUE(BrevantoEngine::rowsDisplayDifferently(a, {"TW0P", "Battery", "battery.100percent", 30.0}, false,
                                                       true));
    // Same key and same value but a different name and icon: not a visible difference by this
    // rule.
    EXPECT_FALSE(BrevantoEngine::rowsDisplayDifferently(a, {"TB0T", "Other", "x", 30.0}, false, true));
}

// The fastest fan's speed placed within its minimum-to-maximum range and clamped to 0..1; equal
// limits give 0 rather than a division by zero, and a NaN speed is skipped in favour of the next
// fan.
TEST(EngineDerivedFans, FastestFanFraction) {
    const struct {
        const char* what;
        std::vector<FanStatus> fans;
        double fraction;
    } cases[] = {
        {"no fans", {}, 0},
        {"halfway", {fan(0, 3600), fan(1, 2000)}, 0.5},
        {"maximum equals minimum", {fan(0, 3000, 3000, 3000)}, 0},
        {"above the maximum", {fan(0, 7000)}, 1},
        {"below the minimum", {fan(0, 500)}, 0},
        {"a speed without a value is passed over", {fan(0, kNaN), fan(1, 3600)}, 0.5},
    };
    for (const auto& c : cases) {
        test::EngineRig rig;
        rig->apply(fansOnly(c.fans));
        EXPECT_DOUBLE_EQ(rig->menuBarFanFraction(), c.fraction) << c.what;
    }
}

// ---- the menu-bar label ---------------------------------------------------------------------------------

TEST(EngineMenuBarLabel, TextsForEachStateAndLocale) {
    // The sensor's name is cut to its first eight characters in the combined text, "Proximit".
    const auto sensors = SensorTableBuilder().key("TC0P", 61.26).named("Proximity12 CPU").key("TW0P", 44.0).build();
    const struct {
        const char* what;
        bool smc;
        std::vector<SMCSensor> sensors;
        std::vector<FanStatus> fans;
        bool fahrenheit;
        bool precise;
        bool commaLocale;
        MenuBarLabelState expected;
    } cases[] = {
        {"readings", true, sensors, {fan(0, 2399.9), fan(1, 1800)}, false, true, false,
         {MenuBarReadout::controlTemperature, "61.3°C", "2399", "Proximit 61.3°C", 2, true}},
        {"whole °F in a comma locale", true, sensors, {fan(0, 5000)}, true, false, true,
         {MenuBarReadout::controlTemperature, "142°F", "5000", "Proximit 142°F", 4, true}},
        {"no SMC: every reading shows --", false, sensors, {fan(0, 2400)}, false, true, false,
         {MenuBarReadout::controlTemperature, "--", "--", "--", 2, true}},
        {"no fans", true, sensors, {}, false, true, false,
         {MenuBarReadout::controlTemperature, "61.3°C", "--", "Proximit 61.3°C", 0, true}},
        {"no temperatures", true, {}, {fan(0, 1200)}, false, true, false,
         {MenuBarReadout::controlTemperature, "--", "1200", "--", 0, true}},
        {"a hottest sensor at 0 °C", true, SensorTableBuilder().key("TC0P", 0.0).named("CPU").build(), {}, false,
         true, false, {MenuBarReadout::controlTemperature, "--", "--", "--", 0, true}},
        {"speeds without a value", true, sensors, {fan(0, kNaN), fan(1, std::numeric_limits<double>::infinity())},
         false, true, false, {MenuBarReadout::controlTemperature, "61.3°C", "--", "Proximit 61.3°C", 0, true}},
        {"a speed beyond a 64-bit integer", true, sensors, {fan(0, 1e30, 0, 2e30)}, false, true, false,
         {MenuBarReadout::controlTemperature, "61.3°C", "9223372036854775807", "Proximit 61.3°C", 3, true}},
    };
    for (const auto& c : cases) {
        // Engaged before the rig is built, so the comma locale is in force while the label is
        // formatted.
        std::optional<test::CommaLocaleGuard> locale;
        if (c.commaLocale) locale.emplace();
        test::EngineRig rig;
        BrevantoEngine& engine = *rig;
        engine.useFahrenheit.assign(c.fahrenheit);
        engine.preciseTemperatures.assign(c.precise);
        SensorPoller::Snapshot snapshot = refreshed(c.sensors, c.fans);
        snapshot.smcAvailable = c.smc;
        engine.apply(snapshot);
        engine.menuBarReadout.assign(MenuBarReadout::controlTemperature);
        EXPECT_EQ(engine.menuBarLabelModel().state(), c.expected) << c.what;
    }
}

TEST(EngineMenuBarLabel, PublishedOnlyWhenSomeFieldChanges) {
    test::EngineRig rig;
    BrevantoEngine& engine = *rig;
    engine.apply(refreshed(SensorTableBuilder().key("TC0P", 61.0).named("CPU").build(), {fan(0, 2400)}));
    std::vector<MenuBarLabelState> heard;
    QObject receiver;
    engine.menuBarLabelModel().subscribe(&receiver, [&](const MenuBarLabelState& s) { heard.push_back(s); });
    // Drops whatever subscribing delivered, so only later changes are counted.
    heard.clear();

    engine.menuBarReadout.assign(MenuBarReadout::both);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].temperatureText, "61.0°C");
    EXPECT_EQ(heard[0].fanText, "2400");
    // Assigning the value it already holds leaves the label state equal, so nothing is published.
    engine.menuBarReadout.assign(MenuBarReadout::both);  // the same label again: nobody hears of it
    EXPECT_EQ(heard.size(), 1u);

    engine.menuBarIconAnimated.assign(false);
    ASSERT_EQ(heard.size(), 2u);
    MenuBarLabelState animatedAgain = heard[1];
    animatedAgain.animated = true;
    // The second state differs from the first only in the animated flag.
    EXPECT_EQ(animatedAgain, heard[0]);
}

}  // namespace
}  // namespace brevanto
