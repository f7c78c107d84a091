/*
 * Turns a BackdropScene into pixels and keeps them cached in a widget. paintBackdrop lays down the
 * sweep, then each layer in the scene's order, then the vignette. Each part goes to a helper that
 * maps unit points onto the rectangle. renderPreciseBackdrop runs this into a 16-bit image and
 * renderBackdrop dithers it down. Speckle layers are scaled by planSpeckles and placed by
 * SpeckleShape, which reseeds its SplitMix64 on every call so the specks repeat exactly.
 * AmbientBackdrop keys its image on scene, appearance, texture scale, size and pixel ratio, and
 * stamps each new picture with a process-wide generation that frostedImage compares to know when
 * its blurred copy is stale.
 */
#include "BrevantoApp/Theme/AmbientBackdrop.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "BrevantoApp/Theme/EnvironmentValues.h"
#include "BrevantoApp/Theme/ImageBlur.h"
#include "BrevantoApp/Theme/ImageDither.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// Doubles hold every integer up to 2^53 exactly, so a numerator divided by this loses nothing.
constexpr std::uint64_t kTwo53 = std::uint64_t(1) << 53;
// (2^64 − (2^53 + 1)) mod (2^53 + 1): below it a product's low half is biased.
constexpr std::uint64_t kRejectBelow = 9007199254738945ULL;

// Texture scales beyond this add no visible density, only work.
constexpr double kMaxTextureScale = 16;

QColor inkColor(const BackdropInk& ink, bool dark) { return ink.color().resolve(dark); }

// Same colour with alpha 0, so a gradient fades the ink out instead of passing through another
// colour.
QColor clearOf(const QColor& c) {
    QColor clear = c;
    clear.setAlphaF(0);
    return clear;
}

// Draws in the unit square of `rect`, so circles there are ellipses stretched
// to the rectangle. `area` (unit coordinates) is the part that gets ink.
void fillUnitRadial(QPainter& painter, const QRectF& rect, const QRadialGradient& gradient,
                    const QRectF& area = QRectF(0, 0, 1, 1)) {
    // Clipping to the unit square keeps the fill inside rect; a glow box lying wholly outside,
    // e.g. centre (2, 2) and radius 0.5 giving 1.5…2.5, is empty and returns early.
    const QRectF inside = area & QRectF(0, 0, 1, 1);
    if (inside.isEmpty()) return;
    // The translate and scale must not leak into later layers, which are drawn in points.
    painter.save();
    painter.translate(rect.topLeft());
    painter.scale(rect.width(), rect.height());
    painter.fillRect(inside, gradient);
    painter.restore();
}

// On a 200×100 rect at (10, 20), the unit point (0.5, 1) maps to (110, 120).
QPointF unitPoint(const QRectF& rect, const QPointF& p) {
    return {rect.left() + p.x() * rect.width(), rect.top() + p.y() * rect.height()};
}

void paintSweep(QPainter& painter, const QRectF& rect, const BackdropSweep& sweep, bool dark) {
    // The axis runs straight down the centre column, so the colour depends only on y.
    QLinearGradient gradient(unitPoint(rect, {0.5, 0}), unitPoint(rect, {0.5, 1}));
    gradient.setStops({{0, inkColor(sweep.top, dark)},
                       {std::clamp(sweep.middleLocation, 0.0, 1.0), inkColor(sweep.middle, dark)},
                       {1, inkColor(sweep.bottom, dark)}});
    painter.fillRect(rect, gradient);
}

void paintGlow(QPainter& painter, const QRectF& rect, const BackdropGlow& glow, bool dark) {
    const QColor ink = inkColor(glow.ink, dark);
    QRadialGradient gradient(glow.center, glow.endRadiusFraction);
    gradient.setStops({{0, ink}, {1, clearOf(ink)}});
    // Beyond its end radius a glow is clear: only its bounding box is filled.
    const double r = glow.endRadiusFraction;
    fillUnitRadial(painter, rect, gradient, QRectF(glow.center.x() - r, glow.center.y() - r, 2 * r, 2 * r));
}

