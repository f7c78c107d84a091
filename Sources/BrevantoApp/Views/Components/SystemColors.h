#pragma once
// The desktop's named system colours the components use beyond the theme's
// own, each with its light and dark value.
#include "BrevantoApp/Theme/Palette.h"

namespace brevanto::SystemColor {

const Theme::AdaptiveColor& blue();
const Theme::AdaptiveColor& purple();
const Theme::AdaptiveColor& orange();  // the theme's warning orange
const Theme::AdaptiveColor& green();   // the theme's healthy green
const Theme::AdaptiveColor& gray();
const Theme::AdaptiveColor& yellow();
const Theme::AdaptiveColor& red();
const Theme::AdaptiveColor& cyan();
const Theme::AdaptiveColor& teal();
// Secondary (dimmed) labels: the theme's secondary text colour.
const Theme::AdaptiveColor& secondary();
// Tertiary (faint) labels and marks: units, placeholders, disclosure chevrons.
const Theme::AdaptiveColor& tertiary();

}  // namespace brevanto::SystemColor
