// The cooldown (turbo with an end time), and when the dust cycle starts and
// what its end keeps, without the control loop. The dust pattern itself runs
// in the loop on the simulated Mac (BrevantoEngineSimulatedMacTests.cpp).
#include "OverrideTestSupport.h"

#include <gtest/gtest.h>

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::sensor;
using test::Steps;

class OverrideTest : public ::testing::Test {
protected:
    OverrideTest() {
        rig.giveFans();
        rig.setHelperConnected(true);
        engine().selectPreset(FanPreset::auto_);
    }

    BrevantoEngine& engine() { return rig.engine(); }
    // Moves every clock on and lets the timers that came due run.
    void advance(Duration d) {
        rig.clocks().advance(d);
        test::pumpBriefly();
    }
    void holdWithRule() {
        engine().setAlertRule(SensorCategory::cpu, true, 90.0, true);
        Steps::evaluateAlertRules(engine(), {sensor("TC0P", "CPU Die", SensorCategory::cpu, 95)});
    }
    void ruleFalls() {
        Steps::evaluateAlertRules(engine(), {sensor("TC0P", "CPU Die", SensorCategory::cpu, 60)});
    }

    test::OverrideRig rig;
};

TEST_F(OverrideTest, ACooldownEndsOnTimeAndHandsBack) {
    const WallTime start = rig.clocks().wall().now();
    engine().startCooldown(120);
    EXPECT_TRUE(engine().isTurboEngaged());
    EXPECT_EQ(engine().cooldownEndDate(), start + 120s);

    engine().startCooldown(600);  // running: neither restarted nor extended
    EXPECT_EQ(engine().cooldownEndDate(), start + 120s);

    advance(119s);
    EXPECT_TRUE(engine().isCoolingDown());
    advance(1s);
    EXPECT_FALSE(engine().isCoolingDown());
    EXPECT_FALSE(engine().isTurboEngaged());
    EXPECT_EQ(engine().activePreset(), FanPreset::auto_);
    EXPECT_FALSE(engine().cooldownTask().has_value());
}

TEST_F(OverrideTest, ACooldownTakesOverTurboAndUsesAnyLength) {
    engine().engageTurbo();
    engine().startCooldown(5);  // outside the setting's range, taken as given
    advance(5s);
    EXPECT_FALSE(engine().isTurboEngaged());
    EXPECT_EQ(engine().activePreset(), FanPreset::auto_);
}

// A cooldown that ends while a rule's auto-boost holds turbo hands turbo to
// the rule, which ends it when its category cools; cancelling ends it at once.
TEST_F(OverrideTest, ACooldownEndingDuringAnAutoBoostHandsTurboToTheRules) {
    engine().startCooldown(60);
    holdWithRule();
    EXPECT_FALSE(engine().turboEngagedByAutoBoost());
    advance(60s);
    EXPECT_TRUE(engine().isTurboEngaged());
    EXPECT_TRUE(engine().turboEngagedByAutoBoost());
    ruleFalls();
    EXPECT_FALSE(engine().isTurboEngaged());
    EXPECT_EQ(engine().activePreset(), FanPreset::auto_);

    engine().startCooldown(60);
    holdWithRule();
    engine().cancelCooldown();
    EXPECT_FALSE(engine().isTurboEngaged());
    EXPECT_EQ(engine().activePreset(), FanPreset::auto_);
}

TEST_F(OverrideTest, AnotherChoiceEndsTheCooldownAndItsTimer) {
    engine().startCooldown(60);
    engine().selectPreset(FanPreset::max);
    EXPECT_FALSE(engine().isCoolingDown());
    EXPECT_FALSE(engine().isTurboEngaged());
    advance(120s);
    EXPECT_EQ(engine().activePreset(), FanPreset::max);

    // Cancelled and started again at once: the first timer never ends the second.
    engine().startCooldown(60);
    advance(30s);
    engine().cancelCooldown();
    engine().startCooldown(60);
    advance(30s);
    EXPECT_TRUE(engine().isCoolingDown());
    EXPECT_TRUE(engine().isTurboEngaged());
    advance(30s);
    EXPECT_FALSE(engine().isCoolingDown());
    EXPECT_EQ(engine().activePreset(), FanPreset::max);
}