void paintBand(QPainter& painter, const QRectF& rect, const BackdropBand& band, bool dark) {
    const QColor ink = inkColor(band.ink, dark);
    QLinearGradient gradient(unitPoint(rect, band.start), unitPoint(rect, band.end));
    // Beyond its outer stops the gradient keeps the clear end colours, so the band fades out both
    // ways; centre 0.8 and width 0.13 give stops 0.67, 0.8 and 0.93.
    gradient.setStops({{std::max(0.0, band.center - band.width), clearOf(ink)},
                       {std::clamp(band.center, 0.0, 1.0), ink},
                       {std::min(band.center + band.width, 1.0), clearOf(ink)}});
    painter.fillRect(rect, gradient);
}

// One soft speck: the disc filled into a small image of its own, blurred and
// laid down at its device position, so the blur costs the speck's few pixels
// rather than a pass over the whole backdrop.
void paintSoftDisc(QPainter& painter, const SpeckleShape::Disc& disc, const QColor& ink, double blurPoints,
                   double dpr) {
    // The work is in device pixels: a 0.7-point blur at ratio 2 gives sigma 1.4 and margin
    // ceil(4.2) + 1 = 6, room for the blur to fade before the sprite's edge.
    const double sigma = blurPoints * dpr;
    const int margin = int(std::ceil(3 * sigma)) + 1;
    // The device transform includes the world transform and the pixel ratio, so this is the disc
    // centre in device pixels.
    const QPointF device = painter.deviceTransform().map(disc.center);
    const double r = disc.radius * dpr;
    // Flooring puts the sprite's origin on a whole pixel, so its pixels line up with the target's.
    const int left = int(std::floor(device.x() - r)) - margin;
    const int top = int(std::floor(device.y() - r)) - margin;
    // The two spare pixels absorb the centre's fractional offset; a 2-pixel radius with margin 6
    // gives 4 + 12 + 2 = 18.
    const int side = int(std::ceil(2 * r)) + 2 * margin + 2;
    QImage sprite(side, side, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    {
        QPainter p(&sprite);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(device.x() - left, device.y() - top), r, r);
    }
    Theme::gaussianBlur(sprite, sigma, Theme::BlurEdges::transparent);
    // With the sprite's ratio set and the world transform cleared, placing it at left/dpr points
    // covers exactly the device pixels it was laid out against, whatever transform the caller had.
    sprite.setDevicePixelRatio(dpr);
    painter.save();
    painter.resetTransform();
    painter.drawImage(QPointF(left / dpr, top / dpr), sprite);
    painter.restore();
}

void paintSpeckles(QPainter& painter, const QRectF& rect, const BackdropSpeckles& layer, bool dark,
                   double textureScale) {
    const SpecklePlan plan = planSpeckles(layer, textureScale);
    const QColor ink = inkColor(layer.ink, dark);
    // Sharp specks take a single path fill rather than one sprite each.
    if (plan.blur <= 0) {
        painter.fillPath(plan.shape.path(rect), ink);
        return;
    }
    // A painter without a device is treated as ratio 1.
    const double dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    for (const auto& disc : plan.shape.discs(rect)) paintSoftDisc(painter, disc, ink, plan.blur, dpr);
}

void paintVignette(QPainter& painter, const QRectF& rect, const BackdropVignette& vignette, bool dark) {
    const QColor ink = inkColor(vignette.ink, dark);
    QRadialGradient gradient(QPointF(0.5, 0.5), 0.78);
    gradient.setStops({{std::clamp(vignette.fadeStart, 0.0, 1.0), clearOf(ink)}, {1, ink}});
    fillUnitRadial(painter, rect, gradient);
}

std::atomic<std::uint64_t> nextGeneration{1};

}  // namespace

