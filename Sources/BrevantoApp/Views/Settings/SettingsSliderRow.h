#pragma once
// One slider row of the Settings form: an optional label at the leading edge
// (at least, or exactly, `labelWidth` points wide), which names the slider and
// labels it for assistive technologies, the slider, and its readout at the
// trailing edge in a fixed width. apply() shows what the
// presenter says: the value (not while the user drags the slider, whose own
// position then stands), the accessible value and the readout. The user's
// moves arrive as valueEdited() on every step.
#include <QString>
#include <QWidget>

#include <optional>

#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

class FormSlider;
class NumericReadoutLabel;
class ThemedLabel;
struct SettingsSliderState;

class SettingsSliderRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int labelWidth = 76;
    static constexpr int readoutWidth = 80;
    static constexpr int verticalPadding = 4;

    struct Style {
        // None: no label; the slider's accessible name must then be set.
        std::optional<QString> label;
        QFont labelFont;
        Theme::AdaptiveColor labelColor;
        // The label takes exactly its width (else at least).
        bool fixedLabelWidth = false;
    };

    SettingsSliderRow(const Style& style, double minimum, double maximum, std::optional<double> step,
                      QWidget* parent = nullptr);

    void apply(const SettingsSliderState& state);

    FormSlider* slider() const { return slider_; }
    NumericReadoutLabel* readout() const { return readout_; }
    ThemedLabel* label() const { return label_; }

signals:
    void valueEdited(double value);

private:
    ThemedLabel* label_ = nullptr;
    FormSlider* slider_;
    NumericReadoutLabel* readout_;
};

}  // namespace brevanto
