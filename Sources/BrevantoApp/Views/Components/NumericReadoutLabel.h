#pragma once
// A short numeric readout (beside a slider, or a card's figure): its text in
// the caption role with monospaced digits, in an adaptive colour, aligned
// trailing in a fixed width. A change of value rolls the changed characters
// with the numeric-roll spring (a cross-fade under Reduce Motion); the frames
// run only while it moves. Beside a slider it is hidden from assistive
// technologies (the slider announces the value); a spoken readout is a static
// text named by the figure it shows, read when asked and never announced.
#include <QWidget>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

class NumericReadoutLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr int framesPerSecond = 60;
    enum class Speech { hidden, spoken };

    NumericReadoutLabel(int width, Theme::AdaptiveColor color, QWidget* parent = nullptr,
                        Speech speech = Speech::hidden);
    // The width that holds `text` (any digit standing for every other).
    static int widthFor(const QString& text);

    void setValue(double value, const QString& text);
    const QString& text() const { return readout_.text(); }
    Speech speech() const { return speech_; }
    void setColor(Theme::AdaptiveColor color);
    const Theme::AdaptiveColor& color() const { return color_; }
    bool isAnimating() const { return readout_.isAnimating(Theme::animationNow()); }
    void tick() { ticker_.tick(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int width_;
    Speech speech_;
    Theme::AdaptiveColor color_;
    Theme::NumericReadout readout_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
