// Custom modes (the list, selecting, deleting the active one) and manual
// control (entering it, targets by hand, leaving it).
#include "ControlPathTestSupport.h"

#include <gtest/gtest.h>

namespace brevanto {
namespace {

using test::ControlRig;
using test::fanStatus;

constexpr std::string_view modesKey = "com.brevanto.customModes";
constexpr std::string_view activeIDKey = "com.brevanto.activeCustomModeID";

CustomMode mode(std::string name, ModeSpeed speed = ModeSpeed::floor(0.3)) {
    return CustomMode(Uuid::random(), std::move(name), "cube.fill", speed,
                      ModeSensor::source(ControlSource::cpuPerformance));
}

TEST(CustomModes, TheListIsAddedToEditedInPlaceAndDeletedFromAndWrittenEachTime) {
    ControlRig rig;
    test::NotificationLog log(*rig);
    const CustomMode a = mode("A");
    const CustomMode b = mode("B");
    rig->addCustomMode(a);
    rig->addCustomMode(b);
    rig->addCustomMode(a);  // neither id nor name is checked
    EXPECT_EQ(rig->customModes(), (std::vector<CustomMode>{a, b, a}));
    EXPECT_EQ(log.count("customModes"), 3);
    EXPECT_EQ(rig.defaults->writesTo(modesKey).size(), 3u);
    EXPECT_EQ(BrevantoEngine::loadCustomModes(*rig.defaults), rig->customModes());
    EXPECT_EQ(rig->activeCustomModeID(), std::nullopt);

    // An update replaces the first mode with its id, where it stands.
    CustomMode renamed = b;
    renamed.name = "B2";
    rig->updateCustomMode(renamed);
    EXPECT_EQ(rig->customModes(), (std::vector<CustomMode>{a, renamed, a}));
    EXPECT_EQ(rig.defaults->writesTo(modesKey).size(), 4u);
    rig->updateCustomMode(mode("unknown"));
    EXPECT_EQ(rig.defaults->writesTo(modesKey).size(), 4u);
    EXPECT_EQ(log.count("customModes"), 4);

    // Every mode with the id goes; an id no mode has still rewrites the list.
    rig->deleteCustomMode(a.id());
    EXPECT_EQ(rig->customModes(), (std::vector<CustomMode>{renamed}));
    rig->deleteCustomMode(Uuid::random());
    EXPECT_EQ(rig.defaults->writesTo(modesKey).size(), 6u);
    EXPECT_EQ(log.count("customModes"), 6);
}

TEST(CustomModes, SelectingAModeRunsTheBalancedCurveAndEndsWhateverWasInForce) {
    ControlRig rig;
    const CustomMode gaming = mode("Gaming", ModeSpeed::fixed(0.7));
    rig->addCustomMode(gaming);

    // No fans yet, or an id that is not in the list: nothing.
    rig->selectCustomMode(gaming.id());
    EXPECT_EQ(rig->activeCustomModeID(), std::nullopt);
    rig.setFans({fanStatus(0, 1800, 1200, 6000)});
    rig->selectCustomMode(Uuid::random());
    EXPECT_EQ(rig->activeCustomModeID(), std::nullopt);

    rig->selectPreset(FanPreset::max);
    rig.set(rig->isTurboEngaged, true);
    rig.set(rig->cooldownEndDate, std::optional<WallTime>(rig.clocks.wall().now()));
    rig->enterManualControl();
    rig.set(rig->isTurboEngaged, true);
    rig.set(rig->cooldownEndDate, std::optional<WallTime>(rig.clocks.wall().now()));
    rig->selectCustomMode(gaming.id());
    EXPECT_EQ(rig->activeCustomModeID(), gaming.id());
    EXPECT_EQ(rig.defaults->snapshot().at(std::string(activeIDKey)),
              UserDefaults::Value{gaming.id().toString()});
    EXPECT_EQ(rig->activeCustomMode(), gaming);
    EXPECT_EQ(rig->activePreset(), std::nullopt);
    EXPECT_EQ(rig->activeProfile(), FanProfile::brevaStandard());
    EXPECT_FALSE(rig->isManualControl());
    EXPECT_FALSE(rig->isTurboEngaged());
    EXPECT_EQ(rig->cooldownEndDate(), std::nullopt);
    // Its fixed speed replaces the curve from the start.
    ASSERT_TRUE(rig->pipeline().has_value());
    EXPECT_EQ(rig->pipeline()->fixedOverride, 0.7);
}

TEST(CustomModes, DeletingTheActiveModeSelectsBalancedAndAnotherModeChangesNothing) {
    ControlRig rig;
    rig.setFans({fanStatus(0, 1800, 1200, 6000)});
    const CustomMode active = mode("Active");
    const CustomMode other = mode("Other");
    rig->addCustomMode(active);
    rig->addCustomMode(other);
    rig->selectCustomMode(active.id());

    test::NotificationLog log(*rig);
    rig->deleteCustomMode(other.id());
    EXPECT_EQ(rig->activeCustomModeID(), active.id());
    EXPECT_EQ(log.count("activeProfile") + log.count("activePreset") + log.count("pipeline"), 0);

    rig->deleteCustomMode(active.id());
    EXPECT_EQ(rig->activeCustomModeID(), std::nullopt);
    EXPECT_FALSE(rig.defaults->hasValue(activeIDKey));
    EXPECT_EQ(rig->activePreset(), FanPreset::auto_);
    EXPECT_EQ(rig->activeProfile(), FanProfile::brevaStandard());
}

// A stored id whose mode is gone marks nothing active and stays as stored.
TEST(CustomModes, AnActiveIDWithoutItsModeIsNoModeAndIsKept) {
    ControlRig rig;
    const Uuid gone = Uuid::random();
    rig->addCustomMode(mode("Kept"));
    rig->activeCustomModeID.assign(gone);
    EXPECT_EQ(rig->activeCustomMode(), std::nullopt);
    EXPECT_EQ(rig->activeCustomModeID(), gone);
    EXPECT_EQ(rig->effectiveFloor(), 0.0);
}

// ---- manual control --------------------------------------------------------------------------

TEST(ManualControl, EnteringHoldsEveryFanAboutWhereItIsAndEndsEverythingElse) {
    ControlRig rig;
    rig->enterManualControl();  // no fans: nothing
    EXPECT_FALSE(rig->isManualControl());

    rig.setFans({fanStatus(0, 2200, 1200, 6000), fanStatus(1, 0, 1000, 5500),
                 FanStatus{2, 0, 900, 4000, 0, false, false}, FanStatus{3, 0, 800, 4000, 0, false, false}});
    rig.set(rig->rampedTargets, std::map<int, double>{{3, 2600.0}});
    const CustomMode active = mode("Active");
    rig->addCustomMode(active);
    rig->selectCustomMode(active.id());
    rig->selectPreset(FanPreset::quiet);
    rig->activeCustomModeID.assign(active.id());
    rig.set(rig->isTurboEngaged, true);
    rig.set(rig->profileBeforeTurbo, std::optional<FanProfile>(FanProfile::brevaStandard()));
    rig.set(rig->presetBeforeTurbo, std::optional<FanPreset>(FanPreset::auto_));
    rig.set(rig->turboEngagedByAutoBoost, true);
    rig.set(rig->autoBoostHolders, std::set<SensorCategory>{SensorCategory::gpu});
    rig.set(rig->cooldownEndDate, std::optional<WallTime>(rig.clocks.wall().now()));
    rig.set(rig->deadbands, std::map<int, TargetDeadband>{{0, TargetDeadband(3000.0)}});

    rig->enterManualControl();
    // A fan reading 0 is held at its minimum while its ramp starts from 0; a fan
    // whose reading failed is held where it was last sent, else at its minimum.
    EXPECT_EQ(rig->manualFanTargets(), (std::map<int, double>{{0, 2200}, {1, 1000}, {2, 900}, {3, 2600}}));
    EXPECT_EQ(rig->rampedTargets(), (std::map<int, double>{{0, 2200}, {1, 0}, {2, 900}, {3, 2600}}));
    EXPECT_FALSE(rig->isTurboEngaged());
    EXPECT_EQ(rig->profileBeforeTurbo(), std::nullopt);
    EXPECT_EQ(rig->presetBeforeTurbo(), std::nullopt);
    // A rule's later falling edge must not end a turbo pressed after this.
    EXPECT_FALSE(rig->turboEngagedByAutoBoost());
    EXPECT_TRUE(rig->autoBoostHolders().empty());
    EXPECT_EQ(rig->activePreset(), std::nullopt);
    EXPECT_EQ(rig->activeCustomModeID(), std::nullopt);
    EXPECT_FALSE(rig.defaults->hasValue(activeIDKey));
    EXPECT_EQ(rig->cooldownEndDate(), std::nullopt);
    EXPECT_EQ(rig->activeProfile(), std::nullopt);
    EXPECT_EQ(rig->pipeline(), std::nullopt);
    EXPECT_TRUE(rig->deadbands().empty());

    // A second call keeps the targets of the first.
    rig->setFanTarget(0, 4000);
    rig->enterManualControl();
    EXPECT_EQ(rig->manualFanTargets().at(0), 4000);

    // Any profile ends it.
    rig->selectPreset(FanPreset::auto_);
    EXPECT_FALSE(rig->isManualControl());
}

TEST(ManualControl, TargetsSetByHandAndReadBack) {
    ControlRig rig;
    rig->setFanTarget(0, 3000);  // no fans: nothing
    EXPECT_FALSE(rig->isManualControl());
    EXPECT_EQ(rig->manualTarget(0), 0.0);

    rig.setFans({fanStatus(0, 2200, 1200, 6000), fanStatus(1, 1700, 1000, 5500)});
    EXPECT_EQ(rig->manualTarget(1), 1700);  // the live speed until manual control starts

    // An unknown fan starts manual control for all and sets nothing.
    rig->setFanTarget(7, 3000);
    EXPECT_EQ(rig->manualFanTargets(), (std::map<int, double>{{0, 2200}, {1, 1700}}));

    test::NotificationLog log(*rig);
    rig->setFanTarget(1, 1700);  // told even when unchanged
    rig->setFanTarget(0, 99999.5);  // taken as given; the driver holds it to the fan's limits
    EXPECT_EQ(log.count("manualFanTargets"), 2);
    EXPECT_EQ(rig->manualTarget(0), 99999.5);
    EXPECT_EQ(rig->manualTarget(7), 0.0);
}

// In and out through the ticks: manual targets ramp from the held speeds; a
// preset hands the fans to its curve.
TEST(ManualControl, InAndOutThroughTheTicks) {
    ControlRig rig;
    rig.connect();
    const std::vector<FanStatus> fans{fanStatus(0, 2200, 1200, 6000), fanStatus(1, 1700, 1000, 5500)};
    rig.setFans(fans);
    rig->setFanTarget(0, 3000);
    ASSERT_TRUE(test::Running<void>(ControlPathTestAccess::manualTick(*rig)).finish());
    EXPECT_EQ(rig.writes(), (std::vector<std::pair<std::int64_t, double>>{{0, 2290}, {1, 1700}}));

    rig->selectPreset(FanPreset::auto_);
    EXPECT_FALSE(rig->isManualControl());
    rig->spoolRate.assign(BrevantoEngine::spoolRateInstant);
    rig.set(rig->controlTemperature, 85.0);
    rig.tick(*rig->activeProfile(), fans);
    EXPECT_EQ(rig.writes().back(), (std::pair<std::int64_t, double>{1, 5500}));
}

}  // namespace
}  // namespace brevanto
