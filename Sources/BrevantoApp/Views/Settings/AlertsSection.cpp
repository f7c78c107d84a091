/*
 * Builds the Alerts card once and keeps a pointer to every control so apply() can show the
 * presenter's AlertsSectionState later. User edits go straight from each control's signal into
 * BrevantoEngine. The global slider writes overheatThreshold. Each category's switch, slider and
 * auto-boost switch call setAlertRule with only their own field set, and the fan switch writes
 * fanHealthWarningsEnabled. apply() writes back into the controls with their signals blocked and
 * leaves the global slider alone while it is dragged, so showing state never loops back into the
 * engine.
 */
#include "BrevantoApp/Views/Settings/AlertsSection.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/NumericReadoutLabel.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/ThemedSwitch.h"
#include "BrevantoApp/Views/Settings/FormSlider.h"
#include "BrevantoApp/Views/Settings/SettingsPresenter.h"
#include "BrevantoApp/Views/Settings/SettingsSliderRow.h"

namespace brevanto {

namespace Text = SettingsPresenter::Text;

namespace {

// Secondary-coloured caption text that wraps, taking the row's full width and only the height its
// lines need.
ThemedLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new ThemedLabel(text, Theme::captionRole(), SystemColor::secondary(), parent);
    label->wrapWords(QSizePolicy::Expanding, QSizePolicy::Minimum);
    return label;
}

}  // namespace

AlertsSection::AlertsSection(BrevantoEngine& engine, QWidget* parent)
    : CCModuleCard(Text::alerts, 16, std::nullopt, parent), engine_(engine) {
    // The threshold block: the slider, "Threshold" with its readout, the caption.
    auto* block = new QWidget(this);
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    // Step 1, so every user value is a whole number of degrees from 50 to 100: a drag landing on
    // 72.4 gives 72.
    threshold_ = new FormSlider(thresholdMinimum, thresholdMaximum, 1.0, block);
    threshold_->setAccessibleName(Text::threshold);
    column->addWidget(threshold_);
    auto* readoutRow = new QHBoxLayout();
    readoutRow->setContentsMargins(0, 0, 0, 0);
    auto* thresholdLabel = new ThemedLabel(Text::threshold, Theme::captionRole(), SystemColor::secondary(), block);
    // Links the "Threshold" text beside the readout to the slider it describes.
    thresholdLabel->setBuddy(threshold_);
    readoutRow->addWidget(thresholdLabel, 0, Qt::AlignVCenter);
    readoutRow->addStretch(1);
    thresholdReadout_ = new NumericReadoutLabel(SettingsSliderRow::readoutWidth, Theme::primary(), block);
    readoutRow->addWidget(thresholdReadout_, 0, Qt::AlignVCenter);
    column->addLayout(readoutRow);
    column->addWidget(caption(Text::thresholdCaption, block));
    addContent(block);
    connect(threshold_, &FormSlider::valueEdited, this,
            [this](double celsius) { engine_.overheatThreshold.assign(celsius); });

    for (const SensorCategory category : SensorCategory::allCases()) {
        auto* row = new QWidget(this);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 4, 0, 4);
        rowColumn->setSpacing(6);
        const std::string_view name = category.displayName();
        // Built with the view's explicit length, since a string_view need not end in a null.
        const QString label = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        auto* toggle = new ThemedSwitch(label, Theme::rowLabel(), row);
        rowColumn->addWidget(toggle);
        auto* details = new QWidget(row);
        auto* detailColumn = new QVBoxLayout(details);
        detailColumn->setContentsMargins(0, 0, 0, 0);
        detailColumn->setSpacing(6);
        // Step 1 over 40...110, so a rule's threshold is always whole degrees, in a wider range
        // than the global one.
        auto* slider = new SettingsSliderRow({std::nullopt, {}, {}, false}, ruleMinimum, ruleMaximum, 1.0, details);
        slider->slider()->setAccessibleName(label + QStringLiteral(" threshold"));
        detailColumn->addWidget(slider);
        auto* autoBoost = new ThemedSwitch(Text::autoBoost, Theme::captionRole(), details);
        // Every category has one: each is named for its own.
        autoBoost->setAccessibleName(Text::autoBoostName(label));
        detailColumn->addWidget(autoBoost);
        // Hidden until apply() reports the rule as showing its details.
        details->hide();
        rowColumn->addWidget(details);
        addContent(row);
        // Each control gives only its own field; the rest of the rule stays.
        connect(toggle, &QAbstractButton::clicked, this,
                [this, category](bool on) { engine_.setAlertRule(category, on, std::nullopt, std::nullopt); });
        connect(slider, &SettingsSliderRow::valueEdited, this, [this, category](double celsius) {
            engine_.setAlertRule(category, std::nullopt, celsius, std::nullopt);
        });
        connect(autoBoost, &QAbstractButton::clicked, this,
                [this, category](bool on) { engine_.setAlertRule(category, std::nullopt, std::nullopt, on); });
        // Kept in allCases() order; apply() finds each row's rule by category, not by position.
        rules_.push_back({category, row, toggle, details, slider, autoBoost});
    }
    // One caption after all the rows serves every auto-boost switch.
    addContent(caption(Text::autoBoostCaption, this));

    fanHealth_ = new ThemedSwitch(Text::fanHealth, Theme::rowLabel(), this);
    addContent(fanHealth_);
    connect(fanHealth_, &QAbstractButton::clicked, this,
            [this](bool on) { engine_.fanHealthWarningsEnabled.assign(on); });
}

void AlertsSection::apply(const AlertsSectionState& s) {
    // Not moved mid-drag, so a state from an earlier step can't pull the knob from under the
    // pointer; the accessible text and readout still update.
    if (!threshold_->isDragging()) threshold_->setValue(s.threshold.value);
    threshold_->setAccessibleValueText(s.threshold.accessibleValue);
    thresholdReadout_->setColor(s.thresholdColor);
    thresholdReadout_->setValue(s.threshold.value, s.threshold.readout);
    for (RuleRow& row : rules_) {
        // A row with no rule of its category in the state keeps what it showed; if a category
        // appeared twice, the later rule would win.
        for (const AlertsSectionState::Rule& rule : s.rules) {
            if (rule.category != row.category) continue;
            {
                // Blocks the switch's signals only for this call; the braces end the blocker so
                // the same name can guard the auto-boost switch below.
                const QSignalBlocker blocker(row.toggle);
                row.toggle->setChecked(rule.enabled);
            }
            // Hiding the details hides the rule's slider and auto-boost switch together.
            row.details->setVisible(rule.showsDetails);
            row.threshold->apply(rule.threshold);
            const QSignalBlocker blocker(row.autoBoost);
            row.autoBoost->setChecked(rule.autoBoost);
        }
    }
    // Blocked like the rule switches, so showing the fan setting emits none of the switch's
    // signals.
    const QSignalBlocker blocker(fanHealth_);
    fanHealth_->setChecked(s.fanHealthWarnings);
}

}  // namespace brevanto
