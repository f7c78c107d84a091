#include "BrevantoApp/Theme/Palette.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "BrevantoApp/Theme/EnvironmentValues.h"
#include "Platform/Appearance.h"

namespace brevanto::Theme {

QColor AdaptiveColor::resolve(const QWidget* widget) const { return resolve(isDark(widget)); }

QColor AdaptiveColor::resolved() const { return resolve(isDark()); }

AdaptiveColor adaptive(const QColor& light, const QColor& dark) { return AdaptiveColor{light, dark}; }

bool isDark() { return appearance::currentAppearance()->isDark(); }

bool isDark(const QWidget* widget) {
    if (const auto forced = EnvironmentValues::colorScheme(widget)) return *forced == ColorScheme::dark;
    return isDark();
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

QColor mix(const QColor& from, const QColor& to, double t) {
    const auto channel = [t](double a, double b) { return float(a + (b - a) * t); };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()), channel(from.alphaF(), to.alphaF()));
}

namespace {

QColor rgb(double r, double g, double b, double a = 1) { return Rgb{r, g, b, a}.color(); }

}  // namespace

// The desktop's system colours: the values the platform uses for each appearance.
const AdaptiveColor& healthyGreen() {
    static const AdaptiveColor c = adaptive(QColor(52, 199, 89), QColor(48, 209, 88));
    return c;
}

const AdaptiveColor& warningOrange() {
    static const AdaptiveColor c = adaptive(QColor(255, 149, 0), QColor(255, 159, 10));
    return c;
}

// The platform's warning orange is for fills and marks: as text it falls
// short on the light glass (1.4:1) and on the dark glass over the winter
// scene (4.1:1). Text takes a deeper (light) or paler (dark) orange, symbols
// one between. In the light appearance both keep some room beyond their
// floors on glass for the setup wizard, whose lines lie on the bare backdrop.
const AdaptiveColor& healthyTextColor() {
    static const AdaptiveColor c = adaptive(rgb(0.05, 0.36, 0.13), rgb(0.48, 0.90, 0.56));
    return c;
}

const AdaptiveColor& warningTextColor() {
    static const AdaptiveColor c = adaptive(rgb(0.49, 0.245, 0.0), rgb(1.0, 0.69, 0.28));
    return c;
}

const AdaptiveColor& warningGlyphColor() {
    static const AdaptiveColor c = adaptive(rgb(0.62, 0.33, 0.0), warningOrange().dark);
    return c;
}

const AdaptiveColor& hairline() {
    static const AdaptiveColor c = adaptive(QColor(0, 0, 0, 26), QColor(255, 255, 255, 26));
    return c;
}

const AdaptiveColor& cardBackground() {
    static const AdaptiveColor c = adaptive(kLightCardBackground.color(), rgb(0.16, 0.16, 0.171));
    return c;
}

const AdaptiveColor& primary() {
    static const AdaptiveColor c = adaptive(QColor(0, 0, 0), QColor(255, 255, 255));
    return c;
}

const AdaptiveColor& secondary() {
    static const AdaptiveColor c = adaptive(QColor(0, 0, 0, 153), QColor(255, 255, 255, 166));
    return c;
}

// The floors hold against the dimmest light glass and the palest dark glass
// any backdrop scene gives; the symbol colour with room to spare, since thin
// strokes of small symbols seldom cover whole pixels.
const AdaptiveColor& tertiary() {
    static const AdaptiveColor c = adaptive(QColor(0, 0, 0, 148), QColor(255, 255, 255, 164));
    return c;
}

const AdaptiveColor& tertiaryGlyph() {
    static const AdaptiveColor c = adaptive(QColor(0, 0, 0, 143), QColor(255, 255, 255, 140));
    return c;
}

// The dimmest light backdrop is the space scene's, the palest dark one the
// winter scene's band; both with room for a control's faint face over them.
const AdaptiveColor& secondaryOnBackdrop() {
    static const AdaptiveColor c = adaptive(QColor(0, 0, 0, 166), QColor(255, 255, 255, 214));
    return c;
}

