#pragma once
// The standard continuous slider drawn in the theme's look rather than the
// desktop style's: a thin capsule groove in the primary colour at low
// strength, filled from the leading edge in the accent colour up to a round
// knob (white, with a hairline edge and a soft shadow; a light grey in the
// dark appearance). Everything else is QSlider's own: the knob sits where the
// style places its handle, so presses, drags, keys, assistive technologies
// and right-to-left layouts behave exactly as the standard slider's.
#include <QSlider>

namespace brevanto {

class FocusRing;

class ThemedSlider : public QSlider {
    Q_OBJECT
public:
    static constexpr int knobDiameter = 16;
    static constexpr double grooveHeight = 4;
    static constexpr double grooveOpacity = 0.12;

    explicit ThemedSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The knob's circle for the value shown, in widget coordinates.
    QRectF knobRect() const;
    // The groove's capsule and the part of it filled up to the knob.
    QRectF grooveRect() const;
    QRectF fillRect() const;
    // Whether the focus ring shows around the knob.
    bool showsFocusRing() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect handleRect() const;
    FocusRing* focusRing_;
};

}  // namespace brevanto
