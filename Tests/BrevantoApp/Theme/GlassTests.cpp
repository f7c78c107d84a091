#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <iterator>
#include <string>
#include <vector>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Theme/EnvironmentValues.h"
#include "BrevantoApp/Theme/Glass.h"
#include "BrevantoApp/Theme/ImageBlur.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "ThemeTestSupport.h"

namespace brevanto::Theme {
namespace {

using test::colorNear;
using Variant = GlassTreatment::Variant;

TEST(GlassTreatmentTests, VariantForEachAccessibilitySetting) {
    struct Row {
        bool reduceTransparency, increasedContrast;
        Variant variant;
        bool tint, frost;
        double width;
    };
    const Row rows[] = {
        {false, false, Variant::material, true, true, 0.5},
        {false, true, Variant::material, true, true, 1.0},
        {true, false, Variant::solid, false, false, 0.5},
        {true, true, Variant::solid, false, false, 1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.reduceTransparency << row.increasedContrast);
        const GlassTreatment t = glassTreatment(row.reduceTransparency, row.increasedContrast);
        EXPECT_EQ(t.variant, row.variant);
        EXPECT_EQ(t.showsTint, row.tint);
        EXPECT_EQ(t.showsFrost, row.frost);
        EXPECT_EQ(t.borderWidth, row.width);
        if (row.increasedContrast) {
            EXPECT_TRUE(colorNear(t.border.light, 0, 0, 0, 0.35, 0.003));
            EXPECT_TRUE(colorNear(t.border.dark, 1, 1, 1, 0.35, 0.003));
        } else {
            EXPECT_EQ(t.border, hairline());
        }
    }
}

QColor centreOf(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

// Source-over of a colour on a premultiplied pixel, as 0…1 components.
QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF() + bottom.alphaF() * (1 - top.alphaF());
    const auto mixc = [&](double t, double b) { return (t * top.alphaF() + b * bottom.alphaF() * (1 - top.alphaF())) / a; };
    return QColor::fromRgbF(float(mixc(top.redF(), bottom.redF())), float(mixc(top.greenF(), bottom.greenF())),
                            float(mixc(top.blueF(), bottom.blueF())), float(a));
}

TEST(GlassComposeTests, SolidUnderReduceTransparencyIgnoresTintAndFrost) {
    GlassInputs in;
    in.size = {80, 40};
    in.shape = SurfaceShape::roundedRect(10);
    in.tint = QColor(Qt::red);
    in.frost = 1;
    in.treatment = glassTreatment(true, false);
    for (const bool dark : {false, true}) {
        in.dark = dark;
        const QImage image = composeGlass(in);
        const QColor card = cardBackground().resolve(dark);
        EXPECT_TRUE(colorNear(centreOf(image), card.redF(), card.greenF(), card.blueF(), 1, 0.004));
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);  // outside the rounded corner
    }
}

TEST(GlassComposeTests, FrostHalfIsTheCardColourAtPointFourTwoFiveOverTheMaterial) {
    GlassInputs in;
    in.size = {80, 40};
    in.shape = SurfaceShape::roundedRect(10);
    in.frost = 0.5;
    const QImage image = composeGlass(in);
    QColor card = cardBackground().resolve(false);
    card.setAlphaF(0.425f);
    const QColor want = over(card, glassWash().resolve(false));
    EXPECT_TRUE(colorNear(centreOf(image), want.redF(), want.greenF(), want.blueF(), want.alphaF(), 0.006));

    // A tint shows at 12 % beneath the wash.
    in.frost = 0;
    in.tint = QColor(Qt::red);
    QColor tint(Qt::red);
    tint.setAlphaF(0.12f);
    const QColor tinted = over(glassWash().resolve(false), tint);
    EXPECT_TRUE(colorNear(centreOf(composeGlass(in)), tinted.redF(), tinted.greenF(), tinted.blueF(), tinted.alphaF(),
                          0.006));
}

TEST(GlassComposeTests, TheBorderLiesInsideTheOutline) {
    GlassInputs in;
    in.size = {80, 40};
    in.shape = SurfaceShape::roundedRect(0);
    in.treatment = glassTreatment(true, true);  // solid, 1-point primary border
    const QImage image = composeGlass(in);
    const QColor edge = image.pixelColor(40, 0);  // the top row is all border
    const QColor card = cardBackground().resolve(false);
    EXPECT_LT(edge.lightnessF(), card.lightnessF() - 0.2);
    EXPECT_TRUE(colorNear(image.pixelColor(40, 2), card.redF(), card.greenF(), card.blueF(), 1, 0.004));
}

// WCAG contrast of `text` (drawn with its alpha) over the opaque `ground`,
// blended as the painter blends, in sRGB.
double textContrast(const QColor& text, const QColor& ground) {
    const double a = text.alphaF();
    const auto mix = [&](double t, double g) { return a * t + (1 - a) * g; };
    const double shown = relativeLuminance(mix(text.redF(), ground.redF()), mix(text.greenF(), ground.greenF()),
                                           mix(text.blueF(), ground.blueF()));
    return contrastRatio(shown, relativeLuminance(ground.redF(), ground.greenF(), ground.blueF()));
}

// Every text and symbol role keeps its floor on glass over every part of every
// scene, in both appearances: the fainter roles included, since a colour that
// passes over one scene can sink into another. So does the focus ring, in
// every accent, around a control and around an accent-filled face; the glass
// it is held to is the dimmest light and the palest dark glass there is.
TEST(GlassComposeTests, TextReadsOnGlassOverEveryScene) {
    struct Role {
        const char* name;
        const AdaptiveColor& color;
        double floor;
    };
    const Role roles[] = {
        {"primary text", primary(), 7.0},
        {"secondary text", secondary(), 4.5},
        // Units, captions such as a graph's min and max, the hour strip's entries.
        {"tertiary text", tertiary(), 4.5},
        {"warning text", warningTextColor(), 4.5},
        {"healthy text", healthyTextColor(), 4.5},
        // Disclosure chevrons, pins, a disabled button's ink.
        {"tertiary glyph", tertiaryGlyph(), 3.0},
        {"warning glyph", warningGlyphColor(), 3.0},
    };
    for (BackdropScene scene : BackdropScene::allCases()) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(scene.rawValue()) + (dark ? " dark" : " light"));
            // One card over the whole scene, so every part of it is tried.
            const QImage glass = Theme::test::glassOverWholeScene(scene, dark);
            std::vector<QColor> rings;
            for (const AccentChoice accent : AccentChoice::allCases()) {
                rings.push_back(focusRingColor(accent.color(), dark));
                rings.push_back(focusRingColor(accent.color(), dark, accent.color()));
            }
            std::vector<double> worst(std::size(roles), 100);
            double worstRing = 100;
            const double edge = relativeLuminance(dark ? kPalestDarkGlass : kDimmestLightGlass);
            for (int y = 8; y < 392; y += 3) {
                for (int x = 8; x < 592; x += 3) {
                    QColor ground = glass.pixelColor(x, y);
                    ASSERT_EQ(ground.alpha(), 255);
                    for (std::size_t i = 0; i < std::size(roles); ++i) {
                        worst[i] = std::min(worst[i], textContrast(roles[i].color.resolve(dark), ground));
                    }
                    for (const QColor& ring : rings) worstRing = std::min(worstRing, textContrast(ring, ground));
                    const double l = relativeLuminance(ground.redF(), ground.greenF(), ground.blueF());
                    ASSERT_TRUE(dark ? l <= edge + 0.002 : l >= edge - 0.002) << "glass beyond the ring's ground";
                }
            }
            for (std::size_t i = 0; i < std::size(roles); ++i) EXPECT_GE(worst[i], roles[i].floor) << roles[i].name;
            EXPECT_GE(worstRing, 3.0) << "focus ring";
        }
    }
    // Around an accent-filled face the ring also stands out 3:1 from the fill,
    // as far as white goes in the dark appearance.
    for (const AccentChoice accent : AccentChoice::allCases()) {
        const QColor fill = accent.color();
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(accent.rawValue()) + (dark ? " dark" : " light"));
            const double reachable = dark ? std::min(3.0, textContrast(Qt::white, fill)) : 3.0;
            EXPECT_GE(textContrast(focusRingColor(fill, dark, fill), fill), reachable);
        }
    }
    // Fainter stays fainter: tertiary text below secondary, glyphs below text.
    for (const bool dark : {false, true}) {
        EXPECT_LT(tertiary().resolve(dark).alpha(), secondary().resolve(dark).alpha());
        EXPECT_LT(tertiaryGlyph().resolve(dark).alpha(), tertiary().resolve(dark).alpha());
    }
}

