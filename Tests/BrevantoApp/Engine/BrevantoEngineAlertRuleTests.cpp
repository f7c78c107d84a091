// The per-category alert rules with their notices and auto-boost, and turbo:
// what engages it, what ends it, and what it gives back.
#include "OverrideTestSupport.h"

#include <gtest/gtest.h>

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::Steps;
using test::sensor;

class AlertRuleTest : public ::testing::Test {
protected:
    AlertRuleTest() { rig.giveFans(); }

    BrevantoEngine& engine() { return rig.engine(); }
    void evaluate(const std::vector<SMCSensor>& sensors) {
        Steps::evaluateAlertRules(engine(), sensors);
        test::pumpBriefly();
    }
    void cpu(double celsius) { evaluate({sensor("TC0P", "CPU Die", SensorCategory::cpu, celsius)}); }
    void gpu(double celsius) { evaluate({sensor("TG0P", "GPU Die", SensorCategory::gpu, celsius)}); }
    void boostRule(SensorCategory category, double threshold = 90) {
        engine().setAlertRule(category, true, threshold, true);
    }
    bool turboIsActive() {
        const auto& profile = engine().activeProfile();
        return engine().isTurboEngaged() && profile && profile->name == "Turbo" &&
               profile->mode == ControlMode::constantRPM &&
               profile->constantTargetRPM == std::numeric_limits<std::int64_t>::max();
    }

    test::OverrideRig rig;
};

TEST_F(AlertRuleTest, EditingOneRuleStoresTheWholeTable) {
    test::NotificationLog log(engine());
    engine().setAlertRule(SensorCategory::battery, true, std::nullopt, std::nullopt);
    BrevantoEngine::AlertRuleMap expected = BrevantoEngine::defaultAlertRules();
    expected.insert_or_assign(SensorCategory::battery, AlertRule{true, 45, false});
    EXPECT_EQ(engine().alertRules(), expected);
    EXPECT_EQ(BrevantoEngine::loadAlertRules(*rig.base.defaults), expected);

    // Unchanged, yet stored and heard again; no clamp.
    engine().setAlertRule(SensorCategory::battery, std::nullopt, std::nullopt, std::nullopt);
    engine().setAlertRule(SensorCategory::memory, std::nullopt, -400.0, true);
    EXPECT_EQ(log.count("alertRules"), 3);
    EXPECT_EQ(engine().alertRules().at(SensorCategory::memory), (AlertRule{false, -400, true}));
    EXPECT_EQ(rig.base.recording().writesTo("com.brevanto.alertRules").size(), 3u);

    engine().resetAlertRules();
    EXPECT_EQ(engine().alertRules(), BrevantoEngine::defaultAlertRules());
    EXPECT_EQ(BrevantoEngine::loadAlertRules(*rig.base.defaults), BrevantoEngine::defaultAlertRules());
}

TEST_F(AlertRuleTest, NoticesOnTheRisingEdgeAtTheThreshold) {
    cpu(99);  // every rule off by default
    EXPECT_TRUE(engine().ruleTriggerState().empty());
    EXPECT_TRUE(rig.center->delivered().empty());

    engine().setAlertRule(SensorCategory::cpu, true, 95.0, std::nullopt);
    cpu(94.9);
    cpu(95.0);  // at the threshold counts
    cpu(97.0);
    ASSERT_EQ(rig.center->delivered().size(), 1u);
    EXPECT_EQ(rig.center->delivered()[0].content.title, "Brevanto: CPU Hot");
    EXPECT_EQ(rig.center->delivered()[0].content.body, "CPU Die is running hot at 95\u00B0C");
    EXPECT_FALSE(engine().isTurboEngaged());  // no auto-boost

    // No reading of the category, or none at all: the state stays.
    evaluate({});
    gpu(99);
    EXPECT_TRUE(engine().ruleTriggerState().at(SensorCategory::cpu));

    // Falling and rising again within the minute: no second notice.
    cpu(80);
    cpu(96);
    EXPECT_EQ(rig.center->delivered().size(), 1u);
    cpu(80);
    rig.clocks().advance(61s);
    cpu(96);
    EXPECT_EQ(rig.center->delivered().size(), 2u);
}

