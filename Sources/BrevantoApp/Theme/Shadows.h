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

// How far a continuous corner eases into its straight sides, 0 (a circular
// arc) to 1: at 0.6 the curve starts 1.6 radii from the corner and its
// curvature rises gradually instead of jumping where arc and side meet.
inline constexpr double kCornerSmoothing = 0.6;

// The corner of a continuous rounded rectangle as it fits a rectangle: the
// radius and smoothing in force (both reduced when the rectangle is too small
// for them) and how far along each side the corner reaches.
struct ContinuousCorner {
    double radius = 0;
    double smoothing = 0;
    double extent = 0;  // (1 + smoothing) × radius
};
ContinuousCorner fitContinuousCorner(const QRectF& rect, double radius, double smoothing = kCornerSmoothing);

// The one builder of rounded outlines: a rectangle with continuous
// (smoothly curved) corners of `radius`. Each corner is a Bézier ease out of
// the side, a short circular arc and a Bézier back into the next side; at
// smoothing 0, or when the rectangle leaves no room (a capsule's ends), it is
// the plain circular corner.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius, double smoothing = kCornerSmoothing);

// The outline of a surface: a rounded rectangle with continuous corners, or a
// capsule (fully rounded ends).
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
