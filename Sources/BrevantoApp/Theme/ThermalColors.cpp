#include "BrevantoApp/Theme/ThermalColors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

namespace brevanto::Theme {

namespace {

// A ramp: the colours at 50, 72 and 85 °C.
using Knots = std::array<Hsb, 3>;

constexpr Knots kHeat{{{0.548, 0.608, 1.0}, {0.101, 0.961, 1.0}, {0.009, 0.773, 1.0}}};
constexpr Knots kThermalTextLight{{{0.5452, 1.0, 0.549}, {0.0904, 1.0, 0.651}, {0.0115, 0.796, 0.7882}}};
constexpr Knots kHeatTextLight{{{0.375, 0.754, 0.478}, {0.1317, 1.0, 0.541}, {0.0115, 0.796, 0.7882}}};
constexpr Knots kHeatTextDark{{{0.3747, 0.77, 0.82}, {0.1388, 0.961, 1.0}, {0.009, 0.773, 1.0}}};

constexpr double kTextMinimumContrast = 4.5;

Hsb mix(const Hsb& a, const Hsb& b, double f) {
    return {a.h + (b.h - a.h) * f, a.s + (b.s - a.s) * f, a.b + (b.b - a.b) * f};
}

// Piecewise-linear in each component separately; the end knots hold outside.
// A temperature that is not a number takes the 50 °C knot.
Hsb along(const Knots& k, double t) {
    if (!(t > 50)) return k[0];
    if (t >= 85) return k[2];
    if (t <= 72) return mix(k[0], k[1], std::clamp((t - 50) / 22, 0.0, 1.0));
    return mix(k[1], k[2], std::clamp((t - 72) / 13, 0.0, 1.0));
}

QColor colorOf(const Hsb& c) { return rgbFromHsb(c).color(); }

// `color` as the floor darkens it: at each step its brightness is taken down
// by a fortieth again, its hue, saturation and opacity kept.
std::function<QColor(int)> darkening(const QColor& color) {
    const QColor srgb = color.toRgb();
    const Hsb hsb = hsbFromRgb({srgb.redF(), srgb.greenF(), srgb.blueF()});
    const double alpha = srgb.alphaF();
    return [srgb, hsb, alpha](int step) {
        return step == 0 ? srgb : rgbFromHsb({hsb.h, hsb.s, hsb.b * std::pow(0.975, step)}, alpha).color();
    };
}

// Luminance as the colour is drawn: in 8-bit pixels.
double drawnLuminance(const QColor& c) {
    const QColor pixel(c.red(), c.green(), c.blue());
    return relativeLuminance(pixel.redF(), pixel.greenF(), pixel.blueF());
}

// The light value of small text: the ramp's colour darkened by the floor's own
// steps until its pixels read 4.5:1 on the dimmest ground it lies on. Every
// such ground is darker than the card, so this is the card's floor run on
// only as far as the ground needs: a colour that reads there already is the
// card's floor.
QColor lightTextOn(const QColor& base, double groundLuminance) {
    return firstThatReads(40, darkening(base), [groundLuminance](const QColor& c) {
        return contrastRatio(drawnLuminance(c), groundLuminance) >= kTextMinimumContrast;
    });
}

// The dark value of small text: the heat colour mixed with white a fortieth
// at a time, by the same loop, until its pixels read 4.5:1 on the palest
// ground it lies on. The heat colours are at full brightness already, so
// lifting them takes saturation away and keeps the hue; a colour that reads
// there already is the heat colour as it is.
QColor darkTextOn(const QColor& base, double groundLuminance) {
    constexpr int steps = 40;
    return firstThatReads(
        steps, [&base](int step) { return Theme::mix(base, QColor(Qt::white), double(step) / steps); },
        [groundLuminance](const QColor& c) {
            return contrastRatio(drawnLuminance(c), groundLuminance) >= kTextMinimumContrast;
        });
}

using TextCache = std::unordered_map<int, AdaptiveColor>;

// A text colour of `cache` at the temperature's bucket, made on first use
// from the light and dark colours of the ramp at the bucket's temperature.
template <class Make>
AdaptiveColor cachedTextColor(TextCache& cache, double celsius, Make make) {
    const int key = textColorBucket(celsius);
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    const AdaptiveColor made = make(key * 0.5);
    cache.emplace(key, made);
    return made;
}

// The thermal text's caches, one per pair of grounds it lies on.
TextCache& thermalTextCache(const Rgb& lightGround, const Rgb& darkGround) {
    static std::map<std::pair<QRgb, QRgb>, TextCache> caches;
    return caches[{lightGround.color().rgb(), darkGround.color().rgb()}];
}

TextCache& heatTextCache() {
    static TextCache cache;
    return cache;
}

}  // namespace

Rgb rgbFromHsb(const Hsb& c, double alpha) {
    const double h = c.h - std::floor(c.h);  // one turn
    const double s = std::clamp(c.s, 0.0, 1.0);
    const double v = std::clamp(c.b, 0.0, 1.0);
    const double sector = h * 6;
    const int i = std::min(int(sector), 5);
    const double f = sector - i;
    const double p = v * (1 - s), q = v * (1 - s * f), u = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return {v, u, p, alpha};
        case 1: return {q, v, p, alpha};
        case 2: return {p, v, u, alpha};
        case 3: return {p, q, v, alpha};
        case 4: return {u, p, v, alpha};
        default: return {v, p, q, alpha};
    }
}

