#pragma once
// What the screenshot tools share: holding a control down as a user's press does.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace brevanto::shots {

// Presses the left button on `target` at `at` (widget coordinates) and keeps it held.
inline void press(QWidget* target, QPointF at) {
    QMouseEvent event(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

}  // namespace brevanto::shots
