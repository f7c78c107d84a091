#include <gtest/gtest.h>

#include <QWidget>

#include "BrevantoApp/Theme/EnvironmentValues.h"
#include "BrevantoApp/Theme/Palette.h"
#include "ThemeTestSupport.h"

namespace brevanto::Theme {
namespace {

using test::colorNear;

class PaletteTests : public test::ThemeFixture {};

TEST_F(PaletteTests, AdaptiveColoursFollowTheDesktopAndAForcedAppearance) {
    QWidget window;
    QWidget* child = new QWidget(&window);
    EXPECT_TRUE(colorNear(cardBackground().resolve(child), 0.993, 0.985, 0.967));
    appearance_->setDark(true);
    EXPECT_TRUE(colorNear(cardBackground().resolve(child), 0.16, 0.16, 0.171));
    EXPECT_TRUE(colorNear(cardBackground().resolved(), 0.16, 0.16, 0.171));

    // A view forced to one appearance draws in it whatever the desktop says.
    EnvironmentValues::setColorScheme(&window, ColorScheme::light);
    EXPECT_TRUE(colorNear(cardBackground().resolve(child), 0.993, 0.985, 0.967));
    appearance_->setDark(false);
    EnvironmentValues::setColorScheme(child, ColorScheme::dark);
    EXPECT_TRUE(colorNear(cardBackground().resolve(child), 0.16, 0.16, 0.171));
    EXPECT_FALSE(isDark(&window));
}

// Their contrast on glass is held per scene by the glass tests; here, that
// they stay the warning's orange: the text deeper than the symbol in the light
// appearance and paler in the dark, where the symbol is the system orange.
TEST_F(PaletteTests, WarningTextAndSymbolsStayOrange) {
    for (const bool dark : {false, true}) {
        for (const QColor c : {warningTextColor().resolve(dark), warningGlyphColor().resolve(dark)}) {
            EXPECT_NEAR(c.hueF(), warningOrange().resolve(dark).hueF(), 0.03) << c.name().toStdString();
            EXPECT_GT(c.hsvSaturationF(), 0.7) << c.name().toStdString();
        }
    }
    const auto luminance = [](const QColor& c) { return relativeLuminance(c.redF(), c.greenF(), c.blueF()); };
    EXPECT_LT(luminance(warningTextColor().light), luminance(warningGlyphColor().light));
    EXPECT_LT(luminance(warningGlyphColor().light), luminance(warningOrange().light));
    EXPECT_GT(luminance(warningTextColor().dark), luminance(warningGlyphColor().dark));
    EXPECT_EQ(warningGlyphColor().dark, warningOrange().dark);
}

TEST_F(PaletteTests, EnvironmentValuesInheritWithinAWindowAndDefaultOutsideIt) {
    QWidget window;
    QWidget* middle = new QWidget(&window);
    QWidget* leaf = new QWidget(middle);
    EXPECT_EQ(EnvironmentValues::backdropScene(leaf), BackdropScene::aurora);
    EXPECT_EQ(EnvironmentValues::glassFrost(leaf), 0.0);

    EnvironmentValues::setBackdropScene(&window, BackdropScene::abyss);
    EnvironmentValues::setGlassFrost(&window, 0.4);
    EnvironmentValues::setBackdropScene(middle, BackdropScene::space);
    EXPECT_EQ(EnvironmentValues::backdropScene(leaf), BackdropScene::space);
    EXPECT_EQ(EnvironmentValues::backdropScene(&window), BackdropScene::abyss);
    EXPECT_DOUBLE_EQ(EnvironmentValues::glassFrost(leaf), 0.4);

    // A sheet is its own window: it sees the defaults until given the values.
    QWidget* sheet = new QWidget(leaf, Qt::Dialog);
    EXPECT_EQ(EnvironmentValues::backdropScene(sheet), BackdropScene::aurora);
    EXPECT_EQ(EnvironmentValues::glassFrost(sheet), 0.0);

    EnvironmentValues::setBackdropScene(middle, std::nullopt);
    EXPECT_EQ(EnvironmentValues::backdropScene(leaf), BackdropScene::abyss);
}

TEST_F(PaletteTests, GlassFrostIsHeldToItsRange) {
    QWidget w;
    for (const auto& [given, kept] : {std::pair{-0.5, 0.0}, {1.7, 1.0}, {std::nan(""), 0.0}, {0.25, 0.25}}) {
        EnvironmentValues::setGlassFrost(&w, given);
        EXPECT_DOUBLE_EQ(EnvironmentValues::glassFrost(&w), kept) << given;
    }
}

TEST(ContrastTests, LuminanceAndRatioMatchTheWcagReferences) {
    EXPECT_DOUBLE_EQ(relativeLuminance(1, 1, 1), 1.0);
    EXPECT_DOUBLE_EQ(relativeLuminance(0, 0, 0), 0.0);
    EXPECT_NEAR(contrastRatio(1.0, 0.0), 21.0, 1e-12);
    EXPECT_NEAR(contrastRatio(0.0, 1.0), 21.0, 1e-12);
    // #777777 on white is the classic just-failing grey, 4.48:1.
    const double grey = relativeLuminance(0x77 / 255.0, 0x77 / 255.0, 0x77 / 255.0);
    EXPECT_NEAR(contrastRatio(grey, 1.0), 4.48, 0.005);
    // Pure red on white, 4.00:1.
    EXPECT_NEAR(contrastRatio(relativeLuminance(1, 0, 0), 1.0), 4.0, 0.005);
}

TEST_F(PaletteTests, InsetDividerIsOnePointOfHairline) {
    QWidget parent;
    QWidget* divider = insetDivider(&parent);
    EXPECT_EQ(divider->maximumHeight(), 1);
    EXPECT_EQ(divider->minimumHeight(), 1);
    EXPECT_TRUE(divider->testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace
}  // namespace brevanto::Theme
