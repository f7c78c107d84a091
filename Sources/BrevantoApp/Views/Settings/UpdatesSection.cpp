/*
 * Builds the Updates card: a switch bound to the update model's automatic-check flag and a button
 * that starts a check. apply() shows or hides the card and sets the switch under a signal blocker,
 * so only the user's clicks write the flag back to the model.
 */
#include "BrevantoApp/Views/Settings/UpdatesSection.h"

#include <QSignalBlocker>

#include "BrevantoApp/Engine/UpdaterViewModel.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/ThemedSwitch.h"
#include "BrevantoApp/Views/Settings/SettingsPresenter.h"

namespace brevanto {

namespace Text = SettingsPresenter::Text;

UpdatesSection::UpdatesSection(UpdaterViewModel& updater, QWidget* parent)
    : CCModuleCard(Text::updates, 16, std::nullopt, parent), updater_(updater) {
    automatic_ = new ThemedSwitch(Text::automaticChecks, Theme::rowLabel(), this);
    addContent(automatic_);
    connect(automatic_, &QAbstractButton::clicked, this,
            [this](bool on) { updater_.setAutomaticallyChecksForUpdates(on); });
    check_ = new CCActionButton(Text::checkForUpdates, false, this);
    addContent(check_);
    connect(check_, &QAbstractButton::clicked, this, [this] {
        // Nothing here disables the button, so a click while checks are impossible does nothing.
        if (updater_.canCheckForUpdates()) updater_.checkForUpdates();
    });
}

void UpdatesSection::apply(const UpdatesSectionState& s) {
    // The presenter decides visibility; a hidden card still gets its switch updated.
    setVisible(s.visible);
    const QSignalBlocker blocker(automatic_);
    automatic_->setChecked(s.automaticChecks);
}

}  // namespace brevanto
