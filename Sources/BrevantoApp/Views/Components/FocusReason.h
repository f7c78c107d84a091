#pragma once
// What a focus reason means to the views.
//
// Revealing the focused control (a page scrolling to it) follows the keyboard
// alone: not a click, which would move the control under the pointer, nor the
// focus coming back to a window the user returns to. Whether the focus ring
// shows is another matter, decided by the last input in the window (FocusRing.h).
#include <Qt>

namespace brevanto {

// The focus was moved by the keyboard or the program (not a click, nor a
// window, popup or menu giving it back).
constexpr bool isKeyboardFocus(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason ||
           reason == Qt::OtherFocusReason;
}

}  // namespace brevanto
