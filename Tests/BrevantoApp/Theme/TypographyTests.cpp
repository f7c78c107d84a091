#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>

#include "BrevantoApp/Theme/Typography.h"

namespace brevanto::Theme {
namespace {

// Without the font every text is tofu, yet drawing "works": check the family.
TEST(TypographyTests, TextUsesTheBundledFamilyWithDigitsOfOneWidth) {
    for (const QFont* f : {&rowLabel(), &rowValue(), &sectionHeader(), &captionSmall(), &unitCaps()}) {
        EXPECT_EQ(QFontInfo(*f).family(), "DejaVu Sans");
    }
    const QFontMetricsF metrics(rowValue());
    const double zero = metrics.horizontalAdvance(QChar('0'));
    for (char d = '1'; d <= '9'; ++d) EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QChar(d)), zero) << d;
    // The family's digits are already of one width, so the value font is the
    // label font.
    EXPECT_EQ(rowValue(), rowLabel());
    EXPECT_TRUE(QRawFont::fromFont(rowLabel()).supportsCharacter(QChar(0x00B0)));  // °
    EXPECT_TRUE(QRawFont::fromFont(rowLabel()).supportsCharacter(QChar(0x2103)));  // ℃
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
        EXPECT_EQ(row.font.pixelSize(), row.pixels) << row.font.toString().toStdString();
        EXPECT_EQ(row.font.weight(), row.weight) << row.font.toString().toStdString();
    }
    EXPECT_EQ(unitCaps().pixelSize(), 10);
    EXPECT_EQ(unitCaps().weight(), QFont::DemiBold);
    EXPECT_EQ(unitCaps().stretch(), int(QFont::Expanded));
    EXPECT_EQ(unitCaps().letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_DOUBLE_EQ(unitCaps().letterSpacing(), 1.0);
}

TEST(TypographyTests, GlyphFontsUseTheIconFamilyWithItsSymbols) {
    EXPECT_EQ(QFontInfo(puckGlyph()).family(), iconFamily());
    const QRawFont raw = QRawFont::fromFont(bannerGlyph());
    // thermometer, warning, check circle, snowflake, help
    for (char32_t cp : {0xE1FFu, 0xE002u, 0xE86Cu, 0xEB3Bu, 0xE887u}) {
        EXPECT_TRUE(raw.supportsCharacter(cp)) << std::hex << std::uint32_t(cp);
    }
}

}  // namespace
}  // namespace brevanto::Theme