// Text on a sheet lies on the backdrop itself. The dimmest light and the
// palest dark backdrop are what every part of every scene gives, averaged
// over some ten points as under a line of small text (a star alone is no
// ground); secondary text for it reads 4.5:1 there and stays fainter than
// primary text.
TEST(GlassComposeTests, SecondaryTextReadsOnTheBareBackdropOfEveryScene) {
    for (BackdropScene scene : BackdropScene::allCases()) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(scene.rawValue()) + (dark ? " dark" : " light"));
            // As tall as the mode editor can be.
            const QImage backdrop = renderBackdrop(scene, dark, {380, 720}, 1, 1);
            const QImage ground = frosted(backdrop, 2, 2)
                                      .scaled(backdrop.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                      .convertToFormat(QImage::Format_ARGB32);
            const double edge = relativeLuminance(dark ? kPalestDarkBackdrop : kDimmestLightBackdrop);
            double beyond = dark ? 0 : 1;
            for (int y = 0; y < ground.height(); y += 2) {
                for (int x = 0; x < ground.width(); x += 2) {
                    const QColor at = ground.pixelColor(x, y);
                    const double l = relativeLuminance(at.redF(), at.greenF(), at.blueF());
                    beyond = dark ? std::max(beyond, l) : std::min(beyond, l);
                }
            }
            EXPECT_TRUE(dark ? beyond <= edge + 0.002 : beyond >= edge - 0.002) << "backdrop at " << beyond;
        }
    }
    for (const bool dark : {false, true}) {
        const QColor text = secondaryOnBackdrop().resolve(dark);
        EXPECT_GE(textContrast(text, (dark ? kPalestDarkBackdrop : kDimmestLightBackdrop).color()), 4.5);
        EXPECT_LT(text.alpha(), primary().resolve(dark).alpha()) << "still secondary";
    }
}

