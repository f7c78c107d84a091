#pragma once
// A switch row of the Settings form: the text at the leading edge, a switch
// at the trailing edge (the accent colour while on), the whole row taking the
// click. For assistive technologies it is a check box named by its text.
// Only the user's changes are signalled as clicked(); setChecked() under a
// QSignalBlocker shows a value without telling anyone. The knob slides with
// the snappy spring (the 0.15 s ease-in-out under Reduce Motion), whoever
// changed it.
#include <QCheckBox>

#include "BrevantoApp/Theme/Motion.h"

namespace brevanto {

class SettingsToggle : public QCheckBox {
    Q_OBJECT
public:
    static constexpr QSize switchSize{38, 22};
    static constexpr int spacing = 12;
    static constexpr int verticalPadding = 5;
    static constexpr int framesPerSecond = 60;

    SettingsToggle(const QString& text, const QFont& font, QWidget* parent = nullptr);

    // Where the knob is: 0 off, 1 on, between while it moves.
    double knobPosition() const;
    bool isAnimating() const;
    void tick() { ticker_.tick(); }
    QRectF switchRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void checkStateSet() override;
    void nextCheckState() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void moveKnob();

    Theme::AnimatedValue knob_;
    Theme::FrameTicker ticker_;
    bool keyboardFocus_ = false;
};

}  // namespace brevanto
