#include "BrevantoApp/Theme/Shadows.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <tuple>

#include "BrevantoApp/Theme/ImageBlur.h"
#include "BrevantoApp/Theme/RecentCache.h"

namespace brevanto::Theme {

namespace {

constexpr double kPi = 3.14159265358979323846;
double radians(double degrees) { return degrees * kPi / 180; }

// One corner in a frame of its own: `along` runs from the corner back along
// the side the outline arrives on, `across` from the corner along the side it
// leaves on; the corner point is (0, 0).
struct CornerFrame {
    QPointF corner, along, across;
    QPointF at(double a, double b) const { return corner + along * a + across * b; }
};

// Appends one corner to `path` (whose current point is where the corner
// starts, `extent` from the corner).
void appendCorner(QPainterPath& path, const CornerFrame& f, const ContinuousCorner& c) {
    const double r = c.radius;
    if (r <= 0) {
        path.lineTo(f.corner);
        return;
    }
    const double xi = c.smoothing;
    const double p = c.extent;
    const double arcDegrees = 90 * (1 - xi);
    const double arcChord = std::sin(radians(arcDegrees / 2)) * r * std::sqrt(2.0);
    const double alpha = (90 - arcDegrees) / 2;
    const double tangentLength = r * std::tan(radians(alpha / 2));
    const double beta = 45 * xi;
    const double c1 = tangentLength * std::cos(radians(beta));
    const double d = c1 * std::tan(radians(beta));
    const double b = std::max(0.0, (p - arcChord - c1 - d) / 3);
    const double a = 2 * b;

    // Out of the first side: a Bézier whose controls lie on the side.
    const QPointF arcStart = f.at(p - a - b - c1, d);
    if (xi > 0) path.cubicTo(f.at(p - a, 0), f.at(p - a - b, 0), arcStart);
    // The arc, about the circle of radius r touching both sides, as one cubic.
    const QPointF centre = f.at(r, r);
    const QPointF arcEnd = f.at(d, p - a - b - c1);
    const double k = 4.0 / 3.0 * std::tan(radians(arcDegrees) / 4);
    const auto tangent = [&](const QPointF& point) {
        const QPointF radial = (point - centre) / r;
        QPointF t(-radial.y(), radial.x());
        const QPointF chord = arcEnd - arcStart;
        if (t.x() * chord.x() + t.y() * chord.y() < 0) t = -t;
        return t;
    };
    if (arcDegrees > 0) path.cubicTo(arcStart + tangent(arcStart) * k * r, arcEnd - tangent(arcEnd) * k * r, arcEnd);
    // Into the second side.
    if (xi > 0) path.cubicTo(f.at(0, p - a - b), f.at(0, p - a), f.at(0, p));
}

}  // namespace

ContinuousCorner fitContinuousCorner(const QRectF& rect, double radius, double smoothing) {
    const double room = std::max(0.0, std::min(rect.width(), rect.height()) / 2);
    const double r = std::isfinite(radius) ? std::clamp(radius, 0.0, room) : 0.0;
    double xi = std::isfinite(smoothing) ? std::clamp(smoothing, 0.0, 1.0) : 0.0;
    // Where the sides are too short for the full ease, the corner eases less.
    if (r > 0 && (1 + xi) * r > room) xi = std::max(0.0, room / r - 1);
    return {r, xi, (1 + xi) * r};
}

QPainterPath continuousRoundedRect(const QRectF& rect, double radius, double smoothing) {
    QPainterPath path;
    if (!(rect.width() > 0) || !(rect.height() > 0)) return path;
    const ContinuousCorner c = fitContinuousCorner(rect, radius, smoothing);
    const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    const double e = c.extent;
    path.moveTo(l + e, t);
    path.lineTo(r - e, t);
    appendCorner(path, {QPointF(r, t), QPointF(-1, 0), QPointF(0, 1)}, c);
    path.lineTo(r, b - e);
    appendCorner(path, {QPointF(r, b), QPointF(0, -1), QPointF(-1, 0)}, c);
    path.lineTo(l + e, b);
    appendCorner(path, {QPointF(l, b), QPointF(1, 0), QPointF(0, -1)}, c);
    path.lineTo(l, t + e);
    appendCorner(path, {QPointF(l, t), QPointF(0, 1), QPointF(1, 0)}, c);
    path.closeSubpath();
    return path;
}

double SurfaceShape::radiusIn(const QRectF& rect) const {
    const double half = std::max(0.0, std::min(rect.width(), rect.height()) / 2);
    return capsule_ ? half : std::clamp(radius_, 0.0, half);
}

QPainterPath SurfaceShape::path(const QRectF& rect) const { return continuousRoundedRect(rect, radiusIn(rect)); }

QPainterPath SurfaceShape::insetPath(const QRectF& rect, double inset) const {
    const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    return continuousRoundedRect(inner, std::max(0.0, radiusIn(rect) - inset));
}

ShadowSpec shadowSpec(Elevation elevation) {
    switch (elevation) {
        case Elevation::low: return {QColor::fromRgbF(0, 0, 0, 0.06f), 2, 1};
        case Elevation::medium: return {QColor::fromRgbF(0, 0, 0, 0.10f), 6, 2};
        case Elevation::high: return {QColor::fromRgbF(0, 0, 0, 0.16f), 12, 4};
    }
    return {QColor::fromRgbF(0, 0, 0, 0.10f), 6, 2};
}

namespace {

// The shadow's blur radius is read as twice the Gaussian's deviation, as
// layered shadows on the desktop are; three deviations hold all visible ink.
double sigmaOf(const ShadowSpec& spec) { return spec.blurRadius / 2; }
double spreadOf(const ShadowSpec& spec) { return std::ceil(3 * sigmaOf(spec)); }

// One mask: a rounded square with a one-pixel straight middle, blurred, in
// device pixels. `corner` is the device size of each corner slice.
struct Mask {
    QImage image;
    int corner;
};

struct MaskKey {
    double radius;
    double smoothing;
    Elevation elevation;
    double dpr;
    bool operator==(const MaskKey&) const = default;
};

Mask buildMask(const MaskKey& key) {
    const ShadowSpec spec = shadowSpec(key.elevation);
    const double spread = spreadOf(spec);
    const int corner = int(std::ceil((spread + (1 + key.smoothing) * key.radius) * key.dpr));
    const int side = 2 * corner + 1;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(spec.color);
        const double inset = spread * key.dpr;
        p.drawPath(continuousRoundedRect(QRectF(inset, inset, side - 2 * inset, side - 2 * inset),
                                         key.radius * key.dpr, key.smoothing));
    }
    gaussianBlur(image, sigmaOf(spec) * key.dpr, BlurEdges::transparent);
    return {image, corner};
}

struct Cache {
    std::mutex mutex;
    RecentCache<MaskKey, Mask> masks{ShadowCache::kCapacity};
    std::size_t builds = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

Mask maskFor(const MaskKey& key) {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    return c.masks.get(key, [&] {
        ++c.builds;
        return buildMask(key);
    });
}

// Draws the nine slices of `mask` over `target` (points).
void drawNineSlice(QPainter& painter, const Mask& mask, const QRectF& target, double dpr) {
    const int c = mask.corner;
    const int s = mask.image.width();
    const double cp = c / dpr;  // corner size in points
    const double xs[] = {target.left(), target.left() + cp, target.right() - cp, target.right()};
    const double ys[] = {target.top(), target.top() + cp, target.bottom() - cp, target.bottom()};
    const int sx[] = {0, c, c + 1, s};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRectF dst(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1]));
            const QRectF src(QPointF(sx[col], sx[row]), QPointF(sx[col + 1], sx[row + 1]));
            if (dst.width() > 0 && dst.height() > 0) painter.drawImage(dst, mask.image, src);
        }
    }
}

}  // namespace

