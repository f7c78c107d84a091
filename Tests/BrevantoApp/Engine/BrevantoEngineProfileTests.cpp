// Profiles and presets: what applying a profile ends and starts, the power
// caps on mains and battery as the simulated Mac's power source switches, and
// the fallback to the quiet curve on battery.
#include "ControlPathTestSupport.h"

#include "Simulated/SimTestSupport.h"
#include "Simulated/SimulatedPower.h"

#include <gtest/gtest.h>

#include <limits>

namespace brevanto {
namespace {

using test::ControlRig;
using test::fanStatus;
using Caps = BrevantoEngine::PresetPowerCaps;

// Collects each curve point's rpmPercentage in order. A missing profile gives an empty vector, and
// so does a profile with no points.
std::vector<double> fractions(const std::optional<FanProfile>& profile) {
    std::vector<double> found;
    if (profile) {
        for (const CurvePoint& point : profile->curvePoints) found.push_back(point.rpmPercentage);
    }
    return found;
}

// The profile has a fresh random id on each call, constantRPM mode, the int64 maximum as its
// target, sensor group "max" and no curve points. The ApplyProfile test shows that applying it
// keeps the turbo state that other profiles clear.
FanProfile turboProfile() {
    return FanProfile{Uuid::random(), "Turbo", ControlMode::constantRPM, std::numeric_limits<std::int64_t>::max(),
                      "max", {}};
}

// The engine over the simulated laptop's power source, read as the loop reads it.
class PoweredRig : public ControlRig {
public:
    // The rig starts on mains so each test begins from a known source.
    explicit PoweredRig(ControlRig::Options options = {}) : ControlRig(std::move(options)) {
        power->setSource(std::string(power::kIOPMACPowerKey));
    }
    void plug(bool mains) {
        // Setting the source alone changes nothing the engine sees. Only the telemetry passed to
        // updatePowerTelemetry reaches it.
        power->setSource(std::string(mains ? power::kIOPMACPowerKey : power::kIOPMBatteryPowerKey));
        engine->updatePowerTelemetry(observer.read().telemetry);
    }

