#pragma once
// Soft shadows by elevation. Each is a blurred rounded-rectangle mask made once
// per corner radius, elevation and pixel ratio and nine-sliced to any size;
// never a QGraphicsDropShadowEffect (which re-renders and re-blurs on every
// repaint).
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <cstddef>

#include "BrevantoApp/Theme/Palette.h"

namespace brevanto::Theme {

// The outline of a surface: a rounded rectangle, or a capsule (fully rounded
// ends). Corners are circular arcs.
class SurfaceShape {
public:
    static SurfaceShape roundedRect(double cornerRadius) { return SurfaceShape(cornerRadius, false); }
    static SurfaceShape capsule() { return SurfaceShape(0, true); }

    // The corner radius used in `rect`: never more than half its shorter side.
    double radiusIn(const QRectF& rect) const;
    QPainterPath path(const QRectF& rect) const;
    // The same outline moved `inset` inwards on every side.
    QPainterPath insetPath(const QRectF& rect, double inset) const;
    bool operator==(const SurfaceShape&) const = default;

private:
    SurfaceShape(double radius, bool capsule) : radius_(radius), capsule_(capsule) {}
    double radius_;
    bool capsule_;
};

enum class Elevation { low, medium, high };

struct ShadowSpec {
    QColor color;       // black at the elevation's opacity
    double blurRadius;  // points
    double yOffset;     // points, downward
};
ShadowSpec shadowSpec(Elevation elevation);

// How far a shadow reaches beyond its shape on each side (blur spread plus
// the offset below), in points.
QMarginsF shadowMargins(Elevation elevation);

// Paints the shadow of a rounded rectangle `shapeRect` (corner radius
// `cornerRadius`) from the cache.
void paintPanelShadow(QPainter& painter, const QRectF& shapeRect, double cornerRadius, Elevation elevation);

// The cached masks, least recently used first out.
class ShadowCache {
public:
    static constexpr std::size_t kCapacity = 32;
    static std::size_t size();
    // Masks built since the process started (tests count rebuilds).
    static std::size_t builds();
    static void clear();
};

// The shadow of a sibling widget, drawn behind it: it follows the widget's
// geometry and visibility, stays below it, and takes no pointer events, so a
// click on the shadow reaches whatever lies under it.
class PanelShadow final : public QWidget {
    Q_OBJECT
public:
    PanelShadow(QWidget* target, Elevation elevation, SurfaceShape shape);
    void setElevation(Elevation elevation);
    void setShape(SurfaceShape shape);
    Elevation elevation() const { return elevation_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    QPointer<QWidget> target_;
    Elevation elevation_;
    SurfaceShape shape_;
};

}  // namespace brevanto::Theme
