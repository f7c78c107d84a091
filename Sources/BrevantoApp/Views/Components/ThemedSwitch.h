#pragma once
// The on/off switch of every view (the Settings form's rows, the first-run
// wizard's login switch): its text at the leading edge and a capsule track at
// the trailing edge, the accent colour while on, with a white knob that
// slides across on the snappy spring (the 0.15 s ease-in-out under Reduce
// Motion), whoever changed it. The whole widget takes the click. For
// assistive technologies it is a check box named by its text, checked while
// on, whose Toggle action clicks it as the mouse does (ClickingButtons).
// Only the user's changes are signalled as clicked(); setChecked() under a
// QSignalBlocker, or showState(), shows a value without telling anyone.
//
// A row of a form lets it expand (the default): the text stays leading and
// the switch trailing across the row. Given a fixed size policy it keeps its
// natural size, the switch just after the text.
#include <QCheckBox>

#include "BrevantoApp/Theme/Motion.h"

namespace brevanto {

class ThemedSwitch : public QCheckBox {
    Q_OBJECT
public:
    static constexpr QSize switchSize{38, 22};
    static constexpr int spacing = 12;
    static constexpr int verticalPadding = 5;
    static constexpr int framesPerSecond = 60;

    // In the row-label font.
    explicit ThemedSwitch(const QString& text, QWidget* parent = nullptr);
    ThemedSwitch(const QString& text, const QFont& font, QWidget* parent = nullptr);

    // Shows `on` at once, without a signal and without the slide (a refresh).
    void showState(bool on);
    // Where the knob is: 0 off, 1 on, between while it moves.
    double knobPosition() const;
    bool isAnimating() const;
    void tick() { ticker_.tick(); }
    // The track, in widget coordinates.
    QRectF switchRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void moveKnob();

    Theme::AnimatedValue knob_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
