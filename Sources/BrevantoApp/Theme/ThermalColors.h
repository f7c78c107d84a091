#pragma once
// How a temperature becomes a colour: three ramps through hue, saturation and
// brightness with knots at 50, 72 and 85 °C, the contrast floor that keeps
// the light-appearance text colours legible on the card background, and the
// lift that keeps small dark-appearance heat text legible on pale dark glass.
#include <QColor>
#include <cstddef>

#include "BrevantoApp/Theme/Palette.h"

namespace brevanto::Theme {

// Hue (0 red, 1 one turn), saturation and brightness, each 0 to 1.
struct Hsb {
    double h = 0, s = 0, b = 0;
    bool operator==(const Hsb&) const = default;
};

// Standard HSB-to-RGB and back, in double precision.
Rgb rgbFromHsb(const Hsb& c, double alpha = 1);
Hsb hsbFromRgb(const Rgb& c);

// The heat colour of graphs, glyphs and marks; the same in both appearances:
// cool blue at 50 °C and below, orange at 72 °C, red at 85 °C and above.
QColor thermalColor(double celsius);
// The heat ramp as small text: in the light appearance a deeper variant,
// contrast-floored against the card and darkened on by the same steps only as
// far as it must to read 4.5:1 on `lightGround`, the dimmest ground the text
// lies on (by default the dimmest glass any scene gives); in the dark the heat
// colour, lifted towards white by the same loop only as far as it must to
// read 4.5:1 on `darkGround`, the palest ground the text lies on (by default
// the palest glass any scene gives). Cached per half degree and grounds.
AdaptiveColor thermalTextColor(double celsius, const Rgb& lightGround = kDimmestLightGlass,
                               const Rgb& darkGround = kPalestDarkGlass);
// The green-to-red text ramp of the panel's large temperature readout.
// Contrast-floored in the light appearance; cached per half degree.
AdaptiveColor heatTextColor(double celsius);

// The three ramps as plain HSB values at a temperature (clamped outside the
// knots). `light` picks the light-appearance base (before the floor).
Hsb thermalHsb(double celsius);
Hsb thermalTextHsb(double celsius, bool light);
Hsb heatTextHsb(double celsius, bool light);

// Darkens `color` (keeping hue, saturation and opacity) by compounding steps
// of 0.975 in brightness until its contrast ratio against `background` reaches
// `minimum`, at most 40 steps; never lightens.
QColor contrastFloored(const QColor& color, const Rgb& background, double minimum);

// The text-colour caches' half-degree bucket: 100 at 50 °C and below, 170 at
// 85 °C and above; a temperature that is not a number takes the 50 °C bucket.
int textColorBucket(double celsius);
// Entries held by the two caches (at most 71 each; the thermal text's on glass).
std::size_t thermalTextCacheSize();
std::size_t heatTextCacheSize();

}  // namespace brevanto::Theme
