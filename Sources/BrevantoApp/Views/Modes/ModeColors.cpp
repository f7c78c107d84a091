#include "BrevantoApp/Views/Modes/ModeColors.h"

#include <algorithm>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Views/Components/SystemColors.h"

namespace brevanto::ModeColors {

const Theme::AdaptiveColor& quaternaryFill() {
    static const Theme::AdaptiveColor c = Theme::adaptive(QColor(116, 116, 128, 20), QColor(118, 118, 128, 46));
    return c;
}

Theme::AdaptiveColor accent() {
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
    return SystemColor::secondary();
}

namespace {
QColor mix(const QColor& a, const QColor& b, double t) {
    const QColor x = a.toRgb();
    const QColor y = b.toRgb();
    const auto lerp = [t](float p, float q) { return float(p + (q - p) * t); };
    return QColor::fromRgbF(lerp(x.redF(), y.redF()), lerp(x.greenF(), y.greenF()), lerp(x.blueF(), y.blueF()),
                            lerp(x.alphaF(), y.alphaF()));
}
}  // namespace

Theme::AdaptiveColor blend(const Theme::AdaptiveColor& from, const Theme::AdaptiveColor& to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    if (t <= 0) return from;
    if (t >= 1) return to;
    return Theme::adaptive(mix(from.light, to.light, t), mix(from.dark, to.dark, t));
}

}  // namespace brevanto::ModeColors
