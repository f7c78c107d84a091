#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BrevantoApp/Theme/ThermalColors.h"
#include "ThemeTestSupport.h"

namespace brevanto::Theme {
namespace {

using test::colorNear;

double ratioOnCard(const QColor& c) {
    const QColor rgb = c.toRgb();
    return contrastRatio(relativeLuminance(rgb.redF(), rgb.greenF(), rgb.blueF()),
                         relativeLuminance(kLightCardBackground));
}

TEST(ThermalRampTests, KnotsBetweenThemAndClampedOutside) {
    struct Row {
        double celsius, hue, saturation;
    };
    const Row rows[] = {
        {40, 0.548, 0.608},  {50, 0.548, 0.608},   {61, 0.3245, 0.7845}, {72, 0.101, 0.961},
        {78.5, 0.055, 0.867}, {85, 0.009, 0.773}, {120, 0.009, 0.773},  {-40, 0.548, 0.608},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.celsius);
        const Hsb hsb = thermalHsb(row.celsius);
        EXPECT_NEAR(hsb.h, row.hue, 1e-9);
        EXPECT_NEAR(hsb.s, row.saturation, 1e-9);
        EXPECT_EQ(hsb.b, 1.0);
        const Rgb want = rgbFromHsb({row.hue, row.saturation, 1.0});
        EXPECT_TRUE(colorNear(thermalColor(row.celsius), want.r, want.g, want.b, 1, 1e-4));
    }
    // The hue runs down through green and yellow, never through magenta.
    const Hsb mid = thermalHsb(61);
    const Rgb rgb = rgbFromHsb(mid);
    EXPECT_GT(rgb.g, rgb.r);
    EXPECT_GT(rgb.g, rgb.b);
    // The text ramps share the knots.
    EXPECT_NEAR(thermalTextHsb(72, true).h, 0.0904, 1e-9);
    EXPECT_NEAR(heatTextHsb(50, false).b, 0.82, 1e-9);
    EXPECT_NEAR(heatTextHsb(78.5, true).s, 0.898, 1e-9);
}

TEST(ThermalRampTests, HsbRoundTrips) {
    for (double h = 0; h < 1; h += 0.07) {
        const Rgb rgb = rgbFromHsb({h, 0.6, 0.8});
        const Hsb back = hsbFromRgb(rgb);
        EXPECT_NEAR(back.h, h, 1e-12);
        EXPECT_NEAR(back.s, 0.6, 1e-12);
        EXPECT_NEAR(back.b, 0.8, 1e-12);
    }
}

TEST(ContrastFloorTests, DarkensJustEnoughAndNeverChangesHueOrOpacity) {
    // Colours that start too light end at or above the ratio, and one step
    // less darkening would have fallen short.
    for (const QColor start : {QColor::fromRgbF(1.0f, 0.6f, 0.2f, 0.7f), QColor::fromHsvF(0.3f, 0.8f, 1.0f),
                               QColor(Qt::white), QColor::fromHsvF(0.6f, 0.4f, 0.9f)}) {
        SCOPED_TRACE(start.name().toStdString());
        const QColor floored = contrastFloored(start, kLightCardBackground, 4.5);
        EXPECT_GE(ratioOnCard(floored), 4.5);
        const Hsb before = hsbFromRgb({start.redF(), start.greenF(), start.blueF()});
        const Hsb after = hsbFromRgb({floored.redF(), floored.greenF(), floored.blueF()});
        EXPECT_NEAR(after.s, before.s, 1e-4);
        if (before.s > 0) {
            EXPECT_NEAR(after.h, before.h, 1e-4);
        }
        EXPECT_NEAR(floored.alphaF(), start.alphaF(), 1e-4);
        const Rgb oneStepLess = rgbFromHsb({after.h, after.s, after.b / 0.975});
        EXPECT_LT(contrastRatio(relativeLuminance(oneStepLess), relativeLuminance(kLightCardBackground)), 4.5);
    }
}

TEST(ContrastFloorTests, ReferencePairs) {
    // Already dark enough: unchanged.
    const QColor navy = QColor::fromRgbF(0.1f, 0.1f, 0.4f);
    EXPECT_EQ(contrastFloored(navy, kLightCardBackground, 4.5), navy);
    // White on the card: 31 steps of 0.975 bring it to a grey of 0.456.
    const QColor white = contrastFloored(QColor(Qt::white), kLightCardBackground, 4.5);
    EXPECT_TRUE(colorNear(white, std::pow(0.975, 31), std::pow(0.975, 31), std::pow(0.975, 31), 1, 1e-4));
    // Unreachable: stops after exactly 40 steps, 0.975^40 of the brightness.
    const QColor orange = QColor::fromHsvF(0.08f, 0.9f, 1.0f);
    const QColor stopped = contrastFloored(orange, kLightCardBackground, 30);
    EXPECT_NEAR(stopped.valueF(), std::pow(0.975, 40), 1e-4);
    EXPECT_NEAR(stopped.hsvHueF(), orange.hsvHueF(), 1e-3);
}

TEST(TextColorTests, HalfDegreeBuckets) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, int> rows[] = {{49, 100},  {50, 100},   {50.2, 100}, {50.25, 101},
                                           {72, 144},  {71.74, 143}, {85, 170},   {130, 170},
                                           {nan, 100}, {inf, 170},  {-inf, 100}};
    for (const auto& [celsius, key] : rows) EXPECT_EQ(textColorBucket(celsius), key) << celsius;
    EXPECT_EQ(thermalTextColor(49), thermalTextColor(50.2));
    EXPECT_EQ(thermalTextColor(85), thermalTextColor(130));
    EXPECT_EQ(heatTextColor(nan), heatTextColor(20));
}

