#include "BrevantoApp/Views/Components/WheelGuard.h"

#include <QEvent>
#include <QWidget>

namespace brevanto {

WheelGuard::WheelGuard(QWidget* control) : QObject(control) {}

void WheelGuard::install(QWidget* control) {
    if (control == nullptr) return;
    control->setFocusPolicy(Qt::StrongFocus);
    if (control->findChild<WheelGuard*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) return;
    control->installEventFilter(new WheelGuard(control));
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && watched == parent() && !static_cast<QWidget*>(watched)->hasFocus()) {
        // Kept from the control and left unaccepted: the application then
        // hands the same event to the parent widgets, and the page scrolls.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace brevanto
