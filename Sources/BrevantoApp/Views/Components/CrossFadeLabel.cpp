#include "BrevantoApp/Views/Components/CrossFadeLabel.h"

#include <QLayout>
#include <QPainter>

#include <algorithm>

#include "BrevantoApp/Views/Components/AccessibleText.h"
#include "Platform/Appearance.h"

namespace brevanto {

CrossFadeLabel::CrossFadeLabel(const QString& text, const QFont& font, Theme::AdaptiveColor color,
                               const Theme::Spring& spring, QWidget* parent)
    : QWidget(parent),
      color_(std::move(color)),
      spring_(spring),
      fade_(Theme::Animation::spring(spring), text),
      ticker_(
          framesPerSecond, [this] { return isAnimating() && isVisible(); }, [this] { frame(); }, this) {
    accessibility::presentAsShownText<CrossFadeLabel>();
    setFont(font);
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
    // Named by its text when asked, and never announced: a screen reader
    // speaks only the focused node's changes, and the control that made this
    // one change (Turbo, a mode) has told it already.
    if (wrap_) {
        relayout();
    } else {
        updateGeometry();
    }
    update();
}

double CrossFadeLabel::progress() const { return std::clamp(fade_.progress(Theme::animationNow()), 0.0, 1.0); }

void CrossFadeLabel::setWordWrap(bool wrap) {
    if (wrap == wrap_) return;
    wrap_ = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void CrossFadeLabel::frame() {
    // While wrapping the height moves with the fade: the layout asks again.
    const int laidOut = shownHeight_;
    if (wrap_ && heightForWidth(width()) != laidOut) relayout();
    update();
}

void CrossFadeLabel::relayout() {
    // A layout keeps the heights it worked out for a width: the one holding
    // the label (perhaps nested in its parent's) forgets them first.
    if (QWidget* parent = parentWidget()) {
        for (QLayout* layout : parent->findChildren<QLayout*>()) {
            if (layout->indexOf(this) >= 0) layout->invalidate();
        }
    }
    updateGeometry();
}

int CrossFadeLabel::wrappedHeight(const QString& text, int width) const {
    const QFontMetrics metrics(font());
    if (text.isEmpty()) return metrics.height();
    return metrics.boundingRect(QRect(0, 0, std::max(width, 1), 1 << 20), Qt::TextWordWrap, text).height();
}

int CrossFadeLabel::heightForWidth(int width) const {
    if (!wrap_) return QWidget::heightForWidth(width);
    const int now = wrappedHeight(fade_.value(), width);
    if (!isAnimating()) return shownHeight_ = now;
    const int before = wrappedHeight(fade_.previous(), width);
    // The spring may overshoot a little, as the text's frame does.
    const double p = fade_.progress(Theme::animationNow());
    return shownHeight_ = std::max(0, int(std::lround(before + (now - before) * p)));
}

QSize CrossFadeLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    const int width = std::max(metrics.horizontalAdvance(fade_.value()), metrics.horizontalAdvance(fade_.previous()));
    if (wrap_) return {width + 1, heightForWidth(width + 1)};
    return {width + 1, metrics.height()};
}

// Wrapped, the height for the width given comes from heightForWidth().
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
        if (wrap_) {
            painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
        } else {
            painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(text, Qt::ElideRight, width()));
        }
    };
    if (p < 1) draw(fade_.previous(), 1 - p);
    draw(fade_.value(), p);
}

}  // namespace brevanto
