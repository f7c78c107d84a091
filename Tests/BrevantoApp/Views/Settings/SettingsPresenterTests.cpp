// The Settings form's presenter as tables: the texts of its numbers under
// their three rounding rules, the quiet-hours time mapping, the caps and
// rules the form shows when the engine holds none, the helper badge, and
// what each section shows for a given engine state.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Views/Components/ErrorMessages.h"
#include "BrevantoApp/Views/Components/Presentation.h"
#include "BrevantoApp/Views/Settings/SettingsPresenter.h"
#include "Support/TestSupport.h"

namespace brevanto {
namespace {

namespace P = SettingsPresenter;

TEST(SettingsPresenterText, NumbersFollowTheirOwnRoundingRule) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        QString (*format)(double);
        double value;
        const char* expected;
    };
    const Case cases[] = {
        // printf "%.2f": an exact tie goes to the even digit.
        {&P::smoothingText, 0.35, "0.35"},
        {&P::smoothingText, 1, "1.00"},
        {&P::smoothingText, 0.05, "0.05"},
        {&P::smoothingText, 0.125, "0.12"},
        {&P::smoothingText, nan, "--"},
        // Halves away from zero.
        {&P::percentText, 0.125, "13%"},
        {&P::percentText, 0.55, "55%"},
        {&P::percentText, 0.1, "10%"},
        {&P::percentText, 1, "100%"},
        {&P::percentText, 0.05, "5%"},
        {&P::percentText, 0.005, "1%"},
        {&P::frostAccessibleText, 0.125, "13 percent"},
        {&P::frostAccessibleText, 0, "0 percent"},
        {&P::frostAccessibleText, 1, "100 percent"},
        {&P::frostAccessibleText, 0.35, "35 percent"},
        // Truncation toward zero.
        {&P::spoolRateText, 8999.9, "8999 RPM/s"},
        {&P::spoolRateText, 9000, "Instant"},
        {&P::spoolRateText, 12000, "Instant"},
        {&P::spoolRateText, 120, "120 RPM/s"},
        {&P::spoolRateText, 900.99, "900 RPM/s"},
        {&P::spoolRateText, nan, "--"},
        {&P::thresholdText, 90.9, "90\u00B0C"},
        {&P::thresholdText, 50, "50\u00B0C"},
        {&P::thresholdText, 100, "100\u00B0C"},
        {&P::thresholdText, 45, "45\u00B0C"},
        {&P::thresholdText, 120, "120\u00B0C"},
        // Cooldown entries and held durations.
        {&P::cooldownEntryText, 300, "5 min"},
        {&P::cooldownEntryText, 1800, "30 min"},
        {&P::cooldownHeldText, 450, "7 min 30 s"},
        {&P::cooldownHeldText, 45, "45 s"},
        {&P::cooldownHeldText, 720, "12 min"},
    };
    const auto check = [&] {
        for (const Case& c : cases) {
            EXPECT_EQ(c.format(c.value), QString::fromUtf8(c.expected)) << c.value;
        }
    };
    check();
    // The same under a comma-decimal locale: no text goes through the locale.
    test::CommaLocaleGuard comma;
    check();
}

TEST(SettingsPresenterTime, EveryMinuteOfTheDayRoundTrips) {
    for (int m = 0; m < 1440; ++m) {
        const QTime time = P::timeFromMinutesOfDay(m);
        ASSERT_EQ(time, QTime(m / 60, m % 60)) << m;
        ASSERT_EQ(P::minutesOfDay(time), m);
    }
    // Seconds are dropped; outside the day the picker shows the nearest end.
    EXPECT_EQ(P::minutesOfDay(QTime(7, 30, 59)), 450);
    EXPECT_EQ(P::minutesOfDay(QTime()), 0);
    EXPECT_EQ(P::timeFromMinutesOfDay(-5), QTime(0, 0));
    EXPECT_EQ(P::timeFromMinutesOfDay(2000), QTime(23, 59));
}

