#pragma once
// The control-centre press style: while a button is held down its whole face
// shrinks to 97 % about its centre, springing back when released (the theme's
// snappy spring, or the 0.15 s ease-in-out under Reduce Motion).
//
// It is a graphics effect on the button, so it works for any button without
// the button drawing it; the effect is switched off whenever the face is at
// full size, so a button at rest paints directly, as if it had none.
#include <QAbstractButton>
#include <QGraphicsEffect>

#include "BrevantoApp/Theme/Motion.h"

namespace brevanto {

class CCPressStyle final : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr double pressedScale = 0.97;
    // Frames a second while the face moves.
    static constexpr int framesPerSecond = 60;

    // Gives `button` the press style; the button owns it.
    static CCPressStyle* install(QAbstractButton* button);

    // The face's scale now, by the animation clock.
    double scale() const;
    bool isAnimating() const;
    // One frame (tests call it after moving the manual clock).
    void tick() { ticker_.tick(); }
    bool isTicking() const { return ticker_.isActive(); }

protected:
    void draw(QPainter* painter) override;

private:
    explicit CCPressStyle(QAbstractButton* button);
    void setPressed(bool pressed);
    void frame();

    Theme::AnimatedValue scale_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
