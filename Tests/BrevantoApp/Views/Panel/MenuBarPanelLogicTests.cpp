// The panel's shared derivations: fan order and bounds, manual control, the
// active tab, the slider's mapping between position and speed, where the
// slider goes when the engine changes, and the fastest fan's whole speed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "BrevantoApp/Views/Panel/MenuBarPanelLogic.h"

namespace brevanto {
namespace {

namespace L = MenuBarPanelLogic;

// Builds a fan whose current speed fills both speed fields; the default 1200 to 6000 range equals
// the fallback that fanBounds returns when no fan has a usable bound.
FanStatus fan(int id, double current, double min = 1200, double max = 6000) {
    return FanStatus{id, current, min, max, current, false};
}

// Copies the Max profile but gives it a fresh id and a fixed target, so the cases below show that
// Max is recognised by its id and that a held target alone makes control manual.
FanProfile constant(std::int64_t rpm) {
    FanProfile p = FanProfile::maxThermalBlast();
    p.id = Uuid::random();
    p.name = "Manual Lock";
    p.constantTargetRPM = rpm;
    return p;
}

TEST(MenuBarPanelLogic, FansInIdOrderAndTheirBounds) {
    const std::map<int, FanStatus> fans{{1, fan(1, 2000, 1300, 6100)}, {0, fan(0, 1800, 1200, 5800)}};
    const std::vector<FanStatus> sorted = L::sortedFans(fans);
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0].id, 0);
    EXPECT_EQ(L::sortedIDs(sorted), (std::vector<int>{0, 1}));

    struct Case {
        std::vector<FanStatus> fans;
        L::FanBounds expected;
    };
    // A NaN bound stands for a fan that reported no number, which fanBounds must skip rather than
    // let into its minimum or maximum.
    const double nan = std::nan("");
    const Case cases[] = {
        {{}, {1200, 6000}},
        {sorted, {1200, 6100}},  // each bound on its own
        {{fan(0, 0, 3000, 2000)}, {3000, 2000}},  // a reversed range is passed on
        {{fan(0, 0, nan, nan), fan(1, 0, 1500, 5000)}, {1500, 5000}},  // no number: passed over
        {{fan(0, 0, nan, nan)}, {1200, 6000}},
    };
    // The lowest minimum and the highest maximum are each taken separately over all fans; with no
    // fans, or only NaN bounds, the result falls back to 1200 to 6000.
    for (const Case& c : cases) EXPECT_EQ(L::fanBounds(c.fans), c.expected);
}

