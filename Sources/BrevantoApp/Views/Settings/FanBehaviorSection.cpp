/*
 * Builds the Fan Behavior card once and wires each control to one BrevantoEngine setting:
 * smoothing to acousticAlpha, spool rate to spoolRate, the switch to preSpoolEnabled and the
 * picker to cooldownDuration. apply() later shows the presenter's state through each row's and the
 * picker's own apply, and through the switch with its signals blocked.
 */
#include "BrevantoApp/Views/Settings/FanBehaviorSection.h"

#include <QSignalBlocker>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/ThemedSwitch.h"
#include "BrevantoApp/Views/Settings/SettingsPicker.h"
#include "BrevantoApp/Views/Settings/SettingsPresenter.h"
#include "BrevantoApp/Views/Settings/SettingsSliderRow.h"

namespace brevanto {

namespace Text = SettingsPresenter::Text;

namespace {

// The smoothing factor's range; the pipeline clamps it to the same.
constexpr double kSmoothingMinimum = 0.05;
constexpr double kSmoothingMaximum = 1;

}  // namespace

FanBehaviorSection::FanBehaviorSection(BrevantoEngine& engine, QWidget* parent)
    : CCModuleCard(Text::fanBehavior, 16, std::nullopt, parent), engine_(engine) {
    // Every slider row here shares the row-label font and primary colour; only the label differs.
    const auto rowStyle = [](const QString& label) {
        return SettingsSliderRow::Style{label, Theme::rowLabel(), Theme::primary(), false};
    };
    // No step: the smoothing factor moves freely over 0.05...1, and the spool rate over the
    // engine's own range.
    smoothing_ = new SettingsSliderRow(rowStyle(Text::smoothing), kSmoothingMinimum, kSmoothingMaximum, std::nullopt,
                                       this);
    addContent(smoothing_);
    connect(smoothing_, &SettingsSliderRow::valueEdited, this,
            [this](double alpha) { engine_.acousticAlpha.assign(alpha); });

    spoolRate_ = new SettingsSliderRow(rowStyle(Text::spoolRate), BrevantoEngine::spoolRateRange.lowerBound,
                                       BrevantoEngine::spoolRateRange.upperBound, std::nullopt, this);
    addContent(spoolRate_);
    connect(spoolRate_, &SettingsSliderRow::valueEdited, this,
            [this](double rate) { engine_.spoolRate.assign(rate); });

    // One caption after both sliders, wrapping across the card's width.
    auto* caption = new ThemedLabel(Text::smoothingCaption, Theme::captionRole(), SystemColor::secondary(), this);
    caption->wrapWords(QSizePolicy::Expanding, QSizePolicy::Minimum);
    addContent(caption);

    preSpool_ = new ThemedSwitch(Text::preSpool, Theme::rowLabel(), this);
    addContent(preSpool_);
    connect(preSpool_, &QAbstractButton::clicked, this, [this](bool on) { engine_.preSpoolEnabled.assign(on); });

    cooldown_ = new SettingsPicker(Text::cooldownDuration, this);
    addContent(cooldown_);
    connect(cooldown_, &SettingsPicker::picked, this, [this](int index) {
        // An index outside cooldownDurations, negative or too large, writes nothing instead of
        // reading past the list.
        if (index < 0 || index >= static_cast<int>(SettingsPresenter::cooldownDurations.size())) return;
        engine_.cooldownDuration.assign(SettingsPresenter::cooldownDurations[std::size_t(index)]);
    });
}

void FanBehaviorSection::apply(const FanBehaviorSectionState& s) {
    // Each row takes its part of the presenter's state in one call.
    smoothing_->apply(s.smoothing);
    spoolRate_->apply(s.spoolRate);
    {
        // Blocked so showing the stored setting emits none of the switch's signals.
        const QSignalBlocker blocker(preSpool_);
        preSpool_->setChecked(s.preSpool);
    }
    cooldown_->apply(s.cooldownEntries, s.cooldownIndex, s.cooldownHeldText);
}

}  // namespace brevanto
