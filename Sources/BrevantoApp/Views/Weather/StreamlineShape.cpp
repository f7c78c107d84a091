/*
 * Builds one streamline as a single cubic across the rectangle. It starts and ends at (index + 1)
 * / (count + 1) of the height, with control points 35 % in from each side, pulled ±10 % of the
 * height in opposite directions.
 */
#include "BrevantoApp/Views/Weather/StreamlineShape.h"

#include <QPointF>

namespace brevanto {

QPainterPath StreamlineShape::path(const QRectF& rect) const {
    // Index 0 of 3 lies at 1/4 of the height and index 2 at 3/4.
    const double f = double(index + 1) / double(count + 1);
    const double y = rect.top() + f * rect.height();
    const double bend = (index % 2 == 0 ? 0.1 : -0.1) * rect.height();
    QPainterPath line(QPointF(rect.left(), y));
    line.cubicTo(QPointF(rect.left() + 0.35 * rect.width(), y + bend),
                 QPointF(rect.right() - 0.35 * rect.width(), y - bend), QPointF(rect.right(), y));
    return line;
}

}  // namespace brevanto