class GlassSurfaceTests : public test::ThemeFixture {};

TEST_F(GlassSurfaceTests, SeesTheBlurredBackdropBehindItAndComposesOnlyOnChange) {
    AmbientBackdrop backdrop(BackdropScene::nebula);
    backdrop.resize(400, 300);
    auto* card = new GlassSurface(SurfaceShape::roundedRect(16), std::nullopt, false, &backdrop);
    card->setGeometry(40, 40, 200, 120);
    EXPECT_EQ(backdropBehind(card), &backdrop);
    backdrop.grab();
    const int composed = card->glass().compositions();
    EXPECT_GE(composed, 1);
    backdrop.grab();
    card->grab();
    EXPECT_EQ(card->glass().compositions(), composed);

    EnvironmentValues::setGlassFrost(&backdrop, 0.5);
    card->grab();
    EXPECT_EQ(card->glass().compositions(), composed + 1);
    accessibility_->setReduceTransparency(true);
    card->grab();
    EXPECT_EQ(card->glass().compositions(), composed + 2);
    appearance_->setDark(true);
    card->grab();
    EXPECT_EQ(card->glass().compositions(), composed + 3);
    const QImage solid = card->grab().toImage();
    const QColor dark = cardBackground().dark;
    EXPECT_TRUE(colorNear(solid.pixelColor(100, 60), dark.redF(), dark.greenF(), dark.blueF(), 1, 0.004));
}

