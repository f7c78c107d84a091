/*
 * Keeps a single child page and animates its replacement. setPage snapshots the outgoing page into
 * a pixmap, disposes of that widget, installs the new page with a transparent opacity effect and
 * starts a ticker. On each frame, the effect's opacity and the page's horizontal offset are set
 * from progress, while paintEvent draws the snapshot fading and sliding out beneath the page. Once
 * the transition stops, frame removes the effect and drops the snapshot. slides_ is read from the
 * Reduce Motion setting on every setPage.
 */
#include "BrevantoApp/Views/Wizard/PageTransitionHost.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <cmath>

namespace brevanto {

PageTransitionHost::PageTransitionHost(QWidget* parent)
    : QWidget(parent),
      ticker_(
          framesPerSecond, [this] { return isMoving() && isVisible(); }, [this] { frame(); }, this) {
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PageTransitionHost::setPage(QWidget* page, bool animated) {
    QWidget* old = page_;
    // Cleared first so that an earlier snapshot is never drawn for this transition when no new one
    // is taken.
    leaving_ = QPixmap();
    if (old != nullptr) {
        // Only snapshot a page that could be seen; otherwise leaving_ stays null and paintEvent
        // draws nothing.
        if (animated && isVisible() && !old->size().isEmpty()) {
            const double dpr = devicePixelRatioF();
            // Sized in device pixels so the picture stays sharp: a 400×300 page at ratio 2 gives
            // an 800×600 pixmap. The transparent fill keeps areas the page leaves unpainted
            // see-through.
            leaving_ = QPixmap((QSizeF(old->size()) * dpr).toSize());
            leaving_.setDevicePixelRatio(dpr);
            leaving_.fill(Qt::transparent);
            old->render(&leaving_, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        old->hide();
        // Hidden now so it disappears at once; its deletion is deferred to the event loop.
        old->deleteLater();
    }
    page_ = page;
    // `page` is dereferenced here, so it must not be null.
    page->setParent(this);
    slides_ = !Theme::reduceMotion();
    // The first page, or one set without animation, gets an empty transition, so isMoving is false
    // and the page sits at offset 0 with no effect.
    if (animated && old != nullptr) {
        transition_ = Theme::Transition(
            Theme::motionAwareAnimation(Theme::Animation::spring(Theme::smooth), Theme::reduceMotion()),
            Theme::animationNow());
        auto* fade = new QGraphicsOpacityEffect(page);
        // Starts fully transparent; frame raises the opacity to the progress value.
        fade->setOpacity(0);
        page->setGraphicsEffect(fade);
        ticker_.start();
    } else {
        transition_ = Theme::Transition();
    }
    placePage();
    page->show();
    updateGeometry();
    update();
}

QSize PageTransitionHost::sizeHint() const { return page_ ? page_->sizeHint() : QSize(); }

// Lets layouts shrink the host below its page's own size hint.
QSize PageTransitionHost::minimumSizeHint() const { return QSize(0, 0); }

void PageTransitionHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePage();
}

void PageTransitionHost::placePage() {
    if (!page_) return;
    const double p = std::clamp(progress(), 0.0, 1.0);
    // With width 400 and p = 0.25, the offset is lround(0.75 × 400) = 300, so the page starts 300
    // points toward the trailing edge and reaches 0 at p = 1.
    const int offset = slides_ && isMoving() ? int(std::lround((1 - p) * width())) : 0;
    page_->setGeometry(isRightToLeft() ? -offset : offset, 0, width(), height());
}

void PageTransitionHost::frame() {
    if (!page_) return;
    const double p = std::clamp(progress(), 0.0, 1.0);
    if (!isMoving()) {
        // At rest the effect is removed (Qt deletes it), so the settled page paints without an
        // offscreen pass.
        page_->setGraphicsEffect(nullptr);
        leaving_ = QPixmap();
    } else if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(page_->graphicsEffect())) {
        fade->setOpacity(p);
    }
    placePage();
    update();
}

void PageTransitionHost::paintEvent(QPaintEvent*) {
    // Nothing is drawn at rest; the page child covers the host.
    if (leaving_.isNull() || !isMoving()) return;
    QPainter painter(this);
    const double p = std::clamp(progress(), 0.0, 1.0);
    // The snapshot moves the other way: at p = 0.25 and width 400 it is 100 points toward the
    // leading edge at opacity 0.75.
    const double offset = slides_ ? p * width() : 0;
    painter.setOpacity(1 - p);
    painter.drawPixmap(QPointF(isRightToLeft() ? offset : -offset, 0), leaving_);
}

}  // namespace brevanto
