/*
 * Shrinks a button's face while it is pressed by scaling a pixmap of it about its centre. The
 * pressed and released signals set the target of an animated scale; the ticker calls frame() while
 * the scale animates, and frame() switches the effect off once the scale rests at 1. As a result
 * draw() runs only around presses.
 */
#include "BrevantoApp/Views/Components/CCPressStyle.h"

#include <QPainter>

namespace brevanto {

CCPressStyle* CCPressStyle::install(QAbstractButton* button) {
    auto* style = new CCPressStyle(button);
    button->setGraphicsEffect(style);  // the button takes ownership
    return style;
}

CCPressStyle::CCPressStyle(QAbstractButton* button)
    : QGraphicsEffect(button),
      scale_(Theme::Animation::spring(Theme::snappy), 1.0),
      ticker_(
          framesPerSecond, [this] { return isAnimating(); }, [this] { frame(); }, this) {
    // Off at rest: the button paints with no effect until its first press.
    setEnabled(false);
    connect(button, &QAbstractButton::pressed, this, [this] { setPressed(true); });
    connect(button, &QAbstractButton::released, this, [this] { setPressed(false); });
}

double CCPressStyle::scale() const { return scale_.value(Theme::animationNow()); }

bool CCPressStyle::isAnimating() const { return scale_.isAnimating(Theme::animationNow()); }

void CCPressStyle::setPressed(bool pressed) {
    scale_.setTarget(pressed ? pressedScale : 1.0, Theme::animationNow(), Theme::reduceMotion());
    setEnabled(true);
    update();
    ticker_.start();
}

void CCPressStyle::frame() {
    // At full size and still: paint the button directly again.
    if (!isAnimating() && scale_.target() == 1.0) {
        setEnabled(false);
        return;
    }
    update();
}

void CCPressStyle::draw(QPainter* painter) {
    const double s = scale();
    // At full size the source is drawn as it is, with no pixmap and no transform.
    if (s == 1.0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap face = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    const QRectF bounds = boundingRect();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(bounds.center());
    painter->scale(s, s);
    painter->translate(-bounds.center());
    painter->drawPixmap(offset, face);
    painter->restore();
}

}  // namespace brevanto
