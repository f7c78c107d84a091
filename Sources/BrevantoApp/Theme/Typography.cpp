#include "BrevantoApp/Theme/Typography.h"

#include <QFontDatabase>
#include <QStringList>

namespace brevanto::Theme {

namespace {

constexpr const char* kIconFile = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

QFont makeFont(const QString& family, double size, QFont::Weight weight) {
    QFont f(family);
    f.setPixelSize(qRound(size));
    f.setWeight(weight);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QFont glyphFont(double size, QFont::Weight weight) {
    QFont f = makeFont(iconFamily(), size, weight);
    // Never borrow a glyph from another family: a missing symbol shows as a gap.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging));
    return f;
}

}  // namespace

QString textFamily() { return QStringLiteral("DejaVu Sans"); }

QString iconFamily() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kIconFile));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.front();
    }();
    return family;
}

double pointSize(TextStyle style) {
    switch (style) {
        case TextStyle::title2: return 17;
        case TextStyle::title3: return 15;
        case TextStyle::headline: return 13;
        case TextStyle::body: return 13;
        case TextStyle::callout: return 12;
        case TextStyle::subheadline: return 11;
        case TextStyle::caption2: return 10;
    }
    return 13;
}

QFont font(TextStyle style) {
    return font(style, style == TextStyle::headline ? QFont::Bold : QFont::Normal);
}

QFont font(TextStyle style, QFont::Weight weight) { return makeFont(textFamily(), pointSize(style), weight); }

#define BREVANTO_THEME_FONT(name, expression) \
    const QFont& name() {                     \
        static const QFont f = expression;    \
        return f;                             \
    }

BREVANTO_THEME_FONT(sectionHeader, font(TextStyle::headline))
BREVANTO_THEME_FONT(panelTitle, font(TextStyle::title3, QFont::DemiBold))
BREVANTO_THEME_FONT(dialogTitle, font(TextStyle::title2, QFont::DemiBold))
BREVANTO_THEME_FONT(stateSubtitle, font(TextStyle::callout))
BREVANTO_THEME_FONT(captionRole, font(TextStyle::callout))
BREVANTO_THEME_FONT(rowLabel, font(TextStyle::body))
BREVANTO_THEME_FONT(rowLabelEmphasis, font(TextStyle::body, QFont::Medium))
// The text family's digits already share one width, so the body font is
// also the monospaced-digit variant.
BREVANTO_THEME_FONT(rowValue, font(TextStyle::body))
BREVANTO_THEME_FONT(rowValueLarge, font(TextStyle::title3, QFont::DemiBold))
BREVANTO_THEME_FONT(controlLabel, font(TextStyle::callout, QFont::Medium))
BREVANTO_THEME_FONT(controlLabelStrong, font(TextStyle::callout, QFont::DemiBold))
BREVANTO_THEME_FONT(controlDetail, font(TextStyle::subheadline))
BREVANTO_THEME_FONT(controlDetailEmphasis, font(TextStyle::subheadline, QFont::Medium))
BREVANTO_THEME_FONT(controlDetailStrong, font(TextStyle::subheadline, QFont::DemiBold))
BREVANTO_THEME_FONT(captionSmall, font(TextStyle::caption2))

BREVANTO_THEME_FONT(puckGlyph, glyphFont(34, QFont::Normal))
BREVANTO_THEME_FONT(bannerGlyph, glyphFont(20, QFont::DemiBold))
BREVANTO_THEME_FONT(heroConditionGlyph, glyphFont(44, QFont::Medium))
BREVANTO_THEME_FONT(glyphXS, glyphFont(8, QFont::DemiBold))

BREVANTO_THEME_FONT(unitCaps, [] {
    QFont f = font(TextStyle::caption2, QFont::DemiBold);
    f.setStretch(QFont::Expanded);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    return f;
}())

#undef BREVANTO_THEME_FONT

}  // namespace brevanto::Theme
