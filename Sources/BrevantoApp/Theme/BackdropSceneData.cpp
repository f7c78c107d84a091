// The six scenes' drawing data. Each stays within the budget BackdropScene
// publishes (layer, speckle and speck counts, sweep luminances, separation
// from the card background).
#include "BrevantoApp/Theme/BackdropScene.h"

namespace brevanto {

namespace {

// Alpha is fixed at 1, so every sweep stop is opaque and the black fill beneath the backdrop never
// shows.
constexpr BackdropRGB opaque(double r, double g, double b) { return {r, g, b, 1}; }

// Light value first, dark second; every helper below keeps that order.
BackdropInk ink(BackdropRGB light, BackdropRGB dark) { return {light, dark}; }

// Arguments after the inks are the centre in unit points and the end radius as a fraction of each
// dimension.
BackdropLayer glow(BackdropRGB light, BackdropRGB dark, QPointF center, double endRadiusFraction) {
    return BackdropGlow{ink(light, dark), center, endRadiusFraction};
}

// start and end set the band's axis in unit points; center and width are measured along that axis.
BackdropLayer band(BackdropRGB light, BackdropRGB dark, QPointF start, QPointF end, double center, double width) {
    return BackdropBand{ink(light, dark), start, end, center, width};
}

// The order is count, seed, lower, upper, blur, matching BackdropSpeckles with the ink moved last.
BackdropLayer speckles(BackdropRGB light, BackdropRGB dark, int count, std::uint64_t seed, double lower, double upper,
                       double blur) {
    return BackdropSpeckles{count, seed, lower, upper, blur, ink(light, dark)};
}

}  // namespace

// Each case lists top, middle and bottom ink, then the middle stop's height fraction; aurora's
// middle colour sits at 0.45 of the height.
BackdropSweep BackdropScene::sweep() const {
    switch (value_) {
        case aurora:
            return {ink(opaque(0.933, 0.953, 0.98), opaque(0.016, 0.02, 0.051)),
                    ink(opaque(0.835, 0.875, 0.937), opaque(0.047, 0.063, 0.153)),
                    ink(opaque(0.667, 0.741, 0.882), opaque(0.11, 0.153, 0.318)), 0.45};
        case space:
            return {ink(opaque(0.949, 0.961, 0.976), opaque(0.006, 0.008, 0.024)),
                    ink(opaque(0.867, 0.89, 0.925), opaque(0.016, 0.02, 0.055)),
                    ink(opaque(0.69, 0.737, 0.82), opaque(0.035, 0.043, 0.106)), 0.5};
        case winter:
            return {ink(opaque(0.965, 0.98, 0.992), opaque(0.02, 0.031, 0.055)),
                    ink(opaque(0.886, 0.929, 0.961), opaque(0.043, 0.071, 0.118)),
                    ink(opaque(0.706, 0.796, 0.867), opaque(0.075, 0.129, 0.204)), 0.42};
        case nebula:
            return {ink(opaque(0.949, 0.941, 0.976), opaque(0.031, 0.016, 0.047)),
                    ink(opaque(0.886, 0.867, 0.941), opaque(0.078, 0.039, 0.118)),
                    ink(opaque(0.745, 0.714, 0.859), opaque(0.169, 0.075, 0.247)), 0.48};
        case abyss:
            return {ink(opaque(0.925, 0.961, 0.965), opaque(0.008, 0.024, 0.031)),
                    ink(opaque(0.827, 0.906, 0.914), opaque(0.02, 0.055, 0.071)),
                    ink(opaque(0.655, 0.776, 0.792), opaque(0.043, 0.129, 0.153)), 0.5};
        case graphite:
            return {ink(opaque(0.949, 0.949, 0.953), opaque(0.024, 0.024, 0.027)),
                    ink(opaque(0.867, 0.867, 0.875), opaque(0.055, 0.055, 0.059)),
                    ink(opaque(0.722, 0.722, 0.737), opaque(0.129, 0.129, 0.137)), 0.45};
    }
    // Only for a value outside the enum: a default sweep.
    return {};
}

std::optional<BackdropVignette> BackdropScene::vignette() const {
    switch (value_) {
        case aurora: return std::nullopt;
        // Dark vignettes are black at alpha 0.3–0.6 and light ones a tinted ink at 0.12–0.18; the
        // last number is fadeStart.
        case space: return BackdropVignette{ink({0.4, 0.443, 0.522, 0.16}, {0, 0, 0, 0.6}), 0.42};
        case winter: return BackdropVignette{ink({0.478, 0.545, 0.6, 0.14}, {0, 0, 0, 0.3}), 0.55};
        case nebula: return BackdropVignette{ink({0.4, 0.376, 0.478, 0.16}, {0, 0, 0, 0.5}), 0.46};
        case abyss: return BackdropVignette{ink({0.361, 0.451, 0.463, 0.18}, {0, 0, 0, 0.55}), 0.4};
        case graphite: return BackdropVignette{ink({0.4, 0.4, 0.42, 0.12}, {0, 0, 0, 0.35}), 0.5};
    }
    return std::nullopt;
}

// Each list is in drawing order, so later entries cover earlier ones; aurora's last two glows draw
// over its specks.
std::vector<BackdropLayer> BackdropScene::layers() const {
    switch (value_) {
        case aurora:
            // Four layers with one sharp speckle field of 180; the glow centred at (0.3, 1.08) has
            // its peak below the bottom edge.
            return {
                glow({0.549, 0.647, 0.808, 0.26}, {0.157, 0.235, 0.502, 0.2}, {0.18, 0.28}, 0.75),
                speckles({0.298, 0.345, 0.439, 0.1}, {0.878, 0.914, 1, 0.22}, 180, 0x5EED0101, 0.35, 0.9, 0),
                glow({0.467, 0.612, 0.89, 0.42}, {0.184, 0.337, 0.663, 0.5}, {0.3, 1.08}, 0.95),
                glow({1, 1, 1, 0.5}, {0.376, 0.271, 0.651, 0.16}, {0.88, -0.12}, 0.7),
            };
        case space:
            // Seven layers, two speckle fields totalling 380 + 54 = 434 specks, and only the
            // second blurred (0.7 points). The band's axis runs from bottom-left to top-right,
            // peaking at 0.46 along it.
            return {
                glow({0.612, 0.678, 0.812, 0.34}, {0.086, 0.145, 0.396, 0.5}, {0.22, 0.34}, 0.8),
                glow({0.678, 0.639, 0.831, 0.26}, {0.294, 0.169, 0.514, 0.4}, {0.44, 0.16}, 0.44),
                band({0.545, 0.588, 0.69, 0.26}, {0.808, 0.855, 1, 0.22}, {0, 1}, {1, 0}, 0.46, 0.2),
                speckles({0.298, 0.345, 0.439, 0.22}, {0.878, 0.914, 1, 0.7}, 380, 0x5EED0001, 0.4, 1.1, 0),
                speckles({0.263, 0.31, 0.404, 0.3}, {1, 1, 1, 0.95}, 54, 0x5EED0002, 1, 2.2, 0.7),
                glow({0.514, 0.596, 0.784, 0.34}, {0.22, 0.31, 0.56, 0.44}, {0.5, 1.05}, 0.9),
                glow({0.478, 0.51, 0.639, 0.3}, {0.29, 0.2, 0.52, 0.2}, {0.15, -0.1}, 0.65),
            };
        case winter:
            // Six layers with 200 + 34 = 234 specks; only the larger flakes are blurred, by 3.5
            // points. The band's axis runs straight down, so it lies across the scene at 0.8 of
            // the height.
            return {
                glow({0.612, 0.706, 0.812, 0.34}, {0.478, 0.639, 0.8, 0.34}, {0.78, 0.14}, 0.6),
                glow({0.522, 0.647, 0.741, 0.34}, {0.235, 0.408, 0.545, 0.34}, {0.16, 0.62}, 0.55),
                band({0.667, 0.769, 0.855, 0.34}, {0.612, 0.784, 0.918, 0.2}, {0.5, 0}, {0.5, 1}, 0.8, 0.13),
                speckles({0.478, 0.561, 0.647, 0.3}, {0.851, 0.929, 1, 0.42}, 200, 0x5EED0011, 0.4, 1, 0),
                speckles({0.549, 0.639, 0.722, 0.34}, {0.851, 0.929, 1, 0.4}, 34, 0x5EED0012, 2.2, 5.5, 3.5),
                glow({0.573, 0.686, 0.784, 0.38}, {0.42, 0.6, 0.78, 0.42}, {0.55, 1.06}, 1),
            };
        case nebula:
            // Five layers. In the dark appearance the band's ink is near-black at alpha 0.55, so
            // it darkens a lane rather than lighting one.
            return {
                glow({0.678, 0.616, 0.859, 0.34}, {0.278, 0.129, 0.482, 0.55}, {0.34, 0.3}, 0.85),
                glow({0.792, 0.596, 0.878, 0.38}, {0.62, 0.18, 0.58, 0.48}, {0.68, 0.62}, 0.5),
                band({0.4, 0.353, 0.494, 0.14}, {0.031, 0.008, 0.055, 0.55}, {0, 0.2}, {1, 0.9}, 0.52, 0.11),
                speckles({0.353, 0.302, 0.451, 0.2}, {1, 0.941, 1, 0.62}, 300, 0x5EED0021, 0.35, 1.1, 0),
                glow({0.6, 0.64, 0.98, 0.3}, {0.2, 0.24, 0.6, 0.3}, {0.16, 0.04}, 0.7),
            };
        case abyss:
            // Both band axes end outside the rect, at (1.4, 0.5) and (1.1, 0.8), so positions
            // along them stretch beyond the picture; centre 0.3 on the first axis still falls
            // inside it.
            return {
                band({0.451, 0.588, 0.596, 0.26}, {0.392, 0.784, 0.784, 0.16}, {0, 0}, {1.4, 0.5}, 0.3, 0.09),
                band({0.451, 0.588, 0.596, 0.18}, {0.392, 0.784, 0.784, 0.11}, {0, 0}, {1.1, 0.8}, 0.62, 0.06),
                speckles({0.278, 0.361, 0.376, 0.14}, {0.784, 0.941, 0.941, 0.3}, 160, 0x5EED0031, 0.35, 0.9, 0),
                glow({0.42, 0.72, 0.75, 0.36}, {0.1, 0.42, 0.45, 0.5}, {0.5, 1.1}, 0.85),
            };
        case graphite:
            // Near-equal channels in every ink keep the scene without hue.
            return {
                glow({0.549, 0.549, 0.573, 0.28}, {0.31, 0.322, 0.353, 0.34}, {0.24, 0.26}, 0.7),
                band({0.6, 0.6, 0.62, 0.26}, {0.451, 0.463, 0.494, 0.13}, {0.5, 0}, {0.5, 1}, 0.66, 0.16),
                speckles({0.302, 0.302, 0.322, 0.14}, {0.902, 0.902, 0.941, 0.3}, 200, 0x5EED0041, 0.35, 0.9, 0),
                glow({0.639, 0.647, 0.667, 0.26}, {0.6, 0.62, 0.66, 0.3}, {0.35, 1.06}, 0.9),
                glow({0.588, 0.596, 0.62, 0.24}, {0.45, 0.47, 0.52, 0.12}, {0.85, -0.1}, 0.7),
            };
    }
    // Only for a value outside the enum: no layers.
    return {};
}

}  // namespace brevanto
