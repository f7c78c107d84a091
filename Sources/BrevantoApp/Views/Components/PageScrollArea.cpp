#include "BrevantoApp/Views/Components/PageScrollArea.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMoveEvent>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

#include "BrevantoApp/Views/Components/FocusReason.h"

namespace brevanto {

namespace {

// Room kept around a control scrolled into sight, as Qt's own Tab scrolling
// keeps, less in an area too low for it.
constexpr int kFocusMargin = 50;

class PageScrollArea final : public QScrollArea {
public:
    explicit PageScrollArea(QWidget* parent) : QScrollArea(parent) {
        setFocusPolicy(Qt::NoFocus);
    }

    // Scrolls `control`, a widget inside the page, into sight with some room
    // around it; nothing moves while it is in sight already.
    void reveal(QWidget* control) {
        if (!widget() || !widget()->isAncestorOf(control)) return;
        const int room = std::clamp((viewport()->height() - control->height()) / 2, 0, kFocusMargin);
        ensureWidgetVisible(control, 0, room);
    }
};

// One for the application: a widget that takes the focus from the keyboard is
// revealed by each page scroll area it lies in, the innermost first. A click
// scrolls nothing (the control would move under the pointer), nor does the
// focus coming back to a window the user returns to.
//
// The focused control that moves on its page while it is in sight (a row
// pinned to the top of its list, or one that a change above pushed down) is
// revealed again where it went, once the page is laid out anew: the user is
// where the focus is. One the user has scrolled away from is left there.
class KeyboardFocusReveal final : public QObject {
public:
    using QObject::QObject;

    static void ensureInstalled() {
        static QPointer<KeyboardFocusReveal> installed;
        if (installed || !qApp) return;
        installed = new KeyboardFocusReveal(qApp);
        qApp->installEventFilter(installed);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move) {
            if (watched == QApplication::focusWidget()) followMoved(static_cast<QWidget*>(watched), *event);
            return false;
        }
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType()) return false;
        if (!isKeyboardFocus(static_cast<QFocusEvent*>(event)->reason())) return false;
        auto* control = static_cast<QWidget*>(watched);
        for (QWidget* outer = control->parentWidget(); outer && !outer->isWindow(); outer = outer->parentWidget()) {
            if (auto* area = dynamic_cast<PageScrollArea*>(outer)) area->reveal(control);
        }
        return false;
    }

private:
    void followMoved(QWidget* control, const QEvent& event) {
        QWidget* parent = control->parentWidget();
        if (parent == nullptr || control->isWindow()) return;
        const QRect before(static_cast<const QMoveEvent&>(event).oldPos(), control->size());
        for (QWidget* outer = parent; outer && !outer->isWindow(); outer = outer->parentWidget()) {
            auto* area = dynamic_cast<PageScrollArea*>(outer);
            if (area == nullptr || !area->widget() || !area->widget()->isAncestorOf(control)) continue;
            QWidget* viewport = area->viewport();
            if (!QRect(parent->mapTo(viewport, before.topLeft()), before.size()).intersects(viewport->rect())) continue;
            // After the page's layout and the area's own adjustment to it.
            QMetaObject::invokeMethod(
                area,
                [area = QPointer<PageScrollArea>(area), control = QPointer<QWidget>(control)] {
                    if (area && control && control->hasFocus()) area->reveal(control);
                },
                Qt::QueuedConnection);
        }
    }
};

}  // namespace

void useSlimScrollBar(QAbstractScrollArea* area) {
    // A slim indicator on the glass rather than the desktop's boxed bar with arrows.
    area->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 120); border-radius: 3px;"
        " min-height: 28px; margin: 2px 2px 2px 2px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(128, 128, 128, 170); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

QScrollArea* makePageScrollArea(QWidget* parent) {
    KeyboardFocusReveal::ensureInstalled();
    auto* scroll = new PageScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    useSlimScrollBar(scroll);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

}  // namespace brevanto
