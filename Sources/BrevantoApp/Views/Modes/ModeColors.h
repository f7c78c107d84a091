#pragma once
// The colours of the Modes page and its editor beyond the theme's own.
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Views/Modes/ModeRowPresenter.h"

namespace brevanto::ModeColors {

// The faint fill behind small buttons and cards (the quaternary fill):
// gray at 8 % in the light appearance, 18 % in the dark.
const Theme::AdaptiveColor& quaternaryFill();
// The current accent in both appearances (read when called).
Theme::AdaptiveColor accent();
// A tone's colour; `celsius` is read for the thermal tone.
Theme::AdaptiveColor tone(ModeTone tone, double celsius = 0);
// `from` blended towards `to` by `t` (0...1), each appearance on its own.
Theme::AdaptiveColor blend(const Theme::AdaptiveColor& from, const Theme::AdaptiveColor& to, double t);

}  // namespace brevanto::ModeColors
