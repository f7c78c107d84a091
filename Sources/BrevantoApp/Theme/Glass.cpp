/*
 * Composes and caches the glass image of each surface. composeGlass paints one image from a
 * GlassInputs: either the opaque card fill, or the material layers (the sampled backdrop or
 * underlying glass, tint, wash or well, frost and the dark rim), and then the inner border.
 * GlassBackground::composed gathers every input into a Key and recomposes only when that key
 * differs from the last one. A surface lying on another GlassSurface first asks that surface's
 * glass for its image, so composition runs down to the surface on the backdrop. Each recomposition
 * takes a fresh generation, which surfaces above keep in their key so they rebuild with it.
 */
#include "BrevantoApp/Theme/Glass.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <atomic>
#include <cmath>

#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Theme/EnvironmentValues.h"
#include "Platform/AccessibilitySettings.h"
#include "Platform/Appearance.h"

namespace brevanto::Theme {

namespace {

constexpr double kTintOpacity = 0.12;
constexpr double kFrostOpacity = 0.85;
constexpr const char* kWindowBackdrop = "brevanto.windowBackdrop";
// The dark glass's rim: white at these opacities along its top and bottom.
constexpr double kRimTopOpacity = 0.20;
constexpr double kRimBottomOpacity = 0.05;

// Shared by every GlassBackground; starting at 1 means a composed image never reports 0, the value
// of a background that has not composed yet. Relaxed order is enough because only uniqueness
// matters.
std::atomic<std::uint64_t> nextGlassGeneration{1};

}  // namespace

// Example: reduceTransparency true with increasedContrast false gives the solid variant with no
// tint or frost and the hairline at 0.5 points.
GlassTreatment glassTreatment(bool reduceTransparency, bool increasedContrast) {
    const AdaptiveColor border =
        increasedContrast ? adaptive(withOpacity(primary().light, 0.35), withOpacity(primary().dark, 0.35)) : hairline();
    const double width = increasedContrast ? 1.0 : 0.5;
    if (reduceTransparency) return {GlassTreatment::Variant::solid, false, false, border, width};
    return {GlassTreatment::Variant::material, true, true, border, width};
}

GlassTreatment currentGlassTreatment() {
    const auto settings = accessibility::currentAccessibilitySettings();
    return glassTreatment(settings->reduceTransparency(), settings->increasedContrast());
}

// Light: white over the backdrop. Dark: a grey that lifts the backdrop while
// secondary text keeps 4.5:1 on it over every scene.
const AdaptiveColor& glassWash() {
    static const AdaptiveColor c = adaptive(QColor(255, 255, 255, 110), QColor(66, 66, 72, 128));
    return c;
}

const AdaptiveColor& glassWell() {
    static const AdaptiveColor c = adaptive(QColor(0, 0, 0, 18), QColor(255, 255, 255, 20));
    return c;
}

QImage composeGlass(const GlassInputs& in) {
    // An empty part composes the whole surface.
    const QRectF part = in.part.isEmpty() ? QRectF(QPointF(0, 0), in.size) : in.part;
    // Rounded up so a partial pixel is kept: 100.3 points at ratio 2 is 200.6, so 201 pixels.
    const QSize pixels(int(std::ceil(part.width() * in.devicePixelRatio)),
                       int(std::ceil(part.height() * in.devicePixelRatio)));
    // A null image, which paint() then draws as nothing.
    if (pixels.isEmpty()) return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(in.devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Everything below is drawn in whole-surface coordinates; the shift puts the part's top left
    // at the image origin, so a part matches the same pixels of a whole composition.
    p.translate(-part.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    const QRectF rect(QPointF(0, 0), in.size);
    const QPainterPath outline = in.shape.path(rect);
    const GlassTreatment& t = in.treatment;

    if (t.variant == GlassTreatment::Variant::solid) {
        p.fillPath(outline, cardBackground().resolve(in.dark));
    } else {
        p.save();
        p.setClipPath(outline);
        if (in.behind != nullptr && !in.behind->isNull() && in.behindRect.isValid()) {
            // Scales the sampled rectangle of `behind` onto the surface; the frost is smaller than
            // the backdrop, so this enlarges it.
            p.drawImage(rect, *in.behind, in.behindRect);
        }
        if (t.showsTint && in.tint && in.tint->isValid()) p.fillRect(rect, withOpacity(*in.tint, kTintOpacity));
        if (in.nested) {
            // The surface beneath is already frosted: a second wash would
            // make this one vanish into it.
            p.fillRect(rect, glassWell().resolve(in.dark));
        } else {
            p.fillRect(rect, glassWash().resolve(in.dark));
            // The same rule as EnvironmentValues::setGlassFrost: NaN counts as none and the rest
            // is held to 0…1.
            const double frost = std::isnan(in.frost) ? 0.0 : std::clamp(in.frost, 0.0, 1.0);
            if (t.showsFrost && frost > 0) {
                p.fillRect(rect, withOpacity(cardBackground().resolve(in.dark), frost * kFrostOpacity));
            }
        }
        p.restore();
        // Drawn after the clip is restored; insetting the path by half the 1-point pen keeps the
        // stroke inside the outline anyway.
        if (in.dark && !in.nested) {
            // Light catching the top edge, fading down the sides.
            QLinearGradient rim(rect.topLeft(), rect.bottomLeft());
            rim.setColorAt(0, QColor::fromRgbF(1, 1, 1, float(kRimTopOpacity)));
            // The opacity falls from the top value to the bottom value by halfway down, then stays
            // there.
            rim.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, float(kRimBottomOpacity)));
            rim.setColorAt(1, QColor::fromRgbF(1, 1, 1, float(kRimBottomOpacity)));
            QPen pen(QBrush(rim), 1.0);
            p.strokePath(in.shape.insetPath(rect, 0.5), pen);
        }
    }
    if (t.borderWidth > 0) {
        // Inside the outline: a stroke centred half its width in.
        QPen pen(t.border.resolve(in.dark), t.borderWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        // Example: a 1-point border is stroked on a path inset by 0.5, covering 0 to 1 point
        // inside the outline.
        p.strokePath(in.shape.insetPath(rect, t.borderWidth / 2), pen);
    }
    return image;
}

// Starts at `widget` itself and stops at its window; a null widget skips the walk and returns null
// below.
AmbientBackdrop* backdropBehind(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* backdrop = qobject_cast<AmbientBackdrop*>(const_cast<QWidget*>(w))) return backdrop;
        if (w->isWindow()) break;
    }
    if (widget == nullptr) return nullptr;
    const QVariant registered = widget->window()->property(kWindowBackdrop);
    // Null when no backdrop was registered or the stored object is not an AmbientBackdrop.
    return qobject_cast<AmbientBackdrop*>(registered.value<QObject*>());
}

