/*
 * Tests the fan-control arithmetic. A FanCurve maps a temperature to a speed fraction, and an
 * EMAFilter smooths it. ControlPipeline combines them with a floor and a fixed override, and
 * percentageToRPM maps the fraction into a fan's RPM range. For each fan, TargetDeadband holds
 * back small target changes, SlewLimiter caps how far the speed moves per step, and
 * WritePolicy::vet clamps or rejects the result; FanChain runs these three in that order. A
 * replacement global operator new counts allocations, so one test can check that a full control
 * step allocates nothing.
 */
#include "BrevantoShared/FanControlMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace {

// Counts operator new calls made on the current thread while armed, and hands the
// allocation on to the next definition (the sanitizer's or the C++ runtime's), so
// nothing else about allocation changes for the rest of this test program.
thread_local bool allocationCountingArmed = false;
// Zeroed and armed by each AllocationCounter. Being thread_local keeps allocations from other
// threads out of the count.
thread_local long countedAllocations = 0;

// Counting runs from construction until destruction. Because the constructor zeroes the shared
// count, a second counter alive at the same time would reset the first one's tally.
struct AllocationCounter {
    AllocationCounter() {
        countedAllocations = 0;
        allocationCountingArmed = true;
    }
    ~AllocationCounter() { allocationCountingArmed = false; }
    long count() const { return countedAllocations; }
};

}  // namespace

// ThreadSanitizer interposes operator new itself, so the counter cannot see
// allocations there; the allocation check runs in the other builds.
#if defined(__linux__) && !defined(__SANITIZE_THREAD__)
namespace {
using NewFunction = void* (*)(std::size_t);

// Looks up the given symbol with RTLD_NEXT on every call, which finds the definition that follows
// this one. Throwing bad_alloc when none is found keeps operator new from returning null.
void* forwardNew(const char* symbol, std::size_t size) {
    if (allocationCountingArmed) ++countedAllocations;
    auto next = reinterpret_cast<NewFunction>(dlsym(RTLD_NEXT, symbol));
    if (next == nullptr) throw std::bad_alloc();
    return next(size);
}
}  // namespace

// Only the throwing single-object and array forms are replaced, so those two are what the counter
// sees.
void* operator new(std::size_t size) { return forwardNew("_Znwm", size); }
void* operator new[](std::size_t size) { return forwardNew("_Znam", size); }
// The allocation test below is compiled only where this counting operator new is in place.
#define BREVANTO_COUNTS_ALLOCATIONS 1
#endif

