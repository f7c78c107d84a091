/*
 * Brings up a control's context menu from the keyboard: a Menu key or Shift+F10 press becomes a
 * keyboard context-menu event anchored under the leading edge. contextMenuPosition() then places
 * the menu there, or at the pointer for a click.
 */
#include "BrevantoApp/Views/Components/ContextMenuKeys.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace brevanto {

namespace {

// The point under the leading edge where a menu asked for by the keyboard opens.
QPoint keyboardAnchor(const QWidget& control, int inset) {
    // In right-to-left layouts the leading edge is on the right. A width of 100 and an inset of 8
    // give x = 92.
    const int x = control.layoutDirection() == Qt::RightToLeft ? control.width() - inset : inset;
    return {x, control.height()};
}

}  // namespace

bool isContextMenuKey(const QKeyEvent& event) {
    if (event.key() == Qt::Key_Menu) return true;
    // Only the keypad flag is ignored, so any other modifier with Shift, Ctrl+Shift+F10 for one,
    // does not count.
    return event.key() == Qt::Key_F10 && (event.modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

bool sendContextMenuForKey(QWidget& control, QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress || !isContextMenuKey(event)) return false;
    // The event carries the bare edge point; contextMenuPosition() applies the inset.
    const QPoint at = keyboardAnchor(control, 0);
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, control.mapToGlobal(at), event.modifiers());
    QCoreApplication::sendEvent(&control, &menu);
    event.accept();
    return true;
}

QPoint contextMenuPosition(const QWidget& control, const QContextMenuEvent& event, int inset) {
    if (event.reason() == QContextMenuEvent::Mouse) return event.globalPos();
    return control.mapToGlobal(keyboardAnchor(control, inset));
}

}  // namespace brevanto
