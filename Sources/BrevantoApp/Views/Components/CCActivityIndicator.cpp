/*
 * Draws a 16-pixel spinner: a faint full ring with a 100-degree arc over it, the arc placed on
 * each repaint by the animation clock rather than by counting frames. A frame ticker at 12 a
 * second gets isMoving() as its condition and update() as its frame; showing the widget and any
 * accessibility change start it again when motion is allowed.
 */
#include "BrevantoApp/Views/Components/CCActivityIndicator.h"

#include <QPainter>

#include <cmath>

#include "BrevantoApp/Views/Components/SystemColors.h"
#include "Platform/AccessibilitySettings.h"

namespace brevanto {

CCActivityIndicator::CCActivityIndicator(QWidget* parent)
    : QWidget(parent),
      ticker_(
          framesPerSecond, [this] { return isMoving(); }, [this] { update(); }, this) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(QStringLiteral("In progress"));
    // Reduce Motion may have changed: repaint so the arc stops or resumes, and restart the ticker
    // if motion is allowed again.
    connect(accessibility::accessibilityChanges(), &accessibility::AccessibilityChanges::changed, this, [this] {
        update();
        if (isMoving()) ticker_.start();
    });
}

bool CCActivityIndicator::isMoving() const { return isVisible() && !Theme::reduceMotion(); }

void CCActivityIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (isMoving()) ticker_.start();
}

void CCActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fraction of the current second, so one turn a second: at 2.25 s turn is 0.25, the start
    // angle is (90 − 90)·16 = 0, and the arc runs 100° clockwise from three o'clock.
    const double turn = Theme::reduceMotion() ? 0.0 : std::fmod(seconds(Theme::animationNow()), 1.0);
    const QColor ink = SystemColor::secondary().resolve(this);
    QColor track = ink;
    track.setAlphaF(track.alphaF() * 0.3f);
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(track, 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt's arcs run counter-clockwise from three o'clock in sixteenths of a degree.
    painter.drawArc(ring, int(std::lround((90 - turn * 360) * 16)), -100 * 16);
}

}  // namespace brevanto
