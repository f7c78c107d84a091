/*
 * Drives one spring-animated progress value between 0 (hidden) and 1 (shown) and derives
 * everything else from it on each frame: the content's opacity, the box's height in its size hints
 * and, with movesFromTop, the content's upward offset. setRevealed() sets the target and applies
 * the first frame. The ticker keeps calling frame() while isAnimating() && isVisible() holds, and
 * showEvent() catches up on frames missed while off screen. When the value settles at 0 on a hide,
 * frame() hides the box and emits concealed(). Layout requests from the content are watched so a
 * change in its height is picked up.
 */
#include "BrevantoApp/Views/Components/RevealBox.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>

namespace brevanto {

RevealBox::RevealBox(QWidget* content, const Theme::Spring& spring, bool movesFromTop, QWidget* parent)
    : QWidget(parent),
      content_(content),
      movesFromTop_(movesFromTop),
      spring_(spring),
      progress_(Theme::Animation::spring(spring), 0.0),
      fade_(new QGraphicsOpacityEffect(this)),
      ticker_(
          framesPerSecond, [this] { return isAnimating() && isVisible(); }, [this] { frame(); }, this) {
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    content_->setParent(this);
    content_->installEventFilter(this);
    // The fade is an offscreen pass; it is switched on only while the content
    // is partly shown, so at rest the content paints directly.
    fade_->setEnabled(false);
    content_->setGraphicsEffect(fade_);
    // The box starts hidden with progress 0, so it takes no room until it is first revealed.
    QWidget::setVisible(false);
}

double RevealBox::progress() const { return std::clamp(progress_.value(Theme::animationNow()), 0.0, 1.0); }

bool RevealBox::isAnimating() const { return progress_.isAnimating(Theme::animationNow()); }

void RevealBox::setRevealed(bool revealed, bool animated) {
    // Nothing to do for the same state, unless an unanimated call arrives mid-animation: that one
    // still snaps the value to its end.
    if (revealed == revealed_ && (animated || !isAnimating())) return;
    revealed_ = revealed;
    const double target = revealed ? 1.0 : 0.0;
    if (animated) {
        progress_.setTarget(target, Theme::animationNow(), Theme::reduceMotion());
    } else {
        progress_ = Theme::AnimatedValue(Theme::Animation::spring(spring_), target);
    }
    // Shown before the frame is applied, so isVisible() holds for the ticker's condition; hiding
    // is left to frame() once the value reaches 0.
    if (revealed) QWidget::setVisible(true);
    frame();
    if (isAnimating()) ticker_.start();
}

int RevealBox::contentHeight() const {
    // Height-for-width needs a real width; at width 0, or for content without it, the content's
    // size hint is used instead, never below 0.
    const int forWidth = content_->hasHeightForWidth() && width() > 0 ? content_->heightForWidth(width()) : -1;
    return std::max(forWidth >= 0 ? forWidth : content_->sizeHint().height(), 0);
}

void RevealBox::frame() {
    const double p = progress();
    const bool partly = p > 0 && p < 1;
    fade_->setOpacity(p);
    fade_->setEnabled(partly);
    updateGeometry();
    placeContent();
    // Every condition must hold, and the box must not already be hidden, so concealed() fires once
    // per finished hide and never during a reveal.
    if (p <= 0 && !revealed_ && !isAnimating() && !isHidden()) {
        QWidget::setVisible(false);
        emit concealed();
    }
}

void RevealBox::placeContent() {
    const int h = contentHeight();
    // Example: h 40 at progress 0.25 gives offset -30, so the bottom 10 pixels show, which matches
    // the box height lround(0.25 * 40) = 10.
    const int offset = movesFromTop_ ? -int(std::lround((1 - progress()) * h)) : 0;
    content_->setGeometry(0, offset, width(), h);
}

QSize RevealBox::sizeHint() const {
    const QSize hint = content_->sizeHint();
    return {hint.width(), int(std::lround(progress() * contentHeight()))};
}

QSize RevealBox::minimumSizeHint() const {
    return {content_->minimumSizeHint().width(), int(std::lround(progress() * contentHeight()))};
}

void RevealBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeContent();
}

void RevealBox::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Frames stop while the box is off screen; it catches up when it is back.
    frame();
    if (isAnimating()) ticker_.start();
}

bool RevealBox::eventFilter(QObject* watched, QEvent* event) {
    // A change in the content's layout can change its height, so the hints and the content's
    // placement are refreshed.
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeContent();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace brevanto
