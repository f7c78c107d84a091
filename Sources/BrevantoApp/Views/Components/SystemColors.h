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
// Tertiary (faint) text: the theme's tertiary text colour.
const Theme::AdaptiveColor& tertiary();
// Faint symbols: the theme's tertiary glyph colour.
const Theme::AdaptiveColor& tertiaryGlyph();
// Decorative marks that carry nothing the text beside them does not say (the
// wizard's page dots): the primary colour at 30 %, no contrast floor.
const Theme::AdaptiveColor& faintMark();
// The faint fill behind small buttons, pickers and cards: gray at 8 % in the
// light appearance, 18 % in the dark.
const Theme::AdaptiveColor& quaternaryFill();

}  // namespace brevanto::SystemColor
