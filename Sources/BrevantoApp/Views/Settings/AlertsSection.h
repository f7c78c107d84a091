#pragma once
// The Settings form's Alerts section: the global overheat threshold (slider
// over 50...100 °C, its caption and readout in the heat colour), one row per
// sensor category (its switch and, while the rule is on, the rule's own
// threshold slider over 40...110 °C with its readout and "Auto-boost"), the
// auto-boost caption and "Warn about fan problems".
//
// Each category row is built once and only shows or hides its parts: every
// step of a rule's slider changes the engine's rules, and the row must not
// be rebuilt under the slider the user is dragging. Each control writes only
// its own field of its own rule.
#include <vector>

#include "BrevantoApp/Views/Components/CCModuleCard.h"
#include "BrevantoShared/SensorModels.h"

namespace brevanto {

class BrevantoEngine;
class FormSlider;
class NumericReadoutLabel;
class SettingsSliderRow;
class ThemedSwitch;
struct AlertsSectionState;

class AlertsSection : public CCModuleCard {
    Q_OBJECT
public:
    static constexpr double thresholdMinimum = 50;
    static constexpr double thresholdMaximum = 100;
    static constexpr double ruleMinimum = 40;
    static constexpr double ruleMaximum = 110;

    struct RuleRow {
        SensorCategory category;
        QWidget* row;
        ThemedSwitch* toggle;
        QWidget* details;  // shown while the rule is on
        SettingsSliderRow* threshold;
        ThemedSwitch* autoBoost;
    };

    AlertsSection(BrevantoEngine& engine, QWidget* parent = nullptr);

    void apply(const AlertsSectionState& state);

    FormSlider* thresholdSlider() const { return threshold_; }
    NumericReadoutLabel* thresholdReadout() const { return thresholdReadout_; }
    const std::vector<RuleRow>& ruleRows() const { return rules_; }
    ThemedSwitch* fanHealthToggle() const { return fanHealth_; }

private:
    BrevantoEngine& engine_;
    FormSlider* threshold_;
    NumericReadoutLabel* thresholdReadout_;
    std::vector<RuleRow> rules_;
    ThemedSwitch* fanHealth_;
};

}  // namespace brevanto