    // The members are declared in dependency order: power is built from mac.mac, and the observer
    // from power.
    sim::test::Rig mac{sim::test::shippedProfile("laptop-two-fans")};
    std::shared_ptr<sim::SimulatedPower> power = std::make_shared<sim::SimulatedPower>(mac.mac);
    PowerStateObserver observer{power};
};

// Traced numbers: Quiet on battery gives {0, .25, .35, .35}. On mains the same preset gives {0,
// .25, .5, .55}. Auto on battery gives {0, .35, .65, .70}, and on mains it is brevaStandard
// itself.
TEST(PresetCaps, EachCurvePresetIsCappedForItsPowerSourceAndReappliedWhenTheSourceChanges) {
    PoweredRig rig;
    rig->autoSwitchOnBattery.assign(false);  // the fallback is told apart below
    // Switching to battery before any preset is chosen means the first selection is already capped
    // for battery.
    rig.plug(false);
    EXPECT_EQ(rig->powerTelemetry().source, PowerSource::battery);

    rig->selectPreset(FanPreset::quiet);
    EXPECT_EQ(rig->activePreset(), FanPreset::quiet);
    EXPECT_EQ(rig->activeProfile()->id, FanProfile::silentStealth().id);
    EXPECT_EQ(fractions(rig->activeProfile()), (std::vector<double>{0, 0.25, 0.35, 0.35}));
    ASSERT_TRUE(rig->pipeline().has_value());

    // The source change alone reapplies the active preset with the mains cap.
    rig.plug(true);
    EXPECT_EQ(fractions(rig->activeProfile()), (std::vector<double>{0, 0.25, 0.5, 0.55}));

    rig->selectPreset(FanPreset::auto_);
    // On mains, Auto's cap leaves the built-in profile unchanged.
    EXPECT_EQ(rig->activeProfile(), FanProfile::brevaStandard());
    rig.plug(false);
    EXPECT_EQ(fractions(rig->activeProfile()), (std::vector<double>{0, 0.35, 0.65, 0.70}));
    rig.plug(true);
    EXPECT_EQ(rig->activeProfile(), FanProfile::brevaStandard());

    // Caps never touch the constant-speed preset.
    rig->setPresetCap(FanPreset::max, 0.2, 0.1);
    rig->selectPreset(FanPreset::max);
    EXPECT_EQ(rig->activeProfile(), FanProfile::maxThermalBlast());
    // The constant-speed profile runs with no pipeline.
    EXPECT_EQ(rig->pipeline(), std::nullopt);
    rig.plug(false);
    EXPECT_EQ(rig->activeProfile(), FanProfile::maxThermalBlast());
}

// setPresetCap clamps into 0 to 1, so 1.7 becomes 1.0 and -0.5 becomes 0.0. Passing nullopt leaves
// that source's cap as it was, so the second value stays 0.35.
TEST(PresetCaps, ACapIsClampedKeptPerSourceStoredAndReappliesTheActivePreset) {
    ControlRig rig;
    rig->selectPreset(FanPreset::quiet);
    test::NotificationLog log(*rig);

    rig->setPresetCap(FanPreset::quiet, 1.7, std::nullopt);
    EXPECT_EQ(rig->presetPowerCaps().at(FanPreset::quiet), (Caps{1.0, 0.35}));
    // At exactly 1 the built-in profile itself.
    EXPECT_EQ(rig->activeProfile(), FanProfile::silentStealth());
    rig->setPresetCap(FanPreset::quiet, -0.5, std::nullopt);
    EXPECT_EQ(rig->presetPowerCaps().at(FanPreset::quiet), (Caps{0.0, 0.35}));
    // A cap of 0 flattens the curve: the fans run at their minimum unless a floor raises them.
    EXPECT_EQ(fractions(rig->activeProfile()), (std::vector<double>{0, 0, 0, 0}));
    // Each cap change is written to the defaults under this key.
    EXPECT_FALSE(rig.defaults->writesTo("com.brevanto.presetPowerCaps").empty());

    // Another preset's cap moving re-applies the active one (and restarts its smoothing).
    log.clear();
    // Only Auto's second cap is set to 0.5. Quiet is still active, yet it is reapplied, and that
    // shows as exactly one pipeline notification.
    rig->setPresetCap(FanPreset::auto_, std::nullopt, 0.5);
    EXPECT_EQ(rig->presetPowerCaps().at(FanPreset::auto_), (Caps{1.0, 0.5}));
    EXPECT_EQ(log.count("pipeline"), 1);
    EXPECT_EQ(rig->activeProfile()->id, FanProfile::silentStealth().id);

    rig->resetPresetPowerCaps();
    // After reset, the defaults are back and the active Quiet curve is rebuilt from them.
    EXPECT_EQ(rig->presetPowerCaps(), BrevantoEngine::defaultPresetPowerCaps());
    EXPECT_EQ(fractions(rig->activeProfile()), (std::vector<double>{0, 0.25, 0.5, 0.55}));
}

// Mains and an unknown source are both "not the battery".
TEST(PresetCaps, BetweenMainsAndAnUnknownSourceNothingIsReapplied) {
    // Auto is selected, then a reading on mains is sent before the log starts. The move to unknown
    // is the only change recorded.
    ControlRig rig;
    rig->selectPreset(FanPreset::auto_);
    PowerTelemetry reading;
    reading.source = PowerSource::ac;
    rig->updatePowerTelemetry(reading);
    test::NotificationLog log(*rig);
    reading.source = PowerSource::unknown;
    reading.systemWatts = 12.34;
    rig->updatePowerTelemetry(reading);
    EXPECT_EQ(log.count("pipeline"), 0);
    EXPECT_EQ(rig->powerTelemetry().source, PowerSource::unknown);
    // The 12.34 W reading is displayed as 12.3.
    EXPECT_EQ(rig->displayPowerWatts(), 12.3);
}

// ---- the battery fallback --------------------------------------------------------------------

TEST(BatteryFallback, WithNothingChosenTheQuietCurveRunsOnBatteryUntilPowerReturns) {
    // A profile chosen directly, with no preset, is what lets the fallback switch to Quiet on
    // battery and remember the choice.
    PoweredRig rig;
    rig->selectProfile(FanProfile::brevaStandard());
    rig.plug(false);
    EXPECT_EQ(rig->activeProfile(), FanProfile::silentStealth());
    EXPECT_EQ(rig->profileBeforeBattery(), FanProfile::brevaStandard());
    EXPECT_EQ(rig->activePreset(), std::nullopt);

    test::NotificationLog log(*rig);
    // A second battery reading finds the fallback already in force and changes neither the profile
    // nor the pipeline.
    rig.plug(false);
    EXPECT_EQ(log.count("activeProfile"), 0);
    EXPECT_EQ(log.count("pipeline"), 0);

    // A profile chosen on battery gives way to the remembered one.
    rig->selectProfile(FanProfile::maxThermalBlast());
    rig.plug(true);
    EXPECT_EQ(rig->activeProfile(), FanProfile::brevaStandard());
    EXPECT_EQ(rig->profileBeforeBattery(), std::nullopt);
}

// With no profile in force the fallback remembers the system's control, so it
// ends when power returns instead of leaving the quiet curve on for good.
TEST(BatteryFallback, WithNoProfileInForceTheSystemsControlComesBack) {
    // With no initial profile, appleAuto is remembered. Returning to it on mains starts a restore,
    // which completes asynchronously, so pumpUntil waits for the count.
    PoweredRig rig({.initialProfile = std::nullopt});
    rig.plug(false);
    EXPECT_EQ(rig->activeProfile(), FanProfile::silentStealth());
    EXPECT_EQ(rig->profileBeforeBattery(), FanProfile::appleAuto());
    rig.plug(true);
    EXPECT_EQ(rig->activeProfile(), FanProfile::appleAuto());
    EXPECT_EQ(rig->profileBeforeBattery(), std::nullopt);
    // Handing back was started.
    EXPECT_TRUE(test::pumpUntil([&] { return rig.restores() == 1; }));
}

TEST(BatteryFallback, WaitsWhileAPresetTurboOrManualControlIsInForceOrTheSwitchIsOff) {
    struct Case {
        const char* name;
        std::function<void(PoweredRig&)> setUp;
        std::function<void(PoweredRig&)> clear;
    };
    // Each case supplies one blocker for the fallback and a way to remove it. The turbo case
    // applies the turbo profile and then sets isTurboEngaged directly.
    const Case cases[] = {
        {"turbo", [](PoweredRig& rig) { rig->applyProfile(turboProfile()); rig.set(rig->isTurboEngaged, true); },
         [](PoweredRig& rig) { rig->selectProfile(FanProfile::brevaStandard()); }},
        {"a preset", [](PoweredRig& rig) { rig->selectPreset(FanPreset::auto_); },
         [](PoweredRig& rig) { rig->selectProfile(FanProfile::brevaStandard()); }},
        {"manual control", [](PoweredRig& rig) { rig->enterManualControl(); },
         [](PoweredRig& rig) { rig->selectProfile(FanProfile::brevaStandard()); }},
        {"the switch off", [](PoweredRig& rig) { rig->autoSwitchOnBattery.assign(false); },
         [](PoweredRig& rig) { rig->autoSwitchOnBattery.assign(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh rig with one fan and brevaStandard selected.
        PoweredRig rig;
        rig.setFans({fanStatus(0, 1800, 1200, 6000)});
        rig->selectProfile(FanProfile::brevaStandard());
        c.setUp(rig);
        rig.plug(false);
        // While the blocker holds, a battery reading neither switches the profile nor remembers
        // one.
        EXPECT_EQ(rig->profileBeforeBattery(), std::nullopt);
        EXPECT_NE(rig->activeProfile(), FanProfile::silentStealth());
        // Once the way is clear, the next battery reading switches.
        c.clear(rig);
        // The source was already battery. The switch still happens, so the fallback is checked on
        // each reading, not only when the source changes.
        rig.plug(false);
        EXPECT_EQ(rig->activeProfile(), FanProfile::silentStealth());
        EXPECT_TRUE(rig->profileBeforeBattery().has_value());
    }
}

// Only the profile is remembered: a custom mode does not come back.
TEST(BatteryFallback, ACustomModeIsNotActiveAgainWhenPowerReturns) {
    PoweredRig rig;
    rig.setFans({fanStatus(0, 1800, 1200, 6000)});
    const CustomMode mode(Uuid::random(), "Gaming", "gamecontroller.fill", ModeSpeed::fixed(0.7),
                          ModeSensor::source(ControlSource::gpuAverage));
    rig->addCustomMode(mode);
    rig->selectCustomMode(mode.id());
    // Going to battery drops the custom mode.
    rig.plug(false);
    EXPECT_EQ(rig->activeCustomModeID(), std::nullopt);
    rig.plug(true);
    // Mains brings back brevaStandard, and the mode stays inactive.
    EXPECT_EQ(rig->activeProfile(), FanProfile::brevaStandard());
    EXPECT_EQ(rig->activeCustomModeID(), std::nullopt);
}

// ---- applying, selecting and a fixed speed --------------------------------------------------------

TEST(ApplyProfile, EndsManualControlAndUnlessItIsTurboTurboItsHoldsAndACooldown) {
    // The same turbo, manual-control and cooldown state is set up twice: once for a plain profile
    // and once for the turbo profile.
    for (const bool turbo : {false, true}) {
        SCOPED_TRACE(turbo ? "the turbo profile" : "another profile");
        ControlRig rig;
        rig.setFans({fanStatus(0, 1800, 1200, 6000)});
        rig->enterManualControl();
        rig.set(rig->isTurboEngaged, true);
        rig.set(rig->profileBeforeTurbo, std::optional<FanProfile>(FanProfile::brevaStandard()));
        rig.set(rig->presetBeforeTurbo, std::optional<FanPreset>(FanPreset::quiet));
        rig.set(rig->turboEngagedByAutoBoost, true);
        rig.set(rig->autoBoostHolders, std::set<SensorCategory>{SensorCategory::cpu});
        TaskHandle cooldown;
        rig.set(rig->cooldownTask, std::optional<TaskHandle>(cooldown));
        rig.set(rig->cooldownEndDate, std::optional<WallTime>(rig.clocks.wall().now()));
        // The generation is captured before applying. A non-turbo apply raises it by exactly 1,
        // cancels the cooldown task and clears every turbo field. The turbo profile leaves all of
        // them as they were.
        const std::int64_t generation = rig->cooldownGeneration();

        rig->applyProfile(turbo ? turboProfile() : FanProfile::maxThermalBlast());
        EXPECT_FALSE(rig->isManualControl());
        EXPECT_EQ(rig->isTurboEngaged(), turbo);
        EXPECT_EQ(rig->profileBeforeTurbo().has_value(), turbo);
        EXPECT_EQ(rig->presetBeforeTurbo().has_value(), turbo);
        EXPECT_EQ(rig->turboEngagedByAutoBoost(), turbo);
        EXPECT_EQ(rig->autoBoostHolders().empty(), !turbo);
        EXPECT_EQ(cooldown.isCancelled(), !turbo);
        EXPECT_EQ(rig->cooldownTask().has_value(), turbo);
        EXPECT_EQ(rig->cooldownEndDate().has_value(), turbo);
        EXPECT_EQ(rig->cooldownGeneration(), generation + (turbo ? 0 : 1));
    }
}

// The preset deadband must be cleared by applyProfile, and the pipeline must take the profile's
// curve with an EMA alpha of 0.35.
TEST(ApplyProfile, PipelinesFollowTheProfileAndTheDeadbandsStartAfresh) {
    ControlRig rig;
    rig.set(rig->deadbands, std::map<int, TargetDeadband>{{0, TargetDeadband(3000.0)}});
    rig->applyProfile(FanProfile::brevaStandard());
    ASSERT_TRUE(rig->pipeline().has_value());
    EXPECT_EQ(rig->pipeline()->curve.points(), FanProfile::brevaStandard().curvePoints);
    EXPECT_EQ(rig->pipeline()->ema.alpha(), 0.35);
    EXPECT_TRUE(rig->deadbands().empty());
    // Changing acousticAlpha updates the running pipeline. A value of 2.0 ends as an alpha of 1.0.
    rig->acousticAlpha.assign(2.0);
    EXPECT_EQ(rig->pipeline()->ema.alpha(), 1.0);
    rig->applyProfile(FanProfile::maxThermalBlast());
    EXPECT_EQ(rig->pipeline(), std::nullopt);
}

// Whatever the helper state, and even when the engine never wrote a fan.
TEST(ApplyProfile, TheAutomaticProfileStartsAHandBackThatReportsAHelperItCannotReach) {
    ControlRig rig;
    // With a non-conforming connection, the hand-back fails asynchronously. lastError is replaced
    // by the noProxy restore error.
    rig.xpc->setConforming(false);
    rig.set(rig->lastError, std::optional<std::string>("write failed: earlier"));
    rig->applyProfile(FanProfile::appleAuto());
    ASSERT_TRUE(test::pumpUntil([&] { return rig->lastError() != "write failed: earlier"; }));
    EXPECT_EQ(rig->lastError(), "restore failed: " + SMCDriverActor::DriverError::noProxy().description());

    // Once the connection conforms, selecting the automatic profile again completes one restore
    // and clears lastError.
    rig.xpc->setConforming(true);
    rig->selectProfile(FanProfile::appleAuto());
    ASSERT_TRUE(test::pumpUntil([&] { return rig.restores() == 1; }));
    ASSERT_TRUE(test::pumpUntil([&] { return !rig->lastError().has_value(); }));
}

TEST(SelectProfile, ChoosingAProfileOrAFixedSpeedEndsThePresetAndTheCustomMode) {
    ControlRig rig;
    // With no fan known, a fixed speed leaves appleAuto active.
    rig->setConstantRPM(2500);
    EXPECT_EQ(rig->activeProfile(), FanProfile::appleAuto());  // no fan known yet

    rig.setFans({fanStatus(0, 1800, 1200, 6000)});
    const CustomMode mode(Uuid::random(), "Mode", "cube.fill", ModeSpeed::floor(0.3),
                          ModeSensor::source(ControlSource::hottest));
    rig->addCustomMode(mode);
    rig->selectCustomMode(mode.id());
    // Once a fan is known, the same call builds a "Manual Lock" constantRPM profile at 2500 with
    // group "max" and no points. It also ends the custom mode.
    rig->setConstantRPM(2500);
    ASSERT_TRUE(rig->activeProfile().has_value());
    EXPECT_EQ(rig->activeProfile()->name, "Manual Lock");
    EXPECT_EQ(rig->activeProfile()->mode, ControlMode::constantRPM);
    EXPECT_EQ(rig->activeProfile()->constantTargetRPM, 2500);
    EXPECT_EQ(rig->activeProfile()->targetSensorGroupID, "max");
    EXPECT_TRUE(rig->activeProfile()->curvePoints.empty());
    EXPECT_EQ(rig->activeCustomModeID(), std::nullopt);

    rig->selectPreset(FanPreset::quiet);
    // Choosing a profile after a preset clears activePreset.
    rig->selectProfile(FanProfile::brevaStandard());
    EXPECT_EQ(rig->activePreset(), std::nullopt);
    EXPECT_EQ(rig->activeProfile(), FanProfile::brevaStandard());
}

}  // namespace
}  // namespace brevanto
