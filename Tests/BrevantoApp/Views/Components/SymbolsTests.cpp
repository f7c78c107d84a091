// The symbol table: every glyph exists in the icon font, an unknown name
// draws the "help" glyph, the fan is our own path.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <set>
#include <string>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/Symbols.h"

namespace brevanto {
namespace {

int inkedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
    }
    return n;
}

QImage drawn(std::string_view name, double angle = 0) {
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    Symbols::drawSymbol(p, name, QRectF(0, 0, 48, 48), Qt::black, angle);
    return image;
}

TEST(Symbols, EveryGlyphOfTheTableIsInTheIconFont) {
    QFont font(Theme::iconFamily());
    font.setPixelSize(48);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    ASSERT_EQ(raw.familyName(), Theme::iconFamily());
    std::set<std::string_view> names;
    for (const Symbols::Entry& entry : Symbols::table()) {
        EXPECT_TRUE(names.insert(entry.name).second) << "listed twice: " << entry.name;
        if (entry.codepoint == 0) continue;
        EXPECT_TRUE(raw.supportsCharacter(entry.codepoint)) << entry.name;
        EXPECT_GT(inkedPixels(drawn(entry.name)), 20) << entry.name;
    }
    EXPECT_TRUE(raw.supportsCharacter(Symbols::kUnknownCodepoint));
}

TEST(Symbols, UnknownNamesDrawTheHelpGlyphAndTheFanIsOurs) {
    EXPECT_EQ(Symbols::codepoint("fan.fill"), 0u);
    EXPECT_EQ(Symbols::codepoint("cpu"), 0xE322u);
    for (const char* name : {"no.such.symbol", "../../etc/passwd", "", "CPU", "fan.fill "}) {
        EXPECT_EQ(Symbols::find(name), nullptr) << name;
        EXPECT_EQ(Symbols::codepoint(name), Symbols::kUnknownCodepoint) << name;
    }
    EXPECT_EQ(drawn("no.such.symbol"), drawn("../../etc/passwd"));
    // The fan is drawn, and turning it by a third of a turn (its symmetry)
    // gives the same picture while a sixth does not.
    const QImage fan = drawn("fan.fill");
    EXPECT_GT(inkedPixels(fan), 400);
    const QImage third = drawn("fan.fill", 2 * M_PI / 3);
    const QImage sixth = drawn("fan.fill", M_PI / 3);
    int differsThird = 0;
    int differsSixth = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            differsThird += std::abs(qAlpha(fan.pixel(x, y)) - qAlpha(third.pixel(x, y))) > 96 ? 1 : 0;
            differsSixth += std::abs(qAlpha(fan.pixel(x, y)) - qAlpha(sixth.pixel(x, y))) > 96 ? 1 : 0;
        }
    }
    EXPECT_LT(differsThird, 10);
    EXPECT_GT(differsSixth, 100);
}

}  // namespace
}  // namespace brevanto
