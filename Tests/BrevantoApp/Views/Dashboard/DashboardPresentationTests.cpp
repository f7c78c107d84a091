// The Dashboard's pure steps, as tables, under a German locale (a comma
// decimal must never reach a number text): the sensor card's readings, the
// heat sources' list, percentages, the same-application test and rows, and
// the helper banner's words over every helper state with the SMC open and
// closed (the rule the panel's status line shares).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Views/Components/Presentation.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Dashboard/DashboardSensorCard.h"
#include "BrevantoApp/Views/Dashboard/DashboardViewState.h"
#include "BrevantoApp/Views/Dashboard/HeatSourceRow.h"
#include "BrevantoApp/Views/Dashboard/HeatSourcesCard.h"
#include "BrevantoApp/Views/Dashboard/HelperBanner.h"
#include "BrevantoApp/Views/Dashboard/OverheatAlertBanner.h"
#include "BrevantoApp/Views/GermanLocaleTest.h"

namespace brevanto {
namespace {

using HelperState = SMCDriverActor::HelperState;
using workspace::ActivationPolicy;
using workspace::RunningApplication;

// Builds a CPU-category reading whose display name falls back to the id when no name is given,
// with a default value of 50, so each table row needs only the id.
DeviceSensorReading reading(std::string id, std::optional<double> value = 50.0, std::string name = "") {
    return {id, name.empty() ? id : std::move(name), "cpu", value};
}

// Keeps the rows' ids in their returned order, so each case checks both which rows the card keeps
// and the order it puts them in.
std::vector<std::string> ids(const std::vector<DeviceSensorReading>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}

using DashboardTables = test::GermanLocaleTest;

// dashboardSensorReadings drops every id the card never shows, puts the rest in the card's fixed
// order rather than the input's, and keeps only the first reading of a repeated id.
TEST_F(DashboardTables, SensorCardReadingsKeepTheCardsOrderAndTheFirstOfAnId) {
    struct Case {
        const char* name;
        std::vector<DeviceSensorReading> display;
        std::vector<std::string> shown;
    };
    // Whatever order the rows arrive in, the kept ones come out as cpu.avg, gpu.avg, pwr.die,
    // TB0T, TH0x; a missing GPU average simply leaves its slot out, and a reading with no value is
    // still listed.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"only rows the card never shows", {reading("cpu.generic"), reading("gpu.generic"), reading("TW0P"),
                                            reading("perf.0"), reading("gpu.0")}, {}},
        {"the card's order, not the engine's", {reading("TB0T"), reading("TH0x"), reading("cpu.avg"),
                                                reading("pwr.die"), reading("gpu.avg")},
         {"cpu.avg", "gpu.avg", "pwr.die", "TB0T", "TH0x"}},
        {"no GPU clusters", {reading("cpu.avg"), reading("perf.0"), reading("pwr.die"), reading("TB0T"),
                             reading("TH0x")}, {"cpu.avg", "pwr.die", "TB0T", "TH0x"}},
        {"a reading without a value stays", {reading("TH0x", std::nullopt)}, {"TH0x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(DashboardSensorCard::dashboardSensorReadings(c.display)), c.shown);
    }
    // Both readings share the id cpu.avg, so only one row survives; it is the first in input
    // order, taking both its name and its value of 40 rather than the later, hotter 90.
    const auto twice = DashboardSensorCard::dashboardSensorReadings(
        {reading("cpu.avg", 40.0, "First"), reading("cpu.avg", 90.0, "Second")});
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice[0].name, "First");
    EXPECT_EQ(twice[0].value, 40.0);
}

// At most one sensor row is expanded at a time, and the period starts as live.
TEST_F(DashboardTables, TheViewStateTogglesOneRowAndKeepsThePeriod) {
    DashboardViewState state;
    int expansions = 0;
    // Counts change notifications; each of the three toggles below changes the expanded id, so
    // exactly three fire.
    QObject::connect(&state, &DashboardViewState::expandedSensorIDChanged, [&] { ++expansions; });
    EXPECT_EQ(state.expandedSensorID(), std::nullopt);
    EXPECT_EQ(state.heatSourceMode(), HeatSourceMode::live);
    state.toggleSensorExpansion("cpu.avg");
    EXPECT_EQ(state.expandedSensorID(), "cpu.avg");
    // Toggling a different row moves the expansion straight to it with no collapsed step in
    // between; toggling the same row again then clears it to nullopt.
    state.toggleSensorExpansion("TB0T");  // another row: the first collapses
    EXPECT_EQ(state.expandedSensorID(), "TB0T");
    state.toggleSensorExpansion("TB0T");
    EXPECT_EQ(state.expandedSensorID(), std::nullopt);
    EXPECT_EQ(expansions, 3);

    // Parsing the stored period is case-sensitive and exact: "today" and the empty string give
    // nullopt rather than a default, and rawValue writes back the capitalised form that parses.
    EXPECT_EQ(heatSourceModeFromRaw("Live"), HeatSourceMode::live);
    EXPECT_EQ(heatSourceModeFromRaw("Today"), HeatSourceMode::today);
    EXPECT_EQ(heatSourceModeFromRaw("today"), std::nullopt);
    EXPECT_EQ(heatSourceModeFromRaw(""), std::nullopt);
    EXPECT_EQ(rawValue(HeatSourceMode::today), "Today");
}

