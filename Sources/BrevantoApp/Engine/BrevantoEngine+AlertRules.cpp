// The per-category alert rules with their auto-boost, and turbo.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <limits>
#include <utility>

#include "Platform/Foundation/Format.h"

namespace brevanto {

// Joining "group." to the category's raw value gives each category its own edge and spacing state
// in AlertsManager.
std::string BrevantoEngine::alertRuleKey(SensorCategory category) {
    return "group." + std::string(category.rawValue());
}

void BrevantoEngine::setAlertRule(SensorCategory category, std::optional<bool> enabled,
                                  std::optional<double> thresholdCelsius, std::optional<bool> autoBoost) {
    // Starts from the stored rule, else the built-in default, else disabled at 90 °C without
    // boost. Only the arguments given overwrite fields, so passing just enabled=true keeps the
    // threshold and boost.
    AlertRule rule{false, 90, false};
    if (const auto stored = alertRules().find(category); stored != alertRules().end()) {
        rule = stored->second;
    } else if (const auto builtin = defaultAlertRules().find(category); builtin != defaultAlertRules().end()) {
        rule = builtin->second;
    }
    if (enabled) rule.enabled = *enabled;
    if (thresholdCelsius) rule.thresholdCelsius = *thresholdCelsius;
    if (autoBoost) rule.autoBoost = *autoBoost;
    alertRules.modify([&](AlertRuleMap& rules) { rules.insert_or_assign(category, rule); });
}

void BrevantoEngine::resetAlertRules() { alertRules.assign(defaultAlertRules()); }

void BrevantoEngine::releaseDisabledRules() {
    // Works on a copy and assigns it back only when something was released, so an unchanged state
    // is not written.
    std::map<SensorCategory, bool> states = ruleTriggerState();
    bool released = false;
    for (auto& [category, triggered] : states) {
        if (!triggered) continue;
        const auto rule = alertRules().find(category);
        // A category whose rule is missing or disabled is released: its trigger is cleared, and
        // AlertsManager is told it is no longer triggered, which rearms that key's edge.
        if (rule != alertRules().end() && rule->second.enabled) continue;
        triggered = false;
        released = true;
        alerts_.updateRule(alertRuleKey(category), false, {}, {});
    }
    if (released) ruleTriggerState.assign(std::move(states));
}

void BrevantoEngine::evaluateAlertRules(const std::vector<SMCSensor>& sensors) {
    // Without this a rule switched off while hot would keep its trigger, and
    // switched on again during a later hot spell it would see no rising edge:
    // no notice and no boost.
    releaseDisabledRules();
    // No rules, or no sensor with a finite temperature, leaves every state as it was.
    if (alertRules().empty()) return;
    const auto maxima = categoryMaxTemps(sensors);
    if (maxima.empty()) return;
    // A copy: turbo's changes below must not move the map being walked.
    const AlertRuleMap rules = alertRules();
    for (const auto& entry : rules) {
        // Named references, not a structured binding: the lambdas below
        // capture the category, which clang before 16 cannot do for a binding.
        const SensorCategory& category = entry.first;
        const AlertRule& rule = entry.second;
        if (!rule.enabled) continue;
        const auto found = maxima.find(category);
        if (found == maxima.end()) continue;
        const CategoryMaximum& hottest = found->second;

        // was reads the state before this pass updates it, so the boost edges below compare
        // against the previous pass.
        const auto previous = ruleTriggerState().find(category);
        const bool was = previous != ruleTriggerState().end() && previous->second;
        // With a threshold of 90, a hottest reading of 90.0 triggers and 89.9 does not.
        const bool triggered = hottest.temp >= rule.thresholdCelsius;
        // Written only on first sight or on change, so a steady state is not assigned again every
        // pass.
        if (previous == ruleTriggerState().end() || previous->second != triggered) {
            ruleTriggerState.modify([&](std::map<SensorCategory, bool>& states) { states[category] = triggered; });
        }
        // Called on every pass, triggered or not, so AlertsManager also sees falling edges; it
        // fires only on the rising one.
        alerts_.updateRule(alertRuleKey(category), triggered,
                           "Brevanto: " + std::string(category.displayName()) + " Hot",
                           hottest.name + " is running hot at " + Format::fixed(hottest.temp, 0) + "\u00B0C");

        if (!rule.autoBoost) continue;
        // On the falling edge this category lets go of turbo. Turbo ends only when no holder is
        // left and auto-boost was what turned it on, so a turbo engaged otherwise stays.
        if (was && !triggered) {
            autoBoostHolders.modify([&](std::set<SensorCategory>& holders) { holders.erase(category); });
            if (autoBoostHolders().empty() && turboEngagedByAutoBoost()) disengageTurbo();
        } else if (triggered && !was) {
            // If turbo was already on, the category still becomes a holder, but
            // turboEngagedByAutoBoost is not set, so the rules never switch that turbo off. If
            // engageTurbo found no fans, isTurboEngaged stays false and no holder is added.
            const bool turboWasOn = isTurboEngaged();
            if (!turboWasOn) engageTurbo();
            if (isTurboEngaged()) {
                autoBoostHolders.modify([&](std::set<SensorCategory>& holders) { holders.insert(category); });
                if (!turboWasOn) turboEngagedByAutoBoost.assign(true);
            }
        }
    }
}

// The largest int64 as a constant-RPM target, which the control tick writes for every fan.
FanProfile BrevantoEngine::makeTurboProfile() {
    return FanProfile{Uuid::random(), "Turbo", ControlMode::constantRPM, std::numeric_limits<std::int64_t>::max(),
                      "max", {}};
}

void BrevantoEngine::engageTurbo() {
    // With no fans, or turbo already on, nothing is saved, so a second engage cannot overwrite the
    // saved profile and preset with turbo's own.
    if (fans().empty() || isTurboEngaged()) return;
    profileBeforeTurbo.assign(activeProfile());
    presetBeforeTurbo.assign(activePreset());
    // Records which quiet holds were active, so disengageTurbo can tell whether one closed while
    // turbo ran.
    turboPreemptedQuietHours.assign(hasQuietHoursMemory());
    turboPreemptedMeetingQuiet.assign(hasMeetingQuietMemory());
    isTurboEngaged.assign(true);
    const FanProfile turbo = makeTurboProfile();
    // Clears the preset and custom-mode selection so that neither stays selected under turbo's
    // profile.
    activePreset.assign(std::nullopt);
    activeCustomModeID.assign(std::nullopt);
    applyProfile(turbo);
}

// What turbo replaced comes back only while every quiet hold it interrupted
// still holds; a hold whose window closed meanwhile is forgotten and the fans
// go to the system's automatic control.
void BrevantoEngine::disengageTurbo() {
    if (!isTurboEngaged()) return;
    isTurboEngaged.assign(false);
    // Ending turbo also ends any cooldown; its bumped generation makes a waking cooldown timer do
    // nothing.
    clearCooldownState();
    const std::optional<FanProfile> profile = profileBeforeTurbo();
    const std::optional<FanPreset> preset = presetBeforeTurbo();
    const bool preemptedQuietHours = turboPreemptedQuietHours();
    const bool preemptedMeeting = turboPreemptedMeetingQuiet();
    // The saved values are read into locals and cleared before handing back, so the next engage
    // starts from empty memory.
    profileBeforeTurbo.assign(std::nullopt);
    presetBeforeTurbo.assign(std::nullopt);
    turboPreemptedQuietHours.assign(false);
    turboPreemptedMeetingQuiet.assign(false);

    const bool quietHoursClosed = preemptedQuietHours && !hasQuietHoursMemory();
    const bool meetingClosed = preemptedMeeting && !hasMeetingQuietMemory();
    // With neither hold interrupted, or both still open, the saved preset or profile returns
    // unchanged.
    if (!quietHoursClosed && !meetingClosed) {
        handBack(preset, profile);
        return;
    }
    if (quietHoursClosed) forgetQuietHoursHold();
    if (meetingClosed) forgetMeetingQuietHold();
    handBack(std::nullopt, std::nullopt);
}

void BrevantoEngine::handBack(std::optional<FanPreset> preset, std::optional<FanProfile> profile) {
    // A saved preset wins over the saved profile; with neither, the fans get
    // FanProfile::appleAuto().
    if (preset) {
        selectPreset(*preset);
        return;
    }
    activePreset.assign(std::nullopt);
    activeCustomModeID.assign(std::nullopt);
    applyProfile(profile.value_or(FanProfile::appleAuto()));
}

}  // namespace brevanto
