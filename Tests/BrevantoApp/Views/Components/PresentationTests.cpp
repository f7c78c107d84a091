// Fan names, the driving-status line (the pure rules and the engine's
// observed line), sensor tints and helper-state tints.
#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <vector>

#include "BrevantoApp/Engine/FanDrivingStatus.h"
#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Views/Components/Presentation.h"
#include "BrevantoApp/Views/Components/SystemColors.h"

namespace brevanto {
namespace {

using HelperState = SMCDriverActor::HelperState;

// The name depends on how many ids the list holds: one id gives plain "Fan" even when it is not
// the asked id, two give "Left Fan" to the first and "Right Fan" to any other id (4 against {0,
// 1}), and an empty list or three or more number the fan as id plus one (7 with no list reads "Fan
// 8").
TEST(FanDisplayName, ByTheNumberOfFans) {
    struct Case {
        int id;
        std::vector<int> sortedIDs;
        const char* expected;
    };
    const Case cases[] = {
        {5, {5}, "Fan"},
        {0, {3}, "Fan"},  // one fan: whatever the id
        {7, {}, "Fan 8"},
        {0, {0, 1}, "Left Fan"},
        {1, {0, 1}, "Right Fan"},
        {4, {0, 1}, "Right Fan"},  // not in the list: not the first
        {2, {2, 5}, "Left Fan"},
        {0, {0, 1, 2}, "Fan 1"},
        {1, {0, 1, 2}, "Fan 2"},
        {2, {0, 1, 2}, "Fan 3"},
    };
    for (const Case& c : cases) {
        // The cases have no names, so a failure is tagged with its id.
        EXPECT_EQ(fanDisplayName(c.id, c.sortedIDs), QString::fromUtf8(c.expected)) << "id " << c.id;
    }
}

// Keeps the built-in's id and changes only its name, so a case built with it shows that the status
// line goes by id: a renamed quiet built-in still reads "Quiet curve".
FanProfile renamed(const FanProfile& base, std::string name) {
    FanProfile p = base;
    p.name = std::move(name);
    return p;
}

// A fresh random id ends the match with any built-in, so the line then comes from the profile
// itself: a constant-speed copy reads "Speed locked" and a curve copy reads its own name.
FanProfile withNewID(const FanProfile& base, std::string name) {
    FanProfile p = base;
    p.id = Uuid::random();
    p.name = std::move(name);
    return p;
}

TEST(FanDrivingStatus, FirstRuleThatHolds) {
    // The balanced built-in's id under the automatic mode; its case expects "macOS automatic
    // control", so the mode is weighed before the id.
    const FanProfile automaticWithCurveID = [] {
        FanProfile p = FanProfile::brevaStandard();
        p.mode = ControlMode::appleAuto;
        return p;
    }();
    struct Case {
        const char* name;
        bool turbo;
        bool meeting;
        std::optional<FanPreset> preset;
        bool manual;
        std::optional<FanProfile> profile;
        std::string expected;
    };
    // The rules apply in order: turbo, then meeting quiet but only on the quiet preset, then
    // manual targets, then the profile. For example, meeting quiet with the Max preset and no
    // manual targets falls through to "Max cooling", while manual targets with the same preset
    // read "Manual control". A name such as "Gaming <b>&amp;" comes back character for character,
    // with no markup escaped.
    const Case cases[] = {
        {"turbo wins over everything", true, true, FanPreset::quiet, true, FanProfile::maxThermalBlast(),
         "Turbo: max cooling"},
        {"meeting quiet on the quiet preset", false, true, FanPreset::quiet, true, FanProfile::silentStealth(),
         "Quiet: microphone in use"},
        {"meeting quiet on Balanced falls through", false, true, FanPreset::auto_, false,
         FanProfile::brevaStandard(), "Balanced curve"},
        {"meeting quiet on Max falls through", false, true, FanPreset::max, false, FanProfile::maxThermalBlast(),
         "Max cooling"},
        {"meeting quiet without a preset falls through", false, true, std::nullopt, false, std::nullopt,
         "macOS automatic control"},
        {"manual targets over the Max built-in", false, false, FanPreset::max, true, FanProfile::maxThermalBlast(),
         "Manual control"},
        {"no profile", false, false, std::nullopt, false, std::nullopt, "macOS automatic control"},
        {"automatic profile", false, false, std::nullopt, false, FanProfile::appleAuto(), "macOS automatic control"},
        {"automatic mode under a curve built-in's id", false, false, std::nullopt, false, automaticWithCurveID,
         "macOS automatic control"},
        {"quiet built-in", false, false, FanPreset::quiet, false, FanProfile::silentStealth(), "Quiet curve"},
        {"quiet built-in renamed", false, false, std::nullopt, false, renamed(FanProfile::silentStealth(), "Mine"),
         "Quiet curve"},
        {"balanced built-in", false, false, FanPreset::auto_, false, FanProfile::brevaStandard(), "Balanced curve"},
        {"max built-in is not speed locked", false, false, FanPreset::max, false, FanProfile::maxThermalBlast(),
         "Max cooling"},
        {"another constant speed", false, false, std::nullopt, false,
         withNewID(FanProfile::maxThermalBlast(), "Turbo"), "Speed locked"},
        {"a copy of a curve built-in with a new id", false, false, std::nullopt, false,
         withNewID(FanProfile::brevaStandard(), "Balanced copy"), "Balanced copy"},
        {"another curve keeps its own name", false, false, std::nullopt, false,
         withNewID(FanProfile::silentStealth(), "Gaming <b>&amp;"), "Gaming <b>&amp;"},
    };
    for (const Case& c : cases) {
        // c.name labels the failing case because the inputs alone do not tell the cases apart.
        EXPECT_EQ(FanDrivingStatus::subtitle(c.turbo, c.meeting, c.preset, c.manual, c.profile), c.expected)
            << c.name;
    }
}

TEST(DrivingStatusSubtitle, FollowsTheEngineAndSignalsOnlyADifferentLine) {
    test::EngineRig rig;
    BrevantoEngine& engine = *rig;
    EXPECT_EQ(engine.drivingStatusSubtitle(), "macOS automatic control");

    QObject receiver;
    int told = 0;
    // `told` counts change notifications; each assignment below is checked straight after, so the
    // recomputation and the signal both happen before assign returns.
    engine.drivingStatusSubtitle.onChange(&receiver, [&] { ++told; });

    // The line moves from automatic control to "Quiet curve", which is one notification.
    TrackedTestAccess::assign(engine.activeProfile, std::optional<FanProfile>(FanProfile::silentStealth()));
    EXPECT_EQ(engine.drivingStatusSubtitle(), "Quiet curve");
    EXPECT_EQ(told, 1);

    // Meeting quiet without the quiet preset reads the same: nobody is told.
    TrackedTestAccess::assign(engine.meetingQuietActive, true);
    // Meeting quiet on a profile with no quiet preset falls through to the same "Quiet curve"
    // line, so the count stays at 1.
    EXPECT_EQ(told, 1);
    engine.activePreset.assign(FanPreset::quiet);
    EXPECT_EQ(engine.drivingStatusSubtitle(), "Quiet: microphone in use");
    EXPECT_EQ(told, 2);

    // Manual targets rank below meeting quiet, so the line and the count stay as they are.
    TrackedTestAccess::modify(engine.manualFanTargets, [](auto& targets) { targets[0] = 2400; });
    EXPECT_EQ(told, 2);  // meeting quiet still wins
    TrackedTestAccess::assign(engine.isTurboEngaged, true);
    EXPECT_EQ(engine.drivingStatusSubtitle(), "Turbo: max cooling");
    EXPECT_EQ(told, 3);
    // Turning turbo off brings back "Quiet: microphone in use" (4), and ending meeting quiet then
    // lets the manual targets show (5): two steps, two different lines, two signals.
    TrackedTestAccess::assign(engine.isTurboEngaged, false);
    TrackedTestAccess::assign(engine.meetingQuietActive, false);
    EXPECT_EQ(engine.drivingStatusSubtitle(), "Manual control");
    EXPECT_EQ(told, 5);
}

// CPU, performance and efficiency readings are blue, GPU readings purple and power readings
// orange; the listed sensor keys get their own tints, and anything else, the empty id included,
// falls back to the secondary colour.
TEST(SensorTint, ByReadingID) {
    struct Case {
        const char* id;
        const Theme::AdaptiveColor& expected;
    };
    const Case cases[] = {
        {"cpu.avg", SystemColor::blue()},     {"cpu.generic", SystemColor::blue()}, {"perf.3", SystemColor::blue()},
        {"eff.0", SystemColor::blue()},       {"gpu.avg", SystemColor::purple()},   {"gpu.1", SystemColor::purple()},
        {"pwr.die", SystemColor::orange()},   {"TB0T", SystemColor::green()},       {"TB1T", SystemColor::green()},
        {"TH0x", SystemColor::gray()},        {"TDeL", SystemColor::cyan()},        {"TDeR", SystemColor::cyan()},
        {"TPSP", SystemColor::teal()},        {"TW0P", SystemColor::teal()},
        // Whole-key matches only, and case-sensitive.
        {"TB0Tx", SystemColor::secondary()},  {"tb0t", SystemColor::secondary()},   {"th0x", SystemColor::secondary()},
        {"CPU.avg", SystemColor::secondary()}, {"Tp09", SystemColor::secondary()},  {"", SystemColor::secondary()},
    };
    for (const Case& c : cases) EXPECT_EQ(sensorTint(c.id), c.expected) << c.id;
}

// A fixture is used because the tint for the enabled state reads the current accent, which is
// theme state that the fixture sets up and tears down.
class SeverityTint : public Theme::test::ThemeFixture {};

TEST_F(SeverityTint, ByHelperState) {
    EXPECT_EQ(severityTint(HelperState::notRegistered()), SystemColor::secondary());
    EXPECT_EQ(severityTint(HelperState::requiresApproval()), Theme::warningOrange());
    EXPECT_EQ(severityTint(HelperState::connected()), Theme::healthyGreen());
    // The warm red whatever the reason.
    for (const char* reason : {"cannot open AppleSMC", "", "register failed: nope"}) {
        const Theme::AdaptiveColor red = severityTint(HelperState::unavailable(reason));
        // The light variant is compared with a tolerance, and the two lines after it check that
        // the dark variant is identical and equals unavailableRed().
        EXPECT_TRUE(Theme::test::colorNear(red.light, 1.0, 0.269, 0.227, 1, 0.005)) << reason;
        EXPECT_EQ(red.light, red.dark);
        EXPECT_EQ(red.light, unavailableRed());
    }
    // Enabled follows the accent choice at the moment of asking.
    Theme::setCurrentAccentChoice(Theme::AccentChoice::violet);
    EXPECT_EQ(severityTint(HelperState::enabled()).light, Theme::AccentChoice(Theme::AccentChoice::violet).color());
    Theme::setCurrentAccentChoice(Theme::AccentChoice::teal);
    EXPECT_EQ(severityTint(HelperState::enabled()).dark, Theme::AccentChoice(Theme::AccentChoice::teal).color());
    Theme::setCurrentAccentChoice(Theme::AccentChoice::system);
}

// Symbols and words on glass: only the warning orange gives way (to the
// warning symbol orange); words that warn or report a failure take the
// warning text colour, connected ones the healthy text green, any other the
// secondary text colour.
TEST_F(SeverityTint, SymbolAndTextColoursOnGlass) {
    const struct {
        HelperState state;
        Theme::AdaptiveColor symbol, text;
    } cases[] = {
        {HelperState::notRegistered(), SystemColor::secondary(), SystemColor::secondary()},
        {HelperState::requiresApproval(), Theme::warningGlyphColor(), Theme::warningTextColor()},
        {HelperState::enabled(), Theme::adaptive(Theme::accent(), Theme::accent()), SystemColor::secondary()},
        {HelperState::connected(), Theme::healthyGreen(), Theme::healthyTextColor()},
        {HelperState::unavailable("cannot open AppleSMC"), Theme::adaptive(unavailableRed(), unavailableRed()),
         Theme::warningTextColor()},
    };
    for (const auto& c : cases) {
        // The state is traced by its kind as an int, which lets the failing row be identified.
        SCOPED_TRACE(int(c.state.kind()));
        // The symbol colour is derived from the tint rather than from the state, so only the
        // warning orange is replaced, with the warning glyph colour; every other tint comes back
        // unchanged.
        EXPECT_EQ(severitySymbolColor(severityTint(c.state)), c.symbol);
        EXPECT_EQ(severityTextColor(c.state), c.text);
    }
}

}  // namespace
}  // namespace brevanto