// percentText multiplies the share by 100 and rounds half away from zero. For example, 0.125 gives
// 12.5, which rounds to 13%. The product 0.145 × 100 lands just below 14.5, so it gives 14%.
// Shares above 1 are not clamped, so 1.5 gives 150%. The value -0.001 gives -0.1, which rounds to
// 0% with no minus sign. NaN shows an em dash. Under the German locale the text never contains a
// comma.
TEST_F(DashboardTables, PercentagesRoundTheProductHalfAwayFromZeroAndAreNotClamped) {
    const std::pair<double, const char*> cases[] = {
        {0.125, "13%"}, {0.145, "14%"},  // the double product 14.499… rounds down
        {0.004, "0%"},  {0.005, "1%"},   {0.0, "0%"},   {1.0, "100%"},
        {1.5, "150%"},  {-0.001, "0%"},  {0.655, "66%"}, {std::numeric_limits<double>::quiet_NaN(), "\u2014"},
    };
    for (const auto& [share, text] : cases) {
        SCOPED_TRACE(share);
        EXPECT_EQ(HeatSourceRow::percentText(share), QString::fromUtf8(text));
    }
}

// Builds a running application with a fixed pid of 42; by default it is an ordinary (regular)
// application, the only policy that can offer Quit.
RunningApplication app(std::string name, std::optional<std::string> bundle, std::optional<std::string> executable,
                       ActivationPolicy policy = ActivationPolicy::regular) {
    RunningApplication a;
    a.processIdentifier = 42;
    a.localizedName = std::move(name);
    a.bundlePath = std::move(bundle);
    a.executablePath = std::move(executable);
    a.activationPolicy = policy;
    return a;
}

