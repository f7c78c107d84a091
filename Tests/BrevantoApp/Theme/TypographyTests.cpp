/*
 * Checks the theme's font roles against the fonts actually loaded. Family and style come from
 * QFontInfo, which reports the matched face, so a missing Inter or icon font fails here rather
 * than silently falling back. Weight is judged by drawing text and summing alpha on a transparent
 * image. Digit spacing is judged both by measured advances and by where drawn numbers end. Sizes
 * and weights are read straight off each role's QFont.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include "BrevantoApp/Theme/Typography.h"

namespace brevanto::Theme {
namespace {

// Without the font every text is tofu, yet drawing "works": check the family,
// that the weights are real faces, and that what we draw is in it.
TEST(TypographyTests, TextUsesInterWithRealWeightsAndTheCharactersWeDraw) {
    for (const QFont* f : {&rowLabel(), &rowValue(), &sectionHeader(), &captionSmall(), &unitCaps()}) {
        EXPECT_EQ(QFontInfo(*f).family(), "Inter");
    }
    struct Face {
        const QFont& font;
        const char* style;
    };
    // Style names are compared as strings, so a synthesised bold over a Regular face reports
    // "Regular" and fails.
    for (const Face& face : {Face{rowLabel(), "Regular"}, Face{rowLabelEmphasis(), "Medium"},
                             Face{controlLabelStrong(), "Semi Bold"}, Face{panelTitle(), "Semi Bold"},
                             Face{sectionHeader(), "Bold"}}) {
        EXPECT_EQ(QFontInfo(face.font).styleName(), face.style) << face.font.toString().toStdString();
    }
    // Medium and semibold draw heavier than regular: more ink for the same text.
    const auto ink = [](const QFont& font) {
        // A premultiplied image cleared to transparent makes alpha alone the measure of ink
        // coverage.
        QImage image(200, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(image.rect()), Qt::AlignCenter, QStringLiteral("Balanced Mode"));
        p.end();
        long sum = 0;
        for (int y = 0; y < image.height(); ++y) {
            // The sum is at most 200 × 30 × 255 = 1,530,000, well within long.
            for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y));
        }
        return sum;
    };
    // Each step must add at least 5 % ink: if Regular sums to 100,000, Medium needs more than
    // 105,000.
    EXPECT_GT(ink(rowLabelEmphasis()), ink(rowLabel()) * 1.05);
    EXPECT_GT(ink(font(TextStyle::body, QFont::DemiBold)), ink(rowLabelEmphasis()) * 1.05);
    // QRawFont stands for one face with no fallback, so supportsCharacter fails for any character
    // Inter itself lacks.
    const QRawFont raw = QRawFont::fromFont(rowLabel());
    for (char32_t c : {0xB0u, 0xB7u, 0x2103u, 0x2109u, 0x2191u, 0x2193u, 0x2026u, 0x2013u, 0x2014u, 0x2212u, 0xD7u}) {
        EXPECT_TRUE(raw.supportsCharacter(c)) << std::hex << std::uint32_t(c);
    }
}

// Inter's own digits differ in width; the numeric roles lay them out at one advance.
TEST(TypographyTests, NumericRolesKeepEveryDigitAtOneAdvance) {
    const QFontMetricsF plain(rowLabel());
    // Proportional digits make "1111" narrower than "0000" in the plain role, so equal widths
    // below come from the numeric roles and not from Inter.
    EXPECT_LT(plain.horizontalAdvance(QStringLiteral("1111")), plain.horizontalAdvance(QStringLiteral("0000")));
    for (const QFont* f : {&rowValue(), &readoutDetail()}) {
        EXPECT_TRUE(hasMonospacedDigits(*f));
        EXPECT_EQ(QFontInfo(*f).family(), "Inter");
        // "0000 rpm" is the reference width; every other digit string must match it within a few
        // ULPs.
        const double width = textAdvance(QStringLiteral("0000 rpm"), *f);
        for (const char* digits : {"1111 rpm", "7418 rpm", "2400 rpm"}) {
            EXPECT_DOUBLE_EQ(textAdvance(QString::fromLatin1(digits), *f), width) << digits;
        }
    }
    EXPECT_FALSE(hasMonospacedDigits(rowLabel()));
    // Applying monospacedDigits to a role that already has it must give back an equal font.
    EXPECT_EQ(monospacedDigits(rowValue()), rowValue());  // marking twice changes nothing
    // Drawn: "1" sits in the middle of its cell, so right-aligned numbers of
    // the same length end in the same column whatever their digits.
    const auto rightEdge = [](const QString& text) {
        QImage image(120, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setPen(Qt::black);
        drawText(p, QRectF(0, 0, 100, 24), Qt::AlignRight | Qt::AlignVCenter, text, rowValue());
        p.end();
        // Starting right and bottom at -1 and top at the image height means any inked pixel
        // narrows them, while a blank image leaves bottom - top negative.
        int right = -1, top = 24, bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The threshold of 60 skips faint antialiasing so the edges track the glyph
                // bodies.
                if (qAlpha(image.pixel(x, y)) > 60) {
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        EXPECT_GT(bottom - top, 6) << text.toStdString();  // digits, not nothing
        // The integer midpoint of the inked rows is compared with 12, the centre of the 24-pixel
        // rect: top 7 and bottom 17 give 12.
        EXPECT_LT(std::abs((top + bottom) / 2 - 12), 3) << text.toStdString();  // centred vertically
        return right;
    };
    // Two numbers of equal length must end within one pixel of each other.
    EXPECT_NEAR(rightEdge(QStringLiteral("1200")), rightEdge(QStringLiteral("5800")), 1);
}

TEST(TypographyTests, RolesTakeTheirStyleSizeAndWeight) {
    struct Row {
        const QFont& font;
        int pixels;
        QFont::Weight weight;
    };
    const Row rows[] = {
        {sectionHeader(), 13, QFont::Bold},         {panelTitle(), 15, QFont::DemiBold},
        {dialogTitle(), 17, QFont::DemiBold},       {stateSubtitle(), 12, QFont::Normal},
        {captionRole(), 12, QFont::Normal},         {rowLabel(), 13, QFont::Normal},
        {rowLabelEmphasis(), 13, QFont::Medium},    {rowValueLarge(), 15, QFont::DemiBold},
        {controlLabel(), 12, QFont::Medium},        {controlLabelStrong(), 12, QFont::DemiBold},
        {controlDetail(), 11, QFont::Normal},       {controlDetailEmphasis(), 11, QFont::Medium},
        {controlDetailStrong(), 11, QFont::DemiBold}, {captionSmall(), 10, QFont::Normal},
        {puckGlyph(), 34, QFont::Normal},           {bannerGlyph(), 20, QFont::DemiBold},
        {heroConditionGlyph(), 44, QFont::Medium},  {glyphXS(), 8, QFont::DemiBold},
    };
    for (const auto& row : rows) {
        // pixelSize and weight are read from the QFont as set, not as resolved, so these hold even
        // if the face differs.
        EXPECT_EQ(row.font.pixelSize(), row.pixels) << row.font.toString().toStdString();
        EXPECT_EQ(row.font.weight(), row.weight) << row.font.toString().toStdString();
    }
    EXPECT_EQ(unitCaps().pixelSize(), 10);
    EXPECT_EQ(unitCaps().weight(), QFont::DemiBold);
    EXPECT_EQ(unitCaps().stretch(), int(QFont::Expanded));
    // Absolute spacing makes the 1.0 a pixel count added between letters, not a percentage.
    EXPECT_EQ(unitCaps().letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_DOUBLE_EQ(unitCaps().letterSpacing(), 1.0);
}

TEST(TypographyTests, GlyphFontsUseTheIconFamilyWithItsSymbols) {
    // The resolved family must equal iconFamily(), so the glyph roles fail if the icon font did
    // not load.
    EXPECT_EQ(QFontInfo(puckGlyph()).family(), iconFamily());
    const QRawFont raw = QRawFont::fromFont(bannerGlyph());
    // thermometer, warning, check circle, snowflake, help
    for (char32_t cp : {0xE1FFu, 0xE002u, 0xE86Cu, 0xEB3Bu, 0xE887u}) {
        EXPECT_TRUE(raw.supportsCharacter(cp)) << std::hex << std::uint32_t(cp);
    }
}

}  // namespace
}  // namespace brevanto::Theme
