#include "BrevantoApp/Views/Components/CCHoverLighten.h"

#include <QEvent>
#include <QPainter>

#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

CCHoverLighten* CCHoverLighten::install(QWidget* control, Theme::SurfaceShape shape) {
    return new CCHoverLighten(control, shape);
}

CCHoverLighten::CCHoverLighten(QWidget* control, Theme::SurfaceShape shape)
    : QWidget(control),
      shape_(shape),
      opacity_(Theme::Animation::spring(Theme::snappy), 0.0),
      ticker_(
          framesPerSecond, [this] { return opacity_.isAnimating(Theme::animationNow()); },
          [this] { update(); }, this) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(control->rect());
    control->installEventFilter(this);
    raise();
}

void CCHoverLighten::setMargins(QMarginsF margins) {
    margins_ = margins;
    update();
}

double CCHoverLighten::opacity() const { return opacity_.value(Theme::animationNow()); }

void CCHoverLighten::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    opacity_.setTarget(hovering ? hoverOpacity : 0.0, Theme::animationNow(), Theme::reduceMotion());
    update();
    ticker_.start();
}

bool CCHoverLighten::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent()) {
        switch (event->type()) {
        case QEvent::Enter: setHovering(true); break;
        case QEvent::Leave:
        case QEvent::Hide: setHovering(false); break;
        case QEvent::Resize: setGeometry(parentWidget()->rect()); break;
        // Children added later would cover the wash.
        case QEvent::ChildPolished: raise(); break;
        default: break;
        }
    }
    return false;
}

void CCHoverLighten::paintEvent(QPaintEvent*) {
    const double alpha = opacity();
    if (alpha <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor wash = Theme::primary().resolve(this);
    wash.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    painter.fillPath(shape_.path(QRectF(rect()).marginsRemoved(margins_)), wash);
}

}  // namespace brevanto
