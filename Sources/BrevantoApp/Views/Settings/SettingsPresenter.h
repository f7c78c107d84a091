#pragma once
// What the Settings form shows, section by section: General (with the
// appearance), Fan Behavior, Power, Quiet Hours, Alerts, Menu Bar,
// Fan-Control Helper, Updates, Last Error and Restore Defaults. Pure: a plain
// copy of the engine's settings (and the login item's and the update
// model's state) in, texts, values, visibility and accessibility strings
// out; the section widgets apply them.
//
// The numbers follow three different rounding rules, each through its one
// helper of Format: printf's "%.2f" for the smoothing factor, halves away
// from zero for percentages, truncation toward zero for the spool rate and
// the temperature thresholds.
#include <QColor>
#include <QString>
#include <QTime>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

class UpdaterViewModel;

// A slider's value as the engine holds it (the slider draws it clamped into
// its range; the readout shows it as it is) and the texts around it.
struct SettingsSliderState {
    double value = 0;
    QString readout;          // shown beside the slider
    QString accessibleValue;  // what the slider announces
    bool operator==(const SettingsSliderState&) const = default;
};

struct SettingsChoice {
    QString title;
    bool selected = false;
    bool operator==(const SettingsChoice&) const = default;
};

struct GeneralSectionState {
    bool startAtLogin = false;
    std::optional<QString> loginItemError;
    bool showDockIcon = true;
    bool useFahrenheit = false;
    bool preciseTemperatures = true;
    struct Swatch {
        Theme::AccentChoice choice = Theme::AccentChoice::system;
        QString name;  // its tooltip and accessible name
        QColor color;
        bool selected = false;
        bool operator==(const Swatch&) const = default;
    };
    std::vector<Swatch> accentSwatches;  // in the choices' order
    BackdropScene backdropScene = BackdropScene::aurora;
    SettingsSliderState glassFrost;
    bool operator==(const GeneralSectionState&) const = default;
};

struct FanBehaviorSectionState {
    SettingsSliderState smoothing;
    SettingsSliderState spoolRate;
    bool preSpool = false;
    std::vector<SettingsChoice> cooldownEntries;  // 1, 2, 5, 10, 15, 30 min
    // The entry holding the engine's duration; none when no entry does.
    std::optional<int> cooldownIndex;
    // Shown in the picker while no entry is marked: the duration the engine holds.
    QString cooldownHeldText;
    bool operator==(const FanBehaviorSectionState&) const = default;
};

struct PowerSectionState {
    struct PresetCaps {
        FanPreset preset = FanPreset::quiet;
        QString title;  // "Quiet", "Balanced"
        SettingsSliderState ac;
        SettingsSliderState battery;
        bool operator==(const PresetCaps&) const = default;
    };
    std::vector<PresetCaps> presets;  // quiet, then auto; max has none
    bool autoSwitchOnBattery = true;
    bool operator==(const PowerSectionState&) const = default;
};

struct QuietHoursSectionState {
    bool enabled = false;
    QTime from;
    QTime until;
    bool timesEnabled = false;
    bool meetingQuiet = false;
    bool operator==(const QuietHoursSectionState&) const = default;
};

struct AlertsSectionState {
    SettingsSliderState threshold;
    Theme::AdaptiveColor thresholdColor;
    struct Rule {
        SensorCategory category = SensorCategory::cpu;
        QString label;             // "CPU"
        QString sliderAccessible;  // "CPU threshold"
        bool enabled = false;
        // Only while the rule is on: the slider, its readout and "Auto-boost".
        bool showsDetails = false;
        SettingsSliderState threshold;
        bool autoBoost = false;
        bool operator==(const Rule&) const = default;
    };
    std::vector<Rule> rules;  // in the categories' order
    bool fanHealthWarnings = true;
    bool operator==(const AlertsSectionState&) const = default;
};