double relativeLuminance(double r, double g, double b) {
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double contrastRatio(double luminanceA, double luminanceB) {
    return (std::max(luminanceA, luminanceB) + 0.05) / (std::min(luminanceA, luminanceB) + 0.05);
}

QColor firstThatReads(int steps, const std::function<QColor(int step)>& at,
                      const std::function<bool(const QColor&)>& reads) {
    for (int step = 0; step < steps; ++step) {
        QColor candidate = at(step);
        if (reads(candidate)) return candidate;
    }
    return at(steps);
}

namespace {

double luminance(const QColor& c) { return relativeLuminance(c.redF(), c.greenF(), c.blueF()); }

// `from` a `step`-th of `steps` of the way to `to`, with the opacity of `from`.
QColor mixedStep(const QColor& from, const QColor& to, int step, int steps) {
    QColor mixed = mix(from, to, double(step) / steps);
    mixed.setAlphaF(from.alphaF());
    return mixed;
}

}  // namespace

QColor readableOn(const QColor& color, const Rgb& background, double minimum) {
    if (!color.isValid()) return color;
    const double ground = relativeLuminance(background);
    // Towards whichever end stands further from the background.
    const QColor end = contrastRatio(ground, 0) >= contrastRatio(ground, 1) ? QColor(0, 0, 0) : QColor(255, 255, 255);
    const QColor start = color.toRgb();
    constexpr int steps = 40;
    return firstThatReads(
        steps, [&](int step) { return mixedStep(start, end, step, steps); },
        [&](const QColor& c) { return contrastRatio(luminance(c), ground) >= minimum; });
}

namespace {

// The accent moved toward black (light) or white (dark) in small steps until
// it reads 3:1 against every ground, or the end is reached.
QColor ringAgainst(const QColor& accent, bool dark, std::initializer_list<double> grounds) {
    // A little above 3:1, so the 8-bit pixels it becomes still reach it.
    constexpr double minimum = 3.1;
    QColor start = accent.toRgb();
    start.setAlphaF(1);
    const QColor end = dark ? QColor(Qt::white) : QColor(Qt::black);
    constexpr int steps = 50;
    return firstThatReads(
        steps, [&](int step) { return mixedStep(start, end, step, steps); },
        [&](const QColor& ring) {
            const double l = luminance(ring);
            return std::all_of(grounds.begin(), grounds.end(), [&](double g) { return contrastRatio(l, g) >= minimum; });
        });
}

// The glass a ring lies on: bare, and under the faint face a control lays on
// it (the quaternary fill, as firm as under the pointer), where a ring drawn
// inside the control's edge lies.
struct RingGrounds {
    double bare;
    double faced;
};

RingGrounds ringGrounds(bool dark) {
    static const RingGrounds light{relativeLuminance(kDimmestLightGlass),
                                   luminance(mix(kDimmestLightGlass.color(), QColor(116, 116, 128), 0.125))};
    static const RingGrounds darkGrounds{relativeLuminance(kPalestDarkGlass),
                                         luminance(mix(kPalestDarkGlass.color(), QColor(118, 118, 128), 0.29))};
    return dark ? darkGrounds : light;
}

}  // namespace

QColor focusRingColor(const QColor& accent, bool dark) {
    const RingGrounds glass = ringGrounds(dark);
    return ringAgainst(accent, dark, {glass.bare, glass.faced});
}

QColor focusRingColor(const QColor& accent, bool dark, const QColor& fill) {
    const RingGrounds glass = ringGrounds(dark);
    return ringAgainst(accent, dark, {glass.bare, glass.faced, luminance(fill)});
}

QColor accentUnderWhiteText(const QColor& accent) {
    // A little above 4.5:1, so the 8-bit pixels it becomes still reach it.
    constexpr double minimum = 4.6;
    QColor start = accent.toRgb();
    start.setAlphaF(1);
    constexpr int steps = 40;
    return firstThatReads(
        steps, [&](int step) { return mixedStep(start, QColor(Qt::black), step, steps); },
        [&](const QColor& face) { return contrastRatio(luminance(face), 1.0) >= minimum; });
}

namespace {

class InsetDivider final : public QWidget {
public:
    explicit InsetDivider(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), hairline().resolve(this));
    }
};

}  // namespace

QWidget* insetDivider(QWidget* parent) { return new InsetDivider(parent); }

}  // namespace brevanto::Theme
