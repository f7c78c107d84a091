#pragma once
// "Hold to Start": a capsule that starts something only when it is held. A
// press (the mouse button, or the space bar while the control has the
// keyboard focus) that lasts 1.2 s without the pointer moving more than 10
// points from where it went down fires at once, while still held. Letting go
// earlier (the key: for longer than the still-held gap, below), moving
// further, or losing the focus starts nothing. A click, a
// short press of Space or Return never fires: the control is no push button
// and never a dialog's default button. The control does not change while it
// is held.
//
// A held key repeats: the X server sends each repeat as a release and a
// press at one instant. Qt marks such a pair as a repeat only when the press
// has already arrived as it reads the release; and once a screen reader
// listens, Qt's bridge to it hands every key event to the reader's registry
// and delivers a copy afterwards, with no time stamp, many pairs unmarked.
// So the control goes by when the events come, not by their stamps or marks:
// a release followed within a still-held gap by a press of the same key is
// the key still down, and the hold goes on from when it began. A hold from
// the keyboard that fires leaves the rest of that key's press (its repeats,
// its release, every press within the gap of the key's last event) to
// nobody: the control that has the focus next (the running cycle's Cancel)
// never takes it for a press of its own. The first press after the key was
// quiet for longer than the gap is the user's.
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
    // The longest wait from a release of a key to a press of it that still
    // reads as the key held down. The X server sends a repeat's release and
    // press together (by default 660 ms after the key went down, then 25 a
    // second). Once a screen reader listens, Qt's bridge delivers each only
    // when the reader's registry has answered it, or when its own wait for
    // that answer (0.1 s) runs out, so the two can come that far apart, and
    // further on a busy machine (with every core busy they came within
    // 25 ms). Three times the bridge's wait; a person who lets go to press the
    // key again on purpose (to stop the cycle just started) takes longer.
    static constexpr Duration stillHeldGap = std::chrono::milliseconds(300);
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

    // A key let go during a hold: when (on the animation clock) and since when it had been held.
    struct KeyLift {
        Instant at;
        Instant heldSince;
    };
    std::optional<KeyLift> keyLift_;
    std::optional<Instant> pressedAt_;
    std::optional<QPoint> pressPoint_;
    QTimer timer_;
};

}  // namespace brevanto
