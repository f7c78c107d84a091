#pragma once
// The glass surface every card, plate and control sits on. Normally it is a
// frosted material: the backdrop behind the surface, blurred (a quarter-size
// copy the backdrop keeps), an optional 12 % tint, a translucent wash and the
// user's frost, with a hairline border inside the outline. In the dark
// appearance the wash lifts the backdrop (a card reads as a surface, not a
// hole) and a light rim catches the top edge. Glass laid on other glass (a
// slider in a card) sees the surface beneath it, not the backdrop, and sits in
// a well: that surface slightly darkened (light) or lightened (dark) within
// its hairline. Under Reduce Transparency it is the opaque card colour with
// the border; under increased contrast the border is a 1-point line in the
// primary colour at 35 %.
// Each surface keeps its composed image and rebuilds it only when its size,
// appearance, options or the backdrop behind it change.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Shadows.h"

namespace brevanto {
class AmbientBackdrop;
}

namespace brevanto::Theme {

struct GlassTreatment {
    enum class Variant { solid, material };
    Variant variant;
    bool showsTint;      // the tint fill at 12 % beneath the material
    bool showsFrost;     // the card colour at frost × 0.85 over the material
    AdaptiveColor border;
    double borderWidth;  // points, drawn inside the outline
    bool operator==(const GlassTreatment&) const = default;
};

// Which glass a surface gets for the accessibility options in force.
GlassTreatment glassTreatment(bool reduceTransparency, bool increasedContrast);
// The same for the options in force now.
GlassTreatment currentGlassTreatment();

// The material's own colour over the blurred backdrop.
const AdaptiveColor& glassWash();
// The well of glass laid on other glass, over the surface beneath.
const AdaptiveColor& glassWell();

// Everything a glass image depends on.
struct GlassInputs {
    QSizeF size;  // points
    double devicePixelRatio = 1;
    SurfaceShape shape = SurfaceShape::roundedRect(0);
    std::optional<QColor> tint;
    double frost = 0;
    bool dark = false;
    GlassTreatment treatment = glassTreatment(false, false);
    // The backdrop seen through the material, blurred, and the part of it
    // behind the surface (in that image's pixels); none draws the wash alone.
    const QImage* behind = nullptr;
    QRectF behindRect;
    std::uint64_t behindGeneration = 0;
    // `behind` is another glass surface the surface lies on (already washed
    // and frosted): the surface gets the well instead of the wash and frost.
    bool nested = false;
    // The part of the surface composed, in points from its top left corner;
    // empty: the whole. The image is the part's size.
    QRectF part;
};

// Composes the surface's image (transparent outside the outline), or the
// image of its part.
QImage composeGlass(const GlassInputs& inputs);

// The backdrop a surface in `widget` sees through its glass: the nearest
// AmbientBackdrop among its ancestors, else the one registered for its window.
AmbientBackdrop* backdropBehind(const QWidget* widget);
// Registers the backdrop seen by every surface in `window` that has none
// among its ancestors (a backdrop laid beside the content, not under it).
void setBackdropForWindow(QWidget* window, AmbientBackdrop* backdrop);

class GlassSurface;
// The glass surface `widget` lies on: the nearest GlassSurface among its
// ancestors below the backdrop; none when it lies on the backdrop itself.
GlassSurface* glassBeneath(const QWidget* widget);

// Groups the glass surfaces inside `content` so a compositor that can blend
// nearby glass draws them together, `spacing` points apart at most (none: the
// default spacing). Each surface here samples what lies beneath it on its
// own, so the content comes back unchanged.
QWidget* glassGroup(QWidget* content, std::optional<double> spacing = std::nullopt);

// The glass of one widget, with its cached image. Views own one and call
// paint() first in their paintEvent.
class GlassBackground {
public:
    explicit GlassBackground(SurfaceShape shape = SurfaceShape::roundedRect(16), std::optional<QColor> tint = {},
                             bool interactive = false);

    void setShape(SurfaceShape shape) { shape_ = shape; }
    void setTint(std::optional<QColor> tint) { tint_ = std::move(tint); }
    // Kept for the surfaces that react to the pointer; the material does not change.
    void setInteractive(bool interactive) { interactive_ = interactive; }
    const SurfaceShape& shape() const { return shape_; }
    bool interactive() const { return interactive_; }

    // Paints the glass of `host` over `rect` (host coordinates).
    void paint(QPainter& painter, const QWidget* host, const QRectF& rect);
    // The glass of `host` over `rect`, composed first if it is out of date
    // (glass laid on this surface samples it). A surface far larger than its
    // window (the card of a long list) is composed only around the part in
    // sight: composedPart() says which, relative to `rect`.
    const QImage& composed(const QWidget* host, const QRectF& rect);
    const QRectF& composedPart() const { return part_; }
    // Changes whenever the image is composed again.
    std::uint64_t generation() const { return generation_; }
    // Images composed so far (tests count rebuilds).
    int compositions() const { return compositions_; }

private:
    struct Key {
        QSizeF size;
        double dpr;
        SurfaceShape shape;
        std::optional<QColor> tint;
        double frost;
        bool dark;
        GlassTreatment treatment;
        QRectF behindRect;
        std::uint64_t behindGeneration;
        bool nested;
        QRectF part;
        bool operator==(const Key&) const = default;
    };

    QRectF partToCompose(const QWidget* host, const QRectF& rect) const;

    SurfaceShape shape_;
    std::optional<QColor> tint_;
    bool interactive_;
    std::optional<Key> key_;
    QImage image_;
    QRectF part_;
    std::uint64_t generation_ = 0;
    int compositions_ = 0;
};

// A container drawn on glass (a card or a control's background); optionally
// with a shadow behind it. Repaints when the appearance or the accessibility
// options change.
class GlassSurface : public QWidget {
    Q_OBJECT
public:
    explicit GlassSurface(SurfaceShape shape, std::optional<QColor> tint = {}, bool interactive = false,
                          QWidget* parent = nullptr);
    ~GlassSurface() override;
    GlassBackground& glass() { return glass_; }
    // Changes the outline of the glass and of its shadow.
    void setShape(SurfaceShape shape);
    // Puts a shadow of `elevation` behind the surface (none: removes it).
    void setShadow(std::optional<Elevation> elevation);
    PanelShadow* shadow() const { return shadow_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GlassBackground glass_;
    QPointer<PanelShadow> shadow_;
};

// The content plate: untinted, non-interactive glass in a rounded rectangle
// with the medium shadow behind it.
class ContentPlate : public GlassSurface {
    Q_OBJECT
public:
    explicit ContentPlate(double cornerRadius, QWidget* parent = nullptr);
};

}  // namespace brevanto::Theme