QMarginsF shadowMargins(Elevation elevation) {
    const ShadowSpec spec = shadowSpec(elevation);
    const double spread = spreadOf(spec);
    return {spread, std::max(0.0, spread - spec.yOffset), spread, spread + spec.yOffset};
}

void paintPanelShadow(QPainter& painter, const QRectF& shapeRect, double cornerRadius, Elevation elevation) {
    if (shapeRect.width() <= 0 || shapeRect.height() <= 0) return;
    const ShadowSpec spec = shadowSpec(elevation);
    const double spread = spreadOf(spec);
    const double dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // The corner as it fits the shape, so the shadow follows the outline.
    const ContinuousCorner fit = fitContinuousCorner(shapeRect, cornerRadius);
    // Radii are kept to a quarter point so near-equal capsules share a mask.
    const double radius = std::floor(fit.radius * 4) / 4;
    const MaskKey key{radius, std::floor(fit.smoothing * 64) / 64, elevation, dpr};
    const Mask mask = maskFor(key);
    const QRectF target = shapeRect.translated(0, spec.yOffset).adjusted(-spread, -spread, spread, spread);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    drawNineSlice(painter, mask, target, dpr);
    painter.restore();
}

std::size_t ShadowCache::size() {
    std::lock_guard lock(cache().mutex);
    return cache().masks.size();
}

std::size_t ShadowCache::builds() {
    std::lock_guard lock(cache().mutex);
    return cache().builds;
}

void ShadowCache::clear() {
    std::lock_guard lock(cache().mutex);
    cache().masks.clear();
}

PanelShadow::PanelShadow(QWidget* target, Elevation elevation, SurfaceShape shape)
    : QWidget(target != nullptr ? target->parentWidget() : nullptr),
      target_(target),
      elevation_(elevation),
      shape_(shape) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (target != nullptr) target->installEventFilter(this);
    follow();
}

void PanelShadow::setElevation(Elevation elevation) {
    if (elevation_ == elevation) return;
    elevation_ = elevation;
    follow();
    update();
}

void PanelShadow::setShape(SurfaceShape shape) {
    if (shape_ == shape) return;
    shape_ = shape;
    update();
}

bool PanelShadow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            // A target hidden before its window was ever on screen gets no
            // Hide, only HideToParent; missing it would leave the shadow
            // showing where the target first sat.
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
            case QEvent::ZOrderChange:
            case QEvent::ParentChange: follow(); break;
            default: break;
        }
    }
    return false;
}

void PanelShadow::follow() {
    if (target_ == nullptr) {
        hide();
        return;
    }
    if (parentWidget() != target_->parentWidget()) setParent(target_->parentWidget());
    const QMarginsF m = shadowMargins(elevation_);
    const QMargins whole(int(std::ceil(m.left())), int(std::ceil(m.top())), int(std::ceil(m.right())),
                         int(std::ceil(m.bottom())));
    setGeometry(target_->geometry().marginsAdded(whole));
    setVisible(target_->isVisibleTo(target_->parentWidget()) && target_->parentWidget() != nullptr);
    stackUnder(target_);
}

void PanelShadow::paintEvent(QPaintEvent*) {
    if (target_ == nullptr) return;
    QPainter painter(this);
    const QRectF shapeRect(target_->geometry().translated(-geometry().topLeft()));
    paintPanelShadow(painter, shapeRect, shape_.radiusIn(shapeRect), elevation_);
}

}  // namespace brevanto::Theme