// Adds a fixed increment to the state and scrambles the sum with xor-shifts and multiplies, so
// each output depends only on the seed and how many calls came before.
std::uint64_t SplitMix64::next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t SplitMix64::nextUnitNumerator() {
    using Wide = unsigned __int128;
    // The high 64 bits of x·(2^53 + 1) run from 0 to 2^53: x = 2^64 − 1 gives exactly 2^53.
    Wide product = Wide(next()) * (kTwo53 + 1);
    while (std::uint64_t(product) < kRejectBelow) product = Wide(next()) * (kTwo53 + 1);
    return std::uint64_t(product >> 64);
}

// Both operands are exact doubles, so the result is exactly k/2^53, and 1.0 itself can occur.
double SplitMix64::nextUnit() { return double(nextUnitNumerator()) / double(kTwo53); }

std::vector<SpeckleShape::Disc> SpeckleShape::discs(const QRectF& rect) const {
    std::vector<Disc> out;
    // The negated tests also reject a NaN width or height.
    if (count <= 0 || !(rect.width() > 0) || !(rect.height() > 0)) return out;
    const double hi = upper, lo = lower;
    // Centres keep `upper` from each edge: a 100×50 rect with upper 2 puts x in left+2…left+98. A
    // rect narrower than 2·upper gives 0, putting every centre at left+upper.
    const double usableWidth = std::max(0.0, rect.width() - 2 * hi);
    const double usableHeight = std::max(0.0, rect.height() - 2 * hi);
    // A fresh generator on each call makes discs() and path() agree for the same rect.
    SplitMix64 generator(seed);
    out.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const double ux = generator.nextUnit();
        const double uy = generator.nextUnit();
        double r = lo;
        // A fixed radius draws nothing, so each disc then takes two draws instead of three;
        // whether lower equals upper changes the placement of every disc after the first.
        if (lo != hi) {
            const std::uint64_t m = generator.nextUnitNumerator();
            // The top numerator maps straight to hi, because lo + (hi − lo)·1.0 can round away
            // from hi.
            r = m == kTwo53 ? hi : lo + (hi - lo) * double(m) / double(kTwo53);
        }
        out.push_back({QPointF(rect.left() + hi + usableWidth * ux, rect.top() + hi + usableHeight * uy), r});
    }
    return out;
}

QPainterPath SpeckleShape::path(const QRectF& rect) const {
    QPainterPath p;
    // Winding fill keeps overlapping discs solid; the default odd-even rule would leave holes
    // where two discs overlap.
    p.setFillRule(Qt::WindingFill);
    for (const Disc& d : discs(rect)) {
        p.addEllipse(QRectF(d.center.x() - d.radius, d.center.y() - d.radius, 2 * d.radius, 2 * d.radius));
    }
    return p;
}

SpecklePlan planSpeckles(const BackdropSpeckles& layer, double textureScale) {
    // A non-finite scale counts as 0.
    const double s = std::isfinite(textureScale) ? std::clamp(textureScale, 0.0, kMaxTextureScale) : 0.0;
    // Scale 0.5 turns 380 specks of radius 0.4–1.1 with blur 0.7 into 190 specks of radius 0.3
    // (raised from 0.2) to 0.55 with blur 0.35. Above 1 only the count grows: scale 2 gives 760
    // full-size specks.
    const double k = std::min(s, 1.0);
    const double lo = std::max(layer.radiusLower * k, 0.3);
    // Raising hi to lo keeps the range from inverting.
    const double hi = std::max(layer.radiusUpper * k, lo);
    // Even at scale 0 one speck remains.
    const int n = std::max(1, int(std::round(s * layer.count)));  // halves away from zero
    return {SpeckleShape{n, layer.seed, lo, hi}, layer.blur * k};
}

