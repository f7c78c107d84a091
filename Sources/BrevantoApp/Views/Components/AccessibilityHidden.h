#pragma once
// Decorative widgets (a spinning symbol, a sensor's chip, a label drawn
// inside a row that reads it) that assistive technologies should pass over:
// the control or row that holds them carries the text. Qt has no "ignored"
// flag, so such a widget is presented as an invisible element with no role,
// name or children. Its node is never valid either: Qt hands no event of an
// invalid node to the screen reader (nor to an update handler), so it tells
// of no change of what it shows (a label's new text), whatever its own
// accessible name, which stays the widget's own.
#include <QWidget>

namespace brevanto {

// Hides `widget` from assistive technologies; call before it is first shown.
void hideFromAccessibility(QWidget* widget);
bool isHiddenFromAccessibility(const QWidget* widget);

}  // namespace brevanto
