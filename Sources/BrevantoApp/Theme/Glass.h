#pragma once
// The glass surface every card, plate and control sits on. Normally it is a
// frosted material: the backdrop behind the surface, blurred (a quarter-size
// copy the backdrop keeps), an optional 12 % tint, a translucent wash and the
// user's frost, with a hairline border inside the outline. Under Reduce
// Transparency it is the opaque card colour with the border; under increased
// contrast the border is a 1-point line in the primary colour at 35 %.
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
};

// Composes the surface's image (transparent outside the outline).
QImage composeGlass(const GlassInputs& inputs);

// The backdrop a surface in `widget` sees through its glass: the nearest
// AmbientBackdrop among its ancestors, else the one registered for its window.
AmbientBackdrop* backdropBehind(const QWidget* widget);
// Registers the backdrop seen by every surface in `window` that has none
// among its ancestors (a backdrop laid beside the content, not under it).
void setBackdropForWindow(QWidget* window, AmbientBackdrop* backdrop);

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
        bool operator==(const Key&) const = default;
    };

    SurfaceShape shape_;
    std::optional<QColor> tint_;
    bool interactive_;
    std::optional<Key> key_;
    QImage image_;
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