struct MenuBarSectionState {
    std::vector<SettingsChoice> readouts;
    int readoutIndex = 0;
    std::vector<SettingsChoice> temperatureSources;
    int temperatureSourceIndex = 0;
    bool animateIcon = true;
    bool operator==(const MenuBarSectionState&) const = default;
};

struct HelperSectionState {
    QString badgeText;
    std::string badgeSymbol;
    Theme::AdaptiveColor badgeTint;  // the symbol's
    Theme::AdaptiveColor badgeTextColor;
    bool operator==(const HelperSectionState&) const = default;
};

struct UpdatesSectionState {
    bool visible = false;
    bool automaticChecks = false;
    bool operator==(const UpdatesSectionState&) const = default;
};

struct LastErrorSectionState {
    bool visible = false;
    QString text;
    bool operator==(const LastErrorSectionState&) const = default;
};

struct SettingsViewState {
    GeneralSectionState general;
    FanBehaviorSectionState fanBehavior;
    PowerSectionState power;
    QuietHoursSectionState quietHours;
    AlertsSectionState alerts;
    MenuBarSectionState menuBar;
    HelperSectionState helper;
    UpdatesSectionState updates;
    LastErrorSectionState lastError;
    bool operator==(const SettingsViewState&) const = default;
};

namespace SettingsPresenter {

// ---- texts --------------------------------------------------------------------------------

namespace Text {
inline const QString general = QStringLiteral("General");
inline const QString fanBehavior = QStringLiteral("Fan Behavior");
inline const QString power = QStringLiteral("Power");
inline const QString quietHours = QStringLiteral("Quiet Hours");
inline const QString alerts = QStringLiteral("Alerts");
inline const QString menuBar = QStringLiteral("Menu Bar");
inline const QString helper = QStringLiteral("Fan-Control Helper");
inline const QString updates = QStringLiteral("Updates");
inline const QString lastError = QStringLiteral("Last Error");

inline const QString startAtLogin = QStringLiteral("Start at login");
inline const QString showDockIcon = QStringLiteral("Show icon in Dock");
inline const QString useFahrenheit = QStringLiteral("Use Fahrenheit temperature scale");
inline const QString precise = QStringLiteral("Precise display (e.g. 45.4\u00B0)");
inline const QString accent = QStringLiteral("Accent");
// An accent swatch's accessible name: the choice's name and "accent" ("Graphite accent").
inline QString accentSwatchName(const QString& choice) { return choice + QStringLiteral(" accent"); }
inline const QString accentToolTip =
    QStringLiteral("Accent color for controls and highlights. Heat colors are reserved for temperature.");
inline const QString glass = QStringLiteral("Glass");
inline const QString glassAccessible = QStringLiteral("Glass frost");
inline const QString glassClear = QStringLiteral("Clear");
inline const QString glassFrosted = QStringLiteral("Frosted");

inline const QString smoothing = QStringLiteral("Smoothing");
inline const QString spoolRate = QStringLiteral("Spool rate");
inline const QString smoothingCaption = QStringLiteral("Lower values are smoother and quieter; higher values react faster.");
inline const QString preSpool = QStringLiteral("Pre-spool on rising heat");
inline const QString cooldownDuration = QStringLiteral("Cooldown duration");

inline const QString onAC = QStringLiteral("On AC");
inline const QString onBattery = QStringLiteral("On battery");
// A cap slider's accessible name: its preset and its power source ("Quiet on AC").
inline QString capSliderName(const QString& presetTitle, bool battery) {
    return presetTitle + (battery ? QStringLiteral(" on battery") : QStringLiteral(" on AC"));
}
inline const QString maxCaption = QStringLiteral("Max always runs at 100%.");
inline const QString autoSwitch = QStringLiteral("Switch to the quiet curve on battery");

inline const QString quietEnabled = QStringLiteral("Automatically switch to Quiet");
inline const QString from = QStringLiteral("From");
inline const QString until = QStringLiteral("Until");
inline const QString meetingQuiet = QStringLiteral("Quiet during meetings");
inline const QString quietCaption = QStringLiteral("Manual control and Turbo are never interrupted.");

inline const QString threshold = QStringLiteral("Threshold");
inline const QString thresholdCaption = QStringLiteral("One global threshold, checked against the hottest sensor anywhere.");
inline const QString autoBoost = QStringLiteral("Auto-boost");
// A rule's "Auto-boost" toggle's accessible name: its category's ("CPU auto-boost").
inline QString autoBoostName(const QString& category) { return category + QStringLiteral(" auto-boost"); }
inline const QString autoBoostCaption =
    QStringLiteral("Auto-boost runs fans at maximum while that group is over its threshold.");
inline const QString fanHealth = QStringLiteral("Warn about fan problems");

inline const QString showInMenuBar = QStringLiteral("Show in menu bar");
inline const QString temperatureSource = QStringLiteral("Temperature source");
inline const QString animateIcon = QStringLiteral("Animate fan icon");

inline const QString status = QStringLiteral("Status");
inline const QString helperCaption = QStringLiteral("Sensor readings work without it; controlling fan speeds requires it.");

inline const QString automaticChecks = QStringLiteral("Automatically check for updates");
inline const QString checkForUpdates = QStringLiteral("Check for Updates\u2026");

inline const QString restoreDefaults = QStringLiteral("Restore Defaults");
inline const QString restoreDefaultsToolTip = QStringLiteral(
    "Reset smoothing, spool rate, pre-spool, battery automation, meeting quiet, overheat threshold, temperature "
    "display, glass frost, backdrop, accent color, preset power caps, sensor alert rules, quiet hours, and cooldown "
    "duration to their defaults.");
}  // namespace Text

// The section headers in the form's order (Updates and Last Error included;
// the Restore Defaults section has none).
const std::array<QString, 9>& sectionTitles();

// ---- the numbers as shown -----------------------------------------------------------------

// The smoothing factor as printf's "%.2f" writes it: 0.35 reads "0.35", 1 reads "1.00".
QString smoothingText(double alpha);
// "Instant" from 9000 on, else the rate truncated toward zero and " RPM/s" (8999.9 reads "8999 RPM/s").
QString spoolRateText(double rpmPerSecond);
// The fraction times 100, halves away from zero, and "%" (0.125 reads "13%").
QString percentText(double fraction);
// The frost as announced: its percentage, halves away from zero, and " percent".
QString frostAccessibleText(double frost);
// Whole degrees Celsius, truncated toward zero, and "°C" (90.9 reads "90°C"),
// whatever the Fahrenheit setting says.
QString thresholdText(double celsius);
// A cooldown entry: its whole minutes and " min".
QString cooldownEntryText(double seconds);
// A duration that is no entry, as held: "7 min 30 s", "45 s", "12 min".
QString cooldownHeldText(double seconds);
// A number that is not finite shows as "--" in every text above.

// ---- quiet hours: a minute of the day and the picker's time ---------------------------------

// Hour m / 60 and minute m % 60 of the day: no date is involved, so a day
// with a clock change shows the same time as any other. Minutes outside
// 0...1439 show clamped into the day.
QTime timeFromMinutesOfDay(int minutes);
// Hour × 60 + minute of the picked time (seconds dropped); 0 for no valid time.
int minutesOfDay(const QTime& time);

// ---- the cooldown entries -------------------------------------------------------------------

inline constexpr std::array<double, 6> cooldownDurations{60, 120, 300, 600, 900, 1800};

// ---- the form -------------------------------------------------------------------------------

struct Input {
    // The engine's settings and the readings the form shows.
    bool useFahrenheit = BrevantoEngine::defaultUseFahrenheit;
    bool preciseTemperatures = BrevantoEngine::defaultPreciseTemperatures;
    bool showDockIcon = BrevantoEngine::defaultShowDockIcon;
    Theme::AccentChoice accentChoice = BrevantoEngine::defaultAccentChoice;
    BackdropScene backdropScene = BrevantoEngine::defaultBackdropScene;
    double glassFrost = BrevantoEngine::defaultGlassFrost;
    double acousticAlpha = BrevantoEngine::defaultAcousticAlpha;
    double spoolRate = BrevantoEngine::defaultSpoolRate;
    bool preSpoolEnabled = BrevantoEngine::defaultPreSpoolEnabled;
    double cooldownDuration = BrevantoEngine::defaultCooldownDuration;
    BrevantoEngine::PresetPowerCapsMap presetPowerCaps = BrevantoEngine::defaultPresetPowerCaps();
    bool autoSwitchOnBattery = BrevantoEngine::defaultAutoSwitchOnBattery;
    bool quietHoursEnabled = BrevantoEngine::defaultQuietHoursEnabled;
    int quietHoursStart = BrevantoEngine::defaultQuietHoursStart;
    int quietHoursEnd = BrevantoEngine::defaultQuietHoursEnd;
    bool meetingQuietEnabled = BrevantoEngine::defaultMeetingQuietEnabled;
    double overheatThreshold = BrevantoEngine::defaultOverheatThreshold;
    BrevantoEngine::AlertRuleMap alertRules = BrevantoEngine::defaultAlertRules();
    bool fanHealthWarningsEnabled = BrevantoEngine::defaultFanHealthWarningsEnabled;
    MenuBarReadout menuBarReadout = BrevantoEngine::defaultMenuBarReadout;
    MenuBarTempSource menuBarTempSource = BrevantoEngine::defaultMenuBarTempSource;
    bool menuBarIconAnimated = BrevantoEngine::defaultMenuBarIconAnimated;
    SMCDriverActor::HelperState helperState = SMCDriverActor::HelperState::notRegistered();
    std::optional<std::string> lastError;
    // The login item and the update-check model.
    bool loginItemEnabled = false;
    std::optional<QString> loginItemError;
    bool canCheckForUpdates = false;
    bool automaticallyChecksForUpdates = false;
};

// The engine's values (and the update model's) as the form reads them now.
Input input(const BrevantoEngine& engine, const UpdaterViewModel& updater, bool loginItemEnabled,
            std::optional<QString> loginItemError);

SettingsViewState present(const Input& input);

GeneralSectionState presentGeneral(const Input& input);
FanBehaviorSectionState presentFanBehavior(const Input& input);
PowerSectionState presentPower(const Input& input);
QuietHoursSectionState presentQuietHours(const Input& input);
AlertsSectionState presentAlerts(const Input& input);
MenuBarSectionState presentMenuBar(const Input& input);
// An unavailable helper's badge says its reason as a plain sentence.
HelperSectionState presentHelper(const SMCDriverActor::HelperState& state);
UpdatesSectionState presentUpdates(const Input& input);
// A text that ends in an error's own description shows as a plain sentence.
LastErrorSectionState presentLastError(const std::optional<std::string>& lastError);

// A preset's caps as the engine applies them: its entry, else the engine's
// default caps for it (which a curve preset always has).
BrevantoEngine::PresetPowerCaps effectiveCaps(const BrevantoEngine::PresetPowerCapsMap& caps, FanPreset preset);
// A category's rule as the row shows it: its entry, else its default rule,
// else off at 90 °C without auto-boost.
AlertRule effectiveRule(const BrevantoEngine::AlertRuleMap& rules, SensorCategory category);

// ---- Restore Defaults -----------------------------------------------------------------------

// Assigns the defaults of smoothing, spool rate, battery automation, the
// overheat threshold, the temperature display, glass frost, backdrop, accent,
// the preset caps, the alert rules, quiet hours, cooldown, pre-spool and
// meeting quiet, in that order, each through the engine's own property or
// action, so each runs its whole change handling. Nothing else is touched.
void restoreDefaults(BrevantoEngine& engine);

}  // namespace SettingsPresenter

}  // namespace brevanto
