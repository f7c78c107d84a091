#pragma once
// The theme's named colours, colours that carry a light and a dark value and
// are resolved when drawn, and the WCAG 2 luminance and contrast measures the
// thermal text colours and the backdrop budget are held to.
#include <QColor>
#include <QWidget>

#include <functional>

namespace brevanto::Theme {

// sRGB components and opacity, each 0 to 1.
struct Rgb {
    double r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Rgb&) const = default;
    QColor color() const { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }
};

// A colour with a value for each appearance: the dark appearance takes the
// dark value, any other the light value.
struct AdaptiveColor {
    QColor light;
    QColor dark;

    QColor resolve(bool isDark) const { return isDark ? dark : light; }
    // For drawing in `widget`: its forced appearance, else the desktop's.
    QColor resolve(const QWidget* widget) const;
    // In the desktop's current appearance.
    QColor resolved() const;
    bool operator==(const AdaptiveColor&) const = default;
};

AdaptiveColor adaptive(const QColor& light, const QColor& dark);

// The colour with its alpha multiplied by opacity (kept within 0 to 1).
QColor withOpacity(QColor color, double opacity);

// The colour `t` of the way from `from` to `to`, each channel (alpha too) in
// a straight line: `from` at 0, `to` at 1. `t` is taken as it is.
QColor mix(const QColor& from, const QColor& to, double t);

// Whether `widget` draws in the dark appearance: the nearest appearance forced
// on it or an ancestor in its window (EnvironmentValues), else the desktop's.
bool isDark(const QWidget* widget);
// The desktop's appearance.
bool isDark();

// Marks healthy or connected states.
const AdaptiveColor& healthyGreen();
// Marks warnings (the helper's approval-needed state, for example).
const AdaptiveColor& warningOrange();
// Text of healthy or connected states ("Connected"): the healthy green
// deepened (light) or lifted (dark) until it reads 4.5:1 on glass over every
// backdrop scene.
const AdaptiveColor& healthyTextColor();
// Text of warnings and errors: the warning orange deepened (light) or lifted
// (dark) until it reads 4.5:1 on glass over every backdrop scene.
const AdaptiveColor& warningTextColor();
// Warning symbols beside such text: still orange, deepened in the light
// appearance until it stands out 3:1 on glass over every backdrop scene.
const AdaptiveColor& warningGlyphColor();
// The default border of glass surfaces and the thin lines of the views.
const AdaptiveColor& hairline();
// The opaque card surface and the frost over glass.
const AdaptiveColor& cardBackground();
// Text and strokes in full contrast (black in the light appearance, white in the dark).
const AdaptiveColor& primary();
// Secondary (dimmed) text: the primary colour at reduced strength, still
// readable (4.5:1) on glass over every backdrop scene.
const AdaptiveColor& secondary();
// Tertiary (faint) text: units, captions, forecast entries, placeholders. As
// faint as text may be: it still reads 4.5:1 on glass over every backdrop
// scene, which leaves it only a shade below the secondary colour.
const AdaptiveColor& tertiary();
// Faint symbols that still mean something (disclosure chevrons, pins, a
// disabled control's ink): 3:1 on glass over every backdrop scene.
const AdaptiveColor& tertiaryGlyph();
// Secondary text laid straight on a backdrop with no glass under it (the
// form of a sheet): firmer than the secondary colour, which is made for
// glass, so that it still reads 4.5:1 on the dimmest light and the palest
// dark backdrop below.
const AdaptiveColor& secondaryOnBackdrop();

// The light value of the card background, the fixed ground the light text
// colours are contrast-floored against.
inline constexpr Rgb kLightCardBackground{0.993, 0.985, 0.967, 1};

// The dimmest light glass and the palest dark glass any backdrop scene gives
// (measured over every part of every scene, with no frost, which only brings
// glass nearer the card colour): the grounds a colour made at run time is
// held to, such as the accent as text or the focus ring.
inline constexpr Rgb kDimmestLightGlass{0.7725, 0.8039, 0.8667, 1};
inline constexpr Rgb kPalestDarkGlass{0.2588, 0.3137, 0.3804, 1};
// The dimmest light and the palest dark backdrop any scene gives, bare, as a
// line of small text sees it (averaged over some ten points, so a lone star
// is no ground): the grounds of text on a sheet's form.
inline constexpr Rgb kDimmestLightBackdrop{0.6157, 0.6745, 0.7882, 1};
inline constexpr Rgb kPalestDarkBackdrop{0.2941, 0.3922, 0.5020, 1};

// The keyboard focus ring, opaque: the accent, deepened (light) or lifted
// (dark) until it stands out 3:1 on glass over every backdrop scene, also
// where a control's faint face lies on the glass.
QColor focusRingColor(const QColor& accent, bool dark);
// The ring around a face filled with `fill` (an accent-filled button): it
// also stands out 3:1 from the fill, so it never reads as part of the face.
// Where even white cannot reach that (a light fill in the dark appearance),
// it is white.
QColor focusRingColor(const QColor& accent, bool dark, const QColor& fill);

// The face of a control filled with the accent and labelled in white (a
// prominent button, a picker's highlighted entry): the accent, deepened a
// fortieth at a time until white text reads 4.5:1 on it, so a light accent
// such as teal still carries a readable label. An accent that already
// reaches it comes back as it is, opaque.
QColor accentUnderWhiteText(const QColor& accent);

// WCAG 2 relative luminance of sRGB components (alpha ignored).
double relativeLuminance(double r, double g, double b);
inline double relativeLuminance(const Rgb& c) { return relativeLuminance(c.r, c.g, c.b); }
// WCAG 2 contrast ratio of two luminances, 1 to 21.
double contrastRatio(double luminanceA, double luminanceB);

// The first of the colours `at(0)`, `at(1)`, … `at(steps)`, each a step
// further from where it started, that `reads` accepts; `at(steps)` when none
// does. The one loop behind every colour the theme deepens or lifts until
// it reads.
QColor firstThatReads(int steps, const std::function<QColor(int step)>& at,
                      const std::function<bool(const QColor&)>& reads);

// `color` mixed with black on a light `background`, with white on a dark one,
// a fortieth at a time, until its contrast ratio against `background` reaches
// `minimum`; a colour that reaches it already comes back as it is. Its
// opacity is kept (the ratio is taken on the colour as if opaque).
QColor readableOn(const QColor& color, const Rgb& background, double minimum);

// The divider between list rows: a line 1 point high in the hairline colour,
// as wide as its container.
QWidget* insetDivider(QWidget* parent = nullptr);

}  // namespace brevanto::Theme
