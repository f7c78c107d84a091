#pragma once
// Springs and the motion-aware animations built on them. Timelines read an
// injected suspending clock (a manual clock in tests, never real waiting):
// value = from + (to − from) · curve((now − start) / duration). Under Reduce
// Motion every animated change becomes a 0.15 s ease-in-out.
#include <QEasingCurve>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QTimer>

class QWidget;
#include <functional>
#include <memory>

#include "Platform/Foundation/Clock.h"

class QPainter;

namespace brevanto::Theme {

// A damped spring from 0 to 1: response (seconds per undamped period) and
// damping fraction (1 = critically damped, below 1 overshoots).
struct Spring {
    double response = 0.55;
    double dampingFraction = 0.825;
    double blendDuration = 0;

    // The spring's position at `seconds` after release.
    double valueAt(double seconds) const;
    // Until the motion's envelope falls below 0.1 % of the distance.
    double settlingDuration() const;
    bool operator==(const Spring&) const = default;
};

inline constexpr Spring snappy{0.30, 0.82};       // quick, slightly underdamped
inline constexpr Spring smooth{0.45, 1.0};        // critically damped, no overshoot
inline constexpr Spring bouncy{0.40, 0.75};       // visible overshoot
inline constexpr Spring numericRoll{0.40, 1.0};   // numeric readouts
inline constexpr Spring platformDefault{0.55, 0.825};

// How a change moves: instantly, along a spring, or with an ease-in-out.
class Animation {
public:
    enum class Kind { instant, spring, easeInOut };

    static Animation instant() { return Animation(Kind::instant, {}, 0); }
    static Animation spring(const Spring& spring) { return Animation(Kind::spring, spring, spring.settlingDuration()); }
    static Animation easeInOut(double seconds) { return Animation(Kind::easeInOut, {}, seconds); }

    Kind kind() const { return kind_; }
    const Spring& springParameters() const { return spring_; }
    // Seconds until the change comes to rest.
    double duration() const { return duration_; }
    // The eased progress after `elapsed` seconds: 0 at the start, exactly 1
    // from `duration()` on (a spring may pass 1 on the way).
    double progress(double elapsed) const;
    // The same curve for a QVariantAnimation (sampled with setCurrentTime).
    // Springs other than the theme's own and the platform default fall back
    // to the smooth spring's shape.
    QEasingCurve easingCurve() const;
    int durationMilliseconds() const;
    bool operator==(const Animation&) const = default;

private:
    Animation(Kind kind, Spring spring, double duration) : kind_(kind), spring_(spring), duration_(duration) {}
    Kind kind_;
    Spring spring_;
    double duration_;
};

// The 0.15 s ease-in-out that replaces every animation under Reduce Motion.
Animation reducedMotionAnimation();
// `animation`, or the reduced-motion ease-in-out while Reduce Motion is on.
Animation motionAwareAnimation(const Animation& animation, bool reduceMotion);
// Whether the accessibility option Reduce Motion is on now.
bool reduceMotion();

// The clock every theme timeline reads; the system's suspending clock unless
// a test installs another (nullptr restores it).
std::shared_ptr<MonotonicClock> animationClock();
void setAnimationClock(std::shared_ptr<MonotonicClock> clock);
Instant animationNow();
// animationNow() in seconds, for timelines that keep time as plain numbers.
double animationNowSeconds();

// One change in progress: its animation and when it started.
class Transition {
public:
    Transition() = default;
    Transition(Animation animation, Instant start) : animation_(animation), start_(start), active_(true) {}
    // Eased progress at `now`; 1 when there is no change in progress.
    double progress(Instant now) const;
    bool isRunning(Instant now) const;
    const Animation& animation() const { return animation_; }

private:
    Animation animation_ = Animation::instant();
    Instant start_{};
    bool active_ = false;
};

// Watches a value and animates each change with the given animation, or the
// reduced-motion ease-in-out while Reduce Motion is on. The view interpolates
// between `previous()` and `value()` by `progress(now)`.
template <typename T>
class MotionAwareAnimation {
public:
    MotionAwareAnimation(Animation animation, T initial)
        : animation_(animation), previous_(initial), value_(std::move(initial)) {}

    // A change starts a transition from the value shown until now; returns
    // whether the value changed.
    bool watch(const T& value, Instant now, bool reduceMotion) {
        if (value == value_) return false;
        previous_ = value_;
        value_ = value;
        transition_ = Transition(motionAwareAnimation(animation_, reduceMotion), now);
        return true;
    }

    const T& value() const { return value_; }
    const T& previous() const { return previous_; }
    double progress(Instant now) const { return transition_.progress(now); }
    bool isAnimating(Instant now) const { return transition_.isRunning(now); }
    const Transition& transition() const { return transition_; }

private:
    Animation animation_;
    T previous_;
    T value_;
    Transition transition_;
};

// A number moving to its targets: a new target starts from the value shown
// at that moment.
class AnimatedValue {
public:
    explicit AnimatedValue(Animation animation, double initial = 0)
        : animation_(animation), from_(initial), to_(initial) {}

    void setTarget(double target, Instant now, bool reduceMotion);
    double value(Instant now) const;
    double target() const { return to_; }
    bool isAnimating(Instant now) const { return transition_.isRunning(now); }

private:
    Animation animation_;
    double from_;
    double to_;
    Transition transition_;
};

// The text of a changing number. With Reduce Motion off the characters that
// change roll (up when the value rises, down when it falls) along the numeric
// roll spring; with it on the old text cross-fades into the new in 0.15 s.
// The first value appears at once.
class NumericReadout {
public:
    void setValue(double value, const QString& text, Instant now, bool reduceMotion);
    double value() const { return value_; }
    const QString& text() const { return text_; }
    bool isAnimating(Instant now) const { return transition_.isRunning(now); }

    // Draws the readout in `rect` with the painter's font and pen.
    void paint(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, Instant now) const;

private:
    double value_ = 0;
    QString text_;
    QString previousText_;
    bool rising_ = true;
    bool hasValue_ = false;
    bool crossFade_ = false;
    Transition transition_;
};

// Drives redraws while something moves: frames at the given rate that come
// only while `isMoving()` says so, calling `frame()` on each. Every ticker of
// the application draws on one shared frame clock, so views that move at the
// same time draw in the same event-loop turn and the window is composed and
// flushed once a frame, not once per view. Tests call tick() themselves after
// advancing the manual clock.
class FrameTicker : public QObject {
    Q_OBJECT
public:
    FrameTicker(int framesPerSecond, std::function<bool()> isMoving, std::function<void()> frame,
                QObject* parent = nullptr);
    ~FrameTicker() override;
    // Starts ticking (something began to move).
    void start();
    bool isActive() const { return active_; }
    // Milliseconds between frames: never shorter than the rate allows.
    int interval() const { return interval_; }
    // One frame: redraws, and stops ticking once nothing moves.
    void tick();

protected:
    // With a widget as its parent, the ticker follows it: hidden (also when
    // its window is minimised, which leaves isVisible() true) it stops; shown
    // again it resumes if something still moves.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stop();

    int interval_;
    bool active_ = false;
    std::function<bool()> isMoving_;
    std::function<void()> frame_;
};

// Paces a window's repaints to the shared frame clock: while anything of the
// application moves, what changes in the window between two frames (a
// ticker's frame, a new reading) is painted and shown together on the
// clock's next turn, once a frame; while nothing moves, changes show at once.
void paceWithFrameClock(QWidget* window);

}  // namespace brevanto::Theme
