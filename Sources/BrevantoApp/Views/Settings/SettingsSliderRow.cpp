/*
 * Builds the row in one horizontal layout and feeds it the presenter's SettingsSliderState through
 * apply(). The slider's edits leave the row only through the forwarded valueEdited signal, so the
 * owner writes them to the engine, and the next apply() brings back the readout and accessible
 * value for that value.
 */
#include "BrevantoApp/Views/Settings/SettingsSliderRow.h"

#include <QHBoxLayout>

#include "BrevantoApp/Views/Components/NumericReadoutLabel.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Settings/FormSlider.h"
#include "BrevantoApp/Views/Settings/SettingsPresenter.h"

namespace brevanto {

SettingsSliderRow::SettingsSliderRow(const Style& style, double minimum, double maximum, std::optional<double> step,
                                     QWidget* parent)
    : QWidget(parent) {
    // The row takes the card's width; the slider takes what the label and readout leave.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    row->setSpacing(10);
    // Without a label, label_ stays null, so label() returns null for such a row.
    if (style.label) {
        label_ = new ThemedLabel(*style.label, style.labelFont, style.labelColor, this);
        if (style.fixedLabelWidth) {
            label_->setFixedWidth(labelWidth);
        } else {
            label_->setMinimumWidth(labelWidth);
        }
        row->addWidget(label_, 0, Qt::AlignVCenter);
    }
    slider_ = new FormSlider(minimum, maximum, step, this);
    // The label's text doubles as the slider's accessible name, and setBuddy needs the slider to
    // exist, hence this second check after the slider is built.
    if (style.label) {
        slider_->setAccessibleName(*style.label);
        label_->setBuddy(slider_);
    }
    // Stretch 1 against 0 for the label and the readout gives the slider all the width they leave.
    row->addWidget(slider_, 1, Qt::AlignVCenter);
    readout_ = new NumericReadoutLabel(readoutWidth, Theme::primary(), this);
    row->addWidget(readout_, 0, Qt::AlignVCenter);
    connect(slider_, &FormSlider::valueEdited, this, &SettingsSliderRow::valueEdited);
}

void SettingsSliderRow::apply(const SettingsSliderState& state) {
    // A slider the user holds keeps its place: the engine got that value from it.
    if (!slider_->isDragging()) slider_->setValue(state.value);
    slider_->setAccessibleValueText(state.accessibleValue);
    readout_->setValue(state.value, state.readout);
}

}  // namespace brevanto