// Source-over of a translucent colour on an opaque pixel, as 8-bit components.
QColor washed(const QColor& ground, const QColor& wash) {
    const double a = wash.alphaF();
    return QColor::fromRgbF(float(a * wash.redF() + (1 - a) * ground.redF()),
                            float(a * wash.greenF() + (1 - a) * ground.greenF()),
                            float(a * wash.blueF() + (1 - a) * ground.blueF()));
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST_F(GlassSurfaceTests, GlassShowsTheBackdropThroughItAndGlassOnGlassTheSurfaceBeneath) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance_->setDark(dark);
        AmbientBackdrop backdrop(BackdropScene::nebula);
        backdrop.resize(480, 320);
        auto* card = new GlassSurface(SurfaceShape::roundedRect(20), std::nullopt, false, &backdrop);
        card->setGeometry(40, 40, 400, 240);
        auto* well = new GlassSurface(SurfaceShape::capsule(), std::nullopt, true, card);
        well->setGeometry(20, 100, 360, 22);
        const QImage frame = backdrop.grab().toImage();

        // Through the card: the blurred backdrop behind that very spot under the wash.
        const QImage& frost = backdrop.frostedImage();
        const double toFrost = double(frost.width()) / backdrop.width();
        for (const QPoint p : {QPoint(100, 80), QPoint(380, 250), QPoint(240, 70)}) {
            const QColor behind = frost.pixelColor(QPointF(p * toFrost).toPoint());
            EXPECT_TRUE(near(frame.pixelColor(p), washed(behind, glassWash().resolve(dark)), 6))
                << p.x() << "," << p.y();
        }
        // Different parts of the scene show through: the card is not one flat colour.
        EXPECT_FALSE(near(frame.pixelColor(100, 80), frame.pixelColor(380, 250), 2));

        // The nested surface: the card's own glass under the well, not a
        // second copy of the backdrop (which washes out to the card's colour).
        const QImage& cardGlass = card->glass().composed(card, QRectF(card->rect()));
        for (const int x : {100, 240, 380}) {
            const QPoint inWell(x, 40 + 100 + 11);
            const QColor beneath = cardGlass.pixelColor(inWell - card->pos());
            EXPECT_TRUE(near(frame.pixelColor(inWell), washed(beneath, glassWell().resolve(dark)), 3)) << x;
            // It stands apart from the card around it: darker in the light
            // appearance, lighter in the dark.
            const int delta = frame.pixelColor(inWell).lightness() - frame.pixelColor(x, 40 + 100 - 12).lightness();
            EXPECT_TRUE(dark ? delta > 2 : delta < -2) << x << " delta " << delta;
        }
    }
}

// The card of a long list, far taller than its window, scrolled in a
// viewport: only the part in sight and a window around it is composed (a
// whole 30 000-point card would take a gigabyte at 2x), and what shows is
// still the backdrop behind each spot, and the card under a surface on it.
TEST_F(GlassSurfaceTests, ACardFarTallerThanItsWindowComposesOnlyAroundThePartInSight) {
    AmbientBackdrop backdrop(BackdropScene::nebula);
    backdrop.resize(400, 300);
    auto* viewport = new QWidget(&backdrop);
    viewport->setGeometry(20, 20, 360, 260);
    auto* card = new GlassSurface(SurfaceShape::roundedRect(16), std::nullopt, false, viewport);
    auto* well = new GlassSurface(SurfaceShape::capsule(), std::nullopt, true, card);
    const QImage& frost = backdrop.frostedImage();
    for (const int scrolled : {0, 14000, 30000 - 260}) {
        SCOPED_TRACE(scrolled);
        card->setGeometry(10, -scrolled, 300, 30000);
        well->setGeometry(20, scrolled + 100, 260, 22);
        const QImage frame = backdrop.grab().toImage();
        const QImage& cardGlass = card->glass().composed(card, QRectF(card->rect()));
        EXPECT_LE(cardGlass.height(), 3 * 300 * cardGlass.devicePixelRatio());
        const QRectF part = card->glass().composedPart();
        EXPECT_TRUE(part.contains(QRectF(0, scrolled, 300, 260)));

        const double toFrost = double(frost.width()) / backdrop.width();
        for (const QPoint p : {QPoint(60, 60), QPoint(300, 250)}) {
            const QColor behind = frost.pixelColor(QPointF(p * toFrost).toPoint());
            EXPECT_TRUE(near(frame.pixelColor(p), washed(behind, glassWash().resolve(false)), 6)) << p.x() << "," << p.y();
        }
        const QPoint inWell(100, 20 + 100 + 11);
        const QPoint onCard = card->mapFrom(&backdrop, inWell) - part.topLeft().toPoint();
        EXPECT_TRUE(near(frame.pixelColor(inWell), washed(cardGlass.pixelColor(onCard), glassWell().resolve(false)), 3));
    }
}

