/*
 * Resolves the Modes page's tone colours and blends adaptive colours one appearance at a time.
 */
#include "BrevantoApp/Views/Modes/ModeColors.h"

#include <algorithm>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Views/Components/SystemColors.h"

namespace brevanto::ModeColors {

Theme::AdaptiveColor accent() {
    // The same accent serves both appearances; it is read on each call, so a changed accent shows
    // on the next one.
    const QColor a = Theme::accent();
    return Theme::adaptive(a, a);
}

Theme::AdaptiveColor tone(ModeTone tone, double celsius) {
    switch (tone) {
        case ModeTone::primary: return Theme::primary();
        case ModeTone::secondary: return SystemColor::secondary();
        case ModeTone::accent: return accent();
        case ModeTone::thermal: return Theme::thermalTextColor(celsius);
    }
    // Reached only for a value outside the listed tones.
    return SystemColor::secondary();
}

Theme::AdaptiveColor blend(const Theme::AdaptiveColor& from, const Theme::AdaptiveColor& to, double t) {
    // Out-of-range t is clamped: 1.5 returns `to` unchanged, while 0.25 mixes light with light and
    // dark with dark a quarter of the way.
    t = std::clamp(t, 0.0, 1.0);
    if (t <= 0) return from;
    if (t >= 1) return to;
    return Theme::adaptive(Theme::mix(from.light, to.light, t), Theme::mix(from.dark, to.dark, t));
}

}  // namespace brevanto::ModeColors
