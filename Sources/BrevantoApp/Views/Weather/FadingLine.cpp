/*
 * Shows one line of text whose changes cross-fade. setText hands the new text to a motion-aware
 * animation that keeps the previous text and a progress, and starts a frame ticker that repaints
 * while the animation runs and the widget is visible. paintEvent draws the previous text at 1 −
 * progress and the new one at progress, each elided to the width. An appearance change repaints,
 * so the adaptive colour is resolved again.
 */
#include "BrevantoApp/Views/Weather/FadingLine.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "Platform/Appearance.h"

namespace brevanto {

FadingLine::FadingLine(const QFont& font, Theme::AdaptiveColor color, QWidget* parent)
    : QWidget(parent),
      color_(std::move(color)),
      text_(Theme::Animation::spring(Theme::smooth), QString()),
      ticker_(
          framesPerSecond, [this] { return isAnimating() && isVisible(); }, [this] { update(); }, this) {
    setFont(font);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void FadingLine::setText(const QString& text, bool animated) {
    if (!animated) {
        // A fresh animation holds only the new text, so nothing is left to fade out.
        text_ = Theme::MotionAwareAnimation<QString>(Theme::Animation::spring(Theme::smooth), text);
        updateGeometry();
        update();
        return;
    }
    // When watch reports no change, the layout, the repaint and the ticker are all left alone.
    if (!text_.watch(text, Theme::animationNow(), Theme::reduceMotion())) return;
    updateGeometry();
    update();
    ticker_.start();
}

QSize FadingLine::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(text_.value()))), int(std::ceil(metrics.height()))};
}

// No minimum width: the layout may squeeze the line, and painting elides it.
QSize FadingLine::minimumSizeHint() const { return {0, sizeHint().height()}; }

void FadingLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_.resolve(this));
    const QFontMetricsF metrics(font());
    const auto draw = [&](const QString& text, double opacity) {
        if (opacity <= 0 || text.isEmpty()) return;
        painter.setOpacity(opacity);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(text, Qt::ElideRight, width()));
    };
    // At p = 0.3 the old text is drawn at 0.7 and the new one at 0.3. Empty text and zero opacity
    // draw nothing.
    const double p = text_.progress(Theme::animationNow());
    if (p < 1) draw(text_.previous(), 1 - p);
    draw(text_.value(), p);
}

}  // namespace brevanto
