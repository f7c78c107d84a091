#pragma once
// The backdrop behind the windows and panels: a scene's sweep, its layers in
// order and its vignette, edge to edge. It is static: drawn once into a cached
// image and redrawn only when the scene, the appearance, the texture scale or
// the size changes; it is drawn at 16 bits a channel and dithered once to 8
// bits when cached, so slow gradients show no bands. Speckle fields come from a seeded SplitMix64 generator, so
// a scene's specks are the same on every redraw and every launch.
#include <QImage>
#include <QPainterPath>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "BrevantoApp/Theme/BackdropScene.h"

namespace brevanto {

// Vigna's SplitMix64.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // A uniform integer from 0 to 2^53 inclusive, by multiply-and-reject.
    std::uint64_t nextUnitNumerator();
    // nextUnitNumerator() / 2^53: 0 to 1, both ends included.
    double nextUnit();
    std::uint64_t state() const { return state_; }

private:
    std::uint64_t state_;
};

// `count` discs of radius `lower`…`upper` points scattered over a rectangle
// (inset by `upper`, so every disc lies inside), the same for the same fields.
struct SpeckleShape {
    int count = 0;
    std::uint64_t seed = 0;
    double lower = 0;
    double upper = 0;

    struct Disc {
        QPointF center;
        double radius;
    };
    // The discs in the order they are drawn: x, y, then radius from the generator.
    std::vector<Disc> discs(const QRectF& rect) const;
    QPainterPath path(const QRectF& rect) const;
    bool operator==(const SpeckleShape&) const = default;
};

// A speckle layer as drawn at a texture scale: its shape's count and radii,
// and its blur in points.
struct SpecklePlan {
    SpeckleShape shape;
    double blur = 0;
};
SpecklePlan planSpeckles(const BackdropSpeckles& layer, double textureScale);

// Paints `scene` over `rect` in one appearance.
void paintBackdrop(QPainter& painter, const QRectF& rect, BackdropScene scene, bool dark, double textureScale);
// The scene drawn at 16 bits a channel (Format_RGBA64_Premultiplied), so its
// slow gradients keep their fine steps.
QImage renderPreciseBackdrop(BackdropScene scene, bool dark, QSize size, double devicePixelRatio,
                             double textureScale);
// The scene as the opaque 8-bit image that is cached and drawn: the precise
// picture dithered once, so the gradients show no bands.
QImage renderBackdrop(BackdropScene scene, bool dark, QSize size, double devicePixelRatio, double textureScale);

class AmbientBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit AmbientBackdrop(std::optional<BackdropScene> explicitScene = std::nullopt, double textureScale = 1.0,
                             QWidget* parent = nullptr);

    // When set, drawn whatever the environment says (the picker's swatches).
    void setExplicitScene(std::optional<BackdropScene> scene);
    std::optional<BackdropScene> explicitScene() const { return explicitScene_; }
    void setTextureScale(double textureScale);
    double textureScale() const { return textureScale_; }
    // The explicit scene, else the environment's (aurora by default).
    BackdropScene scene() const;

    // The cached picture, drawn first if it is out of date.
    const QImage& image();
    // A quarter-size blurred copy for the glass in front of it, and the
    // picture's generation: it changes whenever the picture is redrawn.
    const QImage& frostedImage();
    std::uint64_t generation() const { return generation_; }
    // Pictures drawn so far (tests count redraws).
    int renderCount() const { return renderCount_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Key {
        BackdropScene scene;
        bool dark;
        double textureScale;
        QSize size;
        double dpr;
        bool operator==(const Key&) const = default;
    };
    Key currentKey() const;

    std::optional<BackdropScene> explicitScene_;
    double textureScale_;
    std::optional<Key> key_;
    QImage image_;
    QImage frosted_;
    std::uint64_t frostedGeneration_ = 0;
    std::uint64_t generation_ = 0;
    int renderCount_ = 0;
};

}  // namespace brevanto
