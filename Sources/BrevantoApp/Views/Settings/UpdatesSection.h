#pragma once
// The Settings form's Updates section, shown only while update checks are
// possible: "Automatically check for updates" (the update model's flag) and
// "Check for Updates…", which starts a check only while checks are possible.
#include "BrevantoApp/Views/Components/CCModuleCard.h"

namespace brevanto {

class CCActionButton;
class ThemedSwitch;
class UpdaterViewModel;
struct UpdatesSectionState;

class UpdatesSection : public CCModuleCard {
    Q_OBJECT
public:
    // The model must outlive the section.
    UpdatesSection(UpdaterViewModel& updater, QWidget* parent = nullptr);

    void apply(const UpdatesSectionState& state);

    ThemedSwitch* automaticToggle() const { return automatic_; }
    CCActionButton* checkButton() const { return check_; }

private:
    UpdaterViewModel& updater_;
    ThemedSwitch* automatic_;
    CCActionButton* check_;
};

}  // namespace brevanto