TEST_F(AlertRuleTest, AutoBoostHoldsTurboWhileAnyBoostingCategoryIsHot) {
    engine().selectPreset(FanPreset::quiet);
    boostRule(SensorCategory::cpu);
    boostRule(SensorCategory::gpu);
    cpu(91);
    EXPECT_TRUE(turboIsActive());
    EXPECT_EQ(engine().presetBeforeTurbo(), FanPreset::quiet);
    gpu(92);
    cpu(91);  // still hot: nothing new
    EXPECT_EQ(engine().autoBoostHolders(), (std::set<SensorCategory>{SensorCategory::cpu, SensorCategory::gpu}));

    cpu(60);
    EXPECT_TRUE(turboIsActive());
    gpu(60);
    EXPECT_FALSE(engine().isTurboEngaged());
    EXPECT_EQ(engine().activePreset(), FanPreset::quiet);
    EXPECT_TRUE(engine().autoBoostHolders().empty());
}

TEST_F(AlertRuleTest, TurboTheUserStartedIsNotEndedByARule) {
    engine().engageTurbo();
    boostRule(SensorCategory::cpu);
    cpu(91);
    cpu(60);
    EXPECT_TRUE(turboIsActive());
    EXPECT_FALSE(engine().turboEngagedByAutoBoost());
}

// Switched off by the user while a rule holds it, turbo stays off while the
// category stays hot, and comes back only with a new rising edge.
TEST_F(AlertRuleTest, TurboSwitchedOffDuringAHoldWaitsForTheNextRise) {
    boostRule(SensorCategory::cpu);
    cpu(91);
    ASSERT_TRUE(turboIsActive());
    engine().disengageTurbo();
    cpu(93);
    EXPECT_FALSE(engine().isTurboEngaged());
    cpu(60);
    cpu(91);
    EXPECT_TRUE(turboIsActive());
}

// A rule switched off while triggered keeps turbo on (until the user ends it)
// but gives up its trigger and re-arms its notice: switched on again during a
// later hot spell, it notifies and boosts again.
TEST_F(AlertRuleTest, ARuleSwitchedOffWhileTriggeredNotifiesAndBoostsWhenBackOnHot) {
    boostRule(SensorCategory::cpu);
    cpu(91);
    ASSERT_TRUE(turboIsActive());
    ASSERT_EQ(rig.center->delivered().size(), 1u);

    engine().setAlertRule(SensorCategory::cpu, false, std::nullopt, std::nullopt);
    cpu(91);
    EXPECT_TRUE(turboIsActive());
    EXPECT_FALSE(engine().ruleTriggerState().at(SensorCategory::cpu));
    engine().disengageTurbo();

    rig.clocks().advance(10min);
    engine().setAlertRule(SensorCategory::cpu, true, std::nullopt, std::nullopt);
    cpu(92);
    EXPECT_EQ(rig.center->delivered().size(), 2u);
    EXPECT_TRUE(turboIsActive());
    cpu(60);
    EXPECT_FALSE(engine().isTurboEngaged());
}

TEST_F(AlertRuleTest, TurboNeedsFansAndComesOnOnce) {
    TrackedTestAccess::assign(engine().fans, std::map<int, FanStatus>{});
    engine().engageTurbo();
    EXPECT_FALSE(engine().isTurboEngaged());
    EXPECT_EQ(engine().activeProfile(), FanProfile::appleAuto());

    rig.giveFans();
    engine().engageTurbo();
    const auto turbo = engine().activeProfile();
    engine().engageTurbo();
    EXPECT_EQ(engine().activeProfile(), turbo);
    EXPECT_EQ(engine().profileBeforeTurbo(), FanProfile::appleAuto());
}

