/*
 * Paints a hover wash for a control, either as a child laid over it or as a sibling stacked just
 * beneath it. The wash watches the control through an event filter: Enter and Leave set the hover
 * state, while Hide, Show, Move, Resize and ChildPolished keep its geometry, visibility and
 * stacking in step. Opacity is an animated value moved toward a new target on each hover change; a
 * ticker repaints while that value animates, and paintEvent reads it from the animation clock.
 */
#include "BrevantoApp/Views/Components/CCHoverLighten.h"

#include <QEvent>
#include <QPainter>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Views/Components/SystemColors.h"

namespace brevanto {

CCHoverLighten* CCHoverLighten::install(QWidget* control, Theme::SurfaceShape shape) {
    return new CCHoverLighten(control, shape, false);
}

CCHoverLighten* CCHoverLighten::installBehind(QWidget* control, Theme::SurfaceShape shape) {
    Q_ASSERT(control->parentWidget() != nullptr);
    return new CCHoverLighten(control, shape, true);
}

CCHoverLighten::CCHoverLighten(QWidget* control, Theme::SurfaceShape shape, bool behind)
    : QWidget(behind ? control->parentWidget() : control),
      control_(control),
      behind_(behind),
      shape_(shape),
      opacity_(Theme::Animation::spring(Theme::snappy), 0.0),
      ticker_(
          framesPerSecond, [this] { return opacity_.isAnimating(Theme::animationNow()); },
          [this] { update(); }, this) {
    // Pointer events pass through the wash, so clicks reach the control and the control itself
    // gets the Enter and Leave events the filter watches.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    control->installEventFilter(this);
    if (behind_) {
        // A sibling is not deleted along with the control, so it deletes itself when the control
        // is destroyed.
        connect(control, &QObject::destroyed, this, &QObject::deleteLater);
        followControl();
    } else {
        setGeometry(control->rect());
        raise();
    }
}

// Behind the control: its place, its visibility, and just under it.
void CCHoverLighten::followControl() {
    if (!control_) return;
    setGeometry(control_->geometry());
    setVisible(!control_->isHidden());
    stackUnder(control_);
}

void CCHoverLighten::setMargins(QMarginsF margins) {
    margins_ = margins;
    update();
}

double CCHoverLighten::opacity() const { return opacity_.value(Theme::animationNow()); }

void CCHoverLighten::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    // Over the control the opacity is the wash's alpha (0.06); behind it the opacity scales the
    // fill's own alpha, so 1.0 means the full quaternary fill.
    const double shown = behind_ ? 1.0 : hoverOpacity;
    opacity_.setTarget(hovering ? shown : 0.0, Theme::animationNow(), Theme::reduceMotion());
    update();
    ticker_.start();
}

bool CCHoverLighten::eventFilter(QObject* watched, QEvent* event) {
    // Only the installed control is handled; every event is still passed on, because the filter
    // returns false.
    if (watched != control_) return false;
    switch (event->type()) {
    case QEvent::Enter: setHovering(true); break;
    case QEvent::Leave: setHovering(false); break;
    case QEvent::Hide:
        setHovering(false);
        if (behind_) hide();
        break;
    case QEvent::Show:
        if (behind_) followControl();
        break;
    case QEvent::Move:
        if (behind_) setGeometry(control_->geometry());
        break;
    case QEvent::Resize:
        setGeometry(behind_ ? control_->geometry() : control_->rect());
        break;
    // Children added later would cover the wash.
    case QEvent::ChildPolished:
        if (!behind_) raise();
        break;
    default: break;
    }
    return false;
}

void CCHoverLighten::paintEvent(QPaintEvent*) {
    const double alpha = opacity();
    // Nothing is drawn at zero, so a wash at rest costs no painting.
    if (alpha <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor wash = behind_ ? SystemColor::quaternaryFill().resolve(this) : Theme::primary().resolve(this);
    // For example, behind the control, a fill with alpha 0.2 halfway through a fade (opacity 0.5)
    // paints at 0.1.
    wash.setAlphaF(float(std::clamp(behind_ ? wash.alphaF() * alpha : alpha, 0.0, 1.0)));
    painter.fillPath(shape_.path(QRectF(rect()).marginsRemoved(margins_)), wash);
}

}  // namespace brevanto
