#include "BrevantoApp/Theme/Motion.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>

#include "BrevantoApp/Theme/Typography.h"
#include "Platform/AccessibilitySettings.h"

namespace brevanto::Theme {

namespace {

constexpr double kSettleThreshold = 0.001;

double omega(const Spring& s) { return 2 * std::numbers::pi / s.response; }

template <int ResponseMs, int DampingPermille>
qreal springEase(qreal p) {
    static const Spring spring{ResponseMs / 1e3, DampingPermille / 1e3};
    static const double duration = spring.settlingDuration();
    return p >= 1 ? 1.0 : spring.valueAt(p * duration);  // must end at exactly 1
}

const QEasingCurve& easeInOutCurve() {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve;
}

}  // namespace

double Spring::valueAt(double t) const {
    if (response <= 0 || t <= 0) return t <= 0 ? 0 : 1;
    const double w0 = omega(*this);
    const double z = dampingFraction;
    if (z < 1) {
        const double wd = w0 * std::sqrt(1 - z * z);
        return 1 - std::exp(-z * w0 * t) * (std::cos(wd * t) + z * w0 / wd * std::sin(wd * t));
    }
    if (z == 1) return 1 - (1 + w0 * t) * std::exp(-w0 * t);
    // Overdamped: the sum of two decaying exponentials.
    const double root = w0 * std::sqrt(z * z - 1);
    const double r1 = -z * w0 + root, r2 = -z * w0 - root;
    return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

double Spring::settlingDuration() const {
    if (response <= 0) return 0;
    const double w0 = omega(*this);
    const double z = dampingFraction;
    if (z < 1) {
        // The oscillation's envelope e^(−ζω0t) / √(1 − ζ²).
        return -std::log(kSettleThreshold * std::sqrt(1 - z * z)) / (z * w0);
    }
    // Without overshoot the remaining distance shrinks steadily: bisect for it.
    double lo = 0, hi = 1;
    while (1 - valueAt(hi) > kSettleThreshold) hi *= 2;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (1 - valueAt(mid) > kSettleThreshold ? lo : hi) = mid;
    }
    return hi;
}

double Animation::progress(double elapsed) const {
    if (kind_ == Kind::instant || elapsed >= duration_) return 1;
    if (elapsed <= 0) return 0;
    if (kind_ == Kind::spring) return spring_.valueAt(elapsed);
    return easeInOutCurve().valueForProgress(elapsed / duration_);
}

QEasingCurve Animation::easingCurve() const {
    switch (kind_) {
        case Kind::instant: return QEasingCurve(QEasingCurve::Linear);
        case Kind::easeInOut: return easeInOutCurve();
        case Kind::spring: break;
    }
    QEasingCurve curve;
    if (spring_ == snappy) {
        curve.setCustomType(&springEase<300, 820>);
    } else if (spring_ == bouncy) {
        curve.setCustomType(&springEase<400, 750>);
    } else if (spring_ == numericRoll) {
        curve.setCustomType(&springEase<400, 1000>);
    } else if (spring_ == platformDefault) {
        curve.setCustomType(&springEase<550, 825>);
    } else {
        curve.setCustomType(&springEase<450, 1000>);
    }
    return curve;
}

int Animation::durationMilliseconds() const { return int(std::lround(duration_ * 1000)); }

Animation reducedMotionAnimation() { return Animation::easeInOut(0.15); }

Animation motionAwareAnimation(const Animation& animation, bool reduceMotion) {
    return reduceMotion ? reducedMotionAnimation() : animation;
}

bool reduceMotion() { return accessibility::currentAccessibilitySettings()->reduceMotion(); }

namespace {

std::mutex& clockMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<MonotonicClock>& installedClock() {
    static std::shared_ptr<MonotonicClock> clock = std::make_shared<SystemSuspendingClock>();
    return clock;
}

}  // namespace

std::shared_ptr<MonotonicClock> animationClock() {
    std::lock_guard lock(clockMutex());
    return installedClock();
}

void setAnimationClock(std::shared_ptr<MonotonicClock> clock) {
    std::lock_guard lock(clockMutex());
    installedClock() = clock ? std::move(clock) : std::make_shared<SystemSuspendingClock>();
}

Instant animationNow() { return animationClock()->now(); }

double animationNowSeconds() { return seconds(animationNow()); }

double Transition::progress(Instant now) const {
    if (!active_) return 1;
    return animation_.progress(seconds(now - start_));
}

bool Transition::isRunning(Instant now) const {
    return active_ && animation_.kind() != Animation::Kind::instant && seconds(now - start_) < animation_.duration();
}

void AnimatedValue::setTarget(double target, Instant now, bool reduceMotion) {
    if (target == to_) return;
    from_ = value(now);
    to_ = target;
    transition_ = Transition(motionAwareAnimation(animation_, reduceMotion), now);
}

double AnimatedValue::value(Instant now) const { return from_ + (to_ - from_) * transition_.progress(now); }

void NumericReadout::setValue(double value, const QString& text, Instant now, bool reduceMotion) {
    if (!hasValue_) {
        hasValue_ = true;
        value_ = value;
        text_ = text;
        return;
    }
    // The same text under a new value shows nothing new: no roll to draw.
    if (text == text_) {
        value_ = value;
        return;
    }
    rising_ = value >= value_;
    previousText_ = text_;
    value_ = value;
    text_ = text;
    crossFade_ = reduceMotion;
    transition_ = Transition(reduceMotion ? reducedMotionAnimation() : Animation::spring(numericRoll), now);
}

void NumericReadout::paint(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, Instant now) const {
    // Text goes through the theme's drawText, so a font with monospaced
    // digits keeps them at their fixed advance while rolling too.
    const QFont font = painter.font();
    const auto draw = [&](const QRectF& r, Qt::Alignment a, const QString& text) {
        drawText(painter, r, a, text, font);
    };
    const double p = transition_.progress(now);
    if (p >= 1 || previousText_ == text_) {
        draw(rect, alignment, text_);
        return;
    }
    const double opacity = painter.opacity();
    if (crossFade_) {
        painter.setOpacity(opacity * (1 - p));
        draw(rect, alignment, previousText_);
        painter.setOpacity(opacity * p);
        draw(rect, alignment, text_);
        painter.setOpacity(opacity);
        return;
    }
    // Rolling: the new characters come in from below when the value rises
    // (from above when it falls) while the old ones leave the other way.
    const QFontMetricsF metrics(font);
    const double travel = metrics.height();
    const double direction = rising_ ? 1 : -1;
    const auto roll = [&](const QString& from, const QString& to, const QRectF& r, Qt::Alignment a) {
        painter.setOpacity(opacity * std::clamp(1 - p, 0.0, 1.0));
        draw(r.translated(0, -direction * travel * p), a, from);
        painter.setOpacity(opacity * std::clamp(p, 0.0, 1.0));
        draw(r.translated(0, direction * travel * (1 - p)), a, to);
    };
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    const double width = textAdvance(text_, font);
    if (previousText_.size() != text_.size() || !qFuzzyCompare(textAdvance(previousText_, font), width)) {
        roll(previousText_, text_, rect, alignment);
    } else {
        // Same layout: unchanged characters stay, the others roll in place.
        const Qt::Alignment horizontal =
            QStyle::visualAlignment(painter.layoutDirection(), alignment) & Qt::AlignHorizontal_Mask;
        double x = rect.left();
        if (horizontal & Qt::AlignRight) {
            x = rect.right() - width;
        } else if (horizontal & Qt::AlignHCenter) {
            x = rect.center().x() - width / 2;
        }
        const Qt::Alignment cellAlignment = Qt::AlignLeft | (alignment & Qt::AlignVertical_Mask);
        for (qsizetype i = 0; i < text_.size(); ++i) {
            const QString to(text_[i]), from(previousText_[i]);
            const double advance = textAdvance(to, font);
            const QRectF cell(x, rect.top(), advance, rect.height());
            if (to == from) {
                painter.setOpacity(opacity);
                draw(cell, cellAlignment, to);
            } else {
                roll(from, to, cell, cellAlignment);
            }
            x += advance;
        }
    }
    painter.restore();
}

// The one timer behind every FrameTicker. It runs at the fastest rate among
// the tickers that tick, and only while one does; a slower ticker takes the
// turns its own rate allows. All of them draw in the same turns, so Qt paints
// and flushes each window once a frame.
class FrameClock : public QObject {
public:
    static FrameClock& shared() {
        // Owned by the application, so its timer goes with the event loop it runs on.
        if (!instance()) instance() = new FrameClock(QCoreApplication::instance());
        return *instance();
    }
    // The clock if there is one: leaving never makes a new one.
    static FrameClock* existing() { return instance(); }