// A row's name matches a running application through its display name, its bundle's name or its
// executable's file name. Only letter case is ignored. Whole names must match, so there are no
// prefix matches. Canonically equivalent Unicode forms compare equal, but accents are not folded
// away. An empty row name never matches.
TEST_F(DashboardTables, TheSameApplicationByNameBundleOrExecutableIgnoringCaseOnly) {
    struct Case {
        const char* row;
        RunningApplication application;
        bool same;
    };
    // The Electron case matches through the executable's file name although the display name is
    // "Editor". The Foo.bar case shows that only the final ".app" is stripped from the bundle
    // name.
    const Case cases[] = {
        {"mail", app("Mail", std::nullopt, std::nullopt), true},
        {"Electron", app("Editor", "/Applications/Editor.app", "/Applications/Editor.app/Contents/MacOS/Electron"),
         true},
        {"Editor", app("", "/Applications/Editor.app/", std::nullopt), true},  // a trailing "/" on the bundle
        {"Foo.bar", app("", "/Applications/Foo.bar.app", std::nullopt), true},  // only the last extension goes
        {"Edit", app("Editor", "/Applications/Editor.app", "/Applications/Editor.app/Contents/MacOS/Editor"),
         false},  // no prefixes
        {"Mail", app("Safari", "/Applications/Safari.app", "/Applications/Safari.app/Contents/MacOS/Safari"),
         false},  // the pid belongs to another application now
        {"Caf\u00E9", app("Cafe\u0301", std::nullopt, std::nullopt), true},  // canonically equivalent
        {"Cafe", app("Caf\u00E9", std::nullopt, std::nullopt), false},        // accents are not folded
        {"", app("", std::nullopt, std::nullopt), false},                      // no candidate at all
        {"mail", app("", std::nullopt, "/usr/libexec/MAIL"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(HeatSourceRow::isSameApp(c.row, c.application), c.same);
    }
}

// The icon appears only when the process is running and has an icon, and the entry's pid is
// nonzero. Quit additionally needs the pointer over the row and a regular activation policy. The
// name, percentage and accessible names stay the same in every case.
TEST_F(DashboardTables, ARowOffersQuitOnlyForARunningOrdinaryApplicationWhilePointedAt) {
    const HeatSource mail{"Mail", 0.12, 30, 501};
    struct Case {
        const char* name;
        HeatSource source;
        bool hovering;
        std::optional<RunningApplication> application;
        bool hasIcon;
        bool showsIcon, showsQuit;
    };
    const auto regular = app("Mail", "/Applications/Mail.app", std::nullopt);
    const Case cases[] = {
        {"hovered ordinary application", mail, true, regular, true, true, true},
        {"not hovered", mail, false, regular, true, true, false},
        {"an agent keeps its icon, gets no Quit", mail, true,
         app("Mail", std::nullopt, std::nullopt, ActivationPolicy::accessory), true, true, false},
        {"a daemon without an icon", mail, true,
         app("Mail", std::nullopt, std::nullopt, ActivationPolicy::prohibited), false, false, false},
        {"not running any more", mail, true, std::nullopt, false, false, false},
        {"a today entry of no running process", HeatSource{"Mail", 0.12, 30, 0}, true, regular, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = HeatSourceRow::present(c.source, c.hovering, c.application, c.hasIcon);
        EXPECT_EQ(p.showsAppIcon, c.showsIcon);
        EXPECT_EQ(p.showsQuit, c.showsQuit);
        EXPECT_EQ(p.name, "Mail");
        EXPECT_EQ(p.percentText, "12%");
        EXPECT_EQ(p.accessibilityLabel, "Mail, 12%");
        EXPECT_EQ(p.quitAccessibleName, "Quit Mail");
    }
    // Unlike the percent text, the bar fraction is capped at 1.0, so a share of 1.7 draws a full
    // bar; small shares such as 0.004 pass through unchanged rather than being rounded.
    EXPECT_EQ(HeatSourceRow::present({"x", 1.7, 1, 0}, false, std::nullopt, false).barFraction, 1.0);
    EXPECT_EQ(HeatSourceRow::present({"x", 0.004, 1, 0}, false, std::nullopt, false).barFraction, 0.004);
    // Names are shown as they are, markup and all.
    EXPECT_EQ(HeatSourceRow::present({"<b>x</b>", 0.5, 1, 0}, false, std::nullopt, false).name, "<b>x</b>");
}

// The live list is cut to its first five entries, in the order given (here the eight entries have
// decreasing third fields). The today list is returned as it is, and an empty today list gives an
// empty result, never a fallback to the live entries.
TEST_F(DashboardTables, TheHeatListIsTheChosenPeriodCutToFive) {
    std::vector<HeatSource> live;
    for (int i = 0; i < 8; ++i) live.push_back({"app" + std::to_string(i), 0.1, 8.0 - i, 0});
    const std::vector<HeatSource> today{{"today", 1, 1, 0}};
    const auto shown = HeatSourcesCard::displayedHeatSources(HeatSourceMode::live, live, today);
    ASSERT_EQ(shown.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(shown[i], live[i]);
    EXPECT_EQ(HeatSourcesCard::displayedHeatSources(HeatSourceMode::today, live, today), today);
    EXPECT_TRUE(HeatSourcesCard::displayedHeatSources(HeatSourceMode::today, live, {}).empty());

    // Each period has its own empty-state wording, chosen by mode alone.
    const auto idle = HeatSourcesCard::emptyState(HeatSourceMode::live);
    EXPECT_EQ(idle.title, "Nothing hot right now");
    EXPECT_EQ(idle.subtitle, "CPU usage is idle.");
    const auto quietDay = HeatSourcesCard::emptyState(HeatSourceMode::today);
    EXPECT_EQ(quietDay.title, "No activity recorded today");
    EXPECT_EQ(quietDay.subtitle, "No app has used the CPU today yet.");
}

// One table drives both helperStatusWording and HelperBanner::present, so the banner's title,
// subtitle and tint must equal the shared wording, and its action must appear exactly when the
// wording offers the helper step. A connected helper outranks a closed SMC. With the SMC closed,
// only an unavailable state adds its reason to the title, and the status line is absent only while
// connected.
TEST_F(DashboardTables, HelperWordsForEveryStateWithTheSMCOpenAndClosed) {
    // The unavailable red is the same in light and dark appearances, so it compares equal to the
    // wording's tint in either.
    const Theme::AdaptiveColor red = Theme::adaptive(unavailableRed(), unavailableRed());
    const QColor accent = Theme::accent();
    struct Case {
        const char* name;
        HelperState state;
        bool smc;
        QString title, subtitle;
        std::optional<QString> statusLine;
        Theme::AdaptiveColor tint;
        bool step, shown;
    };
    const Case cases[] = {
        {"not registered", HelperState::notRegistered(), true, "Fan control needs the helper installed",
         "Readings are live. Install the helper to enable fan control.",
         QString("Monitoring only. Open Brevanto to install the fan-control helper."), SystemColor::secondary(), true,
         true},
        {"requires approval", HelperState::requiresApproval(), true, "Fan control needs approval",
         "Approve Brevanto's helper in System Settings \u2192 Login Items to enable fan control.",
         QString("Monitoring only. Approve Brevanto in System Settings \u25B8 Login Items & Extensions."),
         Theme::warningOrange(), true, true},
        {"enabled", HelperState::enabled(), true, "Connecting to the fan-control helper\u2026",
         "The helper is registered. Establishing the control connection.",
         QString("Monitoring only. Connecting to the fan-control helper\u2026"), Theme::adaptive(accent, accent),
         true, true},
        {"connected", HelperState::connected(), true, "Fan control active", "Readings and fan control are live.",
         std::nullopt, Theme::healthyGreen(), false, false},
        {"a failed handshake with readings live", HelperState::unavailable("helper handshake failed: no reply"), true,
         "Fan-control helper unavailable: helper handshake failed: no reply",
         "Readings are live. Fan control is unavailable.",
         QString("Monitoring only. The fan-control helper is unavailable (helper handshake failed: no reply)."), red,
         true, true},
        {"the SMC closed", HelperState::unavailable("cannot open AppleSMC"), false,
         "SMC unavailable: cannot open AppleSMC", "Readings and fan control are both unavailable.",
         QString("SMC unavailable: cannot open AppleSMC. Readings and fan control are both unavailable."), red, true,
         true},
        {"not registered, SMC closed", HelperState::notRegistered(), false, "SMC unavailable",
         "Readings and fan control are both unavailable.",
         QString("SMC unavailable. Readings and fan control are both unavailable."), red, true, true},
        {"requires approval, SMC closed", HelperState::requiresApproval(), false, "SMC unavailable",
         "Readings and fan control are both unavailable.",
         QString("SMC unavailable. Readings and fan control are both unavailable."), red, true, true},
        {"enabled, SMC closed", HelperState::enabled(), false, "SMC unavailable",
         "Readings and fan control are both unavailable.",
         QString("SMC unavailable. Readings and fan control are both unavailable."), red, true, true},
        {"connected, SMC closed", HelperState::connected(), false, "Fan control active",
         "Readings and fan control are live.", std::nullopt, Theme::healthyGreen(), false, false},
        {"a reason with markup stays text", HelperState::unavailable("<i>x</i> & y"), true,
         "Fan-control helper unavailable: <i>x</i> & y", "Readings are live. Fan control is unavailable.",
         QString("Monitoring only. The fan-control helper is unavailable (<i>x</i> & y)."), red, true, true},
    };
    // A reason containing markup is passed through verbatim into the title and status line, not
    // escaped or stripped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HelperStatusWording w = helperStatusWording(c.state, c.smc);
        EXPECT_EQ(w.title, c.title);
        EXPECT_EQ(w.subtitle, c.subtitle);
        EXPECT_EQ(w.statusLine, c.statusLine);
        EXPECT_EQ(w.tint, c.tint);
        EXPECT_EQ(w.offersHelperStep, c.step);
        const HelperBanner::Presentation banner = HelperBanner::present(c.state, c.smc);
        EXPECT_EQ(banner.shown, c.shown);
        EXPECT_EQ(banner.title, c.title);
        EXPECT_EQ(banner.subtitle, c.subtitle);
        EXPECT_EQ(banner.tint, c.tint);
        EXPECT_EQ(banner.showsAction, c.step);
    }
}

// No held message hides the banner. A held message is shown exactly as given, markup included, and
// the tint is the thermal colour for 85.
TEST_F(DashboardTables, TheOverheatBannerShowsTheHeldMessageVerbatim) {
    EXPECT_FALSE(OverheatAlertBanner::present(std::nullopt).shown);
    const auto p = OverheatAlertBanner::present(std::string("CPU <b>Die</b> is running hot at 95\u00B0C"));
    EXPECT_TRUE(p.shown);
    EXPECT_EQ(p.message, "CPU <b>Die</b> is running hot at 95\u00B0C");
    EXPECT_EQ(OverheatAlertBanner::tintColor(), Theme::thermalColor(85));
}

}  // namespace
}  // namespace brevanto
