#pragma once
// The Settings form's Menu Bar section: "Show in menu bar" (what the status
// item shows), "Temperature source" (which temperature it shows) and
// "Animate fan icon". Each writes its engine setting from the user's pick.
#include "BrevantoApp/Views/Components/CCModuleCard.h"

namespace brevanto {

class BrevantoEngine;
class SettingsPicker;
class ThemedSwitch;
struct MenuBarSectionState;

class MenuBarSection : public CCModuleCard {
    Q_OBJECT
public:
    MenuBarSection(BrevantoEngine& engine, QWidget* parent = nullptr);

    void apply(const MenuBarSectionState& state);

    SettingsPicker* readoutPicker() const { return readout_; }
    SettingsPicker* sourcePicker() const { return source_; }
    ThemedSwitch* animateToggle() const { return animate_; }

private:
    BrevantoEngine& engine_;
    SettingsPicker* readout_;
    SettingsPicker* source_;
    ThemedSwitch* animate_;
};

}  // namespace brevanto
