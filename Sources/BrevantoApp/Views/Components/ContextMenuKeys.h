#pragma once
// The keyboard's way to a control's context menu: the Menu key, and Shift+F10
// for keyboards that have no Menu key (most laptops). A control with a context
// menu passes its key presses through sendContextMenuForKey() and opens its
// menu where contextMenuPosition() says, whichever way it was asked for.
#include <QPoint>

class QContextMenuEvent;
class QKeyEvent;
class QWidget;

namespace brevanto {

// The Menu key (with any modifiers) or Shift+F10.
bool isContextMenuKey(const QKeyEvent& event);

// For a context-menu key pressed in `control`: sends the control the context
// menu event the keyboard asks for and accepts the key; true when it did.
// Any other key is left alone.
bool sendContextMenuForKey(QWidget& control, QKeyEvent& event);

// Where `control`'s context menu opens, in global coordinates: at the pointer
// for a click; for the keyboard, under the control's leading edge, `inset`
// along it (the pointer may be anywhere).
QPoint contextMenuPosition(const QWidget& control, const QContextMenuEvent& event, int inset = 0);

}  // namespace brevanto