Hsb hsbFromRgb(const Rgb& c) {
    const double max = std::max({c.r, c.g, c.b});
    const double min = std::min({c.r, c.g, c.b});
    const double delta = max - min;
    Hsb out{0, max > 0 ? delta / max : 0, max};
    if (delta > 0) {
        double h;
        if (max == c.r) {
            h = (c.g - c.b) / delta;
        } else if (max == c.g) {
            h = 2 + (c.b - c.r) / delta;
        } else {
            h = 4 + (c.r - c.g) / delta;
        }
        h /= 6;
        out.h = h < 0 ? h + 1 : h;
    }
    return out;
}

Hsb thermalHsb(double celsius) { return along(kHeat, celsius); }

Hsb thermalTextHsb(double celsius, bool light) { return along(light ? kThermalTextLight : kHeat, celsius); }

Hsb heatTextHsb(double celsius, bool light) { return along(light ? kHeatTextLight : kHeatTextDark, celsius); }

QColor thermalColor(double celsius) { return colorOf(thermalHsb(celsius)); }

AdaptiveColor thermalTextColor(double celsius, const Rgb& lightGround, const Rgb& darkGround) {
    return cachedTextColor(thermalTextCache(lightGround, darkGround), celsius, [&](double t) {
        return AdaptiveColor{lightTextOn(colorOf(along(kThermalTextLight, t)), drawnLuminance(lightGround.color())),
                             darkTextOn(colorOf(along(kHeat, t)), drawnLuminance(darkGround.color()))};
    });
}

AdaptiveColor heatTextColor(double celsius) {
    // The panel's hero figure, large text: floored against the card.
    return cachedTextColor(heatTextCache(), celsius, [](double t) {
        return AdaptiveColor{contrastFloored(colorOf(along(kHeatTextLight, t)), kLightCardBackground,
                                             kTextMinimumContrast),
                             colorOf(along(kHeatTextDark, t))};
    });
}

QColor contrastFloored(const QColor& color, const Rgb& background, double minimum) {
    if (!color.isValid()) return color;
    const double backgroundLuminance = relativeLuminance(background);
    return firstThatReads(40, darkening(color), [&](const QColor& c) {
        return contrastRatio(relativeLuminance(c.redF(), c.greenF(), c.blueF()), backgroundLuminance) >= minimum;
    });
}

int textColorBucket(double celsius) {
    if (!(celsius > 50)) return 100;
    return int(std::lround(2 * std::min(celsius, 85.0)));
}

std::size_t thermalTextCacheSize() { return thermalTextCache(kDimmestLightGlass, kPalestDarkGlass).size(); }

std::size_t heatTextCacheSize() { return heatTextCache().size(); }

}  // namespace brevanto::Theme