namespace brevanto {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The balanced preset's curve: 35 → 0, 55 → 0.35, 70 → 0.65, 85 → 1.0.
FanCurve standardCurve() { return FanCurve(FanProfile::brevaStandard().curvePoints); }

// Used as a request far above any fan maximum, to check that the chain clamps it.
double turboRPM() { return static_cast<double>(FanProfile::maxThermalBlast().constantTargetRPM); }

TEST(ClampedTest, ClampsIntoClosedRangeForAnyOrderedType) {
    EXPECT_EQ(clamped(5, 1, 3), 3);
    EXPECT_EQ(clamped(-2, 1, 3), 1);
    EXPECT_EQ(clamped(2, 1, 3), 2);
    EXPECT_EQ(clamped(1.5, 0.0, 1.0), 1.0);
    EXPECT_EQ(clamped(std::string("m"), std::string("a"), std::string("k")), "k");
    // min(max(v, lo), hi): inverted bounds give hi rather than undefined behaviour.
    EXPECT_EQ(clamped(2, 5, 3), 3);
    // NaN fails every comparison inside min and max, so it passes through unchanged rather than
    // being clamped.
    EXPECT_TRUE(std::isnan(clamped(nan, 0.0, 1.0)));
}

// MARK: FanCurve

TEST(FanCurveTest, InterpolatesTheBalancedCurveAndIsFlatOutside) {
    // Linear interpolation between neighbouring points. For example, 45 lies halfway between 35
    // (0) and 55 (0.35), giving 0.175. 62.5 lies halfway between 55 and 70, giving 0.35 + 0.5 ×
    // 0.3 = 0.5.
    const FanCurve curve = standardCurve();
    const struct {
        double temperature;
        double fraction;
    } cases[] = {
        {30, 0.0}, {35, 0.0}, {45, 0.175}, {55, 0.35}, {62.5, 0.5}, {85, 1.0}, {100, 1.0},
        {-inf, 0.0}, {inf, 1.0},
        {nan, 1.0},  // a temperature that is not a number gives the last point's fraction
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(curve.rpmPercentage(c.temperature), c.fraction, 1e-12) << "at " << c.temperature;
    }
}

TEST(FanCurveTest, SortsPointsStablyByTemperature) {
    const FanCurve fromPairs(std::vector<std::pair<double, double>>{{60, 0.5}, {40, 0.0}});
    ASSERT_EQ(fromPairs.points().size(), 2u);
    EXPECT_EQ(fromPairs.points()[0].temperature, 40);
    EXPECT_EQ(fromPairs.points()[1].temperature, 60);
    EXPECT_NEAR(fromPairs.rpmPercentage(50), 0.25, 1e-12);

    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
    // Points b and c share temperature 50 and keep their given order, which shows the sort is
    // stable.
    const FanCurve curve({CurvePoint{a, 70, 0.9}, CurvePoint{b, 50, 0.2}, CurvePoint{c, 50, 0.4}});
    ASSERT_EQ(curve.points().size(), 3u);
    EXPECT_EQ(curve.points()[0].id, b);
    EXPECT_EQ(curve.points()[1].id, c);
    EXPECT_EQ(curve.points()[2].id, a);
}

TEST(FanCurveTest, ClampsFractionsOutsideZeroToOne) {
    const FanCurve curve(std::vector<std::pair<double, double>>{{40, -0.2}, {80, 1.4}});
    // Fractions are clamped after interpolation, so the raw -0.2 below the first point becomes 0.
    EXPECT_EQ(curve.rpmPercentage(30), 0.0);
    EXPECT_EQ(curve.rpmPercentage(90), 1.0);
    EXPECT_EQ(curve.rpmPercentage(75), 1.0);  // -0.2 + 0.875 × 1.6 = 1.2
}

TEST(FanCurveTest, PairConstructionGivesEachPointItsOwnId) {
    const std::vector<std::pair<double, double>> pairs{{40, 0.2}, {90, 1.0}};
    const FanCurve one(pairs);
    const FanCurve two(pairs);
    EXPECT_NE(one.points()[0].id, one.points()[1].id);
    EXPECT_NE(one, two);  // equality includes the point ids
    // Building from existing points keeps their ids, so the copy compares equal.
    EXPECT_EQ(one, FanCurve(one.points()));
}

TEST(FanCurveTest, RefusesFewerThanTwoPoints) {
    // Fewer than two points throws std::invalid_argument, both for points and for pairs.
    EXPECT_THROW(FanCurve(std::vector<CurvePoint>{}), std::invalid_argument);
    EXPECT_THROW(FanCurve(std::vector<std::pair<double, double>>{{50, 0.5}}), std::invalid_argument);
}

// MARK: EMAFilter

TEST(EMAFilterTest, KeepsAlphaWithinBounds) {
    // alpha is clamped into [0.05, 1], both in the constructor and in setAlpha.
    EXPECT_EQ(EMAFilter(0.01).alpha(), 0.05);
    EXPECT_EQ(EMAFilter(3).alpha(), 1.0);
    EXPECT_EQ(EMAFilter(0.3).alpha(), 0.3);
    EMAFilter filter(0.5);
    filter.setAlpha(0);
    EXPECT_EQ(filter.alpha(), 0.05);
}

TEST(EMAFilterTest, SmoothsFromTheFirstSampleAndResets) {
    EMAFilter filter(0.5);
    EXPECT_FALSE(filter.value().has_value());
    EXPECT_EQ(filter.update(10), 10);
    // The first update takes the sample as it is. After that, 0.5 × 20 + 0.5 × 10 = 15.
    EXPECT_EQ(filter.update(20), 15);
    EXPECT_EQ(filter.value(), 15);
    filter.reset();
    EXPECT_FALSE(filter.value().has_value());
    EXPECT_EQ(filter.update(4), 4);
}

// MARK: ControlPipeline

TEST(ControlPipelineTest, FloorAndFixedOverrideBeforeSmoothing) {
    // The arguments are curve, filter, floor and an optional fixed override. At 90 the curve gives
    // 1.0, but the override replaces it with 0.7, and the 0.8 floor then raises it.
    ControlPipeline raised(standardCurve(), EMAFilter(0.3), 0.8, 0.7);
    EXPECT_EQ(raised.targetPercentage(90), 0.8);  // the floor wins over the override

    // An override above one is clamped to 1.0.
    ControlPipeline overFull(standardCurve(), EMAFilter(0.3), 0.0, 1.5);
    EXPECT_EQ(overFull.targetPercentage(20), 1.0);

    ControlPipeline floored(standardCurve(), EMAFilter(0.3), 0.5);
    EXPECT_EQ(floored.targetPercentage(30), 0.5);
    ControlPipeline negativeFloor(standardCurve(), EMAFilter(0.3), -1.0);
    // A negative floor has no effect, so the curve's 0 at 30 stands.
    EXPECT_EQ(negativeFloor.targetPercentage(30), 0.0);
}

TEST(ControlPipelineTest, SmoothsSuccessiveFractions) {
    ControlPipeline pipeline(standardCurve(), EMAFilter(0.5), 0.0);
    EXPECT_NEAR(pipeline.targetPercentage(55), 0.35, 1e-12);  // first call: unsmoothed
    // The first call gives 0.35. Then 0.5 × 1.0 + 0.5 × 0.35 = 0.675, and then 0.5 × 1.0 + 0.5 ×
    // 0.675 = 0.8375.
    EXPECT_NEAR(pipeline.targetPercentage(85), 0.675, 1e-12);
    EXPECT_NEAR(pipeline.targetPercentage(85), 0.8375, 1e-12);
    EXPECT_NEAR(*pipeline.ema.value(), 0.8375, 1e-12);

    // A fixed override is smoothed like a curve value.
    ControlPipeline fixed(standardCurve(), EMAFilter(0.5), 0.0, 0.2);
    fixed.targetPercentage(40);
    // fixedOverride is a public field, so it can be changed between calls. The next call gives 0.5
    // × 0.6 + 0.5 × 0.2 = 0.4.
    fixed.fixedOverride = 0.6;
    EXPECT_NEAR(fixed.targetPercentage(40), 0.4, 1e-12);
}

TEST(ControlPipelineTest, MapsFractionIntoTheFanRange) {
    const struct {
        double p, lo, hi, rpm;
    } cases[] = {
        {0.5, 1200, 5200, 3200}, {-1, 1200, 5200, 1200}, {0, 1200, 5200, 1200},
        {2, 1200, 5200, 5200},   {1, 1200, 5200, 5200},  {0.25, 2000, 2000, 2000},
    };
    for (const auto& c : cases) {
        // The result is lo + p × (hi − lo) with p clamped to [0, 1]. For example, 1200 + 0.5 ×
        // 4000 = 3200. Equal bounds give that bound.
        EXPECT_EQ(ControlPipeline::percentageToRPM(c.p, c.lo, c.hi), c.rpm) << c.p << " in " << c.lo << "..." << c.hi;
    }
    // Inverted or unordered bounds have no valid speed.
    EXPECT_TRUE(std::isnan(ControlPipeline::percentageToRPM(0.5, 5200, 1200)));
    EXPECT_TRUE(std::isnan(ControlPipeline::percentageToRPM(0.5, nan, 1200)));
}

// MARK: TargetDeadband

TEST(TargetDeadbandTest, RisesAtFiftyAndFallsAtOneHundredFifty) {
    // From 2000, a rise is taken only at 50 or more, so 2040 is held and 2050 is taken. A fall
    // needs 150 or more, so from 2050, 1901 is held and 1900 is taken.
    TargetDeadband deadband;
    const struct {
        double desired, answer;
    } steps[] = {{2000, 2000}, {2040, 2000}, {2050, 2050}, {1950, 2050}, {1901, 2050}, {1900, 1900}};
    for (const auto& s : steps) {
        EXPECT_EQ(deadband.commit(s.desired), s.answer) << "desired " << s.desired;
        EXPECT_EQ(deadband.committed(), s.answer);
    }
    // Non-finite wishes change nothing.
    EXPECT_EQ(deadband.commit(nan), 1900);
    EXPECT_EQ(deadband.commit(inf), 1900);
    EXPECT_EQ(deadband.committed(), 1900);

    deadband.reset();
    EXPECT_EQ(deadband, TargetDeadband());
    EXPECT_EQ(deadband.commit(1000), 1000);
}

TEST(TargetDeadbandTest, EmptyDeadbandPassesNonFiniteWishWithoutStoringIt) {
    TargetDeadband deadband;
    // With nothing committed yet, a non-finite wish is returned as it is but never stored.
    EXPECT_TRUE(std::isnan(deadband.commit(nan)));
    EXPECT_EQ(deadband.commit(-inf), -inf);
    EXPECT_FALSE(deadband.committed().has_value());
    const TargetDeadband empty, holding(1000.0);
    EXPECT_NE(holding, empty);
    // Equality compares the committed value, so an empty deadband differs from one holding 1000.
    EXPECT_EQ(holding, TargetDeadband(1000.0));
}

// MARK: SlewLimiter

TEST(SlewLimiterTest, StepsAtMostRateTimesDt) {
    const struct {
        double rate, current, target, dt, next;
    } cases[] = {
        {600, 1000, 3000, 0.1, 1060}, {600, 1000, 1030, 0.1, 1030}, {600, 1000, 0, 0.1, 940},
        {600, 1000, 3000, 1.0, 1600},
        // Not limited, no time step or no valid start: the target passes through.
        {0, 1000, 3000, 0.1, 3000},   {-5, 1000, 3000, 0.1, 3000},  {inf, 1000, 3000, 0.1, 3000},
        {nan, 1000, 3000, 0.1, 3000}, {600, 1000, 3000, 0, 3000},   {600, 1000, 3000, -1, 3000},
        {600, 1000, 3000, nan, 3000}, {600, nan, 3000, 0.1, 3000},  {600, inf, 3000, 0.1, 3000},
    };
    for (const auto& c : cases) {
        // Each step moves at most rate × dt. For example, 600 × 0.1 = 60, so 1000 goes to 1060
        // toward 3000, or to 940 toward 0. A target within 60 is reached exactly.
        EXPECT_NEAR(SlewLimiter(c.rate).step(c.current, c.target, c.dt), c.next, 1e-9)
            << "rate " << c.rate << " from " << c.current << " to " << c.target << " dt " << c.dt;
    }
}

TEST(SlewLimiterTest, IsLimitedOnlyForAPositiveFiniteRate) {
    // Only a positive finite rate limits; zero, negative, infinite and NaN rates all pass the
    // target through.
    EXPECT_TRUE(SlewLimiter(600).isLimited());
    EXPECT_FALSE(SlewLimiter(0).isLimited());
    EXPECT_FALSE(SlewLimiter(-1).isLimited());
    EXPECT_FALSE(SlewLimiter(inf).isLimited());
    EXPECT_FALSE(SlewLimiter(nan).isLimited());
    EXPECT_EQ(SlewLimiter(600), SlewLimiter(600));
    EXPECT_NE(SlewLimiter(600), SlewLimiter(1200));
}

// MARK: WritePolicy

TEST(WritePolicyTest, AppliesTheRequestClampedToTheHardwareRange) {
    using WritePolicy::Verdict;
    const double turbo = turboRPM();
    const struct {
        double rpm, lo, hi, applied;
    } cases[] = {
        {5000, 1200, 4000, 4000}, {800, 1200, 4000, 1200},  {2500, 1200, 4000, 2500},
        {0, -100, 3000, 0},       {-0.0, 1200, 4000, 1200}, {turbo, 1200, 5200, 5200},
    };
    for (const auto& c : cases) {
        // The request is clamped into [lo, hi] and applied, with an empty reason. -0.0 does not
        // count as negative and is raised to 1200.
        const Verdict v = WritePolicy::vet(c.rpm, c.lo, c.hi);
        EXPECT_EQ(v, Verdict::apply(c.applied)) << c.rpm << " in " << c.lo << "..." << c.hi;
        EXPECT_TRUE(v.isApply());
        EXPECT_EQ(v.rpm(), c.applied);
        EXPECT_EQ(v.reason(), "");
    }
}

TEST(WritePolicyTest, RejectsWithReasonTexts) {
    const struct {
        double rpm, lo, hi;
        const char* reason;
    } cases[] = {
        {-1, 1200, 4000, "non-finite or negative RPM -1.0"},
        {-5, 1200, 4000, "non-finite or negative RPM -5.0"},
        {-0.5, 1200, 4000, "non-finite or negative RPM -0.5"},
        {nan, 1200, 4000, "non-finite or negative RPM nan"},
        {inf, 1200, 4000, "non-finite or negative RPM inf"},
        {-inf, 1200, 4000, "non-finite or negative RPM -inf"},
        // The request is checked before the bounds.
        {-1, 4000, 1200, "non-finite or negative RPM -1.0"},
        {2000, 1200, 0, "invalid hardware bounds [1200.0, 0.0]"},
        {2000, 4000, 1200, "invalid hardware bounds [4000.0, 1200.0]"},
        {2000, 0, 0, "invalid hardware bounds [0.0, 0.0]"},
        {2000, -100, -50, "invalid hardware bounds [-100.0, -50.0]"},
        {2000, 1200, inf, "invalid hardware bounds [1200.0, inf]"},
        {2000, nan, 4000, "invalid hardware bounds [nan, 4000.0]"},
    };
    for (const auto& c : cases) {
        const auto v = WritePolicy::vet(c.rpm, c.lo, c.hi);
        // Reasons print numbers with at least one decimal and spell nan and inf in lower case.
        // Bounds are checked only after the request has passed.
        EXPECT_TRUE(v.isReject()) << c.reason;
        EXPECT_EQ(v, WritePolicy::Verdict::reject(c.reason));
        EXPECT_EQ(v.reason(), c.reason);
    }
}

TEST(WritePolicyTest, UnreadableBoundsAreRejectedAfterTheRequestCheck) {
    using WritePolicy::HardwareBounds;
    // Missing bounds are reported as [nan, nan], but only once the request itself is valid.
    EXPECT_EQ(WritePolicy::vet(2000, std::optional<HardwareBounds>{}).reason(), "invalid hardware bounds [nan, nan]");
    EXPECT_EQ(WritePolicy::vet(-5, std::optional<HardwareBounds>{}).reason(), "non-finite or negative RPM -5.0");
    EXPECT_EQ(WritePolicy::vet(9000, HardwareBounds{1200, 5200}), WritePolicy::Verdict::apply(5200));
}

TEST(WritePolicyTest, VerdictEqualityComparesCaseAndPayload) {
    using WritePolicy::Verdict;
    EXPECT_EQ(Verdict::apply(1), Verdict::apply(1));
    EXPECT_NE(Verdict::apply(1), Verdict::apply(2));
    // A verdict's case and its payload must both match, so apply(0) never equals a reject.
    EXPECT_NE(Verdict::apply(0), Verdict::reject(""));
    EXPECT_NE(Verdict::reject("a"), Verdict::reject("b"));
}

// MARK: The chain

// One fan through deadband, slew and vetting as the engine and the driver run it.
struct FanChain {
    // With the default rate of 600 and the fixed dt of 0.1 in push, one push moves at most 60 RPM.
    explicit FanChain(double ramped, double hardwareMin = 1200, double hardwareMax = 5200, double rate = 600)
        : slew(rate), ramped(ramped), hardwareMin(hardwareMin), hardwareMax(hardwareMax) {}

