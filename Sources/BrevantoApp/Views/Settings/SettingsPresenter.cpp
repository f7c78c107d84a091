/*
 * Turns the engine's settings and the updater's flags into one view state per Settings section,
 * and writes the defaults back for Restore Defaults. input() copies every value the form shows
 * into one Input. present() hands that copy to one present function per section, and each of these
 * maps values without touching the engine, so each can also be called on its own. Every number
 * formatter returns "--" for a non-finite value. restoreDefaults() is the only function here that
 * writes to the engine.
 */
#include "BrevantoApp/Views/Settings/SettingsPresenter.h"

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Engine/UpdaterViewModel.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Views/Components/ErrorMessages.h"
#include "BrevantoApp/Views/Components/Presentation.h"
#include "Platform/Foundation/Format.h"

namespace brevanto::SettingsPresenter {

namespace {

QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Shown in place of NaN or infinity by every text formatter below.
const QString kNoValue = QStringLiteral("--");

// Packs a slider's position, its visible readout and its spoken value. The frost slider passes an
// empty readout; every other slider here passes the same text twice.
SettingsSliderState slider(double value, const QString& readout, QString accessibleValue) {
    return {value, readout, std::move(accessibleValue)};
}

}  // namespace

// Nine titles in the same order as the sections of SettingsViewState that present() fills.
const std::array<QString, 9>& sectionTitles() {
    static const std::array<QString, 9> titles{Text::general,    Text::fanBehavior, Text::power,
                                               Text::quietHours, Text::alerts,      Text::menuBar,
                                               Text::helper,     Text::updates,     Text::lastError};
    return titles;
}

// ---- the numbers as shown ---------------------------------------------------------------------

QString smoothingText(double alpha) {
    if (!std::isfinite(alpha)) return kNoValue;
    return qstring(Format::fixed(alpha, 2));
}

QString spoolRateText(double rpmPerSecond) {
    if (!std::isfinite(rpmPerSecond)) return kNoValue;
    // At or above spoolRateInstant the rate reads "Instant" instead of a number; below it, the
    // rate is cut to whole RPM/s by Format::truncated before " RPM/s" is added.
    if (rpmPerSecond >= BrevantoEngine::spoolRateInstant) return QStringLiteral("Instant");
    return qstring(Format::truncated(rpmPerSecond, 0)) + QStringLiteral(" RPM/s");
}

QString percentText(double fraction) {
    if (!std::isfinite(fraction)) return kNoValue;
    // The fraction becomes a percentage rounded half away from zero, e.g. 0.125 → 12.5 → "13%".
    return qstring(Format::halfAwayFromZero(fraction * 100, 0)) + u'%';
}

QString frostAccessibleText(double frost) {
    // The spoken form spells out "percent" where the visible one would use "%", e.g. 0.4 reads as
    // "40 percent".
    if (!std::isfinite(frost)) return kNoValue;
    return qstring(Format::halfAwayFromZero(frost * 100, 0)) + QStringLiteral(" percent");
}

QString thresholdText(double celsius) {
    if (!std::isfinite(celsius)) return kNoValue;
    // The threshold is shown in whole degrees with a fixed °C suffix, cut by Format::truncated.
    return qstring(Format::truncated(celsius, 0)) + QStringLiteral("\u00B0C");
}

QString cooldownEntryText(double seconds) {
    if (!std::isfinite(seconds)) return kNoValue;
    // Seconds are divided by 60 and turned into a whole number before " min" is added, so an entry
    // reads exactly only for a whole number of minutes.
    return qstring(Format::integer(Format::saturatingInt64(seconds / 60))) + QStringLiteral(" min");
}

QString cooldownHeldText(double seconds) {
    if (!std::isfinite(seconds)) return kNoValue;
    // The held text splits whole seconds into minutes and the rest: 150 gives 2 and 30, "2 min 30
    // s"; 120 gives "2 min"; 45 gives "45 s", since minutes is 0 there.
    const long long whole = Format::saturatingInt64(seconds);
    const long long minutes = whole / 60;
    const long long rest = whole % 60;
    if (minutes == 0) return qstring(Format::integer(rest)) + QStringLiteral(" s");
    QString text = qstring(Format::integer(minutes)) + QStringLiteral(" min");
    if (rest != 0) text += u' ' + qstring(Format::integer(rest)) + QStringLiteral(" s");
    return text;
}

// ---- quiet hours ------------------------------------------------------------------------------

QTime timeFromMinutesOfDay(int minutes) {
    // Clamped into the engine's minute range first, so any stored value gives a valid QTime; 615,
    // for instance, gives 10:15.
    const int m = BrevantoEngine::quietHoursMinuteRange.clamp(minutes);
    return QTime(m / 60, m % 60);
}

int minutesOfDay(const QTime& time) {
    // An invalid time is stored as minute 0; otherwise seconds are dropped, e.g. 22:30:45 → 22 ×
    // 60 + 30 = 1350.
    if (!time.isValid()) return 0;
    return time.hour() * 60 + time.minute();
}

// ---- the form ---------------------------------------------------------------------------------

Input input(const BrevantoEngine& engine, const UpdaterViewModel& updater, bool loginItemEnabled,
            std::optional<QString> loginItemError) {
    Input in;
    in.useFahrenheit = engine.useFahrenheit();
    in.preciseTemperatures = engine.preciseTemperatures();
    in.showDockIcon = engine.showDockIcon();
    in.accentChoice = engine.accentChoice();
    in.backdropScene = engine.backdropScene();
    in.glassFrost = engine.glassFrost();
    in.acousticAlpha = engine.acousticAlpha();
    in.spoolRate = engine.spoolRate();
    in.preSpoolEnabled = engine.preSpoolEnabled();
    in.cooldownDuration = engine.cooldownDuration();
    in.presetPowerCaps = engine.presetPowerCaps();
    in.autoSwitchOnBattery = engine.autoSwitchOnBattery();
    in.quietHoursEnabled = engine.quietHoursEnabled();
    in.quietHoursStart = engine.quietHoursStart();
    in.quietHoursEnd = engine.quietHoursEnd();
    in.meetingQuietEnabled = engine.meetingQuietEnabled();
    in.overheatThreshold = engine.overheatThreshold();
    in.alertRules = engine.alertRules();
    in.fanHealthWarningsEnabled = engine.fanHealthWarningsEnabled();
    in.menuBarReadout = engine.menuBarReadout();
    in.menuBarTempSource = engine.menuBarTempSource();
    in.menuBarIconAnimated = engine.menuBarIconAnimated();
    in.helperState = engine.helperState();
    in.lastError = engine.lastError();
    // The login item state and its error come from the caller, not the engine.
    in.loginItemEnabled = loginItemEnabled;
    in.loginItemError = std::move(loginItemError);
    in.canCheckForUpdates = updater.canCheckForUpdates();
    in.automaticallyChecksForUpdates = updater.automaticallyChecksForUpdates();
    return in;
}

SettingsViewState present(const Input& input) {
    return {
        .general = presentGeneral(input),
        .fanBehavior = presentFanBehavior(input),
        .power = presentPower(input),
        .quietHours = presentQuietHours(input),
        .alerts = presentAlerts(input),
        .menuBar = presentMenuBar(input),
        .helper = presentHelper(input.helperState),
        .updates = presentUpdates(input),
        .lastError = presentLastError(input.lastError),
    };
}

GeneralSectionState presentGeneral(const Input& input) {
    GeneralSectionState s;
    s.startAtLogin = input.loginItemEnabled;
    s.loginItemError = input.loginItemError;
    s.showDockIcon = input.showDockIcon;
    s.useFahrenheit = input.useFahrenheit;
    s.preciseTemperatures = input.preciseTemperatures;
    // One swatch per accent case in declaration order, marked selected only where the case equals
    // the engine's choice.
    for (const Theme::AccentChoice choice : Theme::AccentChoice::allCases()) {
        s.accentSwatches.push_back(
            {choice, qstring(choice.displayName()), choice.color(), choice == input.accentChoice});
    }
    s.backdropScene = input.backdropScene;
    // The frost slider has no visible readout, only the spoken percentage.
    s.glassFrost = slider(input.glassFrost, QString(), frostAccessibleText(input.glassFrost));
    return s;
}

FanBehaviorSectionState presentFanBehavior(const Input& input) {
    FanBehaviorSectionState s;
    const QString smoothing = smoothingText(input.acousticAlpha);
    s.smoothing = slider(input.acousticAlpha, smoothing, smoothing);
    const QString spool = spoolRateText(input.spoolRate);
    s.spoolRate = slider(input.spoolRate, spool, spool);
    s.preSpool = input.preSpoolEnabled;
    // cooldownIndex is set only when a listed duration equals the stored one exactly (a double
    // comparison). When none matches, the index stays as it was, and the held text built below
    // describes the stored value instead.
    for (std::size_t i = 0; i < cooldownDurations.size(); ++i) {
        const bool selected = cooldownDurations[i] == input.cooldownDuration;
        s.cooldownEntries.push_back({cooldownEntryText(cooldownDurations[i]), selected});
        if (selected) s.cooldownIndex = static_cast<int>(i);
    }
    s.cooldownHeldText = cooldownHeldText(input.cooldownDuration);
    return s;
}

// The stored caps for the preset win; else the engine's default caps for it; else a
// value-initialised caps struct.
BrevantoEngine::PresetPowerCaps effectiveCaps(const BrevantoEngine::PresetPowerCapsMap& caps, FanPreset preset) {
    if (const auto found = caps.find(preset); found != caps.end()) return found->second;
    const BrevantoEngine::PresetPowerCapsMap& defaults = BrevantoEngine::defaultPresetPowerCaps();
    if (const auto found = defaults.find(preset); found != defaults.end()) return found->second;
    return {};
}

PowerSectionState presentPower(const Input& input) {
    PowerSectionState s;
    for (const FanPreset preset : FanPreset::allCases()) {
        // Max is skipped, matching PowerSection, which builds no sliders for it.
        if (preset == FanPreset::max) continue;
        const BrevantoEngine::PresetPowerCaps caps = effectiveCaps(input.presetPowerCaps, preset);
        const QString ac = percentText(caps.ac);
        const QString battery = percentText(caps.battery);
        s.presets.push_back({preset, qstring(preset.displayName()), slider(caps.ac, ac, ac),
                             slider(caps.battery, battery, battery)});
    }
    s.autoSwitchOnBattery = input.autoSwitchOnBattery;
    return s;
}

QuietHoursSectionState presentQuietHours(const Input& input) {
    return {
        .enabled = input.quietHoursEnabled,
        .from = timeFromMinutesOfDay(input.quietHoursStart),
        .until = timeFromMinutesOfDay(input.quietHoursEnd),
        .timesEnabled = input.quietHoursEnabled,
        .meetingQuiet = input.meetingQuietEnabled,
    };
}

// The same fallback chain as effectiveCaps: the stored rule, then the engine's default, then the
// fixed rule below when neither map has the category.
AlertRule effectiveRule(const BrevantoEngine::AlertRuleMap& rules, SensorCategory category) {
    if (const auto found = rules.find(category); found != rules.end()) return found->second;
    const BrevantoEngine::AlertRuleMap& defaults = BrevantoEngine::defaultAlertRules();
    if (const auto found = defaults.find(category); found != defaults.end()) return found->second;
    return {false, 90, false};
}

AlertsSectionState presentAlerts(const Input& input) {
    AlertsSectionState s;
    const QString threshold = thresholdText(input.overheatThreshold);
    s.threshold = slider(input.overheatThreshold, threshold, threshold);
    // The threshold's readout colour follows the thermal colour scale at that temperature.
    s.thresholdColor = Theme::thermalTextColor(input.overheatThreshold);
    for (const SensorCategory category : SensorCategory::allCases()) {
        const AlertRule rule = effectiveRule(input.alertRules, category);
        const QString label = qstring(category.displayName());
        const QString text = thresholdText(rule.thresholdCelsius);
        // showsDetails is given the same value as enabled.
        s.rules.push_back({
            .category = category,
            .label = label,
            .sliderAccessible = label + QStringLiteral(" threshold"),
            .enabled = rule.enabled,
            .showsDetails = rule.enabled,
            .threshold = slider(rule.thresholdCelsius, text, text),
            .autoBoost = rule.autoBoost,
        });
    }
    s.fanHealthWarnings = input.fanHealthWarningsEnabled;
    return s;
}

namespace {

// One entry per case in declaration order, named by its displayName; `index`
// becomes the place of `current`.
template <typename Enum>
std::vector<SettingsChoice> choices(Enum current, int& index) {
    std::vector<SettingsChoice> entries;
    for (const Enum option : Enum::allCases()) {
        const bool selected = option == current;
        // index is written only when a case matches; if none does, the caller's field keeps
        // whatever it held before.
        if (selected) index = static_cast<int>(entries.size());
        entries.push_back({qstring(option.displayName()), selected});
    }
    return entries;
}

}  // namespace

MenuBarSectionState presentMenuBar(const Input& input) {
    MenuBarSectionState s;
    s.readouts = choices(input.menuBarReadout, s.readoutIndex);
    s.temperatureSources = choices(input.menuBarTempSource, s.temperatureSourceIndex);
    s.animateIcon = input.menuBarIconAnimated;
    return s;
}

HelperSectionState presentHelper(const SMCDriverActor::HelperState& state) {
    using Kind = SMCDriverActor::HelperState::Kind;
    HelperSectionState s;
    // Tint and text colour are derived from the state before the switch, so every kind receives
    // them.
    s.badgeTint = severitySymbolColor(severityTint(state));
    s.badgeTextColor = severityTextColor(state);
    switch (state.kind()) {
    case Kind::notRegistered:
        s.badgeText = QStringLiteral("Not Installed");
        s.badgeSymbol = "circle.dashed";
        break;
    case Kind::requiresApproval:
        s.badgeText = QStringLiteral("Needs Approval");
        s.badgeSymbol = "exclamationmark.triangle.fill";
        break;
    case Kind::enabled:
        s.badgeText = QStringLiteral("Enabled");
        s.badgeSymbol = "bolt.badge.checkmark";
        break;
    case Kind::connected:
        s.badgeText = QStringLiteral("Connected");
        s.badgeSymbol = "checkmark.seal.fill";
        break;
    case Kind::unavailable:
        // For an unavailable helper the text is a reason sentence from ErrorMessages rather than a
        // fixed word, which is why the badge wraps its label.
        s.badgeText = ErrorMessages::helperUnavailableReason(state.reason());
        s.badgeSymbol = "xmark.octagon.fill";
        break;
    }
    return s;
}

UpdatesSectionState presentUpdates(const Input& input) {
    // The Updates section is visible only while the updater can check for updates.
    return {.visible = input.canCheckForUpdates, .automaticChecks = input.automaticallyChecksForUpdates};
}

LastErrorSectionState presentLastError(const std::optional<std::string>& lastError) {
    // With no error the section gets a default state; with one it becomes visible and shows the
    // error text passed through ErrorMessages::lastError.
    if (!lastError) return {};
    return {.visible = true, .text = ErrorMessages::lastError(*lastError)};
}

// ---- Restore Defaults -------------------------------------------------------------------------

void restoreDefaults(BrevantoEngine& engine) {
    engine.acousticAlpha.assign(BrevantoEngine::defaultAcousticAlpha);
    engine.spoolRate.assign(BrevantoEngine::defaultSpoolRate);
    engine.autoSwitchOnBattery.assign(BrevantoEngine::defaultAutoSwitchOnBattery);
    engine.overheatThreshold.assign(BrevantoEngine::defaultOverheatThreshold);
    engine.useFahrenheit.assign(BrevantoEngine::defaultUseFahrenheit);
    engine.preciseTemperatures.assign(BrevantoEngine::defaultPreciseTemperatures);
    engine.glassFrost.assign(BrevantoEngine::defaultGlassFrost);
    engine.backdropScene.assign(BrevantoEngine::defaultBackdropScene);
    engine.accentChoice.assign(BrevantoEngine::defaultAccentChoice);
    // Caps and alert rules are per-preset and per-category maps, reset through the engine's own
    // reset calls instead of assign.
    engine.resetPresetPowerCaps();
    engine.resetAlertRules();
    engine.quietHoursEnabled.assign(BrevantoEngine::defaultQuietHoursEnabled);
    engine.quietHoursStart.assign(BrevantoEngine::defaultQuietHoursStart);
    engine.quietHoursEnd.assign(BrevantoEngine::defaultQuietHoursEnd);
    engine.cooldownDuration.assign(BrevantoEngine::defaultCooldownDuration);
    engine.preSpoolEnabled.assign(BrevantoEngine::defaultPreSpoolEnabled);
    // The dock icon, the menu bar settings, fan health warnings and the login item are not among
    // the values written here, so Restore Defaults leaves them as they are.
    engine.meetingQuietEnabled.assign(BrevantoEngine::defaultMeetingQuietEnabled);
}

}  // namespace brevanto::SettingsPresenter
