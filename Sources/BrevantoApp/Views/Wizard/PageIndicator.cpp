/*
 * Draws a row of capsules whose widths follow an animated, possibly fractional position. Each
 * dot's width and colour are interpolated from its distance to that position, so while the
 * position travels between two indices the old dot narrows as the new one widens. setCurrent
 * either retargets the spring and starts the frame ticker, or replaces the animated value to jump.
 * The ticker repaints only while the value is animating and the widget is visible.
 */
#include "BrevantoApp/Views/Wizard/PageIndicator.h"

#include <QPainter>

#include <cmath>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "Platform/Appearance.h"

namespace brevanto {

PageIndicator::PageIndicator(int count, QWidget* parent)
    : QWidget(parent),
      count_(count),
      position_(Theme::Animation::spring(Theme::smooth), 0.0),
      ticker_(
          framesPerSecond, [this] { return position_.isAnimating(Theme::animationNow()) && isVisible(); },
          [this] { update(); }, this) {
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void PageIndicator::setCurrent(int index, bool animated) {
    current_ = index;
    if (animated) {
        position_.setTarget(index, Theme::animationNow(), Theme::reduceMotion());
        ticker_.start();
    } else {
        // Replacing the value instead of retargeting it drops any motion in flight, so the next
        // paint shows the index at rest.
        position_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::smooth), index);
    }
    update();
}

double PageIndicator::dotWidth(int index, double position) {
    // Nearness is 1 at the index and falls linearly to 0 one step away. At position 1.25, dot 1 is
    // 6 + 10 × 0.75 = 13.5 wide, dot 2 is 8.5 and dot 0 is 6. The two moving dots always add up to
    // 16 + 6.
    const double nearness = std::max(0.0, 1 - std::abs(index - position));
    return dotSize + (currentWidth - dotSize) * nearness;
}

QSize PageIndicator::sizeHint() const {
    // Reserves one wide capsule plus count − 1 dot-and-gap pairs: 4 pages give 3 × 12 + 16 = 52 by
    // 6. A count of zero or less gives zero width.
    return {count_ > 0 ? (count_ - 1) * (dotSize + spacing) + currentWidth : 0, dotSize};
}

void PageIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double position = shownPosition();
    const QColor accent = Theme::accent();
    const QColor dim = SystemColor::faintMark().resolve(this);
    // Summed from the widths actually drawn, so the row stays centred on whatever the animation
    // currently shows.
    double total = (count_ - 1) * spacing;
    for (int i = 0; i < count_; ++i) total += dotWidth(i, position);
    double x = (width() - total) / 2;
    const double top = (height() - dotSize) / 2.0;
    for (int i = 0; i < count_; ++i) {
        const double w = dotWidth(i, position);
        // Maps the width back to 0..1 for the colour blend: a 13.5-wide dot gives t = 0.75, three
        // quarters of the way from dim to accent in every channel including alpha.
        const double t = (w - dotSize) / (currentWidth - dotSize);
        const QColor fill = QColor::fromRgbF(float(dim.redF() + (accent.redF() - dim.redF()) * t),
                                             float(dim.greenF() + (accent.greenF() - dim.greenF()) * t),
                                             float(dim.blueF() + (accent.blueF() - dim.blueF()) * t),
                                             float(dim.alphaF() + (accent.alphaF() - dim.alphaF()) * t));
        painter.fillPath(Theme::SurfaceShape::capsule().path(QRectF(x, top, w, dotSize)), fill);
        x += w + spacing;
    }
}

}  // namespace brevanto
