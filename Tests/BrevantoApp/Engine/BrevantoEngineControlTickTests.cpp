// The control tick: what each mode writes or hands back, the fraction the
// curve path computes (curve, floors, fixed speed, pre-spool, smoothing), the
// deadband, a fan with no valid range, and the category maxima.
#include "ControlPathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::ControlRig;
using test::fanStatus;
using HelperState = SMCDriverActor::HelperState;

const std::vector<FanStatus> twoFans{fanStatus(0, 1800, 1200, 6000), fanStatus(1, 1500, 1000, 5500)};

FanProfile constantProfile(std::int64_t rpm) {
    return FanProfile{Uuid::random(), "Manual Lock", ControlMode::constantRPM, rpm, "max", {}};
}

// With the helper not connected no mode writes or hands back, the smoothing
// stands still, and however often the loop runs the driver is asked at most
// once per 2 s.
TEST(ControlTickModes, HelperNotConnectedWritesNothingAndRefreshesAtMostEveryTwoSeconds) {
    struct Case {
        const char* name;
        FanProfile profile;
        std::vector<FanStatus> fans;
    };
    const Case cases[] = {
        {"automatic, a fan managed", FanProfile::appleAuto(), {fanStatus(0, 1800, 1200, 6000, true)}},
        {"constant speed", constantProfile(3000), twoFans},
        {"curve", FanProfile::brevaStandard(), twoFans},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlRig rig({.withSMC = false});
        rig.set(rig->isControlling, true);
        const std::size_t callsBefore = rig.xpc->callCount();
        const std::int64_t attemptsBefore = rig->helperStateGeneration();
        for (int pass = 0; pass < 50; ++pass) {
            rig.tick(c.profile, c.fans);
            // Without an SMC the driver answers at once.
            ASSERT_TRUE(test::pumpUntil([&] { return !rig->isTickRefreshInFlight(); }));
            rig.clocks.advance(100ms);
        }
        EXPECT_EQ(rig.xpc->callCount(), callsBefore);
        // At 0, 2.0 and 4.0 s of the 4.9 s the passes span.
        EXPECT_EQ(rig->helperStateGeneration() - attemptsBefore, 3);
        EXPECT_EQ(rig->helperState(), HelperState::unavailable("cannot open AppleSMC"));
        EXPECT_EQ(rig->pipeline(), std::nullopt);
        EXPECT_TRUE(rig->isControlling());
    }
}

