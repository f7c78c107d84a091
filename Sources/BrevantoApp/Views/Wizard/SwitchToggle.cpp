/*
 * A QCheckBox subclass that paints its own label, track and knob. The knob position is an animated
 * value from 0 to 1, which paintEvent reads to blend the track colour and place the knob. Both
 * routes by which the check state changes retarget the spring and start the ticker: programmatic
 * setChecked through checkStateSet, and user clicks through nextCheckState. showState replaces the
 * value instead, so it shows the state without a slide. A click anywhere in the widget toggles it.
 */
#include "BrevantoApp/Views/Wizard/SwitchToggle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QSignalBlocker>

#include <cmath>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/Typography.h"
#include "Platform/Appearance.h"

namespace brevanto {

SwitchToggle::SwitchToggle(const QString& title, QWidget* parent)
    : QCheckBox(title, parent),
      knob_(Theme::Animation::spring(Theme::snappy), 0.0),
      ticker_(
          framesPerSecond, [this] { return knob_.isAnimating(Theme::animationNow()) && isVisible(); },
          [this] { update(); }, this) {
    setFont(Theme::rowLabel());
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void SwitchToggle::showState(bool on) {
    // Blocks the check box's signals until the end of this scope, so listeners hear nothing of a
    // refresh.
    const QSignalBlocker blocker(this);
    setChecked(on);
    // setChecked above has already run checkStateSet and begun a slide; replacing the value here
    // cancels that slide so the knob jumps.
    knob_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::snappy), on ? 1.0 : 0.0);
    update();
}

void SwitchToggle::slideTo(bool on) {
    knob_.setTarget(on ? 1.0 : 0.0, Theme::animationNow(), Theme::reduceMotion());
    update();
    ticker_.start();
}

void SwitchToggle::checkStateSet() {
    // The base runs first so isChecked already reports the new state.
    QCheckBox::checkStateSet();
    slideTo(isChecked());
}

void SwitchToggle::nextCheckState() {
    // The base advances the state first, so the slide aims at the state the click produced.
    QCheckBox::nextCheckState();
    slideTo(isChecked());
}

QSize SwitchToggle::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The extra 4 is the 2-point margin that paintEvent insets on each side. An 80-point title
    // gives ceil(80 + 10 + 34 + 4) = 128 wide, and the height is the taller of the text and the
    // 20-point track, plus 4.
    return {int(std::ceil(metrics.horizontalAdvance(text()) + spacing + trackWidth + 4)),
            int(std::ceil(std::max<double>(metrics.height(), trackHeight) + 4))};
}

// The whole widget is clickable, not just the indicator area the style would report.
bool SwitchToggle::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void SwitchToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset matches the +4 in sizeHint.
    const QRectF area = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setFont(font());
    painter.setPen(Theme::primary().resolve(this));
    // Opacity persists on the painter, so the label, track and knob are all dimmed when disabled.
    if (!isEnabled()) painter.setOpacity(0.5);
    painter.drawText(area.adjusted(0, 0, -(trackWidth + spacing), 0), Qt::AlignLeft | Qt::AlignVCenter, text());

    // Clamped so the knob stays inside the track and the colour stays between its two ends even if
    // the animated value leaves 0..1.
    const double t = std::clamp(knobPosition(), 0.0, 1.0);
    const QRectF track(area.right() - trackWidth, area.center().y() - trackHeight / 2.0, trackWidth, trackHeight);
    QColor off = Theme::primary().resolve(this);
    // The off track is the primary text colour made faint, a little stronger in dark appearance.
    off.setAlphaF(Theme::isDark(this) ? 0.22f : 0.14f);
    const QColor on = Theme::accent();
    const QColor fill = QColor::fromRgbF(float(off.redF() + (on.redF() - off.redF()) * t),
                                         float(off.greenF() + (on.greenF() - off.greenF()) * t),
                                         float(off.blueF() + (on.blueF() - off.blueF()) * t),
                                         float(off.alphaF() + (on.alphaF() - off.alphaF()) * t));
    painter.fillPath(Theme::SurfaceShape::capsule().path(track), fill);
    const double inset = 2;
    const double knob = trackHeight - 2 * inset;
    // The knob is 16 points and travels 34 − 4 − 16 = 14 points; at t = 0.5 it sits 2 + 7 = 9
    // points from the track's left edge.
    const double x = track.left() + inset + t * (trackWidth - 2 * inset - knob);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + inset, knob, knob));
    if (hasFocus()) {
        QColor ring = Theme::accent();
        ring.setAlphaF(0.8f);
        painter.setPen(QPen(ring, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(Theme::SurfaceShape::capsule().path(track.adjusted(-2.5, -2.5, 2.5, 2.5)));
    }
}

}  // namespace brevanto
