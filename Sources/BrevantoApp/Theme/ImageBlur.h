#pragma once
// Blurs for the theme's cached images (frost, shadow masks, soft specks):
// our own separable passes over premultiplied ARGB, cheap enough to run once
// per change, never per frame.
#include <QImage>

namespace brevanto::Theme {

enum class BlurEdges {
    transparent,  // beyond the image is clear (masks, sprites)
    extend,       // beyond the image continues its edge (a backdrop)
};

// Three box passes of `radius` device pixels in each direction, approximating
// a Gaussian. The image is converted to premultiplied ARGB if needed.
void boxBlur(QImage& image, int radius, BlurEdges edges);

// A Gaussian of standard deviation `sigma` device pixels: an exact kernel for
// small deviations, three box passes of matching size for larger ones.
void gaussianBlur(QImage& image, double sigma, BlurEdges edges);

// Frost behind glass: the image shrunk by `factor` (smooth) and blurred with
// three box passes of `radius`; drawn scaled back up it reads as a wide blur.
QImage frosted(const QImage& image, int factor = 4, int radius = 2);

}  // namespace brevanto::Theme
