// The fan-control picker: which segment the engine's state reads as (a table),
// what choosing one does on the real engine, and the picker as a user clicks it.
#include "DashboardPageTestSupport.h"

#include <limits>

#include "BrevantoApp/Views/Dashboard/FanControlMode.h"
#include "BrevantoApp/Views/Dashboard/FanControlModePicker.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Components/SegmentedPicker.h"
#include "BrevantoApp/Views/Dashboard/DashboardFanModule.h"
#include "Platform/PowerSources.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;

// Builds a constant-RPM profile with a fresh random id, so no built-in id can match it and only
// its mode and speed decide the segment; the table uses it at full, at one below full and at 2400.
FanProfile constantProfile(std::string name, std::int64_t rpm) {
    return FanProfile{Uuid::random(), std::move(name), ControlMode::constantRPM, rpm, "max", {}};
}

// Each case passes the manual flag, the profile and turbo to FanControlMode::current, and nullopt
// means no segment. The cases show the precedence: manual targets first, then the built-in ids
// (even with turbo on), then a constant speed exactly at full reads as Max and any other constant
// speed as Manual.
TEST(FanControlModeTest, TheStateReadsAsTheFirstMatchingSegment) {
    // Only this exact value counts as full: with full - 1 the same profile reads as Manual instead
    // of Max.
    constexpr std::int64_t full = std::numeric_limits<std::int64_t>::max();
    FanProfile cappedQuiet = FanProfile::silentStealth();
    // Lowers every curve point to at most 0.35 but keeps the built-in's id, so the case shows that
    // Quiet is recognised by id and not by the curve's shape.
    for (CurvePoint& point : cappedQuiet.curvePoints) point.rpmPercentage = std::min(point.rpmPercentage, 0.35);
    FanProfile ownCurve = FanProfile::brevaStandard();
    // With a new id the balanced curve is no longer recognised: this case expects nullopt, while
    // the built-in with its own id reads as Balanced.
    ownCurve.id = Uuid::random();
    FanProfile autoLookalike = FanProfile::appleAuto();
    // The automatic built-in under another id is likewise unrecognised, rather than falling back
    // to Automatic as "no profile" does.
    autoLookalike.id = Uuid::random();
    struct Case {
        const char* what;
        bool manual;
        std::optional<FanProfile> profile;
        bool turbo;
        std::optional<FanMode> expected;
    };
    const Case cases[] = {
        {"manual targets outrank everything", true, FanProfile::maxThermalBlast(), true, FanMode::manual},
        {"no profile", false, std::nullopt, false, FanMode::automatic},
        {"the automatic built-in", false, FanProfile::appleAuto(), false, FanMode::automatic},
        {"the quiet built-in", false, FanProfile::silentStealth(), false, FanMode::silent},
        {"the quiet preset capped on battery keeps its id", false, cappedQuiet, false, FanMode::silent},
        {"the balanced built-in (and custom modes)", false, FanProfile::brevaStandard(), false, FanMode::balanced},
        {"the max built-in", false, FanProfile::maxThermalBlast(), false, FanMode::max},
        {"built-in ids come before turbo", false, FanProfile::silentStealth(), true, FanMode::silent},
        {"turbo's own profile", false, constantProfile("Turbo", full), true, FanMode::max},
        {"a constant speed at full", false, constantProfile("Manual Lock", full), false, FanMode::max},
        {"a constant speed one below full", false, constantProfile("Manual Lock", full - 1), false, FanMode::manual},
        {"a fixed speed", false, constantProfile("Manual Lock", 2400), false, FanMode::manual},
        {"a curve of its own", false, ownCurve, false, std::nullopt},
        {"automatic mode under another id", false, autoLookalike, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // The case's text is streamed into any failure, so a broken row names itself.
        EXPECT_EQ(FanControlMode::current(c.manual, c.profile, c.turbo), c.expected) << c.what;
    }
}

class FanControlModePickerTest : public test::DashboardView {};

// Quiet from the dashboard is the built-in curve in full: the battery cap of
// the Quiet preset is lifted and no preset is active.
TEST_F(FanControlModePickerTest, ChoosingAModeAppliesItsBuiltInProfileDirectly) {
    start();
    // Puts the engine on battery before Quiet is chosen, which makes the preset run capped; the
    // next assertion checks that the active profile differs from the built-in.
    TrackedTestAccess::assign(engine().powerTelemetry, PowerTelemetry{PowerSource::battery, 10, false, false, 50});
    engine().selectPreset(FanPreset::quiet);
    ASSERT_NE(engine().activeProfile(), FanProfile::silentStealth()) << "capped on battery";
    // Selecting Quiet here replaces the capped preset with the built-in profile in full and leaves
    // no preset active.
    FanControlMode::select(engine(), FanMode::silent);
    EXPECT_EQ(engine().activeProfile(), FanProfile::silentStealth());
    EXPECT_EQ(engine().activePreset(), std::nullopt);

    engine().engageTurbo();
    // Choosing Automatic while turbo is engaged also disengages turbo.
    FanControlMode::select(engine(), FanMode::automatic);
    EXPECT_FALSE(engine().isTurboEngaged());
    EXPECT_EQ(engine().activeProfile(), FanProfile::appleAuto());

    FanControlMode::select(engine(), FanMode::manual);
    ASSERT_TRUE(engine().isManualControl());
    const auto targets = engine().manualFanTargets();
    // A second Manual selection must leave the manual targets exactly as the first one set them.
    FanControlMode::select(engine(), FanMode::manual);  // already manual: nothing
    EXPECT_EQ(engine().manualFanTargets(), targets);
    // Max leaves manual control and applies the max built-in.
    FanControlMode::select(engine(), FanMode::max);
    EXPECT_FALSE(engine().isManualControl());
    EXPECT_EQ(engine().activeProfile(), FanProfile::maxThermalBlast());
}

TEST_F(FanControlModePickerTest, ThePickerFollowsTheEngineAndAppliesEveryClick) {
    start();
    FanControlModePicker picker(engine());
    picker.show();
    SegmentedPicker* segments = picker.segments();
    // The segment order is Automatic, Quiet, Balanced, Max, Manual, so the indices used below are
    // 1 for Quiet, 2 for Balanced and 3 for Max.
    ASSERT_EQ(segments->count(), 5);
    QStringList titles;
    for (int i = 0; i < segments->count(); ++i) titles << a11y(segments->segment(i))->text(QAccessible::Name);
    EXPECT_EQ(titles, QStringList({"Automatic", "Quiet", "Balanced", "Max", "Manual"}));
    EXPECT_EQ(a11y(segments)->text(QAccessible::Name), "Fan Control");

    // Changes made elsewhere: a preset, a custom mode (on the balanced curve), turbo.
    engine().selectPreset(FanPreset::max);
    settle();
    EXPECT_EQ(picker.shownMode(), FanMode::max);
    const CustomMode mode(Uuid::random(), "Gaming", "gamecontroller.fill", ModeSpeed::floor(0.4),
                          ModeSensor::source(ControlSource::hottest), std::nullopt, false);
    engine().addCustomMode(mode);
    engine().selectCustomMode(mode.id());
    settle();
    // The custom mode runs on the balanced curve, so the picker shows Balanced and segment 2 is
    // reported as checked.
    EXPECT_EQ(picker.shownMode(), FanMode::balanced);
    EXPECT_TRUE(a11y(segments->segment(2))->state().checked);

    // Choosing the highlighted segment is a choice too: the built-in balanced
    // curve replaces the custom mode that reads as it.
    click(segments->segment(2));
    // Clicking the already-checked segment is still applied: the custom mode is dropped for the
    // built-in balanced profile.
    EXPECT_EQ(engine().activeCustomModeID(), std::nullopt);
    EXPECT_EQ(engine().activeProfile(), FanProfile::brevaStandard());
    EXPECT_EQ(engine().activePreset(), std::nullopt);
    EXPECT_EQ(picker.shownMode(), FanMode::balanced);
    // Another segment applies its mode.
    click(segments->segment(1));
    EXPECT_EQ(engine().activeProfile(), FanProfile::silentStealth());
    EXPECT_EQ(engine().activeCustomModeID(), std::nullopt);
    EXPECT_EQ(picker.shownMode(), FanMode::silent);

    // Something no segment names: none highlighted.
    FanProfile own = FanProfile::brevaStandard();
    // The fresh id makes this copy of the balanced curve match no segment, so the picker shows
    // nothing and its current index is -1.
    own.id = Uuid::random();
    own.name = "Own curve";
    engine().selectProfile(own);
    settle();
    EXPECT_EQ(picker.shownMode(), std::nullopt);
    EXPECT_EQ(segments->currentIndex(), -1);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(a11y(segments->segment(i))->state().checked);
}

// The panel's Quiet preset runs capped on battery and the Dashboard shows it
// as "Quiet": clicking that highlighted segment still applies the built-in
// quiet curve in full, and the battery keeps it uncapped afterwards.
TEST_F(FanControlModePickerTest, ClickingTheShownQuietOverTheCappedPresetLiftsTheCap) {
    start();
    engine().selectPreset(FanPreset::quiet);
    // Switches the simulated power source to battery; the two seconds of loop passes let the
    // engine read it, as the next assertion checks.
    machine->parts.power->setSource(std::string(power::kIOPMBatteryPowerKey));
    run(2s);
    ASSERT_EQ(engine().powerTelemetry().source, PowerSource::battery);
    ASSERT_EQ(engine().activePreset(), FanPreset::quiet);
    // The id is still the quiet built-in's while the profile differs from it, which is the capped
    // form of the preset.
    ASSERT_EQ(engine().activeProfile()->id, FanProfile::silentStealth().id);
    ASSERT_NE(engine().activeProfile(), FanProfile::silentStealth()) << "the preset is capped on battery";

    // The card is built on the same host as the engine, and its picker reflects the capped preset
    // as Quiet.
    DashboardFanModule card(*host);
    card.resize(760, card.sizeHint().height());
    card.show();
    settle();
    FanControlModePicker* picker = card.modePicker();
    ASSERT_EQ(picker->shownMode(), FanMode::silent);
    ASSERT_TRUE(a11y(picker->segments()->segment(1))->state().checked);

    // Clicking the checked Quiet segment applies the built-in quiet profile in full and clears the
    // preset, so two more seconds on battery leave it uncapped.
    click(picker->segments()->segment(1));
    EXPECT_EQ(engine().activeProfile(), FanProfile::silentStealth());
    EXPECT_EQ(engine().activePreset(), std::nullopt);
    EXPECT_EQ(picker->shownMode(), FanMode::silent);
    run(2s);
    EXPECT_EQ(engine().activeProfile(), FanProfile::silentStealth()) << "still in full on battery";
}

}  // namespace
}  // namespace brevanto
