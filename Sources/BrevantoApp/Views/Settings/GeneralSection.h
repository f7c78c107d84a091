#pragma once
// The Settings form's General section, with the appearance: "Start at
// login" (the login item, changed by the form), its error text while a
// change failed, "Show icon in Dock" (which also sets the taskbar policy at
// once), the Fahrenheit and precise-display switches, the accent swatches,
// the backdrop scene picker and the glass frost slider. Each control writes
// its one engine setting from the user's action; apply() shows the
// presenter's state without writing anything.
#include <vector>

#include "BrevantoApp/Views/Components/CCModuleCard.h"

namespace brevanto {

class AccentSwatch;
class BackdropScenePicker;
class BrevantoEngine;
class FormSlider;
class ThemedSwitch;
class ThemedLabel;
struct GeneralSectionState;

class GeneralSection : public CCModuleCard {
    Q_OBJECT
public:
    static constexpr int swatchSpacing = 10;

    // The engine must outlive the section.
    GeneralSection(BrevantoEngine& engine, QWidget* parent = nullptr);

    void apply(const GeneralSectionState& state);

    ThemedSwitch* startAtLoginToggle() const { return startAtLogin_; }
    ThemedLabel* loginItemErrorLabel() const { return loginItemError_; }
    ThemedSwitch* dockIconToggle() const { return dockIcon_; }
    ThemedSwitch* fahrenheitToggle() const { return fahrenheit_; }
    ThemedSwitch* preciseToggle() const { return precise_; }
    QWidget* accentRow() const { return accentRow_; }
    const std::vector<AccentSwatch*>& accentSwatches() const { return swatches_; }
    BackdropScenePicker* backdropPicker() const { return backdrop_; }
    FormSlider* glassSlider() const { return glass_; }

signals:
    // The user switched "Start at login"; the form makes the change.
    void loginItemRequested(bool enabled);

private:
    BrevantoEngine& engine_;
    ThemedSwitch* startAtLogin_;
    ThemedLabel* loginItemError_;
    ThemedSwitch* dockIcon_;
    ThemedSwitch* fahrenheit_;
    ThemedSwitch* precise_;
    QWidget* accentRow_;
    std::vector<AccentSwatch*> swatches_;
    BackdropScenePicker* backdrop_;
    FormSlider* glass_;
};

}  // namespace brevanto
