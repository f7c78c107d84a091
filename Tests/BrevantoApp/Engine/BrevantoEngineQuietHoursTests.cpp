// Quiet hours and meeting quiet: the window test, the holds with what they
// remember and hand back, a user's take-over, and how they meet turbo,
// manual control and each other.
#include "OverrideTestSupport.h"

#include <gtest/gtest.h>

namespace brevanto {
namespace {

using test::Steps;

TEST(QuietWindow, StartBelongsEndDoesNot) {
    struct Row {
        int minute, start, end;
        bool inside;
    };
    const Row rows[] = {
        {0, 600, 600, false},   {600, 600, 600, false},                                  // empty
        {1320, 1320, 480, true}, {1439, 1320, 480, true}, {0, 1320, 480, true},          // across midnight
        {479, 1320, 480, true},  {480, 1320, 480, false}, {1319, 1320, 480, false},
        {480, 480, 1320, true},  {1319, 480, 1320, true}, {1320, 480, 1320, false},      // within a day
        {479, 480, 1320, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(BrevantoEngine::isInQuietWindow(row.minute, row.start, row.end), row.inside)
            << row.minute << " in " << row.start << "-" << row.end;
    }
}

class QuietHoursTest : public ::testing::Test {
protected:
    QuietHoursTest() {
        rig.giveFans();
        engine().quietHoursEnabled.assign(true);  // 22:00 to 08:00
        engine().meetingQuietEnabled.assign(true);
        engine().selectPreset(FanPreset::auto_);
    }

    BrevantoEngine& engine() { return rig.engine(); }
    // One quiet-hours step at this local time, `day` days after the clock's first day.
    void at(int day, int hour, int minute) {
        LocalDateTime local = rig.clocks().wall().localNow();
        local.day += day;
        local.hour = hour;
        local.minute = minute;
        Steps::evaluateQuietHours(engine(), rig.clocks().wall().fromLocal(local));
    }
    void mic(bool inUse) { Steps::evaluateMeetingQuiet(engine(), inUse); }
    std::optional<FanPreset> preset() { return engine().activePreset(); }

    test::OverrideRig rig;
};

TEST_F(QuietHoursTest, AHoldAcrossMidnightSwitchesToQuietAndBack) {
    at(0, 21, 59);
    EXPECT_EQ(preset(), FanPreset::auto_);
    at(0, 22, 0);
    EXPECT_EQ(preset(), FanPreset::quiet);
    EXPECT_TRUE(engine().hasQuietHoursMemory());
    EXPECT_EQ(engine().presetBeforeQuietHours(), FanPreset::auto_);
    for (const auto& [day, hour, minute] : {std::tuple{0, 23, 59}, {1, 0, 0}, {1, 7, 59}}) {
        at(day, hour, minute);
        EXPECT_EQ(preset(), FanPreset::quiet);
    }
    at(1, 8, 0);
    EXPECT_EQ(preset(), FanPreset::auto_);
    EXPECT_FALSE(engine().hasQuietHoursMemory());
    EXPECT_EQ(engine().wasInQuietWindow(), false);
}

// The user's choice during the window stays to its end; that end clears the
// mark, so the next night switches to Quiet again, remembering the choice.
TEST_F(QuietHoursTest, AnOverrideLastsUntilTheWindowEndsAndTheNextWindowSwitchesAgain) {
    at(0, 22, 0);
    engine().selectPreset(FanPreset::max);
    at(0, 22, 1);
    EXPECT_EQ(preset(), FanPreset::max);
    EXPECT_FALSE(engine().hasQuietHoursMemory());
    EXPECT_TRUE(engine().quietHoursOverriddenThisWindow());

    // Back to Quiet by hand and away again: still the user's window.
    engine().selectPreset(FanPreset::quiet);
    at(0, 23, 0);
    engine().selectPreset(FanPreset::auto_);
    at(0, 23, 1);
    EXPECT_EQ(preset(), FanPreset::auto_);

    at(1, 8, 0);
    EXPECT_EQ(preset(), FanPreset::auto_);
    EXPECT_FALSE(engine().quietHoursOverriddenThisWindow());
    at(1, 22, 0);
    EXPECT_EQ(preset(), FanPreset::quiet);
    EXPECT_EQ(engine().presetBeforeQuietHours(), FanPreset::auto_);
}

TEST_F(QuietHoursTest, SwitchingTheFeatureOffEndsTheHold) {
    at(0, 23, 0);
    ASSERT_EQ(preset(), FanPreset::quiet);
    engine().quietHoursEnabled.assign(false);
    at(0, 23, 0);
    EXPECT_EQ(preset(), FanPreset::auto_);
}

// A window that begins under manual control waits; the preset the user then
// picks is switched to Quiet at the next step and remembered.
TEST_F(QuietHoursTest, AWindowBeginningUnderManualControlWaits) {
    engine().setFanTarget(0, 2500);
    at(0, 22, 0);
    EXPECT_TRUE(engine().isManualControl());
    EXPECT_FALSE(engine().hasQuietHoursMemory());
    engine().selectPreset(FanPreset::max);
    at(0, 22, 1);
    EXPECT_EQ(preset(), FanPreset::quiet);
    EXPECT_EQ(engine().presetBeforeQuietHours(), FanPreset::max);
}

// Turbo during a hold: released inside the window, Quiet comes back; released
// after the window ended, the system's automatic control.
TEST_F(QuietHoursTest, TurboDuringAHold) {
    at(0, 22, 0);
    engine().engageTurbo();
    at(0, 22, 30);
    EXPECT_TRUE(engine().hasQuietHoursMemory());
    engine().disengageTurbo();
    EXPECT_EQ(preset(), FanPreset::quiet);

    engine().engageTurbo();
    at(1, 8, 0);
    EXPECT_TRUE(engine().isTurboEngaged());  // nothing restored while turbo runs
    EXPECT_FALSE(engine().hasQuietHoursMemory());
    engine().disengageTurbo();
    EXPECT_EQ(preset(), std::nullopt);
    EXPECT_EQ(engine().activeProfile(), FanProfile::appleAuto());
}

TEST_F(QuietHoursTest, ACustomModeComesBackAsTheBalancedCurve) {
    const CustomMode mode = CustomMode::templates().front();
    engine().addCustomMode(mode);
    engine().selectCustomMode(mode.id());
    const auto modeProfile = engine().activeProfile();
    at(0, 22, 0);
    at(1, 8, 0);
    EXPECT_EQ(engine().activeCustomModeID(), std::nullopt);
    EXPECT_EQ(preset(), std::nullopt);
    EXPECT_EQ(engine().activeProfile(), modeProfile);
}

TEST_F(QuietHoursTest, AMeetingHoldsQuietAndGivesBack) {
    mic(true);
    EXPECT_EQ(preset(), FanPreset::quiet);
    EXPECT_TRUE(engine().meetingQuietActive());
    mic(true);
    mic(false);
    EXPECT_EQ(preset(), FanPreset::auto_);
    EXPECT_FALSE(engine().meetingQuietActive());

    // Switched off during a meeting: the loop then reports the microphone idle.
    mic(true);
    engine().meetingQuietEnabled.assign(false);
    mic(false);
    EXPECT_EQ(preset(), FanPreset::auto_);
}

TEST_F(QuietHoursTest, AnOverriddenMeetingLeavesTheNextMeetingFree) {
    mic(true);
    engine().selectPreset(FanPreset::max);
    mic(true);
    EXPECT_FALSE(engine().meetingQuietActive());
    EXPECT_TRUE(engine().meetingQuietOverriddenThisMeeting());
    mic(false);
    EXPECT_EQ(preset(), FanPreset::max);
    mic(true);
    EXPECT_EQ(preset(), FanPreset::quiet);
    EXPECT_EQ(engine().presetBeforeMeeting(), FanPreset::max);
}

TEST_F(QuietHoursTest, AMeetingInsideQuietHoursTakesNoMemory) {
    at(0, 22, 0);
    mic(true);
    EXPECT_FALSE(engine().hasMeetingQuietMemory());
    EXPECT_FALSE(engine().meetingQuietActive());
    mic(false);
    EXPECT_EQ(preset(), FanPreset::quiet);
    EXPECT_TRUE(engine().hasQuietHoursMemory());
}

// A meeting that began before the window and ends inside it gives its preset
// back, and quiet hours take over at their next step, remembering it.
TEST_F(QuietHoursTest, AMeetingEndingInsideTheWindowHandsOverToQuietHours) {
    mic(true);
    at(0, 22, 0);  // Quiet already: watched, not held
    EXPECT_FALSE(engine().hasQuietHoursMemory());
    mic(false);
    EXPECT_EQ(preset(), FanPreset::auto_);
    at(0, 22, 1);
    EXPECT_EQ(preset(), FanPreset::quiet);
    EXPECT_EQ(engine().presetBeforeQuietHours(), FanPreset::auto_);
    at(1, 8, 0);
    EXPECT_EQ(preset(), FanPreset::auto_);
}

}  // namespace
}  // namespace brevanto
