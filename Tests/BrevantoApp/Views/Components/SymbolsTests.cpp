// The symbol table: every glyph exists in the icon font, an unknown name
// draws the "help" glyph, the fan is our own path.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <cmath>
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

// At the tray's and the rows' sizes (and twice them) the fan reads as three
// separate blades around a solid hub, not a blob: a circle through the
// blades crosses ink six times, the hub is inked, the blades reach the edge,
// and most inked pixels are solid rather than half-covered smudge.
TEST(Symbols, TheFanIsThreeCleanBladesAtSmallSizes) {
    for (const int side : {16, 22, 32, 44}) {
        SCOPED_TRACE(side);
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            Symbols::drawFan(p, QRectF(0, 0, side, side), 0, Qt::black);
        }
        const double c = side / 2.0;
        const auto alphaAt = [&](double x, double y) {
            const int px = std::clamp(int(std::floor(x)), 0, side - 1), py = std::clamp(int(std::floor(y)), 0, side - 1);
            return qAlpha(image.pixel(px, py));
        };
        int crossings = 0;
        bool inked = alphaAt(c, c - 0.7 * c) > 127;
        for (int i = 1; i <= 360; ++i) {
            const double a = i * M_PI / 180;
            const bool now = alphaAt(c + 0.7 * c * std::sin(a), c - 0.7 * c * std::cos(a)) > 127;
            crossings += now != inked ? 1 : 0;
            inked = now;
        }
        EXPECT_EQ(crossings, 6);
        // The hub is solid just off the axle.
        EXPECT_GT(alphaAt(c + 0.2 * c, c), 200);
        // Blades reach close to the edge of the square.
        int reach = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                if (qAlpha(image.pixel(x, y)) > 127) {
                    reach = std::max(reach, int(std::hypot(x + 0.5 - c, y + 0.5 - c) + 0.5));
                }
            }
        }
        EXPECT_GE(reach, int(c) - 2);
        int solid = 0, partial = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const int a = qAlpha(image.pixel(x, y));
                solid += a > 230 ? 1 : 0;
                partial += a > 25 && a <= 230 ? 1 : 0;
            }
        }
        EXPECT_GT(solid, partial * 0.6) << "solid " << solid << " partial " << partial;
    }
}

}  // namespace
}  // namespace brevanto
