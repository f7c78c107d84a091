#pragma once
// The Settings form's Power section: for Quiet and Balanced, the preset's
// title and its "On AC" and "On battery" cap sliders (Max has none), the
// caption "Max always runs at 100%." and "Switch to the quiet curve on
// battery". A cap slider changes only its own cap of its own preset, on
// every user step; apply() shows the presenter's state without writing.
#include <vector>

#include "BrevantoApp/Views/Components/CCModuleCard.h"
#include "BrevantoShared/FanProfile.h"

namespace brevanto {

class BrevantoEngine;
class SettingsSliderRow;
class ThemedSwitch;
class ThemedLabel;
struct PowerSectionState;

class PowerSection : public CCModuleCard {
    Q_OBJECT
public:
    static constexpr double capMinimum = 0.1;
    static constexpr double capMaximum = 1;

    struct PresetRows {
        FanPreset preset;
        ThemedLabel* title;
        SettingsSliderRow* ac;
        SettingsSliderRow* battery;
    };

    PowerSection(BrevantoEngine& engine, QWidget* parent = nullptr);

    void apply(const PowerSectionState& state);

    const std::vector<PresetRows>& presetRows() const { return presets_; }
    ThemedSwitch* autoSwitchToggle() const { return autoSwitch_; }

private:
    BrevantoEngine& engine_;
    std::vector<PresetRows> presets_;
    ThemedSwitch* autoSwitch_;
};

}  // namespace brevanto