TEST(ControlTickModes, TheAutomaticProfileHandsBackOnlyWhatIsDriven) {
    struct Case {
        const char* name;
        bool controlling;
        bool managed;
        std::size_t restores;
    };
    const Case cases[] = {
        {"neither controlling nor a fan managed", false, false, 0},
        {"a fan reports manual control", false, true, 1},
        {"the engine is controlling", true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlRig rig;
        rig.connect();
        rig.set(rig->isControlling, c.controlling);
        const std::size_t callsBefore = rig.xpc->callCount();
        rig.tick(FanProfile::appleAuto(), {fanStatus(0, 1800, 1200, 6000, c.managed), twoFans[1]});
        EXPECT_EQ(rig.restores(), c.restores);
        EXPECT_EQ(rig.xpc->callCount() - callsBefore, c.restores);
        EXPECT_FALSE(rig->isControlling());
    }
}

TEST(ControlTickModes, AFailedHandBackIsReportedAndTriedAgainOnTheNextPass) {
    ControlRig rig;
    rig.connect();
    rig.set(rig->isControlling, true);
    rig.set(rig->rampedTargets, std::map<int, double>{{0, 2500.0}});
    rig.script->restoreError = test::daemonError("fans busy");
    rig.tick(FanProfile::appleAuto(), twoFans);
    EXPECT_EQ(rig->lastError(), "restore failed: fans busy");
    EXPECT_TRUE(rig->isControlling());
    EXPECT_EQ(rig->rampedTargets().at(0), 2500.0);

    rig.script->restoreError.reset();
    rig.tick(FanProfile::appleAuto(), twoFans);
    EXPECT_EQ(rig.restores(), 2u);
    EXPECT_FALSE(rig->isControlling());
    EXPECT_TRUE(rig->rampedTargets().empty());
    // Handed back: the failure no longer describes the fans.
    EXPECT_EQ(rig->lastError(), std::nullopt);
}

// Turbo's speed stays a double to the driver, which sends each fan's maximum.
TEST(ControlTickModes, AConstantSpeedGoesToEveryFanAndTheDriverHoldsItToTheirLimits) {
    ControlRig rig;
    rig.connect();
    rig->spoolRate.assign(BrevantoEngine::spoolRateInstant);
    rig.tick(constantProfile(std::numeric_limits<std::int64_t>::max()), twoFans);
    EXPECT_EQ(rig.writes(), (std::vector<std::pair<std::int64_t, double>>{{0, 6000.0}, {1, 5500.0}}));
    EXPECT_EQ(rig->rampedTargets(), (std::map<int, double>{{0, 6000.0}, {1, 5500.0}}));

    // Ramped, it climbs from where each fan is.
    ControlRig ramped;
    ramped.connect();
    ramped.tick(constantProfile(std::numeric_limits<std::int64_t>::max()), twoFans);
    EXPECT_EQ(ramped.writes(), (std::vector<std::pair<std::int64_t, double>>{{0, 1890.0}, {1, 1590.0}}));
}

// ---- the fraction of the curve path ----------------------------------------------------

CustomMode modeWith(ModeSpeed speed) {
    return CustomMode(Uuid::random(), "Mode", "cube.fill", speed, ModeSensor::source(ControlSource::hottest));
}

void activate(ControlRig& rig, const CustomMode& mode) {
    rig->addCustomMode(mode);
    rig->activeCustomModeID.assign(mode.id());
}

WorkloadPolicy running(const std::string& bundleID) {
    WorkloadPolicy policy;
    policy.appLaunched(bundleID, 1);
    return policy;
}

FanProfile onePointProfile() {
    return FanProfile{Uuid::random(), "One", ControlMode::adaptiveCurve, 0, "max", {CurvePoint::make(50, 0.7)}};
}

TEST(ControlTickCurve, TheFractionFromCurveFloorsFixedSpeedPreSpoolAndSmoothing) {
    struct Case {
        const char* name;
        std::function<void(ControlRig&)> setUp;
        FanProfile profile;
        std::vector<double> temperatures;  // one pass each
        double expected;                   // the fraction after the last pass
    };
    const FanProfile linear = test::linearTestProfile();
    auto alphaOne = [](ControlRig& rig) { rig->acousticAlpha.assign(1.0); };
    auto preSpool = [](std::optional<ThermalTrend> trend, bool enabled = true) {
        return [trend, enabled](ControlRig& rig) {
            rig->acousticAlpha.assign(1.0);
            rig->preSpoolEnabled.assign(enabled);
            if (trend) rig.set(rig->thermalTrend, *trend);
        };
    };
    // An active custom mode, with a heavy application running and the lid's boost.
    auto withMode = [&](ModeSpeed speed, std::string heavyApp = {}, double clamshell = 0) {
        return [=](ControlRig& rig) {
            alphaOne(rig);
            activate(rig, modeWith(speed));
            if (!heavyApp.empty()) rig.set(rig->workload, running(heavyApp));
            rig.set(rig->clamshellBoost, clamshell);
        };
    };
    const Case cases[] = {
        // Fewer than two points: 40 °C at 0.2 up to 90 °C at 1.0.
        {"fallback curve below its start", alphaOne, onePointProfile(), {20}, 0.2},
        {"fallback curve at 40", alphaOne, onePointProfile(), {40}, 0.2},
        {"fallback curve at 65", alphaOne, onePointProfile(), {65}, 0.6},
        {"fallback curve at 90 and above", alphaOne, onePointProfile(), {95}, 1.0},
        // The first pass is taken as it is, later ones smoothed; 0.01 smooths with 0.05.
        {"smoothing 0.01 counts as 0.05", [](ControlRig& rig) { rig->acousticAlpha.assign(0.01); },
         onePointProfile(), {40, 90}, 0.2 + 0.05 * 0.8},
        {"smoothing 0.35", [](ControlRig&) {}, onePointProfile(), {40, 90}, 0.2 + 0.35 * 0.8},
        {"smoothing 1 does not smooth", alphaOne, onePointProfile(), {40, 90}, 1.0},
        {"smoothing that is no number counts as 0.05",
         [](ControlRig& rig) { rig->acousticAlpha.assign(std::nan("")); }, onePointProfile(), {40, 90}, 0.24},
        // Pre-spool, under the balanced curve at 30 °C (fraction 0).
        {"pre-spool, 6 minutes to go", preSpool(ThermalTrend::rising(6.0)), FanProfile::brevaStandard(), {30},
         0.10 + 0.15 * 4 / 7},
        {"pre-spool, 10 minutes", preSpool(ThermalTrend::rising(10.0)), FanProfile::brevaStandard(), {30}, 0.10},
        {"pre-spool, 10.5 minutes", preSpool(ThermalTrend::rising(10.5)), FanProfile::brevaStandard(), {30}, 0.0},
        {"pre-spool, 3 minutes", preSpool(ThermalTrend::rising(3.0)), FanProfile::brevaStandard(), {30}, 0.25},
        {"pre-spool, 2 minutes", preSpool(ThermalTrend::rising(2.0)), FanProfile::brevaStandard(), {30}, 0.25},
        {"pre-spool, no estimate", preSpool(ThermalTrend::rising()), FanProfile::brevaStandard(), {30}, 0.0},
        {"pre-spool, steady", preSpool(ThermalTrend::steady()), FanProfile::brevaStandard(), {30}, 0.0},
        {"pre-spool, cooling", preSpool(ThermalTrend::cooling()), FanProfile::brevaStandard(), {30}, 0.0},
        {"pre-spool off", preSpool(ThermalTrend::rising(2.0), false), FanProfile::brevaStandard(), {30}, 0.0},
        // Custom modes over a curve at 0.3 (1440 °C on the linear test curve) or 0.8 (3840 °C).
        {"a floor mode raises the curve", withMode(ModeSpeed::floor(0.4)), linear, {1440}, 0.4},
        {"a floor mode below the curve leaves it", withMode(ModeSpeed::floor(0.2)), linear, {1440}, 0.3},
        {"a fixed mode replaces the curve", withMode(ModeSpeed::fixed(0.3)), linear, {3840}, 0.3},
        {"floors still raise a fixed speed", withMode(ModeSpeed::fixed(0.3), "com.apple.FinalCut"), linear, {3840},
         0.55},
        {"the highest floor wins, floors are not added", withMode(ModeSpeed::floor(0.4), "com.apple.dt.Xcode", 0.10),
         linear, {0}, 0.45},
        {"an active id without its mode applies nothing",
         [&](ControlRig& rig) {
             alphaOne(rig);
             rig->activeCustomModeID.assign(Uuid::random());
         },
         linear, {1440}, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlRig rig;
        rig.connect();
        c.setUp(rig);
        for (double temperature : c.temperatures) {
            rig.set(rig->controlTemperature, temperature);
            rig.tick(c.profile, twoFans);
        }
        ASSERT_TRUE(rig->pipeline().has_value());
        ASSERT_TRUE(rig->pipeline()->ema.value().has_value());
        EXPECT_NEAR(*rig->pipeline()->ema.value(), c.expected, 1e-12);
    }
}

// A changed mode acts at the next pass, without being selected again.
TEST(ControlTickCurve, AnEditedModeTakesEffectAtTheNextPass) {
    ControlRig rig;
    rig.connect();
    rig->acousticAlpha.assign(1.0);
    CustomMode mode = modeWith(ModeSpeed::floor(0.4));
    activate(rig, mode);
    rig.set(rig->controlTemperature, 0.0);
    rig.tick(test::linearTestProfile(), twoFans);
    EXPECT_EQ(*rig->pipeline()->ema.value(), 0.4);
    mode.setSpeed(ModeSpeed::fixed(0.6));
    rig->updateCustomMode(mode);
    rig.tick(test::linearTestProfile(), twoFans);
    EXPECT_EQ(*rig->pipeline()->ema.value(), 0.6);
}

// One fraction, each fan at that point of its own range; then a target moves
// only by 50 RPM or more upward, 150 RPM or more downward.
TEST(ControlTickCurve, EachFanGetsTheSameShareOfItsRangeThroughItsDeadband) {
    ControlRig rig;
    rig.connect();
    rig->acousticAlpha.assign(1.0);
    rig->spoolRate.assign(BrevantoEngine::spoolRateInstant);
    const FanProfile linear = test::linearTestProfile();

    rig.set(rig->controlTemperature, 2400.0);  // fraction 0.5
    rig.tick(linear, twoFans);
    EXPECT_EQ(rig.writes(), (std::vector<std::pair<std::int64_t, double>>{{0, 3600.0}, {1, 3250.0}}));

    // Fan 0 alone, 1200...6000: what each pass asks for and what it is sent.
    struct Step {
        double asked;
        double sent;
    };
    const Step steps[] = {{3630, 3600}, {3660, 3660}, {3520, 3660}, {3510, 3510}, {3559, 3510}, {3560, 3560}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.asked);
        rig.set(rig->controlTemperature, step.asked - 1200);
        rig.tick(linear, {twoFans[0]});
        EXPECT_EQ(rig.writes().back(), (std::pair<std::int64_t, double>{0, step.sent}));
        EXPECT_EQ(rig->deadbands().at(0).committed(), step.sent);
    }
}

// A fan reporting its maximum below its minimum has no speed to give: it sits
// the pass out (logged once), while the fan beside it is written.
TEST(ControlTickCurve, AFanWithItsMaximumBelowItsMinimumIsSkippedAndTheOtherWritten) {
    ControlRig rig;
    rig.connect();
    rig->spoolRate.assign(BrevantoEngine::spoolRateInstant);
    rig.set(rig->controlTemperature, 2400.0);
    const std::vector<FanStatus> fans{fanStatus(0, 1800, 1200, 6000), fanStatus(1, 1500, 5500, 1000)};
    rig.tick(test::linearTestProfile(), fans);
    rig.tick(test::linearTestProfile(), fans);
    EXPECT_EQ(rig.writes(), (std::vector<std::pair<std::int64_t, double>>{{0, 3600.0}, {0, 3600.0}}));
    EXPECT_FALSE(rig->deadbands().contains(1));
    EXPECT_EQ(rig->lastError(), std::nullopt);
    const auto logged = rig.logged("invalid speed range");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0],
              "fan 1 reports an invalid speed range [5500.0, 1000.0] \u2014 left out of fan control until its range "
              "reads as valid");

    // Valid again, it is written; inverted once more, it is logged once more.
    rig.tick(test::linearTestProfile(), twoFans);
    EXPECT_EQ(rig.writes().back(), (std::pair<std::int64_t, double>{1, 3250.0}));
    rig.tick(test::linearTestProfile(), {fanStatus(1, 1500, std::nan(""), 5500)});
    EXPECT_EQ(rig.logged("invalid speed range").size(), 2u);
}