TEST(MenuBarPanelLogic, ManualControlAndTheActiveTab) {
    // A non-empty per-fan target map means manual control even while the Max profile is active.
    EXPECT_TRUE(L::isManualControl({{0, 3000}}, FanProfile::maxThermalBlast()));
    EXPECT_TRUE(L::isManualControl({}, constant(3000)));
    EXPECT_FALSE(L::isManualControl({}, FanProfile::maxThermalBlast())) << "Max is not manual control";
    // A constant target equal to fullSpeedRPM is treated as turbo and not as a manual lock.
    EXPECT_FALSE(L::isManualControl({}, constant(L::fullSpeedRPM))) << "nor is turbo";
    EXPECT_FALSE(L::isManualControl({}, FanProfile::brevaStandard()));
    EXPECT_FALSE(L::isManualControl({}, std::nullopt));

    struct Case {
        std::optional<FanPreset> preset;
        std::optional<FanProfile> profile;
        std::optional<FanPreset> expected;
    };
    FanProfile renamedBalanced = FanProfile::brevaStandard();
    renamedBalanced.name = "Something else";
    const Case cases[] = {
        {FanPreset::quiet, FanProfile::brevaStandard(), FanPreset::quiet},  // the selected preset wins
        {std::nullopt, FanProfile::brevaStandard(), FanPreset::auto_},     // a custom mode, or chosen elsewhere
        {std::nullopt, renamedBalanced, FanPreset::auto_},                 // by id only
        {std::nullopt, FanProfile::maxThermalBlast(), FanPreset::max},
        {std::nullopt, FanProfile::appleAuto(), std::nullopt},
        {std::nullopt, constant(3000), std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    // The last two rows show that neither Apple's automatic profile nor a manual lock maps to any
    // preset tab.
    for (const Case& c : cases) EXPECT_EQ(L::activeTier(c.preset, c.profile), c.expected);
}

TEST(MenuBarPanelLogic, PositionAndSpeed) {
    const L::FanBounds b{1200, 6000};
    struct Case {
        double position;
        std::int64_t rpm;
    };
    const Case cases[] = {
        {0, 1200}, {0.25, 2400}, {0.5, 3600}, {1, 6000},
        {-1, 1200}, {2, 6000}, {std::nan(""), 1200},  // held to 0...1
    };
    // Linear from minimum to maximum, for example 0.25 gives 1200 + 0.25 × 4800 = 2400;
    // out-of-range positions are clamped, and NaN behaves like 0.
    for (const Case& c : cases) EXPECT_EQ(L::rpmAt(c.position, b), c.rpm) << c.position;
    // Exactly halfway between two whole speeds: the higher one.
    EXPECT_EQ(L::rpmAt(0.5, {1000, 1001}), 1001);
    EXPECT_EQ(L::rpmText(0.25, b), "2400 RPM");

    // (3000 − 1200) / 4800 = 0.375.
    EXPECT_DOUBLE_EQ(L::positionOf(3000, b), 0.375);
    EXPECT_DOUBLE_EQ(L::positionOf(9000, b), 1.0) << "above the maximum: full";
    EXPECT_DOUBLE_EQ(L::positionOf(double(L::fullSpeedRPM), b), 1.0);
    EXPECT_DOUBLE_EQ(L::positionOf(500, b), 0.0);
    // The span is 0, so it is raised to 1, and (3000 − 3000) / 1 gives 0.
    EXPECT_DOUBLE_EQ(L::positionOf(3000, {3000, 3000}), 0.0) << "a span of less than 1 RPM counts as 1";
}

TEST(MenuBarPanelLogic, WhereTheSliderGoes) {
    // Against the 1200 to 6000 range, these speeds sit at positions 0.25 and 0.75, and the
    // expected means are built from those values.
    const std::vector<FanStatus> fans{fan(0, 2400), fan(1, 4800)};
    struct Case {
        const char* what;
        L::SliderSync input;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"a drag wins", {true, constant(3000), {}, fans}, std::nullopt},
        {"a locked speed", {false, constant(3000), {}, fans}, 0.375},
        {"Max is full", {false, FanProfile::maxThermalBlast(), {}, fans}, 1.0},
        {"per-fan targets, each against its own range", {false, std::nullopt, {{0, 3000}, {1, 4000}}, fans},
         (0.375 + 2800.0 / 4800) / 2},
        {"a fan without a target counts at its speed", {false, std::nullopt, {{0, 3000}}, fans},
         (0.375 + 0.75) / 2},
        {"otherwise the mean current speed", {false, FanProfile::brevaStandard(), {}, fans}, (0.25 + 0.75) / 2},
        {"no fans to take a mean over", {false, FanProfile::brevaStandard(), {}, {}}, std::nullopt},
        {"a fan whose minimum is its maximum counts as 0", {false, std::nullopt, {}, {fan(0, 3000, 3000, 3000)}}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<double> got = L::syncedSliderValue(c.input);
        // Presence is compared first so that dereferencing both optionals below is only reached
        // when both hold a value.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            // Means of fractions like 2800 / 4800 are not exact in binary, so a small tolerance is
            // used.
            EXPECT_NEAR(*got, *c.expected, 1e-12);
        }
    }
}

TEST(MenuBarPanelLogic, TheFastestFansWholeSpeed) {
    const double nan = std::nan("");
    // With no fans, or only NaN speeds, there is no fastest speed, and NaN is never compared as
    // the winner.
    EXPECT_EQ(L::fastestSpeed(std::vector<FanStatus>{}), std::nullopt);
    EXPECT_EQ(L::fastestSpeed(std::vector<FanStatus>{fan(0, nan), fan(1, 2000)}), 2000.0) << "NaN never wins";
    EXPECT_EQ(L::fastestSpeed(std::vector<FanStatus>{fan(0, nan)}), std::nullopt);

    struct Case {
        std::optional<double> rpm;
        const char* text;
    };
    const Case cases[] = {
        {2400.9, "2400"},  // the fraction dropped, not rounded
        {0.0, "0"},
        {std::nullopt, "--"},
        {std::numeric_limits<double>::infinity(), "--"},
        {1e30, "--"},  // beyond a 64-bit integer
        {9223372036854775808.0, "--"},
        {9223372036854774784.0, "9223372036854774784"},
    };
    // The text is the truncated integer; 2^63 and larger, infinity, or no value give "--", while
    // 9223372036854774784, the largest double below 2^63, still prints in full.
    for (const Case& c : cases) EXPECT_EQ(L::wholeSpeedText(c.rpm), c.text);
}

}  // namespace
}  // namespace brevanto
