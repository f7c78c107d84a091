#pragma once
// Walks a window with Tab or Shift+Tab, as a keyboard user does, and checks
// that the controls it reaches follow the page's reading order: top to
// bottom, and within a line from the leading edge to the trailing one.
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "Support/RuntimeTestSupport.h"

namespace brevanto::test {

// The control (or, for one without a name of its own, its class) in one line for the messages.
inline std::string describeControl(QWidget* w) {
    if (w == nullptr) return "nothing";
    QString name;
    if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w)) name = node->text(QAccessible::Name);
    return std::string(w->metaObject()->className()) + (name.isEmpty() ? "" : " \"" + name.toStdString() + "\"");
}

// The controls Tab (forward) or Shift+Tab reaches from the focus there is
// now, in order, pressing the key on `window` until the focus comes back to
// where it started (not included) or goes nowhere; at most `limit` presses.
inline std::vector<QWidget*> walkFocus(QWidget* window, bool forward, int limit = 400) {
    std::vector<QWidget*> stops;
    QWidget* const first = QApplication::focusWidget();
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(window->windowHandle(), forward ? Qt::Key_Tab : Qt::Key_Backtab);
        pumpBriefly(5);
        QWidget* now = QApplication::focusWidget();
        if (now == first || now == nullptr) return stops;
        stops.push_back(now);
    }
    return stops;
}

// Where `w` lies on `page`, in the page's own coordinates as if nothing in
// it were scrolled (unchanged as its scroll areas follow the focus).
inline QRect rectOnPage(QWidget* w, QWidget* page) {
    QPoint at = w->mapTo(page, QPoint(0, 0));
    for (QWidget* above = w->parentWidget(); above != nullptr && above != page; above = above->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(above)) {
            at += QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
        }
    }
    return {at, w->size()};
}

// Whether `next` comes after `before` in reading order on `page`: it starts
// on a later line (its top at or below the other's bottom), or on the same
// line (the two overlap vertically) at or after the other's trailing edge.
inline bool followsInReadingOrder(QWidget* before, QWidget* next, QWidget* page) {
    const QRect a = rectOnPage(before, page);
    const QRect b = rectOnPage(next, page);
    if (b.top() >= a.bottom()) return true;
    if (b.bottom() <= a.top()) return false;
    return page->isRightToLeft() ? b.right() <= a.left() : b.left() >= a.right();
}

// The first step of `stops` that goes against the reading order of `page`,
// in words; empty when there is none. Stops outside the page are left out,
// and so are the further stops within one control (a time field's hours,
// then its minutes).
inline std::string readingOrderBreak(const std::vector<QWidget*>& stops, QWidget* page) {
    QWidget* previous = nullptr;
    for (QWidget* stop : stops) {
        if (!page->isAncestorOf(stop) || stop == previous) continue;
        if (previous != nullptr && !followsInReadingOrder(previous, stop, page)) {
            const QRect a = rectOnPage(previous, page);
            const QRect b = rectOnPage(stop, page);
            return describeControl(previous) + " at (" + std::to_string(a.x()) + ", " + std::to_string(a.y()) +
                   ") is followed by " + describeControl(stop) + " at (" + std::to_string(b.x()) + ", " +
                   std::to_string(b.y()) + ")";
        }
        previous = stop;
    }
    return {};
}

}  // namespace brevanto::test
