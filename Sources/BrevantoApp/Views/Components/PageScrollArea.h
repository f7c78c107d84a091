#pragma once
// A scroll area for a page or sheet drawn over the theme's backdrop or glass:
// no frame, vertical scrolling only with a slim bar, and nothing painted behind
// the content, so what lies underneath shows through.
//
// The area is no stop of its own for Tab: it has no name and nothing to act
// on, so the focus goes from whatever precedes the page straight to the
// page's first control. The keyboard still scrolls the page: a control that
// takes the focus from the keyboard (Tab, Shift-Tab, a shortcut, a view
// moving it on) is scrolled into sight in every such area around it, so is
// the focused control that moves on the page while in sight (a pinned row
// going to the top of its list), and the keys a focused control leaves alone
// (Page Up and Page Down, mostly the arrows too) reach the area and scroll it.
#include <QScrollArea>

namespace brevanto {

QScrollArea* makePageScrollArea(QWidget* parent);

// Gives `area`'s vertical bar that slim look: no arrows, a thin rounded
// handle, nothing drawn behind it.
void useSlimScrollBar(QAbstractScrollArea* area);

}  // namespace brevanto
