#pragma once
// The mouse wheel as the window system hands it to a window: a spontaneous
// wheel event delivered to the deepest widget under the pointer, which the
// application passes on to the parents until one takes it (QTest has no
// wheel of its own, and an event sent with sendEvent() is never passed on).
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace brevanto::test {

// Turns the wheel `notches` (negative: towards the user, so a page scrolls
// down) with the pointer over the centre of `over`, which must be the widget
// the pointer is on or hold it. False, with a failure, when it cannot.
inline bool turnWheel(QWidget* over, int notches) {
    if (over == nullptr || !over->isVisible()) {
        ADD_FAILURE() << "no visible widget to turn the wheel over";
        return false;
    }
    QWidget* window = over->window();
    const QPoint inWindow = over->mapTo(window, over->rect().center());
    QWidget* target = window->childAt(inWindow);
    if (target == nullptr || (target != over && !over->isAncestorOf(target))) {
        ADD_FAILURE() << "something else is under the pointer";
        return false;
    }
    QWheelEvent event(target->mapFrom(window, QPointF(inWindow)), window->mapToGlobal(QPointF(inWindow)), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(target, &event);
    return true;
}

// Scrolls `area` so that `control` stands in the middle of its viewport, as
// far as the page allows.
inline void bringToMiddle(QScrollArea* area, QWidget* control) {
    const int top = control->mapTo(area->widget(), QPoint()).y();
    area->verticalScrollBar()->setValue(top + control->height() / 2 - area->viewport()->height() / 2);
}

// One notch towards where `area` can still scroll: down, unless it is at its end.
inline int notchWithRoom(const QScrollArea* area) {
    const QScrollBar* bar = area->verticalScrollBar();
    return bar->value() < bar->maximum() ? -1 : 1;
}

}  // namespace brevanto::test
