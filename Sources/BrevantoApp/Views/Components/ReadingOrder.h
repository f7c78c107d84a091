#pragma once
// The order in which Tab reaches a view's controls: the reading order, top to
// bottom and, along a line, from the leading edge to the trailing one.
//
// Qt's Tab chain is the order in which widgets were made: a row, gauge or
// slider a view adds once data arrives joins the end of its window's chain,
// after everything below it. The reading order comes from the views' own
// structure instead: a widget's children in the order its layout places them
// (a box layout from its leading or top end, a grid or form row by row,
// nested layouts where they stand), then the children no layout places (rows
// a view positions itself), by where they stand. A control whose focus goes
// to a part of its own counts as one stop, a part that hands its focus to
// another control (a time field's text) none; windows a view owns (sheets, a
// picker's list) are not its stops.
#include <QWidget>

#include <vector>

namespace brevanto {

// The controls Tab can stop at in `root` (itself first, when it is one), in
// reading order, hidden and disabled ones included (Tab passes over them
// while they are).
std::vector<QWidget*> tabStopsInReadingOrder(QWidget* root);

// Puts `stops` one right after the other in their window's Tab chain, in this
// order; the first stays where it is. All of them must be in one window.
void chainTabOrder(const std::vector<QWidget*>& stops);

}  // namespace brevanto
