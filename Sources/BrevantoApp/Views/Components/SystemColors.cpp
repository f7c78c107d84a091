/*
 * Each colour is a function-local static, built on the first call and returned by reference for
 * the rest of the program. Orange, green and the text tiers return the theme's own colours, so
 * components and theme stay the same.
 */
#include "BrevantoApp/Views/Components/SystemColors.h"

namespace brevanto::SystemColor {

using Theme::adaptive;
using Theme::AdaptiveColor;

const AdaptiveColor& blue() {
    // The first colour is the light appearance's, the second the dark's.
    static const AdaptiveColor c = adaptive(QColor(0, 122, 255), QColor(10, 132, 255));
    return c;
}

const AdaptiveColor& purple() {
    static const AdaptiveColor c = adaptive(QColor(175, 82, 222), QColor(191, 90, 242));
    return c;
}

const AdaptiveColor& orange() { return Theme::warningOrange(); }

const AdaptiveColor& green() { return Theme::healthyGreen(); }

const AdaptiveColor& yellow() {
    static const AdaptiveColor c = adaptive(QColor(255, 204, 0), QColor(255, 214, 10));
    return c;
}

const AdaptiveColor& red() {
    static const AdaptiveColor c = adaptive(QColor(255, 59, 48), QColor(255, 69, 58));
    return c;
}

const AdaptiveColor& gray() {
    // Gray is the same in both appearances.
    static const AdaptiveColor c = adaptive(QColor(142, 142, 147), QColor(142, 142, 147));
    return c;
}

const AdaptiveColor& cyan() {
    static const AdaptiveColor c = adaptive(QColor(50, 173, 230), QColor(100, 210, 255));
    return c;
}

const AdaptiveColor& teal() {
    static const AdaptiveColor c = adaptive(QColor(48, 176, 199), QColor(64, 200, 224));
    return c;
}

const AdaptiveColor& secondary() { return Theme::secondary(); }

const AdaptiveColor& tertiary() { return Theme::tertiary(); }

const AdaptiveColor& tertiaryGlyph() { return Theme::tertiaryGlyph(); }

const AdaptiveColor& faintMark() {
    // An alpha of 77 out of 255 is about 30 %.
    static const AdaptiveColor c = adaptive(QColor(0, 0, 0, 77), QColor(255, 255, 255, 77));
    return c;
}

const AdaptiveColor& quaternaryFill() {
    // Alphas of 20 and 46 out of 255 are about 8 % and 18 %.
    static const AdaptiveColor c = adaptive(QColor(116, 116, 128, 20), QColor(118, 118, 128, 46));
    return c;
}

}  // namespace brevanto::SystemColor
