#pragma once
// Decorative widgets (a spinning symbol, a sensor's chip) that assistive
// technologies should pass over: the control or row that holds them carries
// the text. Qt has no "ignored" flag, so such a widget is presented as an
// invisible element with no role, name or children, and it tells of no
// change of what it shows.
#include <QWidget>

namespace brevanto {

// Hides `widget` from assistive technologies; call before it is first shown.
void hideFromAccessibility(QWidget* widget);
bool isHiddenFromAccessibility(const QWidget* widget);

}  // namespace brevanto
