/*
 * Builds two pickers and a switch, each writing one engine setting when the user acts. A picker
 * reports an index into its enum's allCases() list, the same order the presenter's choices() uses
 * to build the entries, so index i maps back to case i. apply() refreshes all three from the
 * presenter's state. The switch is set under a signal blocker, and SettingsPicker::apply blocks
 * the pickers' signals itself.
 */
#include "BrevantoApp/Views/Settings/MenuBarSection.h"

#include <QSignalBlocker>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/ThemedSwitch.h"
#include "BrevantoApp/Views/Settings/SettingsPicker.h"
#include "BrevantoApp/Views/Settings/SettingsPresenter.h"

namespace brevanto {

namespace Text = SettingsPresenter::Text;

MenuBarSection::MenuBarSection(BrevantoEngine& engine, QWidget* parent)
    : CCModuleCard(Text::menuBar, 16, std::nullopt, parent), engine_(engine) {
    readout_ = new SettingsPicker(Text::showInMenuBar, this);
    addContent(readout_);
    connect(readout_, &SettingsPicker::picked, this, [this](int index) {
        const auto& cases = MenuBarReadout::allCases();
        // An index outside the cases, such as -1, is ignored and nothing is written.
        if (index >= 0 && index < static_cast<int>(cases.size())) engine_.menuBarReadout.assign(cases[std::size_t(index)]);
    });
    source_ = new SettingsPicker(Text::temperatureSource, this);
    addContent(source_);
    connect(source_, &SettingsPicker::picked, this, [this](int index) {
        const auto& cases = MenuBarTempSource::allCases();
        if (index >= 0 && index < static_cast<int>(cases.size())) {
            engine_.menuBarTempSource.assign(cases[std::size_t(index)]);
        }
    });
    animate_ = new ThemedSwitch(Text::animateIcon, Theme::rowLabel(), this);
    addContent(animate_);
    connect(animate_, &QAbstractButton::clicked, this, [this](bool on) { engine_.menuBarIconAnimated.assign(on); });
}

void MenuBarSection::apply(const MenuBarSectionState& s) {
    readout_->apply(s.readouts, s.readoutIndex);
    source_->apply(s.temperatureSources, s.temperatureSourceIndex);
    const QSignalBlocker blocker(animate_);
    animate_->setChecked(s.animateIcon);
}

}  // namespace brevanto
