#pragma once
// "Hold to Start": a capsule that starts something only when it is held. A
// press (the mouse button, or the space bar while the control has the
// keyboard focus) that lasts 1.2 s without the pointer moving more than 10
// points from where it went down fires at once, while still held. Letting go
// earlier, moving further, or losing the focus starts nothing. A click, a
// short press of Space or Return never fires: the control is no push button
// and never a dialog's default button. The control does not change while it
// is held.
//
// A held key repeats, and the X server sends each repeat as a release and a
// press at the same instant; Qt marks such a pair as a repeat only when the
// press has already arrived as it reads the release. A pair it missed reads
// as a release and a new press at the instant of that release (the X
// server's time stamp, on a key with a scan code): the hold goes on from
// when it began. A hold from the keyboard that fires leaves the rest
// of that key's press (its repeats, its release, a missed pair) to nobody:
// the control that has the focus next (the running cycle's Cancel) never
// takes it for a press of its own. The next press of the key is the user's.
//
// For assistive technologies it is a button "Start Dust Cycle" whose press
// fires at once, without holding. Disabled (with the reason as its
// description) it takes no presses at all.
//
// Time comes from the theme's animation clock; the wait is one single-shot
// timer, and tests move a manual clock and call checkHold().
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

#include "Platform/Foundation/Clock.h"

namespace brevanto {

class HoldToStartControl : public QWidget {
    Q_OBJECT
public:
    static constexpr Duration holdDuration = std::chrono::milliseconds(1200);
    static constexpr double movementLimit = 10;
    static constexpr int horizontalPadding = 20;
    static constexpr int verticalPadding = 12;
    static constexpr int height = 44;
    static constexpr double fillOpacity = 0.20;

    static const QString& label();            // "Hold to Start"
    static const QString& accessibleTitle();  // "Start Dust Cycle"

    explicit HoldToStartControl(QWidget* parent = nullptr);

    bool isHolding() const { return pressedAt_.has_value(); }
    // Whether the wait for the hold is armed (a press is under way).
    bool isTimerArmed() const { return timer_.isActive(); }
    // Fires when the press under way has lasted long enough; otherwise waits on.
    void checkHold();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // A hold completed, or assistive technologies pressed the button.
    void triggered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void begin(std::optional<QPoint> point);
    void release();

    // A key let go during a hold: when (the event's time stamp) and since when it had been held.
    struct KeyLift {
        quint64 timestamp = 0;
        Instant heldSince;
    };
    std::optional<KeyLift> keyLift_;
    std::optional<Instant> pressedAt_;
    std::optional<QPoint> pressPoint_;
    QTimer timer_;
};

}  // namespace brevanto