// The engine going away ends its sleeping timers, the cooldown's and the dust
// cycle's outcome hold (the sanitizers watch for a task left behind).
TEST_F(OverrideTest, AGoneEngineLeavesNoTimerBehind) {
    engine().startDustCycle();
    engine().cancelDustCycle();
    engine().startCooldown(60);
    test::pumpBriefly();
    EXPECT_EQ(rig.clocks().continuous().waiterCount(), 2u);
    rig.base.engine.reset();
    test::pumpBriefly();
    EXPECT_EQ(rig.clocks().continuous().waiterCount(), 0u);
}

// The refusal the views show is the one the start itself applies.
TEST_F(OverrideTest, TheDustCycleStartsOnlyWhenNothingElseHoldsTheFans) {
    using Refusal = DustCycle::StartRefusal;
    const auto refuses = [&](Refusal why) {
        EXPECT_EQ(engine().dustCycleStartRefusal(), why);
        engine().startDustCycle();
        EXPECT_FALSE(engine().isDustCycleRunning()) << int(why);
        EXPECT_EQ(engine().dustCycleState(), DustCycleUIState::idle()) << int(why);
    };
    rig.setHelperConnected(false);
    refuses(Refusal::helperNotConnected);
    rig.setHelperConnected(true);
    engine().setFanTarget(0, 3000);
    refuses(Refusal::manualControl);
    engine().selectPreset(FanPreset::auto_);
    engine().engageTurbo();
    refuses(Refusal::turbo);
    engine().disengageTurbo();
    engine().startCooldown(60);
    refuses(Refusal::cooldown);
    engine().cancelCooldown();
    TrackedTestAccess::assign(engine().fans, std::map<int, FanStatus>{});
    refuses(Refusal::noFans);

    rig.giveFans();
    engine().cancelDustCycle();  // none runs: nothing at all
    EXPECT_EQ(engine().dustCycleState(), DustCycleUIState::idle());
    EXPECT_EQ(engine().dustCycleStartRefusal(), std::nullopt);
    engine().startDustCycle();
    EXPECT_EQ(engine().dustCycleState(), DustCycleUIState::running(25));
    EXPECT_EQ(engine().activePreset(), FanPreset::auto_);  // the selection stays while it runs
    const Instant started = *engine().dustCycleStartedAt();
    EXPECT_EQ(engine().dustCycleStartRefusal(), Refusal::cycleRunning);
    engine().startDustCycle();
    EXPECT_EQ(engine().dustCycleStartedAt(), started);
}

// The outcome hold of a cancelled cycle does not end a cycle started again
// within it; that cycle's own end does.
TEST_F(OverrideTest, ACycleStartedAgainWithinTheOutcomeHoldKeepsRunning) {
    engine().startDustCycle();
    engine().cancelDustCycle();
    advance(1s);
    engine().startDustCycle();
    ASSERT_EQ(engine().dustCycleState(), DustCycleUIState::running(25));
    advance(1s);  // past the first hold's end
    EXPECT_EQ(engine().dustCycleState(), DustCycleUIState::running(25));
    EXPECT_TRUE(engine().isDustCycleRunning());
    engine().cancelDustCycle();
    advance(1500ms);
    EXPECT_EQ(engine().dustCycleState(), DustCycleUIState::idle());
}

// A turbo (here a rule's auto-boost) that began during the cycle outlives it;
// turned off later, it gives back what the cycle started on.
TEST_F(OverrideTest, TheEndOfTheDustCycleKeepsATurboBegunDuringIt) {
    engine().startDustCycle();
    holdWithRule();
    ASSERT_TRUE(engine().isTurboEngaged());
    engine().cancelDustCycle();
    EXPECT_EQ(engine().dustCycleState(), DustCycleUIState::running(25));  // a cancel keeps the last count
    EXPECT_TRUE(engine().isTurboEngaged());
    EXPECT_EQ(engine().activeProfile()->name, "Turbo");
    EXPECT_TRUE(engine().turboEngagedByAutoBoost());
    ruleFalls();
    EXPECT_EQ(engine().activePreset(), FanPreset::auto_);
}

}  // namespace
}  // namespace brevanto
