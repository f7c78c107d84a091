/*
 * Tests the backdrop drawing. SplitMix64 gives the sequences that SpeckleShape turns into discs
 * placed wholly inside a rectangle. planSpeckles scales a speckle layer's count, radii and blur by
 * a texture scale. The AmbientBackdrop widget caches its render and takes its scene either from an
 * explicit value or from the environment. Renders are checked for being the same on each run, for
 * light and dark brightness, and for gradient bands, by comparing the shown 8-bit picture with a
 * 16-bit precise render.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QRgba64>
#include <QVBoxLayout>

#include <set>

#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Theme/EnvironmentValues.h"
#include "BrevantoApp/Theme/Palette.h"
#include "ThemeTestSupport.h"

namespace brevanto {
namespace {

// Published SplitMix64 outputs (Vigna's generator as used everywhere).
TEST(SplitMix64Tests, ReferenceOutputs) {
    SplitMix64 zero(0);
    // Three calls on one generator show its state advancing between calls.
    EXPECT_EQ(zero.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(zero.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(zero.next(), 0x06C45D188009454FULL);
    SplitMix64 g(1234567);
    for (std::uint64_t want : {6457827717110365317ULL, 3203168211198807973ULL, 9817491932198370423ULL,
                               4593380528125082431ULL, 16408922859458223821ULL}) {
        EXPECT_EQ(g.next(), want);
    }
}

// The first unit draws of two scene seeds, from an independent reference.
TEST(SplitMix64Tests, UnitDrawsForTwoSeeds) {
    // Each row gives a seed and its first four numerators; every expected value is below 2^53,
    // which is 9007199254740992.
    const std::pair<std::uint64_t, std::array<std::uint64_t, 4>> rows[] = {
        {0x5EED0001, {112354038705142ULL, 7744943245900684ULL, 4124690729453945ULL, 1632218864550180ULL}},
        {0x5EED0012, {4260691951283435ULL, 7495642846796216ULL, 4035221178086228ULL, 4466925282430308ULL}},
    };
    for (const auto& [seed, draws] : rows) {
        SplitMix64 g(seed);
        for (std::uint64_t want : draws) EXPECT_EQ(g.nextUnitNumerator(), want) << std::hex << seed;
    }
}

TEST(SpeckleShapeTests, DiscsFromTheGeneratorInsideTheRectangle) {
    const SpeckleShape shape{380, 0x5EED0001, 0.4, 1.1};
    const QRectF rect(10, 20, 600, 400);
    // Discs sit inside the rectangle with their whole radius. The reference positions are relative
    // to its corner, hence the added 10 and 20.
    const auto discs = shape.discs(rect);
    ASSERT_EQ(discs.size(), 380u);
    // Reference positions (x, y, radius) of the first three discs.
    const double want[3][3] = {{8.556840071854863, 343.15287749103834, 0.7205528632108392},
                               {109.42894994684511, 126.23351300326433, 0.8151651673036466},
                               {332.5666680904208, 353.6490261522848, 0.576571300091019}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(discs[i].center.x(), 10 + want[i][0], 1e-9);
        EXPECT_NEAR(discs[i].center.y(), 20 + want[i][1], 1e-9);
        EXPECT_NEAR(discs[i].radius, want[i][2], 1e-12);
    }
    for (const auto& d : discs) {
        EXPECT_GE(d.center.x() - d.radius, rect.left());
        EXPECT_LE(d.center.x() + d.radius, rect.right());
        EXPECT_GE(d.center.y() - d.radius, rect.top());
        EXPECT_LE(d.center.y() + d.radius, rect.bottom());
        EXPECT_GE(d.radius, 0.4);
        EXPECT_LE(d.radius, 1.1);
    }
    EXPECT_EQ(shape.discs(rect).front().center, discs.front().center);  // the same on every call
}

TEST(SpeckleShapeTests, EmptyCases) {
    // A rectangle with no positive width or height, or a count of zero or below, gives an empty
    // path.
    const SpeckleShape shape{10, 7, 0.5, 1};
    EXPECT_TRUE(shape.path(QRectF(0, 0, 0, 100)).isEmpty());
    EXPECT_TRUE(shape.path(QRectF(0, 0, 100, 0)).isEmpty());
    EXPECT_TRUE(shape.path(QRectF(0, 0, -5, 100)).isEmpty());
    EXPECT_TRUE((SpeckleShape{0, 7, 0.5, 1}).path(QRectF(0, 0, 100, 100)).isEmpty());
    EXPECT_TRUE((SpeckleShape{-3, 7, 0.5, 1}).path(QRectF(0, 0, 100, 100)).isEmpty());
    EXPECT_FALSE(shape.path(QRectF(0, 0, 100, 100)).isEmpty());
}

// With one radius no radius is drawn: two unit draws per disc.
TEST(SpeckleShapeTests, ASingleRadiusTakesTwoDrawsPerDisc) {
    // With lower equal to upper no radius is drawn, so each disc takes one draw for x, then one
    // for y. Each span is the size less both radii: 100.6 - 2 × 0.3 = 100 across and 50.6 - 0.6 =
    // 50 down, both starting at 0.3.
    const SpeckleShape shape{5, 42, 0.3, 0.3};
    const QRectF rect(0, 0, 100.6, 50.6);
    const auto discs = shape.discs(rect);
    SplitMix64 g(42);
    for (const auto& d : discs) {
        EXPECT_EQ(d.radius, 0.3);
        EXPECT_DOUBLE_EQ(d.center.x(), 0.3 + 100 * g.nextUnit());
        EXPECT_DOUBLE_EQ(d.center.y(), 0.3 + 50 * g.nextUnit());
    }
}

TEST(SpeckleShapeTests, TextureScaleThinsShrinksOrAddsSpecks) {
    // Layers 3 and 4 of the space scene are its fine and soft speckles; std::get throws
    // bad_variant_access if either index holds another kind of layer.
    const auto space = BackdropScene(BackdropScene::space).layers();
    const auto& fine = std::get<BackdropSpeckles>(space[3]);
    const auto& soft = std::get<BackdropSpeckles>(space[4]);
    struct Row {
        const BackdropSpeckles& layer;
        double scale;
        int count;
        double lo, hi, blur;
    };
    // The rows expect the count scaled and rounded, with at least one (380 × 0.34 = 129.2 gives
    // 129). Radii scale only downward and are floored at 0.3 (0.4 × 0.34 gives 0.3, 1.1 × 0.34
    // gives 0.374). Blur is scaled (0.7 × 0.04 = 0.028), and a negative or NaN scale acts as 0. At
    // 2.0 only the count doubles.
    const Row rows[] = {
        {fine, 1.0, 380, 0.4, 1.1, 0},  {soft, 1.0, 54, 1.0, 2.2, 0.7},   {fine, 0.5, 190, 0.3, 0.55, 0},
        {soft, 0.5, 27, 0.5, 1.1, 0.35}, {fine, 2.0, 760, 0.4, 1.1, 0},   {soft, 2.0, 108, 1.0, 2.2, 0.7},
        {fine, 0.0, 1, 0.3, 0.3, 0},    {soft, 0.0, 1, 0.3, 0.3, 0},      {soft, 0.04, 2, 0.3, 0.3, 0.028},
        {fine, 0.34, 129, 0.3, 0.374, 0}, {soft, -1, 1, 0.3, 0.3, 0},     {soft, std::nan(""), 1, 0.3, 0.3, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scale);
        const SpecklePlan plan = planSpeckles(row.layer, row.scale);
        EXPECT_EQ(plan.shape.count, row.count);
        EXPECT_NEAR(plan.shape.lower, row.lo, 1e-12);
        EXPECT_NEAR(plan.shape.upper, row.hi, 1e-12);
        EXPECT_NEAR(plan.blur, row.blur, 1e-12);
        EXPECT_EQ(plan.shape.seed, row.layer.seed);
    }
}

class AmbientBackdropTests : public Theme::test::ThemeFixture {};

// image, frostedImage and grab all reuse the cached render. A change of scene, dark mode, texture
// scale or size then costs exactly one more render.
TEST_F(AmbientBackdropTests, RedrawsOnlyWhenSceneAppearanceScaleOrSizeChange) {
    AmbientBackdrop backdrop;
    backdrop.resize(120, 80);
    backdrop.image();
    EXPECT_EQ(backdrop.renderCount(), 1);
    const auto first = backdrop.generation();
    backdrop.image();
    backdrop.frostedImage();
    backdrop.grab();
    EXPECT_EQ(backdrop.renderCount(), 1);
    EXPECT_EQ(backdrop.generation(), first);

    Theme::EnvironmentValues::setBackdropScene(&backdrop, BackdropScene::space);
    backdrop.image();
    EXPECT_EQ(backdrop.renderCount(), 2);
    appearance_->setDark(true);
    backdrop.image();
    EXPECT_EQ(backdrop.renderCount(), 3);
    backdrop.setTextureScale(0.34);
    backdrop.image();
    EXPECT_EQ(backdrop.renderCount(), 4);
    // The picture is now 121 wide, so the quarter-size frost checked below rounds 30.25 down to
    // 30.
    backdrop.resize(121, 80);
    backdrop.image();
    EXPECT_EQ(backdrop.renderCount(), 5);
    EXPECT_NE(backdrop.generation(), first);
    // The frost follows the picture, at a quarter of its size.
    EXPECT_EQ(backdrop.frostedImage().size(), QSize(30, 20));
}

TEST_F(AmbientBackdropTests, AnExplicitSceneWinsOverTheEnvironment) {
    QWidget window;
    Theme::EnvironmentValues::setBackdropScene(&window, BackdropScene::aurora);
    // The window, as parent, owns and deletes the backdrop. The scene set on the window is what
    // the backdrop inherits once its explicit scene is cleared.
    auto* backdrop = new AmbientBackdrop(BackdropScene::abyss, 1.0, &window);
    EXPECT_EQ(backdrop->scene(), BackdropScene::abyss);
    backdrop->setExplicitScene(std::nullopt);
    EXPECT_EQ(backdrop->scene(), BackdropScene::aurora);
    // The widget's picture matches the free renderer pixel for pixel at the same scene, light mode
    // and size.
    const QImage env = renderBackdrop(BackdropScene::aurora, false, {60, 40}, 1, 1);
    backdrop->resize(60, 40);
    EXPECT_EQ(backdrop->image(), env);
}

TEST_F(AmbientBackdropTests, SameSceneSameSizeSamePixels) {
    for (BackdropScene scene : BackdropScene::allCases()) {
        // The fourth argument multiplies the pixel size: 90 × 60 at 2 gives 180 × 120.
        const QImage a = renderBackdrop(scene, true, {90, 60}, 2, 1);
        const QImage b = renderBackdrop(scene, true, {90, 60}, 2, 1);
        EXPECT_EQ(a, b) << scene.rawValue();
        EXPECT_EQ(a.size(), QSize(180, 120));
    }
    // A size with zero width gives a null image.
    EXPECT_TRUE(renderBackdrop(BackdropScene::space, false, {0, 60}, 1, 1).isNull());
}

// The share of 8×8 blocks (per channel) whose mean strays from the precise
// picture's by more than a quarter of an 8-bit step: rounding every pixel the
// same way leaves whole bands off by up to half a step.
double bandedShare(const QImage& shown, const QImage& precise) {
    // The precise picture is read at 16 bits per channel and the shown one at 8, so their block
    // means can be compared on one scale.
    const QImage reference = precise.convertToFormat(QImage::Format_RGBA64);
    const QImage eight = shown.convertToFormat(QImage::Format_RGB32);
    int blocks = 0, off = 0;
    // Only whole 8 × 8 blocks count; a strip at the right or bottom narrower than 8 pixels is
    // skipped.
    for (int by = 0; by + 8 <= eight.height(); by += 8) {
        for (int bx = 0; bx + 8 <= eight.width(); bx += 8) {
            double sum8[3] = {0, 0, 0}, sum16[3] = {0, 0, 0};
            for (int y = by; y < by + 8; ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(eight.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgba64*>(reference.constScanLine(y));
                for (int x = bx; x < bx + 8; ++x) {
                    sum8[0] += qRed(a[x]), sum8[1] += qGreen(a[x]), sum8[2] += qBlue(a[x]);
                    sum16[0] += b[x].red(), sum16[1] += b[x].green(), sum16[2] += b[x].blue();
                }
            }
            for (int c = 0; c < 3; ++c) {
                ++blocks;
                // The 16-bit mean is brought to the 8-bit scale, so a mean of 32896 becomes 128.0,
                // and an 8-bit mean of 128.4 is then 0.4 off, past the 0.25 limit. Each channel of
                // each block counts on its own, so 480 × 320 gives 60 × 40 × 3 = 7200 tallies.
                if (std::abs(sum8[c] / 64 - sum16[c] / 64 * 255 / 65535) > 0.25) ++off;
            }
        }
    }
    // An image too small for one block returns 1.0, which fails any check for few bands.
    return blocks > 0 ? double(off) / blocks : 1.0;
}

TEST(BackdropRenderTests, EverySceneIsDrawnInItsOwnLightOrDarkInks) {
    for (BackdropScene scene : BackdropScene::allCases()) {
        double luminance[2] = {0, 0};
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(scene.rawValue()) + (dark ? " dark" : " light"));
            const QImage image = renderBackdrop(scene, dark, {240, 160}, 1, 1);
            // The shown picture has 8 bits per channel.
            ASSERT_EQ(image.format(), QImage::Format_RGB32);
            std::set<QRgb> colours;
            double sum = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb px = image.pixel(x, y);
                    colours.insert(px);
                    sum += Theme::relativeLuminance(qRed(px) / 255.0, qGreen(px) / 255.0, qBlue(px) / 255.0);
                }
            }
            // A gradient with layers, not one flat colour (nor black).
            EXPECT_GT(colours.size(), 100u);
            luminance[dark ? 1 : 0] = sum / (image.width() * image.height());
        }
        // For every scene, the light picture must have a mean relative luminance above 0.3 and the
        // dark one below 0.12.
        EXPECT_GT(luminance[0], 0.3) << scene.rawValue();
        EXPECT_LT(luminance[1], 0.12) << scene.rawValue();
    }
}

TEST(BackdropRenderTests, GradientsShowNoBands) {
    for (BackdropScene scene : BackdropScene::allCases()) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(scene.rawValue()) + (dark ? " dark" : " light"));
            const QSize size(480, 320);
            // The precise render keeps 16-bit channels and is the reference the shown picture is
            // measured against.
            const QImage precise = renderPreciseBackdrop(scene, dark, size, 1, 1);
            ASSERT_EQ(precise.format(), QImage::Format_RGBA64_Premultiplied);
            // Under 2% of the block means may stray from the precise picture.
            EXPECT_LT(bandedShare(renderBackdrop(scene, dark, size, 1, 1), precise), 0.02);
            // The check sees bands: the same scene drawn straight at 8 bits fails it.
            QImage plain(size, QImage::Format_RGB32);
            plain.fill(Qt::black);
            {
                // The painter is scoped so it has finished before plain is measured.
                QPainter painter(&plain);
                paintBackdrop(painter, QRectF(QPointF(0, 0), QSizeF(size)), scene, dark, 1);
            }
            // More than 20% must stray here, so the 2% limit above tells the two ways of drawing
            // apart.
            EXPECT_GT(bandedShare(plain, precise), 0.2);
        }
    }
}

}  // namespace
}  // namespace brevanto