TEST(TextColorTests, LightValuesAreFlooredAndTheHeroKeepsItsDarkColours) {
    for (double t = 40; t <= 90; t += 0.5) {
        SCOPED_TRACE(t);
        for (const AdaptiveColor& c : {thermalTextColor(t), heatTextColor(t)}) {
            EXPECT_GE(ratioOnCard(c.light), 4.5);
        }
        // The panel's hero figure is large text: its dark colours stay as they are.
        const double bucket = textColorBucket(t) * 0.5;
        const Rgb heatDark = rgbFromHsb(heatTextHsb(bucket, false));
        EXPECT_TRUE(colorNear(heatTextColor(t).dark, heatDark.r, heatDark.g, heatDark.b, 1, 1e-4));
    }
}

// Small text is held to the ground it lies on, in each appearance: its light
// value is the card's floor run on by the same steps, as drawn in 8-bit
// pixels, and no further than that ground needs; its dark value is the heat
// colour lifted towards white a fortieth at a time by the same loop, again
// only as far as its ground needs. On the card itself the light value is the
// card's floor; on the dimmest glass or a dimmer backdrop it is deeper, hue
// and saturation kept. In the dark the heat colour stays as it is wherever
// it reads (the cool end on the palest glass); on a paler ground it is paler,
// its hue kept, never darker.
TEST(TextColorTests, SmallTextIsHeldToItsGroundOnlyAsFarAsItMust) {
    const auto drawn = [](const QColor& c) {
        return relativeLuminance(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0);
    };
    const Rgb lightBackdrop{0.6863, 0.6863, 0.6863, 1};
    const QColor card = cardBackground().dark;
    const Rgb darkCard{card.redF(), card.greenF(), card.blueF(), 1};
    const Rgb darkBackdrop{0.4196, 0.4196, 0.4196, 1};
    int keptInTheDark = 0, liftedInTheDark = 0;
    for (double t = 40; t <= 90; t += 0.5) {
        SCOPED_TRACE(t);
        const double bucket = textColorBucket(t) * 0.5;
        const Hsb ramp = thermalTextHsb(bucket, true);
        const QColor onCard = contrastFloored(rgbFromHsb(ramp).color(), kLightCardBackground, 4.5);
        EXPECT_EQ(thermalTextColor(t), thermalTextColor(t, kDimmestLightGlass, kPalestDarkGlass)) << "glass by default";
        double brightness = 1;
        for (const Rgb& ground : {kLightCardBackground, kDimmestLightGlass, lightBackdrop}) {
            const QColor c = thermalTextColor(t, ground).light;
            const Hsb hsb = hsbFromRgb({c.redF(), c.greenF(), c.blueF()});
            EXPECT_NEAR(hsb.h, ramp.h, 1e-3);
            EXPECT_NEAR(hsb.s, ramp.s, 1e-3);
            EXPECT_LE(hsb.b, brightness + 1e-4) << "a dimmer ground, a deeper colour";
            brightness = hsb.b;
            EXPECT_GE(contrastRatio(drawn(c), drawn(ground.color())), 4.5);
            const QColor lighter = rgbFromHsb({hsb.h, hsb.s, hsb.b / 0.975}).color();
            if (hsb.b < ramp.b - 1e-4) {
                EXPECT_LT(contrastRatio(drawn(lighter), drawn(ground.color())), 4.5) << "one step less falls short";
            }
        }
        const QColor cardFloor = thermalTextColor(t, kLightCardBackground).light;
        EXPECT_TRUE(colorNear(cardFloor, onCard.redF(), onCard.greenF(), onCard.blueF(), 1, 0.03))
            << "on the card, the card's floor";

        const QColor heat = thermalColor(bucket);
        const Hsb heatHsb = hsbFromRgb({heat.redF(), heat.greenF(), heat.blueF()});
        double saturation = 1;
        for (const Rgb& ground : {darkCard, kPalestDarkGlass, darkBackdrop}) {
            const QColor c = thermalTextColor(t, kDimmestLightGlass, ground).dark;
            const Hsb hsb = hsbFromRgb({c.redF(), c.greenF(), c.blueF()});
            EXPECT_GE(contrastRatio(drawn(c), drawn(ground.color())), 4.5);
            EXPECT_NEAR(hsb.b, 1.0, 1e-3) << "never darker";
            EXPECT_LE(hsb.s, saturation + 1e-4) << "a paler ground, a paler colour";
            saturation = hsb.s;
            if (contrastRatio(drawn(heat), drawn(ground.color())) >= 4.5) {
                EXPECT_EQ(c, heat) << "the heat colour where it reads";
                if (ground == kPalestDarkGlass) ++keptInTheDark;
                continue;
            }
            EXPECT_NEAR(hsb.h, heatHsb.h, 2e-3) << "the hue kept";
            if (ground == kPalestDarkGlass) ++liftedInTheDark;
            // One fortieth less white falls short.
            const double white = (heatHsb.s - hsb.s) / heatHsb.s;
            const QColor less = mix(heat, QColor(Qt::white), white - 1.0 / 40);
            EXPECT_LT(contrastRatio(drawn(less), drawn(ground.color())), 4.5) << "one step less falls short";
        }
    }
    // On the palest dark glass the cool end reads as it is and the hot end is lifted.
    EXPECT_GT(keptInTheDark, 0);
    EXPECT_GT(liftedInTheDark, 0);
    EXPECT_EQ(thermalTextColor(40).dark, thermalColor(40));
    EXPECT_NE(thermalTextColor(85).dark, thermalColor(85));
}

// Runs before the others fill the caches only if gtest orders it first, so it
// checks the bounds rather than exact counts along the way.
TEST(TextColorTests, CachesAreSeparateAndBounded) {
    const std::size_t heatBefore = heatTextCacheSize();
    (void)thermalTextColor(66.6);
    EXPECT_EQ(heatTextCacheSize(), heatBefore);
    for (double t = -100; t <= 400; t += 0.1) {
        (void)thermalTextColor(t);
        (void)heatTextColor(t);
    }
    EXPECT_EQ(thermalTextCacheSize(), 71u);
    EXPECT_EQ(heatTextCacheSize(), 71u);
}

}  // namespace
}  // namespace brevanto::Theme