    bool isRunning() const { return timer_.isActive(); }
    // True while the clock itself hands a paced window its repaint.
    bool isReleasing() const { return releasing_; }

    void join(FrameTicker* ticker) {
        if (std::find(members_.begin(), members_.end(), ticker) == members_.end()) members_.push_back(ticker);
        retime();
    }
    void leave(FrameTicker* ticker) {
        members_.erase(std::remove(members_.begin(), members_.end(), ticker), members_.end());
        retime();
    }
    // A window whose repaints wait for the clock's turns while it runs.
    void pace(QWidget* window) { paced_.emplace_back(window); }

private:
    static QPointer<FrameClock>& instance() {
        static QPointer<FrameClock> clock;
        return clock;
    }
    explicit FrameClock(QObject* parent) : QObject(parent) {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &FrameClock::turn);
    }

    void retime() {
        if (members_.empty()) {
            timer_.stop();
            // Nothing moves any more: what the paced windows held back goes
            // out now. Posted, as a ticker may stop from inside a paint or
            // its own destruction.
            forgetClosedWindows();
            for (const QPointer<QWidget>& window : paced_) {
                QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
            }
            return;
        }
        int fastest = members_.front()->interval();
        for (const FrameTicker* member : members_) fastest = std::min(fastest, member->interval());
        if (!timer_.isActive() || timer_.interval() != fastest) timer_.start(fastest);
    }

