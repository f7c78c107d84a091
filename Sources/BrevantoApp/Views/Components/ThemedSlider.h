#pragma once
// The standard continuous slider drawn in the theme's look rather than the
// desktop style's: a thin capsule groove in the primary colour at low
// strength, filled from the leading edge in the accent colour up to a round
// knob (white, with a hairline edge and a soft shadow; a light grey in the
// dark appearance). Everything else is QSlider's own: the knob sits where the
// style places its handle, so presses, drags, keys and right-to-left layouts
// behave exactly as the standard slider's.
//
// For assistive technologies it is a slider over its range, named by its
// accessible name, whose value text is what its value stands for (the
// number itself unless given a text, "2400 RPM"), offered as its description
// too when it has none of its own, since the desktop's bridge passes on only
// the bare number. A change of its value is told by the value change the
// standard slider sends, and its value text read when asked. Inside a composite
// element that exposes none of its other parts it is that element's child.
#include <QPointer>
#include <QSlider>

#include <functional>

namespace brevanto {

class ThemedSlider : public QSlider {
    Q_OBJECT
public:
    static constexpr int knobDiameter = 16;
    static constexpr double grooveHeight = 4;
    static constexpr double grooveOpacity = 0.12;

    explicit ThemedSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    // What a value stands for, as assistive technologies read it.
    void setValueText(std::function<QString(int value)> text);
    QString valueText() const;
    // The element assistive technologies find the slider in (none: its
    // parent widget's).
    void setAccessibleParent(QWidget* element) { accessibleParent_ = element; }
    QWidget* accessibleParent() const { return accessibleParent_; }

    // The knob's circle for the value shown, in widget coordinates.
    QRectF knobRect() const;
    // The groove's capsule and the part of it filled up to the knob.
    QRectF grooveRect() const;
    QRectF fillRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect handleRect() const;
    std::function<QString(int)> valueText_;
    QPointer<QWidget> accessibleParent_;
};

}  // namespace brevanto
