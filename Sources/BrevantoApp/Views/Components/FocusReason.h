#pragma once
// What a focus reason means to the views.
//
// The focus ring shows for every focus that a click did not give: Tab and
// Shift-Tab, a shortcut, the arrow keys of a group, a window or sheet that
// opens, a control the program focuses. A focus that only comes back (the
// window active again, a popup or menu over the control closed) brings back
// what the control had, so a control a click focused stays without its ring.
//
// A field one types in wears its ring whenever it has the focus: it shows
// where the typing goes (FocusRing::Kind::textEntry).
//
// Revealing the focused control (a page scrolling to it) follows the keyboard
// alone: not a click, which would move the control under the pointer, nor the
// focus coming back to a window the user returns to.
#include <Qt>

namespace brevanto {

// The focus was moved by the keyboard or the program (not a click, nor a
// window, popup or menu giving it back).
constexpr bool isKeyboardFocus(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason ||
           reason == Qt::OtherFocusReason;
}

// The focus comes back to the control that had it before its window was left
// or a popup opened over it.
constexpr bool isReturningFocus(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

// Whether a control wears its focus ring once the focus arrives for `reason`.
// `returning`: the control lost the focus only to another window or a popup
// and still shows; `hadRing`: whether it wore the ring then.
constexpr bool showsRingAfterFocusIn(Qt::FocusReason reason, bool returning, bool hadRing) {
    if (reason == Qt::MouseFocusReason) return false;
    if (returning && isReturningFocus(reason)) return hadRing;
    return true;
}

}  // namespace brevanto
