/*
 * Builds one block per fan preset except Max, each holding the preset's title and two cap slider
 * rows, then adds the Max caption and the auto-switch toggle. presets_ keeps each block's widgets
 * next to their preset so that apply() can find them by preset. A slider edit goes straight to
 * engine_.setPresetCap with the other cap passed as nullopt. apply() refreshes titles, sliders and
 * the toggle without writing.
 */
#include "BrevantoApp/Views/Settings/PowerSection.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleText.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/ThemedSwitch.h"
#include "BrevantoApp/Views/Settings/FormSlider.h"
#include "BrevantoApp/Views/Settings/SettingsPresenter.h"
#include "BrevantoApp/Views/Settings/SettingsSliderRow.h"

namespace brevanto {

namespace Text = SettingsPresenter::Text;

PowerSection::PowerSection(BrevantoEngine& engine, QWidget* parent)
    : CCModuleCard(Text::power, 16, std::nullopt, parent), engine_(engine) {
    // Both cap rows of every preset share one style: the caption role in the secondary colour.
    const auto capStyle = [](const QString& label) {
        return SettingsSliderRow::Style{label, Theme::captionRole(), SystemColor::secondary(), true};
    };
    for (const FanPreset preset : FanPreset::allCases()) {
        // Max has no caps and so gets no block; presentPower skips it the same way, so the state
        // carries no caps for it.
        if (preset == FanPreset::max) continue;
        auto* block = new QWidget(this);
        block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(6);
        const std::string_view name = preset.displayName();
        auto* title = new ThemedLabel(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                                      Theme::sectionHeader(), Theme::primary(), block);
        column->addWidget(title);
        auto* ac = new SettingsSliderRow(capStyle(Text::onAC), capMinimum, capMaximum, std::nullopt, block);
        auto* battery = new SettingsSliderRow(capStyle(Text::onBattery), capMinimum, capMaximum, std::nullopt, block);
        // Each preset has both: each slider is named for its preset too, and
        // labelled by the preset's title before its own label.
        for (auto [row, forBattery] : {std::pair{ac, false}, std::pair{battery, true}}) {
            // Each name is built from the preset's title and the power source, so the two "On AC"
            // sliders of different presets stay distinct when read aloud.
            row->slider()->setAccessibleName(Text::capSliderName(title->text(), forBattery));
            accessibility::setHeadingLabel(*row->slider(), title);
        }
        column->addWidget(ac);
        column->addWidget(battery);
        addContent(block);
        // Each slider gives its own cap and leaves the other as it is.
        connect(ac, &SettingsSliderRow::valueEdited, this,
                [this, preset](double cap) { engine_.setPresetCap(preset, cap, std::nullopt); });
        connect(battery, &SettingsSliderRow::valueEdited, this,
                [this, preset](double cap) { engine_.setPresetCap(preset, std::nullopt, cap); });
        // Recorded in allCases() order; apply() matches state entries by preset, not by position.
        presets_.push_back({preset, title, ac, battery});
    }
    addContent(new ThemedLabel(Text::maxCaption, Theme::captionRole(), SystemColor::secondary(), this));
    autoSwitch_ = new ThemedSwitch(Text::autoSwitch, Theme::rowLabel(), this);
    addContent(autoSwitch_);
    connect(autoSwitch_, &QAbstractButton::clicked, this,
            [this](bool on) { engine_.autoSwitchOnBattery.assign(on); });
}

void PowerSection::apply(const PowerSectionState& s) {
    // A nested search: each row set takes its values from every state entry with the same preset.
    // A preset missing from the state keeps what its widgets show. A preset listed twice ends with
    // its later entry's values.
    for (PresetRows& rows : presets_) {
        for (const PowerSectionState::PresetCaps& caps : s.presets) {
            if (caps.preset != rows.preset) continue;
            rows.title->setText(caps.title);
            rows.ac->apply(caps.ac);
            rows.battery->apply(caps.battery);
        }
    }
    // The toggle is set under a blocker, so showing the stored value emits nothing from the
    // switch.
    const QSignalBlocker blocker(autoSwitch_);
    autoSwitch_->setChecked(s.autoSwitchOnBattery);
}

}  // namespace brevanto
