#include "BrevantoApp/Views/Components/FocusRing.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Views/Components/FocusReason.h"

namespace brevanto {

FocusRing* FocusRing::install(QWidget* control, Kind kind) { return new FocusRing(control, kind); }

FocusRing* FocusRing::of(const QWidget* control) {
    return control ? control->findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

FocusRing::FocusRing(QWidget* control, Kind kind) : QObject(control), control_(control), kind_(kind) {
    control->installEventFilter(this);
}

bool FocusRing::shows() const { return control_->hasFocus() && (ring_ || kind_ == Kind::textEntry); }

void FocusRing::showForKeyboard() {
    if (ring_) return;
    ring_ = true;
    control_->update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched != control_) return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        ring_ = showsRingAfterFocusIn(static_cast<QFocusEvent*>(event)->reason(), returning_, ring_);
        returning_ = false;
        control_->update();
        break;
    case QEvent::FocusOut:
        // A window that closes takes the control with it: shown again, it is focused afresh.
        returning_ = isReturningFocus(static_cast<QFocusEvent*>(event)->reason()) && control_->isVisible();
        control_->update();
        break;
    case QEvent::Hide: returning_ = false; break;
    default: break;
    }
    return false;
}

QColor FocusRing::color(const QWidget* control) {
    return Theme::focusRingColor(Theme::accent(), Theme::isDark(control));
}

QColor FocusRing::colorAround(const QWidget* control, const QColor& fill) {
    return Theme::focusRingColor(Theme::accent(), Theme::isDark(control), fill);
}

void FocusRing::paint(QPainter& painter, const QPainterPath& centreLine, const QColor& colour, double lineWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(centreLine);
    painter.restore();
}

}  // namespace brevanto