void setBackdropForWindow(QWidget* window, AmbientBackdrop* backdrop) {
    if (window == nullptr) return;
    // The window keeps only a pointer and does not own the backdrop; passing null stores a null
    // pointer.
    window->setProperty(kWindowBackdrop, QVariant::fromValue<QObject*>(backdrop));
}

GlassSurface* glassBeneath(const QWidget* widget) {
    if (widget == nullptr || widget->isWindow()) return nullptr;
    for (QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget()) {
        // Reaching the backdrop before any surface means the widget lies on the backdrop itself.
        if (qobject_cast<AmbientBackdrop*>(w) != nullptr) return nullptr;
        if (auto* surface = qobject_cast<GlassSurface*>(w)) return surface;
        if (w->isWindow()) break;
    }
    return nullptr;
}

// The spacing is ignored and nothing is grouped.
QWidget* glassGroup(QWidget* content, std::optional<double>) { return content; }

GlassBackground::GlassBackground(SurfaceShape shape, std::optional<QColor> tint, bool interactive)
    : shape_(shape), tint_(std::move(tint)), interactive_(interactive) {}

namespace {

// What of `widget` its ancestors leave in sight, in its own coordinates
// (whether or not the window shows).
QRectF unclipped(const QWidget* widget) {
    QRect seen = widget->rect();
    QPoint offset;
    // `offset` is the widget's position in the current ancestor. Example: a 2000-point child at y
    // −300 in a 600-point parent keeps 300…900 of itself.
    for (const QWidget* w = widget; !w->isWindow() && w->parentWidget() != nullptr; w = w->parentWidget()) {
        offset += w->pos();
        seen &= w->parentWidget()->rect().translated(-offset);
    }
    return QRectF(seen);
}

}  // namespace

void GlassBackground::paint(QPainter& painter, const QWidget* host, const QRectF& rect) {
    if (rect.isEmpty()) return;
    const QImage& image = composed(host, rect);
    // The image covers only the composed part, so it is placed at the part's offset within `rect`.
    painter.drawImage(rect.topLeft() + part_.topLeft(), image);
}

QRectF GlassBackground::partToCompose(const QWidget* host, const QRectF& rect) const {
    const QRectF whole(QPointF(0, 0), rect.size());
    if (host == nullptr) return whole;
    // Up to twice its window, a surface is composed whole, once: scrolling
    // it then costs nothing.
    const QSizeF window = host->window()->size();
    // Example: in an 800×600 window a 1200×1000 surface is at most 1600×1200, so it is composed
    // whole.
    if (rect.width() <= 2 * window.width() && rect.height() <= 2 * window.height()) return whole;
    // Larger, the part in sight and a window's size around it, composed
    // again only once the part in sight leaves it.
    const QRectF seen = unclipped(host).intersected(rect).translated(-rect.topLeft());
    // Keeping the previous part while the visible area stays inside it leaves the key unchanged,
    // so scrolling does not recompose.
    if (key_ && !key_->part.isEmpty() && key_->size == rect.size() && key_->part.contains(seen)) return key_->part;
    // With nothing in sight, the window-sized area at the surface's top left is used.
    const QRectF around = seen.isEmpty() ? QRectF(QPointF(0, 0), window) : seen;
    // Example: window 800×600, surface 800×5000, seen at y 1000 with height 600: grown by one
    // window each side and clipped, the part is y 400 to 2200.
    return around.adjusted(-window.width(), -window.height(), window.width(), window.height()).intersected(whole);
}