TEST_F(GlassSurfaceTests, AContentPlateCastsAMediumShadowThatNeverTakesClicks) {
    QWidget window;
    window.resize(300, 200);
    auto* plate = new ContentPlate(16, &window);
    plate->setGeometry(50, 50, 150, 80);
    window.show();
    PanelShadow* shadow = plate->shadow();
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->elevation(), Elevation::medium);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_TRUE(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
    // It reaches past the plate, mostly below it.
    EXPECT_TRUE(shadow->geometry().contains(plate->geometry()));
    EXPECT_GT(shadow->geometry().bottom(), plate->geometry().bottom() + 2);

    // A point on the shadow alone belongs to the window, not the shadow; a
    // point on the plate to the plate.
    const QPoint belowPlate(120, plate->geometry().bottom() + 3);
    ASSERT_TRUE(shadow->geometry().contains(belowPlate));
    EXPECT_EQ(window.childAt(belowPlate), nullptr);
    EXPECT_EQ(window.childAt(QPoint(120, 90)), plate);

    // Ink: darker under the plate's lower edge than far away.
    const QImage frame = window.grab().toImage();
    EXPECT_LT(frame.pixelColor(belowPlate).lightness(), frame.pixelColor(5, 5).lightness());

    // It follows the plate.
    plate->move(60, 40);
    EXPECT_TRUE(shadow->geometry().contains(plate->geometry()));
    plate->hide();
    EXPECT_FALSE(shadow->isVisible());
}

TEST_F(GlassSurfaceTests, APlateHiddenBeforeItsWindowFirstShowsLeavesNoShadow) {
    // As a card that starts hidden on a form: hidden at its first, unlaid-out
    // geometry before the window was ever on screen, over a plate made earlier.
    QWidget window;
    window.resize(300, 200);
    auto* under = new ContentPlate(16, &window);
    under->setGeometry(10, 10, 280, 180);
    auto* hidden = new ContentPlate(16, &window);
    const QRect firstGeometry = hidden->geometry();
    hidden->hide();
    window.show();
    EXPECT_FALSE(hidden->shadow()->isVisible());
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // Where its shadow would fall, the plate beneath reads as it does elsewhere.
    // Read from the screen: grabbing the widget would lay the hidden plate out
    // first, hiding the fault.
    const QImage frame = window.screen()->grabWindow(window.winId()).toImage();
    const QPoint inStaleShadow(firstGeometry.center().x(), firstGeometry.bottom() - 4);
    ASSERT_TRUE(under->geometry().contains(inStaleShadow));
    EXPECT_TRUE(near(frame.pixelColor(inStaleShadow), frame.pixelColor(200, 140), 2))
        << frame.pixelColor(inStaleShadow).name().toStdString() << " vs "
        << frame.pixelColor(200, 140).name().toStdString();

    // Shown again, the shadow comes back with it, where it now is.
    hidden->setGeometry(150, 100, 100, 40);
    hidden->show();
    EXPECT_TRUE(hidden->shadow()->isVisible());
    EXPECT_TRUE(hidden->shadow()->geometry().contains(hidden->geometry()));
}

// The flattened outline's points near one corner.
std::vector<QPointF> outlinePoints(const QPainterPath& path) {
    std::vector<QPointF> points;
    for (const QPolygonF& polygon : path.toSubpathPolygons()) points.insert(points.end(), polygon.begin(), polygon.end());
    return points;
}

double distanceToOutline(const std::vector<QPointF>& points, QPointF at) {
    double best = 1e9;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const QPointF a = points[i], d = points[i + 1] - a;
        const double len2 = QPointF::dotProduct(d, d);
        const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(at - a, d) / len2, 0.0, 1.0) : 0.0;
        const QPointF q = a + d * t - at;
        best = std::min(best, std::hypot(q.x(), q.y()));
    }
    return best;
}

