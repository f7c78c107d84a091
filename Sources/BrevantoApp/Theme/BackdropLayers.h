#pragma once
// What a backdrop scene draws: a three-stop vertical sweep, decorative layers
// over it (soft glows, light bands, speckle fields) and an optional vignette.
// Every colour has a light and a dark value. Positions are unit points of the
// drawing rectangle ((0, 0) top-left, (1, 1) bottom-right, values beyond 0…1
// lie outside it); speckle radii and blurs are points.
#include <QPointF>
#include <cstdint>
#include <variant>

#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

using BackdropRGB = Theme::Rgb;

struct BackdropInk {
    BackdropRGB light;
    BackdropRGB dark;

    Theme::AdaptiveColor color() const { return Theme::adaptive(light.color(), dark.color()); }
    bool operator==(const BackdropInk&) const = default;
};

// A soft elliptical spot: full ink at the centre, clear at the end radius (a
// fraction of the width horizontally and of the height vertically).
struct BackdropGlow {
    BackdropInk ink;
    QPointF center;
    double endRadiusFraction = 0;
    bool operator==(const BackdropGlow&) const = default;
};

// A straight band of light across the scene, perpendicular to its axis from
// `start` to `end`: peak at `center` along the axis (0 at start, 1 at end),
// clear `width` away from the peak on either side.
struct BackdropBand {
    BackdropInk ink;
    QPointF start;
    QPointF end;
    double center = 0;
    double width = 0;
    bool operator==(const BackdropBand&) const = default;
};

// A field of small discs placed by a seeded generator.
struct BackdropSpeckles {
    int count = 0;  // specks at full density
    std::uint64_t seed = 0;
    double radiusLower = 0;  // speck radius range, points
    double radiusUpper = 0;
    double blur = 0;  // blur radius, points; 0 for sharp specks
    BackdropInk ink;
    bool operator==(const BackdropSpeckles&) const = default;
};

using BackdropLayer = std::variant<BackdropGlow, BackdropBand, BackdropSpeckles>;

// The vertical base gradient: top ink at the top edge, middle ink at
// `middleLocation` of the height, bottom ink at the bottom edge. Always opaque.
struct BackdropSweep {
    BackdropInk top;
    BackdropInk middle;
    BackdropInk bottom;
    double middleLocation = 0.5;
    bool operator==(const BackdropSweep&) const = default;
};

// An elliptical darkening of the edges: clear inside `fadeStart` of the radius,
// the ink at the rim.
struct BackdropVignette {
    BackdropInk ink;
    double fadeStart = 0;
    bool operator==(const BackdropVignette&) const = default;
};

}  // namespace brevanto
