/*
 * Animates a page change. PageTransition is an overlay over its area that paints a snapshot of the
 * outgoing page fading out. At the same time, a PageEntranceEffect on the incoming page fades it
 * in and scales it up from startScale about its centre. begin starts a Theme transition and a
 * ticker. Each frame pushes the progress to the effect and repaints the overlay. Once the
 * transition stops running, finish removes the effect, drops the snapshot and hides the overlay,
 * which ignores the mouse throughout.
 */
#include "BrevantoApp/Views/MainWindow/PageTransition.h"

#include <QPainter>

#include <algorithm>

namespace brevanto {

void PageEntranceEffect::setProgress(double progress) {
    // Unchanged progress does nothing, sparing a redraw of the incoming page.
    if (progress == progress_) return;
    progress_ = progress;
    update();
}

void PageEntranceEffect::draw(QPainter* painter) {
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    const double p = std::clamp(progress_, 0.0, 1.0);
    // The pixmap's size is in device pixels; dividing by its ratio gives logical size, so the
    // centre is right on high-density screens.
    const QRectF bounds(offset, QSizeF(picture.size()) / picture.devicePixelRatio());
    painter->save();
    painter->setOpacity(painter->opacity() * p);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Opacity uses the clamped progress but the scale the raw one, so a spring overshoot slightly
    // enlarges the page; at progress 0.5 the scale is halfway between startScale and 1.
    const double scale = startScale + (1 - startScale) * progress_;
    // Translating to the centre, scaling, and translating back scales about the page's centre.
    painter->translate(bounds.center());
    painter->scale(scale, scale);
    painter->translate(-bounds.center());
    painter->drawPixmap(offset, picture);
    painter->restore();
}

PageTransition::PageTransition(QWidget* area)
    : QWidget(area),
      ticker_(
          framesPerSecond, [this] { return isRunning(); }, [this] { frame(); }, this) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

bool PageTransition::isRunning() const { return transition_.isRunning(Theme::animationNow()); }

double PageTransition::progress() const { return transition_.progress(Theme::animationNow()); }

void PageTransition::begin(const QPixmap& outgoing, const QRect& outgoingRect, QWidget* incoming) {
    // Finishing first ends any running transition and removes its effect before the new one
    // starts.
    finish();
    outgoing_ = outgoing;
    outgoingRect_ = outgoingRect;
    incoming_ = incoming;
    transition_ = Theme::Transition(
        Theme::motionAwareAnimation(Theme::Animation::spring(Theme::smooth), Theme::reduceMotion()),
        Theme::animationNow());
    if (incoming_) {
        effect_ = new PageEntranceEffect(incoming_);
        // Progress is set to 0 before the effect is installed, so the page's first paint under it
        // is fully transparent.
        effect_->setProgress(0);
        incoming_->setGraphicsEffect(effect_);
    }
    // The overlay covers the whole area and is raised above the pages.
    setGeometry(parentWidget()->rect());
    raise();
    show();
    ticker_.start();
}

void PageTransition::frame() {
    // The first frame after the transition stops running tears everything down.
    if (!isRunning()) {
        finish();
        return;
    }
    if (effect_) effect_->setProgress(progress());
    update();
}

void PageTransition::finish() {
    transition_ = Theme::Transition();
    // The effect is removed only while it is still the one installed, so an effect set since then
    // is left in place.
    if (incoming_ && effect_ && incoming_->graphicsEffect() == effect_) incoming_->setGraphicsEffect(nullptr);
    effect_.clear();
    incoming_.clear();
    outgoing_ = QPixmap();
    hide();
}

void PageTransition::paintEvent(QPaintEvent*) {
    // Without a snapshot nothing is painted.
    if (outgoing_.isNull()) return;
    QPainter painter(this);
    painter.setOpacity(std::clamp(1 - progress(), 0.0, 1.0));
    // The snapshot is drawn at its recorded position, fading to nothing as progress reaches 1.
    painter.drawPixmap(outgoingRect_.topLeft(), outgoing_);
}

}  // namespace brevanto