// Turbo from a preset gives the preset back with the cap of the power source
// at that moment; a custom mode is not remembered.
TEST_F(AlertRuleTest, TurboGivesThePresetBackWithTheCapOfTheMoment) {
    engine().selectPreset(FanPreset::quiet);
    engine().engageTurbo();
    EXPECT_EQ(engine().activePreset(), std::nullopt);
    PowerTelemetry battery;
    battery.source = PowerSource::battery;
    TrackedTestAccess::assign(engine().powerTelemetry, battery);
    engine().disengageTurbo();
    EXPECT_EQ(engine().activePreset(), FanPreset::quiet);
    EXPECT_EQ(engine().activeProfile(),
              BrevantoEngine::effectiveProfile(FanPreset::quiet, engine().presetPowerCaps(), true));

    const CustomMode mode = CustomMode::templates().front();
    engine().addCustomMode(mode);
    engine().selectCustomMode(mode.id());
    const auto modeProfile = engine().activeProfile();
    engine().engageTurbo();
    engine().disengageTurbo();
    EXPECT_EQ(engine().activeCustomModeID(), std::nullopt);
    EXPECT_EQ(engine().activeProfile(), modeProfile);
    EXPECT_EQ(engine().activePreset(), std::nullopt);
}

// What turbo gives back when quiet holds it interrupted have closed meanwhile:
// (held quiet hours, held a meeting) when turbo began, and whether each still
// holds when it ends.
struct DisengageRow {
    bool quietHoursAtStart, meetingAtStart, quietHoursAtEnd, meetingAtEnd;
    bool restores;
};

class DisengageTable : public AlertRuleTest, public ::testing::WithParamInterface<DisengageRow> {};

TEST_P(DisengageTable, RestoresOnlyWhileEveryInterruptedHoldStillHolds) {
    const DisengageRow row = GetParam();
    engine().selectPreset(FanPreset::auto_);
    TrackedTestAccess::assign(engine().hasQuietHoursMemory, row.quietHoursAtStart);
    TrackedTestAccess::assign(engine().hasMeetingQuietMemory, row.meetingAtStart);
    engine().engageTurbo();
    TrackedTestAccess::assign(engine().hasQuietHoursMemory, row.quietHoursAtEnd);
    TrackedTestAccess::assign(engine().wasInQuietWindow, std::optional<bool>(row.quietHoursAtEnd));
    TrackedTestAccess::assign(engine().hasMeetingQuietMemory, row.meetingAtEnd);
    TrackedTestAccess::assign(engine().micWasInUse, row.meetingAtEnd);
    engine().disengageTurbo();

    EXPECT_FALSE(engine().isTurboEngaged());
    EXPECT_FALSE(engine().turboPreemptedQuietHours());
    EXPECT_FALSE(engine().turboPreemptedMeetingQuiet());
    if (row.restores) {
        EXPECT_EQ(engine().activePreset(), FanPreset::auto_);
        EXPECT_EQ(engine().hasQuietHoursMemory(), row.quietHoursAtEnd);
        EXPECT_EQ(engine().hasMeetingQuietMemory(), row.meetingAtEnd);
        return;
    }
    EXPECT_EQ(engine().activePreset(), std::nullopt);
    EXPECT_EQ(engine().activeProfile(), FanProfile::appleAuto());
    if (row.quietHoursAtStart && !row.quietHoursAtEnd) {
        EXPECT_EQ(engine().wasInQuietWindow(), std::nullopt);
    }
    if (row.meetingAtStart && !row.meetingAtEnd) {
        EXPECT_FALSE(engine().micWasInUse());
    }
}

INSTANTIATE_TEST_SUITE_P(AllCases, DisengageTable,
                         ::testing::Values(DisengageRow{false, false, false, false, true},
                                           DisengageRow{false, false, true, true, true},
                                           DisengageRow{true, false, true, false, true},
                                           DisengageRow{true, false, false, true, false},
                                           DisengageRow{false, true, false, true, true},
                                           DisengageRow{false, true, true, false, false},
                                           DisengageRow{true, true, true, true, true},
                                           DisengageRow{true, true, true, false, false},
                                           DisengageRow{true, true, false, true, false},
                                           DisengageRow{true, true, false, false, false}));

}  // namespace
}  // namespace brevanto