// Sets TZ for one test and puts it back.
class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char* zone) {
        if (const char* saved = std::getenv("TZ")) saved_ = saved;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZoneGuard() {
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST(SettingsPresenterTime, AClockChangeDayShowsTheStoredHour) {
    TimeZoneGuard berlin("Europe/Berlin");
    // On 29 March 2026 Berlin's clocks skip from 02:00 to 03:00: the start of
    // that day plus 150 minutes is 03:30 on the clock.
    const QDateTime startOfDay(QDate(2026, 3, 29), QTime(0, 0));
    ASSERT_EQ(startOfDay.addSecs(150 * 60).time(), QTime(3, 30));
    // The picker shows the stored minute itself.
    EXPECT_EQ(P::timeFromMinutesOfDay(150), QTime(2, 30));
    EXPECT_EQ(P::minutesOfDay(QTime(2, 30)), 150);
    // The autumn change (25 October 2026) alike.
    EXPECT_EQ(P::timeFromMinutesOfDay(170), QTime(2, 50));
}

TEST(SettingsPresenterPower, APresetWithoutStoredCapsShowsTheEngineFallback) {
    P::Input in;
    in.presetPowerCaps = {{FanPreset::auto_, {0.8, 0.6}}};  // quiet has no entry
    const PowerSectionState power = P::presentPower(in);
    ASSERT_EQ(power.presets.size(), 2u);
    EXPECT_EQ(power.presets[0].preset, FanPreset::quiet);
    EXPECT_EQ(power.presets[0].title, QStringLiteral("Quiet"));
    // The figure the engine applies: the default quiet caps, not 100 %.
    const BrevantoEngine::PresetPowerCaps quiet = BrevantoEngine::defaultPresetPowerCaps().at(FanPreset::quiet);
    EXPECT_EQ(power.presets[0].ac.value, quiet.ac);
    EXPECT_EQ(power.presets[0].ac.readout, QStringLiteral("55%"));
    EXPECT_EQ(power.presets[0].battery.readout, QStringLiteral("35%"));
    EXPECT_EQ(power.presets[1].title, QStringLiteral("Balanced"));
    EXPECT_EQ(power.presets[1].ac.readout, QStringLiteral("80%"));
    EXPECT_EQ(power.presets[1].battery.accessibleValue, QStringLiteral("60%"));
    const FanProfile applied = BrevantoEngine::effectiveProfile(FanPreset::quiet, in.presetPowerCaps, true);
    double highest = 0;
    for (const auto& point : applied.curvePoints) highest = std::max(highest, point.rpmPercentage);
    EXPECT_DOUBLE_EQ(highest, power.presets[0].battery.value);
}

TEST(SettingsPresenterAlerts, RowsShowTheEffectiveRuleOfEveryCategory) {
    P::Input in;
    in.alertRules = {{SensorCategory::gpu, {true, 88.7, true}}};  // the others are missing
    in.overheatThreshold = 120;
    const AlertsSectionState alerts = P::presentAlerts(in);
    EXPECT_EQ(alerts.threshold.readout, QStringLiteral("120\u00B0C"));
    EXPECT_EQ(alerts.threshold.value, 120);
    ASSERT_EQ(alerts.rules.size(), 6u);
    const char* labels[] = {"CPU", "GPU", "Neural Engine", "Memory", "Battery", "Enclosure"};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(alerts.rules[i].label, QString::fromUtf8(labels[i]));
    EXPECT_EQ(alerts.rules[0].sliderAccessible, QStringLiteral("CPU threshold"));
    // A stored rule as it is; a missing one at its default (off, its own threshold).
    EXPECT_TRUE(alerts.rules[1].enabled && alerts.rules[1].showsDetails && alerts.rules[1].autoBoost);
    EXPECT_EQ(alerts.rules[1].threshold.readout, QStringLiteral("88\u00B0C"));
    EXPECT_FALSE(alerts.rules[3].enabled || alerts.rules[3].showsDetails);
    EXPECT_EQ(alerts.rules[3].threshold.value, 85);
    EXPECT_EQ(alerts.rules[4].threshold.readout, QStringLiteral("45\u00B0C"));
    // Without a rule and without a default: off at 90 °C.
    EXPECT_EQ(P::effectiveRule({}, SensorCategory::cpu), BrevantoEngine::defaultAlertRules().at(SensorCategory::cpu));
}

TEST(SettingsPresenterSections, ShowTheEngineStateAsItIs) {
    P::Input in;
    in.cooldownDuration = 450;  // loaded from storage, no entry of the picker
    in.acousticAlpha = 0.125;
    in.quietHoursEnabled = false;
    in.quietHoursStart = 1320;
    in.accentChoice = Theme::AccentChoice::teal;
    in.glassFrost = 0.125;
    in.menuBarTempSource = MenuBarTempSource::gpuAverage;
    in.lastError = "<b>no helper</b>";
    const SettingsViewState s = P::present(in);

    EXPECT_FALSE(s.fanBehavior.cooldownIndex.has_value());
    EXPECT_EQ(s.fanBehavior.cooldownHeldText, QStringLiteral("7 min 30 s"));
    ASSERT_EQ(s.fanBehavior.cooldownEntries.size(), 6u);
    EXPECT_EQ(s.fanBehavior.cooldownEntries[2].title, QStringLiteral("5 min"));
    EXPECT_EQ(s.fanBehavior.smoothing.readout, QStringLiteral("0.12"));
    EXPECT_EQ(s.fanBehavior.spoolRate.readout, QStringLiteral("900 RPM/s"));

    EXPECT_EQ(s.quietHours.from, QTime(22, 0));
    EXPECT_EQ(s.quietHours.until, QTime(8, 0));
    EXPECT_FALSE(s.quietHours.timesEnabled);

    ASSERT_EQ(s.general.accentSwatches.size(), 6u);
    for (const auto& swatch : s.general.accentSwatches) {
        EXPECT_EQ(swatch.selected, swatch.choice == Theme::AccentChoice::teal) << swatch.name.toStdString();
    }
    EXPECT_EQ(s.general.accentSwatches[2].name, QStringLiteral("Teal"));
    EXPECT_EQ(s.general.glassFrost.accessibleValue, QStringLiteral("13 percent"));

    EXPECT_EQ(s.menuBar.readouts.size(), 5u);
    EXPECT_EQ(s.menuBar.readouts[3].title, QStringLiteral("Temperature & fan speed"));
    EXPECT_EQ(s.menuBar.temperatureSourceIndex, 5);

    EXPECT_FALSE(s.updates.visible);
    EXPECT_TRUE(s.lastError.visible);
    EXPECT_EQ(s.lastError.text, QStringLiteral("<b>no helper</b>"));
    EXPECT_FALSE(P::presentLastError(std::nullopt).visible);
}

// A last error that ends in an error's own description shows as a plain
// sentence; the texts the engine words in full stay as they are.
TEST(SettingsPresenterSections, TheLastErrorIsAPlainSentence) {
    const struct {
        const char* text;
        QString shown;
    } cases[] = {
        {"write failed: fan-control helper timed out", QStringLiteral("write failed: fan-control helper timed out")},
        {"write failed: The operation couldn\u2019t be completed. (Brevanto.SMCDriverActor.DriverError error 0.)",
         ErrorMessages::fanWriteFailed()},
        {"write failed: fan index 3 out of range", ErrorMessages::fanWriteFailed()},
        {"restore failed: Couldn\u2019t communicate with a helper application.", ErrorMessages::fanRestoreFailed()},
        {"CSV export failed: \"/tmp/brevanto-0/Brevanto-History-1.csv\" cannot be written: No space left on device",
         ErrorMessages::exportFailed()},
    };
    for (const auto& c : cases) {
        const LastErrorSectionState s = P::presentLastError(std::string(c.text));
        EXPECT_TRUE(s.visible);
        EXPECT_EQ(s.text, c.shown) << c.text;
    }
}

TEST(SettingsPresenterHelper, TheBadgeNamesEveryState) {
    using State = SMCDriverActor::HelperState;
    struct Case {
        State state;
        const char* text;
        const char* symbol;
    };
    const Case cases[] = {
        {State::notRegistered(), "Not Installed", "circle.dashed"},
        {State::requiresApproval(), "Needs Approval", "exclamationmark.triangle.fill"},
        {State::enabled(), "Enabled", "bolt.badge.checkmark"},
        {State::connected(), "Connected", "checkmark.seal.fill"},
        {State::unavailable("cannot open AppleSMC"), "cannot open AppleSMC", "xmark.octagon.fill"},
        {State::unavailable("register failed: Operation not permitted"),
         "Brevanto couldn't install the fan-control helper. Quit and reopen Brevanto, then install the helper again.",
         "xmark.octagon.fill"},
        {State::unavailable("helper handshake failed: The operation couldn\u2019t be completed. "
                            "(Brevanto.SMCDriverActor.DriverError error 1.)"),
         "Brevanto can't reach the fan-control helper. Wait a moment; if this stays, quit and reopen Brevanto.",
         "xmark.octagon.fill"},
    };
    for (const Case& c : cases) {
        const HelperSectionState badge = P::presentHelper(c.state);
        EXPECT_EQ(badge.badgeText, QString::fromUtf8(c.text));
        EXPECT_EQ(badge.badgeSymbol, c.symbol);
        EXPECT_EQ(badge.badgeTint, severitySymbolColor(severityTint(c.state)));
        EXPECT_EQ(badge.badgeTextColor, severityTextColor(c.state));
    }
    EXPECT_EQ(P::presentHelper(State::connected()).badgeTint, Theme::healthyGreen());
    EXPECT_EQ(P::presentHelper(State::connected()).badgeTextColor, Theme::healthyTextColor());
    // A warning's words in the warning text colour, its symbol in the warning symbol orange.
    EXPECT_EQ(P::presentHelper(State::requiresApproval()).badgeTint, Theme::warningGlyphColor());
    EXPECT_EQ(P::presentHelper(State::requiresApproval()).badgeTextColor, Theme::warningTextColor());
    EXPECT_EQ(P::presentHelper(State::unavailable("x")).badgeTextColor, Theme::warningTextColor());
}

}  // namespace
}  // namespace brevanto
