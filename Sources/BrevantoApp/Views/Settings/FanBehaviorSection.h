#pragma once
// The Settings form's Fan Behavior section: the smoothing and spool-rate
// sliders with their readouts, their caption, "Pre-spool on rising heat" and
// the "Cooldown duration" picker. Each control writes its engine setting on
// every user step; apply() shows the presenter's state without writing.
#include "BrevantoApp/Views/Components/CCModuleCard.h"

namespace brevanto {

class BrevantoEngine;
class SettingsPicker;
class SettingsSliderRow;
class ThemedSwitch;
struct FanBehaviorSectionState;

class FanBehaviorSection : public CCModuleCard {
    Q_OBJECT
public:
    FanBehaviorSection(BrevantoEngine& engine, QWidget* parent = nullptr);

    void apply(const FanBehaviorSectionState& state);

    SettingsSliderRow* smoothingRow() const { return smoothing_; }
    SettingsSliderRow* spoolRateRow() const { return spoolRate_; }
    ThemedSwitch* preSpoolToggle() const { return preSpool_; }
    SettingsPicker* cooldownPicker() const { return cooldown_; }

private:
    BrevantoEngine& engine_;
    SettingsSliderRow* smoothing_;
    SettingsSliderRow* spoolRate_;
    ThemedSwitch* preSpool_;
    SettingsPicker* cooldown_;
};

}  // namespace brevanto
