#pragma once
// One of the airflow radar's streamlines: line `index` of `count`, drawn
// across a rectangle from its leading to its trailing edge at
// (index + 1) / (count + 1) of its height, as one cubic that bends by a tenth
// of the height (down first for even lines, up first for odd ones) and ends
// at the height it started from. A change of its fields is drawn at once, not
// interpolated.
#include <QPainterPath>
#include <QRectF>

namespace brevanto {

struct StreamlineShape {
    int index = 0;
    int count = 1;

    // The open path of the line across `rect`.
    QPainterPath path(const QRectF& rect) const;
};

}  // namespace brevanto
