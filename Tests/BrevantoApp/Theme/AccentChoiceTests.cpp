/*
 * Checks the accent choices and the desktop appearance they read. AccentChoice::allCases lists
 * system first, then five named choices, each with a raw value, a display name and a fixed colour,
 * and fromRaw matches raw values exactly. setCurrentAccentChoice sets one choice for the whole
 * process, which accent() reads on each call. The system choice asks the installed appearance and
 * falls back when that appearance has no valid colour. With no appearance installed, the desktop
 * backend answers from the application palette, so tests that change the palette put the saved one
 * back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <memory>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "Platform/Appearance.h"

namespace brevanto::Theme {
namespace {

// Restores the process-wide accent choice and appearance after each case.
class AccentChoiceTests : public ::testing::Test {
protected:
    // The choice and the appearance are shared by the whole process; resetting them keeps each
    // case independent of the order cases run in.
    void TearDown() override {
        setCurrentAccentChoice(AccentChoice::system);
        appearance::installAppearance(nullptr);
    }
};

// A tolerance of 1e-4 is finer than an 8-bit step: 0.58 rounded to 148/255 is 0.5804, which is
// 4e-4 off, so the colour must keep more than 8 bits per component. The spec check rules out other
// colour models.
void expectRgb(const QColor& c, double r, double g, double b) {
    EXPECT_NEAR(c.redF(), r, 1e-4);
    EXPECT_NEAR(c.greenF(), g, 1e-4);
    EXPECT_NEAR(c.blueF(), b, 1e-4);
    EXPECT_EQ(c.alpha(), 255);
    EXPECT_EQ(c.spec(), QColor::Rgb);
}

TEST_F(AccentChoiceTests, RawValuesNamesColoursAndOrder) {
    struct Row {
        const char* raw;
        const char* name;
        double r, g, b;
    };
    const Row rows[] = {
        {"sky", "Sky", 0.10, 0.58, 0.98},          {"teal", "Teal", 0.19, 0.69, 0.68},
        {"indigo", "Indigo", 0.42, 0.46, 0.95},    {"violet", "Violet", 0.64, 0.45, 0.94},
        {"graphite", "Graphite", 0.55, 0.57, 0.60},
    };
    const auto& all = AccentChoice::allCases();
    // One more than the rows: system, checked on its own, comes first.
    ASSERT_EQ(all.size(), std::size(rows) + 1);
    EXPECT_EQ(all[0], AccentChoice::system);
    EXPECT_EQ(all[0].rawValue(), "system");
    EXPECT_EQ(all[0].displayName(), "System");
    EXPECT_EQ(AccentChoice::fromRaw("system"), AccentChoice::system);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].raw);
        const AccentChoice c = all[i + 1];
        EXPECT_EQ(c.rawValue(), rows[i].raw);
        EXPECT_EQ(c.displayName(), rows[i].name);
        EXPECT_EQ(AccentChoice::fromRaw(rows[i].raw), c);
        expectRgb(c.color(), rows[i].r, rows[i].g, rows[i].b);
    }
}

TEST_F(AccentChoiceTests, RawValuesMatchExactlyAndCaseSensitively) {
    // fromRaw ignores neither case nor whitespace, and a display name such as System is not a raw
    // value.
    for (const char* raw : {"Teal", "TEAL", " teal", "teal ", "", "blue", "System"}) {
        EXPECT_FALSE(AccentChoice::fromRaw(raw)) << raw;
    }
}

TEST_F(AccentChoiceTests, AccentFollowsTheCurrentChoiceOnEveryRead) {
    EXPECT_EQ(currentAccentChoice(), AccentChoice::system);
    setCurrentAccentChoice(AccentChoice::violet);
    EXPECT_EQ(currentAccentChoice(), AccentChoice::violet);
    expectRgb(accent(), 0.64, 0.45, 0.94);
    // accent() is read again after each change, so a colour kept from the earlier read would fail
    // the second check.
    setCurrentAccentChoice(AccentChoice::teal);
    expectRgb(accent(), 0.19, 0.69, 0.68);
}

TEST_F(AccentChoiceTests, SystemTracksTheDesktopAccentAndFallsBackToBlue) {
    // The desktop accent changes while system stays chosen, and accent() follows each change
    // without the choice being set again. An absent colour and an invalid QColor both give the
    // fallback.
    auto desktop = std::make_shared<appearance::SettableAppearance>(false, QColor(200, 10, 30));
    appearance::installAppearance(desktop);
    setCurrentAccentChoice(AccentChoice::system);
    EXPECT_EQ(accent(), QColor(200, 10, 30));
    desktop->setAccentColor(QColor(0, 128, 0));
    EXPECT_EQ(accent(), QColor(0, 128, 0));
    desktop->setAccentColor(std::nullopt);
    EXPECT_EQ(accent(), fallbackSystemAccent());
    desktop->setAccentColor(QColor());  // an invalid colour is no answer
    EXPECT_EQ(accent(), fallbackSystemAccent());
}

// With an application object the desktop backend answers from its palette.
TEST_F(AccentChoiceTests, DesktopSystemAccentIsThePaletteHighlight) {
    // Uninstalling the test appearance leaves the desktop backend to answer.
    appearance::installAppearance(nullptr);
    const QPalette saved = QGuiApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Highlight, QColor(12, 34, 56));
    QGuiApplication::setPalette(palette);
    EXPECT_EQ(AccentChoice(AccentChoice::system).color(), QColor(12, 34, 56));
    QGuiApplication::setPalette(saved);
}

}  // namespace
}  // namespace brevanto::Theme

namespace brevanto::appearance {
namespace {

// The desktop backend reads the application palette and announces its changes.
TEST(DesktopAppearanceTests, DarkWhenTheWindowIsDarkerThanItsTextAndAnnounced) {
    installAppearance(nullptr);
    int announced = 0;
    QObject receiver;
    // The receiver ends the connection when the test returns, so the lambda never touches
    // announced after it is gone. At least one notice is required, not an exact count.
    QObject::connect(appearanceChanges(), &AppearanceChanges::changed, &receiver, [&] { ++announced; });
    const QPalette saved = QGuiApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    // The test expects the starting palette to be light.
    EXPECT_FALSE(currentAppearance()->isDark());
    QGuiApplication::setPalette(dark);
    EXPECT_TRUE(currentAppearance()->isDark());
    EXPECT_GE(announced, 1);
    QGuiApplication::setPalette(saved);
    EXPECT_FALSE(currentAppearance()->isDark());
}

}  // namespace
}  // namespace brevanto::appearance