void paintBackdrop(QPainter& painter, const QRectF& rect, BackdropScene scene, bool dark, double textureScale) {
    if (rect.isEmpty()) return;
    // Restoring afterwards returns the caller's render hints and pen.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The opaque sweep goes first and the vignette last, so the vignette also darkens every layer.
    paintSweep(painter, rect, scene.sweep(), dark);
    for (const BackdropLayer& layer : scene.layers()) {
        if (const auto* glow = std::get_if<BackdropGlow>(&layer)) {
            paintGlow(painter, rect, *glow, dark);
        } else if (const auto* band = std::get_if<BackdropBand>(&layer)) {
            paintBand(painter, rect, *band, dark);
        } else if (const auto* speckles = std::get_if<BackdropSpeckles>(&layer)) {
            paintSpeckles(painter, rect, *speckles, dark, textureScale);
        }
    }
    if (const auto vignette = scene.vignette()) paintVignette(painter, rect, *vignette, dark);
    painter.restore();
}

QImage renderPreciseBackdrop(BackdropScene scene, bool dark, QSize size, double devicePixelRatio,
                             double textureScale) {
    // Rejects NaN ratios too; such calls return a null image.
    if (size.isEmpty() || !(devicePixelRatio > 0)) return {};
    // Pixel size rounds up so the image covers the area: 101×50 points at ratio 1.5 is 152×75
    // pixels.
    QImage image(QSize(int(std::ceil(size.width() * devicePixelRatio)), int(std::ceil(size.height() * devicePixelRatio))),
                 QImage::Format_RGBA64_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::black);
    QPainter painter(&image);
    // The rect is in points; the image's ratio scales the painter to pixels.
    paintBackdrop(painter, QRectF(QPointF(0, 0), QSizeF(size)), scene, dark, textureScale);
    return image;
}

QImage renderBackdrop(BackdropScene scene, bool dark, QSize size, double devicePixelRatio, double textureScale) {
    return Theme::ditheredToRgb32(renderPreciseBackdrop(scene, dark, size, devicePixelRatio, textureScale));
}

AmbientBackdrop::AmbientBackdrop(std::optional<BackdropScene> explicitScene, double textureScale, QWidget* parent)
    : QWidget(parent), explicitScene_(explicitScene), textureScale_(textureScale) {
    // The cached picture is opaque and covers the widget, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // An appearance change only schedules a repaint; currentKey then sees the new appearance and
    // image() redraws. qOverload picks the argument-free update().
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void AmbientBackdrop::setExplicitScene(std::optional<BackdropScene> scene) {
    // An equal value skips the repaint.
    if (explicitScene_ == scene) return;
    explicitScene_ = scene;
    update();
}

void AmbientBackdrop::setTextureScale(double textureScale) {
    if (textureScale_ == textureScale) return;
    textureScale_ = textureScale;
    update();
}

BackdropScene AmbientBackdrop::scene() const {
    return explicitScene_ ? *explicitScene_ : Theme::EnvironmentValues::backdropScene(this);
}

AmbientBackdrop::Key AmbientBackdrop::currentKey() const {
    // The pixel ratio is in the key, so moving to a screen with another scale redraws.
    return {scene(), Theme::isDark(this), textureScale_, size(), devicePixelRatioF()};
}

const QImage& AmbientBackdrop::image() {
    const Key key = currentKey();
    // key_ starts empty, so the first call always renders.
    if (key_ != key) {
        image_ = renderBackdrop(key.scene, key.dark, key.size, key.dpr, key.textureScale);
        key_ = key;
        // Relaxed order suffices: callers need only distinct values across widgets.
        generation_ = nextGeneration.fetch_add(1, std::memory_order_relaxed);
        ++renderCount_;
    }
    // The reference stays valid until the next redraw replaces image_.
    return image_;
}

const QImage& AmbientBackdrop::frostedImage() {
    // Called for its side effect of bringing image_ and generation_ up to date.
    image();
    // generation_ is at least 1 after image(), and frostedGeneration_ starts at 0, so the first
    // call always blurs.
    if (frostedGeneration_ != generation_) {
        frosted_ = Theme::frosted(image_);
        frostedGeneration_ = generation_;
    }
    return frosted_;
}

void AmbientBackdrop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), image());
}

}  // namespace brevanto
