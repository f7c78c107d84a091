/*
 * Spins a symbol at an eased speed on the theme's animation clock. The ticker, running while
 * !isPaused(), calls frame(), which steps phase_ towards target_ and repaints, and paintEvent
 * draws the symbol turned by phase_.angle. resumeIfMoving() restarts the ticker after a new speed,
 * a show, or a change of Reduce Motion, since none of these would wake a stopped ticker.
 */
#include "BrevantoApp/Views/Components/CCSpinningSymbol.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "BrevantoApp/Views/Components/AccessibilityHidden.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "Platform/AccessibilitySettings.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// One full turn in radians; the angle is kept modulo this.
constexpr double kTurn = 2 * std::numbers::pi;

// A speed that is not a number counts as rest rather than spinning wildly.
double sanitized(double radiansPerSecond) { return std::isfinite(radiansPerSecond) ? radiansPerSecond : 0.0; }

}  // namespace

double CCSpinningSymbol::Phase::advance(double now, double target, bool reduceMotion) {
    // Forgetting the clock makes the first frame after Reduce Motion has dt 0, so the symbol
    // starts from rest instead of jumping by all the time that passed.
    if (reduceMotion) {
        lastTime.reset();
        velocity = 0;
        return angle;
    }
    // No previous frame gives dt 0. A long gap, such as while hidden, counts as at most
    // maxFrameStep (0.1 s), and a clock that went backwards counts as 0.
    const double dt = lastTime ? std::clamp(now - *lastTime, 0.0, maxFrameStep) : 0.0;
    lastTime = now;
    // Exponential easing with a quarter-second time constant. At twelve frames a second dt is
    // about 0.083, so k is about 0.28 and the speed closes 28% of its gap to the target each
    // frame.
    const double k = std::min(1.0, 1.0 - std::exp(-4.0 * dt));
    velocity += k * (target - velocity);
    // Snapping to exactly 0 makes isAtRest() true, so isPaused() holds and the ticker can stop
    // instead of creeping forever.
    if (target < restSpeed && velocity < restSpeed) velocity = 0;
    // fmod keeps the sign of its first argument, so a negative speed yields a negative remainder;
    // adding a turn brings it back into [0, 2π).
    angle = std::fmod(angle + dt * velocity, kTurn);
    if (angle < 0) angle += kTurn;
    return angle;
}

CCSpinningSymbol::CCSpinningSymbol(std::string systemName, double angularVelocity, const QFont& font,
                                   Theme::AdaptiveColor foreground, QWidget* parent)
    : QWidget(parent),
      systemName_(std::move(systemName)),
      target_(sanitized(angularVelocity)),
      foreground_(std::move(foreground)),
      ticker_(
          framesPerSecond, [this] { return !isPaused(); }, [this] { frame(); }, this) {
    setFont(font);
    // Decorative: the control or row around it carries the text.
    hideFromAccessibility(this);
    // Qt does not fill the background first, so only the glyph is painted over the parent.
    setAttribute(Qt::WA_NoSystemBackground);
    // The size comes from sizeHint(), which follows the font.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A new Reduce Motion setting takes effect at once: one frame applies it
    // (standing still, or starting from rest), then the timeline runs or not.
    connect(accessibility::accessibilityChanges(), &accessibility::AccessibilityChanges::changed, this, [this] {
        frame();
        resumeIfMoving();
    });
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

bool CCSpinningSymbol::isPaused() const {
    return Theme::reduceMotion() || phase_.isAtRest(target_) || !isVisible();
}

void CCSpinningSymbol::setAngularVelocity(double radiansPerSecond) {
    target_ = sanitized(radiansPerSecond);
    resumeIfMoving();
}

void CCSpinningSymbol::setSystemName(std::string systemName) {
    if (systemName == systemName_) return;
    systemName_ = std::move(systemName);
    update();
}

void CCSpinningSymbol::setForeground(Theme::AdaptiveColor foreground) {
    if (foreground == foreground_) return;
    foreground_ = std::move(foreground);
    update();
}

void CCSpinningSymbol::frame() {
    phase_.advance(Theme::animationNowSeconds(), target_, Theme::reduceMotion());
    update();
}

void CCSpinningSymbol::resumeIfMoving() {
    if (!isPaused()) ticker_.start();
}

QSize CCSpinningSymbol::sizeHint() const {
    const QFont& f = font();
    // Points become pixels at 72 points per inch: 15 pt at 96 dpi gives 20 px.
    const int side = f.pixelSize() > 0 ? f.pixelSize() : qRound(f.pointSizeF() * logicalDpiY() / 72.0);
    return {side, side};
}

void CCSpinningSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The symbol fills the largest square that fits and is centred in the widget.
    const double side = std::min(width(), height());
    const QRectF square(QPointF(0, 0), QSizeF(side, side));
    Symbols::drawSymbol(painter, systemName_, square.translated(rect().center() - square.center()),
                        foreground_.resolve(this), phase_.angle, font().weight());
}

void CCSpinningSymbol::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Hidden counts as paused, so showing may need the ticker back.
    resumeIfMoving();
}

void CCSpinningSymbol::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The side follows the font size, so a new font means a new size hint.
    if (event->type() == QEvent::FontChange) updateGeometry();
}

}  // namespace brevanto
