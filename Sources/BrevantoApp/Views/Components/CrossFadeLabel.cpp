#include "BrevantoApp/Views/Components/CrossFadeLabel.h"

#include <QAccessible>
#include <QPainter>

#include <algorithm>

#include "Platform/Appearance.h"

namespace brevanto {

CrossFadeLabel::CrossFadeLabel(const QString& text, const QFont& font, Theme::AdaptiveColor color,
                               const Theme::Spring& spring, QWidget* parent)
    : QWidget(parent),
      color_(std::move(color)),
      spring_(spring),
      fade_(Theme::Animation::spring(spring), text),
      ticker_(
          framesPerSecond, [this] { return isAnimating() && isVisible(); }, [this] { update(); }, this) {
    setFont(font);
    setAccessibleName(text);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void CrossFadeLabel::setText(const QString& text, bool animated) {
    if (text == fade_.value()) return;
    if (animated) {
        fade_.watch(text, Theme::animationNow(), Theme::reduceMotion());
        ticker_.start();
    } else {
        fade_ = Theme::MotionAwareAnimation<QString>(Theme::Animation::spring(spring_), text);
    }
    setAccessibleName(text);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    updateGeometry();
    update();
}

QSize CrossFadeLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    const int width = std::max(metrics.horizontalAdvance(fade_.value()), metrics.horizontalAdvance(fade_.previous()));
    return {width + 1, metrics.height()};
}

QSize CrossFadeLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

void CrossFadeLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(color_.resolve(this));
    const QFontMetrics metrics(font());
    const double p = std::clamp(fade_.progress(Theme::animationNow()), 0.0, 1.0);
    const auto draw = [&](const QString& text, double opacity) {
        if (opacity <= 0 || text.isEmpty()) return;
        painter.setOpacity(opacity);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, width()));
    };
    if (p < 1) draw(fade_.previous(), 1 - p);
    draw(fade_.value(), p);
}

}  // namespace brevanto