    void turn() {
        ++turn_;
        // A frame may start, stop or delete other tickers: walk a guarded copy.
        std::vector<QPointer<FrameTicker>> due;
        for (FrameTicker* member : members_) {
            if (turn_ % stride(member->interval()) == 0) due.emplace_back(member);
        }
        for (const QPointer<FrameTicker>& ticker : due) {
            if (ticker && ticker->isActive()) ticker->tick();
        }
        // Then each paced window paints what changed since the last turn,
        // this frame included (nothing, when nothing changed).
        forgetClosedWindows();
        for (const QPointer<QWidget>& window : std::vector(paced_)) {
            if (!window || !window->isVisible()) continue;
            releasing_ = true;
            QEvent request(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(window, &request);
            releasing_ = false;
        }
    }

    void forgetClosedWindows() {
        paced_.erase(std::remove(paced_.begin(), paced_.end(), nullptr), paced_.end());
    }

    // Every how many turns a ticker draws: the fewest that keep it at or
    // under its own rate (a hair of rounding allowed). Counting turns, not
    // time, puts every ticker of one rate on the same turns, whenever each
    // started: 30 frames a second beside 60 draws on every other turn.
    std::uint64_t stride(int interval) const {
        const double turns = double(interval) / std::max(1, timer_.interval());
        return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(turns - 0.05)));
    }

    QTimer timer_;
    std::uint64_t turn_ = 0;
    std::vector<FrameTicker*> members_;
    std::vector<QPointer<QWidget>> paced_;
    bool releasing_ = false;
};

FrameTicker::FrameTicker(int framesPerSecond, std::function<bool()> isMoving, std::function<void()> frame,
                         QObject* parent)
    : QObject(parent), isMoving_(std::move(isMoving)), frame_(std::move(frame)) {
    // Rounded up, so the ticker never runs faster than the rate it caps:
    // 1000/12 ms is 84 ms (11.9 frames a second), not 83 (12.05).
    const int fps = std::max(1, framesPerSecond);
    interval_ = (1000 + fps - 1) / fps;
    if (auto* widget = qobject_cast<QWidget*>(parent)) widget->installEventFilter(this);
}

FrameTicker::~FrameTicker() { stop(); }

namespace {

// A widget whose window is minimised still counts as visible, yet nothing of it reaches the screen.
bool offScreen(const QObject* owner) {
    const auto* widget = qobject_cast<const QWidget*>(owner);
    return widget && (widget->window()->isMinimized() || !widget->isVisible());
}

}  // namespace

void FrameTicker::start() {
    if (active_ || offScreen(parent())) return;
    active_ = true;
    FrameClock::shared().join(this);
}

void FrameTicker::stop() {
    if (!active_) return;
    active_ = false;
    if (FrameClock* clock = FrameClock::existing()) clock->leave(this);
}

void FrameTicker::tick() {
    if (frame_) frame_();
    if (!isMoving_ || !isMoving_() || offScreen(parent())) stop();
}

bool FrameTicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent()) {
        if (event->type() == QEvent::Hide) {
            stop();
        } else if (event->type() == QEvent::Show && isMoving_ && isMoving_()) {
            start();
        }
    }
    return QObject::eventFilter(watched, event);
}

namespace {

// Holds back the window's update requests while the frame clock runs: the
// clock's next turn paints every change made meanwhile at once.
class FramePacer : public QObject {
public:
    static constexpr const char* name = "brevanto.framePacer";

    explicit FramePacer(QWidget* window) : QObject(window), window_(window) {
        setObjectName(name);
        window->installEventFilter(this);
        FrameClock::shared().pace(window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::UpdateRequest) return false;
        const FrameClock* clock = FrameClock::existing();
        return clock != nullptr && clock->isRunning() && !clock->isReleasing();
    }

private:
    QWidget* window_;
};

}  // namespace

void paceWithFrameClock(QWidget* window) {
    if (window == nullptr || window->findChild<QObject*>(FramePacer::name, Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    new FramePacer(window);
}

}  // namespace brevanto::Theme