// ---- the category maxima ------------------------------------------------------------------

SMCSensor sensor(std::string name, SensorCategory category, double temp) {
    return SMCSensor{name, name, name, category, temp, SensorClass::temperature, "\u00B0C"};
}

TEST(CategoryMaxima, TheHottestOfEachCategoryTheFirstOnATieAndNeverAReadingWithoutAValue) {
    using M = BrevantoEngine::CategoryMaximum;
    const double none = std::nan("");
    const auto maxima = BrevantoEngine::categoryMaxTemps({
        sensor("cpu none", SensorCategory::cpu, none),
        sensor("cpu a", SensorCategory::cpu, 60),
        sensor("gpu a", SensorCategory::gpu, 50),
        sensor("cpu b", SensorCategory::cpu, 70),
        sensor("cpu c", SensorCategory::cpu, 70),
        sensor("cpu inf", SensorCategory::cpu, std::numeric_limits<double>::infinity()),
        sensor("battery none", SensorCategory::battery, none),
    });
    EXPECT_EQ(maxima, (std::map<SensorCategory, M>{{SensorCategory::cpu, M{70, "cpu b"}},
                                                  {SensorCategory::gpu, M{50, "gpu a"}}}));
    EXPECT_TRUE(BrevantoEngine::categoryMaxTemps({}).empty());
}

}  // namespace
}  // namespace brevanto
