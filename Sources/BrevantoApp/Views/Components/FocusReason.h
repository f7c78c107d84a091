#pragma once
// Whether focus came from the keyboard (Tab, Shift-Tab, a shortcut or the
// arrow keys of a group): only then do the hand-drawn controls draw a focus
// ring, not when a click or a window's activation gives them focus.
#include <Qt>

namespace brevanto {

constexpr bool isKeyboardFocus(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason ||
           reason == Qt::OtherFocusReason;
}

}  // namespace brevanto