    TargetDeadband deadband;
    SlewLimiter slew;
    // The last slewed speed, carried into the next push as its starting point. It is stored before
    // vetting, so it can exceed hardwareMax.
    double ramped;
    double hardwareMin, hardwareMax;

    // The deadband comes first so the slew ramps toward the committed target rather than every
    // wish. Vetting comes last so the clamp acts only on what would be written.
    WritePolicy::Verdict push(double desired) {
        const double committed = deadband.commit(desired);
        ramped = slew.step(ramped, committed, 0.1);
        return WritePolicy::vet(ramped, hardwareMin, hardwareMax);
    }
};

TEST(ControlChainTest, TurboTargetRampsAndIsClampedToTheFanMaximum) {
    const double turbo = turboRPM();
    // Pins the preset's value, on which the expected clamps below rest.
    ASSERT_EQ(turbo, 9223372036854775807.0);
    FanChain fan(5100);
    EXPECT_EQ(fan.push(turbo), WritePolicy::Verdict::apply(5160));
    // ramped becomes 5160 + 60 = 5220, and only the verdict is clamped to 5200.
    EXPECT_EQ(fan.push(turbo), WritePolicy::Verdict::apply(5200));  // 5220 clamped

    // An unlimited spool rate hands the raw request to the vetting.
    FanChain unlimited(2000, 1200, 5200, inf);
    // An infinite rate makes the slew pass the committed target straight through, and vetting
    // clamps it to 5200.
    EXPECT_EQ(unlimited.push(turbo), WritePolicy::Verdict::apply(5200));
}

TEST(ControlChainTest, CurveStepForTwoFans) {
    // An alpha of 1.0 makes the filter return each input unchanged, so the curve's 0.5 at 62.5
    // comes through.
    ControlPipeline pipeline(standardCurve(), EMAFilter(1.0), 0.0);
    const double fraction = pipeline.targetPercentage(62.5);  // 0.5
    FanChain left(2000);
    FanChain right(3000, 1000, 6000);
    const auto l = left.push(ControlPipeline::percentageToRPM(fraction, 1200, 5200));  // 3200
    const auto r = right.push(ControlPipeline::percentageToRPM(fraction, 1000, 6000));  // 3500
    ASSERT_TRUE(l.isApply());
    ASSERT_TRUE(r.isApply());
    // The left fan's target is 3200 and it starts at 2000, so it moves 60 to 2060. The right fan's
    // target is 3500 from 3000, so it reaches 3060.
    EXPECT_NEAR(l.rpm(), 2060, 1e-9);
    EXPECT_NEAR(r.rpm(), 3060, 1e-9);
}

#if defined(BREVANTO_COUNTS_ALLOCATIONS)
TEST(ControlChainTest, AStepAllocatesNothing) {
    {
        AllocationCounter probe;
        delete new int(1);
        // Checks that the replacement operator new is actually counting, so a zero count later
        // means something.
        ASSERT_EQ(probe.count(), 1) << "the counting operator new is not in use";
    }
    // Everything is built before the ticks start, as when a pipeline is rebuilt.
    ControlPipeline pipeline(standardCurve(), EMAFilter(0.3), 0.1);
    FanChain fans[2] = {FanChain(1500), FanChain(1800, 1200, 6000)};
    double sink = 0;
    // The counter is armed only after the pipeline and fans exist, so only the per-tick work is
    // measured.
    AllocationCounter counter;
    for (int tick = 0; tick < 500; ++tick) {
        const double temperature = 40.0 + (tick % 100) * 0.5;
        const double fraction = pipeline.targetPercentage(temperature);
        for (auto& fan : fans) {
            const auto verdict =
                fan.push(ControlPipeline::percentageToRPM(fraction, fan.hardwareMin, fan.hardwareMax));
            // Adding each result to sink keeps the verdicts in use, and the final check confirms
            // the loop produced speeds.
            sink += verdict.rpm();
        }
    }
    EXPECT_EQ(counter.count(), 0);
    EXPECT_GT(sink, 0);
}
#endif

}  // namespace
}  // namespace brevanto