const QImage& GlassBackground::composed(const QWidget* host, const QRectF& rect) {
    // Read on every paint so an accessibility change alters the key and forces a rebuild.
    const GlassTreatment treatment = currentGlassTreatment();
    // The sampled rectangle, its generation and `nested` stay empty, 0 and false unless something
    // is sampled below; those defaults are part of the comparison.
    Key key{rect.size(),
            host != nullptr ? host->devicePixelRatioF() : 1.0,
            shape_,
            tint_,
            EnvironmentValues::glassFrost(host),
            isDark(host),
            treatment,
            QRectF(),
            0,
            false,
            partToCompose(host, rect)};
    const QImage* behind = nullptr;
    // Only the material samples anything; solid glass ignores what lies beneath it.
    GlassSurface* beneath = treatment.variant == GlassTreatment::Variant::material ? glassBeneath(host) : nullptr;
    if (beneath != nullptr) {
        // On another surface: its glass, where this one covers it.
        const QRectF beneathRect(beneath->rect());
        // Composes the surface beneath first if it is stale; the returned reference is that
        // background's own cached image.
        const QImage& under = beneath->glass().composed(beneath, beneathRect);
        if (!under.isNull()) {
            // Relative to the part of the lower surface that was composed, since `under` covers
            // only that part.
            const QPointF origin = host->mapTo(beneath, rect.topLeft()) - beneath->glass().composedPart().topLeft();
            // Converts points to the lower image's pixels.
            const double scale = under.devicePixelRatio();
            key.behindRect = QRectF(origin * scale, rect.size() * scale);
            key.behindGeneration = beneath->glass().generation();
            key.nested = true;
            behind = &under;
        }
    } else if (treatment.variant == GlassTreatment::Variant::material && host != nullptr) {
        // A backdrop that is the host itself does not sample its own image.
        if (AmbientBackdrop* backdrop = backdropBehind(host); backdrop != nullptr && backdrop != host) {
            const QImage& frostedImage = backdrop->frostedImage();
            const QImage& full = backdrop->image();
            if (!frostedImage.isNull() && !full.isNull()) {
                // The surface's rectangle in the backdrop, then in the frost's pixels.
                const QPointF origin = backdrop->mapFrom(host->window(), host->mapTo(host->window(), rect.topLeft()));
                // Example: a 1000-point-wide backdrop with a 250-pixel frost gives 0.25, so a
                // 200-point surface samples 50 pixels.
                const double toFrost = double(frostedImage.width()) / double(backdrop->width());
                key.behindRect = QRectF(origin * toFrost, rect.size() * toFrost);
                key.behindGeneration = backdrop->generation();
                behind = &frostedImage;
            }
        }
    }
    // The behind generation is in the key, so a changed backdrop or lower glass rebuilds this
    // image even when nothing else moved.
    if (key_ != key) {
        // Built from the key so the stored image always matches the stored key.
        GlassInputs inputs{key.size,   key.dpr,        key.shape,
                           key.tint,   key.frost,      key.dark,
                           key.treatment, behind,      key.behindRect,
                           key.behindGeneration, key.nested, key.part};
        image_ = composeGlass(inputs);
        key_ = key;
        part_ = key.part;
        generation_ = nextGlassGeneration.fetch_add(1, std::memory_order_relaxed);
        ++compositions_;
    }
    return image_;
}

GlassSurface::GlassSurface(SurfaceShape shape, std::optional<QColor> tint, bool interactive, QWidget* parent)
    : QWidget(parent), glass_(shape, std::move(tint), interactive) {
    // The repaint rebuilds the key with the new appearance or treatment, which triggers
    // recomposition.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
    connect(accessibility::accessibilityChanges(), &accessibility::AccessibilityChanges::changed, this,
            qOverload<>(&QWidget::update));
}

// shadow_ is a QPointer, so a shadow already destroyed elsewhere reads as null here.
GlassSurface::~GlassSurface() { delete shadow_; }

void GlassSurface::setShape(SurfaceShape shape) {
    glass_.setShape(shape);
    // Keeps the shadow's outline the same as the glass.
    if (shadow_ != nullptr) shadow_->setShape(shape);
    update();
}

void GlassSurface::setShadow(std::optional<Elevation> elevation) {
    if (!elevation) {
        // The QPointer becomes null after deletion, so a later setShadow creates a new shadow.
        delete shadow_;
        return;
    }
    if (shadow_ == nullptr) {
        // Created with the glass's current shape so both outlines match.
        shadow_ = new PanelShadow(this, *elevation, glass_.shape());
    } else {
        shadow_->setElevation(*elevation);
    }
}

void GlassSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    glass_.paint(painter, this, QRectF(rect()));
}

ContentPlate::ContentPlate(double cornerRadius, QWidget* parent)
    : GlassSurface(SurfaceShape::roundedRect(cornerRadius), std::nullopt, false, parent) {
    // Every content plate has the medium shadow from the start.
    setShadow(Elevation::medium);
}

}  // namespace brevanto::Theme