TEST(ContinuousCornerTests, CornersEaseOutOfTheSidesAroundTheArcOfTheirRadius) {
    const QRectF rect(0, 0, 200, 100);
    const double r = 20;
    const auto points = outlinePoints(SurfaceShape::roundedRect(r).path(rect));
    // The top side is straight up to 1.6 radii from the corner, not 1 radius
    // as a circular corner's is, and the corner bends inside the circular one.
    double straightEnd = 0;
    for (const QPointF& q : points) {
        if (q.y() < 1e-9) straightEnd = std::max(straightEnd, q.x());
        if (q.x() > 100 && q.y() < 50) {
            const double outsideCircle = std::hypot(q.x() - (200 - r), q.y() - r);
            if (q.x() > 200 - r && q.y() < r) {
                EXPECT_LE(outsideCircle, r + 0.02) << q.x() << "," << q.y();
            }
        }
    }
    EXPECT_NEAR(straightEnd, 200 - (1 + kCornerSmoothing) * r, 1e-6);
    // Across the diagonal it follows the circle of its radius.
    const double diagonal = r - r / std::sqrt(2.0);
    EXPECT_LT(distanceToOutline(points, QPointF(200 - diagonal, diagonal)), 0.05);
    // Turning is gradual: no step along the outline turns by more than a
    // circular corner's flattening would in one step.
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const QPointF a = points[i] - points[i - 1], b = points[i + 1] - points[i];
        if (std::hypot(a.x(), a.y()) < 1e-9 || std::hypot(b.x(), b.y()) < 1e-9) continue;
        const double turn = std::abs(std::atan2(a.x() * b.y() - a.y() * b.x(), QPointF::dotProduct(a, b)));
        EXPECT_LT(turn, 0.35) << i;
    }

    // A capsule keeps round ends: every point of its ends lies on their circles.
    const QRectF pill(0, 0, 120, 22);
    for (const QPointF& q : outlinePoints(SurfaceShape::capsule().path(pill))) {
        if (q.x() < 11) {
            EXPECT_NEAR(std::hypot(q.x() - 11, q.y() - 11), 11, 0.01);
        } else if (q.x() > 109) {
            EXPECT_NEAR(std::hypot(q.x() - 109, q.y() - 11), 11, 0.01);
        }
    }
    // Too small for the full ease: the corner eases less and still fits.
    const ContinuousCorner tight = fitContinuousCorner(QRectF(0, 0, 40, 40), 16);
    EXPECT_EQ(tight.radius, 16);
    EXPECT_NEAR(tight.smoothing, 0.25, 1e-12);
    EXPECT_NEAR(tight.extent, 20, 1e-12);
    EXPECT_TRUE(continuousRoundedRect(QRectF(0, 0, 0, 10), 4).isEmpty());
}

TEST(ShadowTests, SpecsMarginsAndABoundedCache) {
    const ShadowSpec medium = shadowSpec(Elevation::medium);
    EXPECT_TRUE(colorNear(medium.color, 0, 0, 0, 0.10, 0.003));
    EXPECT_EQ(medium.blurRadius, 6);
    EXPECT_EQ(medium.yOffset, 2);
    EXPECT_TRUE(colorNear(shadowSpec(Elevation::low).color, 0, 0, 0, 0.06, 0.003));
    EXPECT_TRUE(colorNear(shadowSpec(Elevation::high).color, 0, 0, 0, 0.16, 0.003));
    EXPECT_EQ(shadowSpec(Elevation::high).yOffset, 4);
    const QMarginsF m = shadowMargins(Elevation::medium);
    EXPECT_GT(m.bottom(), m.top());
    EXPECT_EQ(m.left(), m.right());

    ShadowCache::clear();
    QImage canvas(300, 300, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    const std::size_t builds = ShadowCache::builds();
    paintPanelShadow(p, QRectF(20, 20, 100, 60), 12, Elevation::high);
    paintPanelShadow(p, QRectF(20, 100, 200, 90), 12, Elevation::high);  // same mask, other size
    EXPECT_EQ(ShadowCache::builds(), builds + 1);
    for (int r = 0; r < 100; ++r) paintPanelShadow(p, QRectF(10, 10, 120, 120), r, Elevation::low);
    EXPECT_EQ(ShadowCache::size(), ShadowCache::kCapacity);
    p.end();
}

}  // namespace
}  // namespace brevanto::Theme
