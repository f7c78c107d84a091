/*
 * Builds the fonts the views draw with: text fonts sized by a TextStyle, glyph fonts in the symbol
 * family, and named role fonts made once each. Fonts marked by monospacedDigits are measured and
 * drawn through a tabular layout. buildTabularLine maps each character to a glyph of the font's
 * own face and gives every digit one cell width, and TabularLines keeps recent layouts on the
 * application's thread. textAdvance and drawText fall back to QFontMetricsF and QPainter::drawText
 * whenever no such layout can be built.
 */
#include "BrevantoApp/Theme/Typography.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPointer>
#include <QRawFont>
#include <QStringList>
#include <QStyle>
#include <QThread>

#include <optional>

#include "BrevantoApp/Theme/RecentCache.h"

namespace brevanto::Theme {

namespace {

// iconFamily registers this file; if it cannot be loaded, the family is asked for by name instead.
constexpr const char* kIconFile = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
// A family name no font has, first in a font's family list: font matching
// skips it, and it marks the font as one with monospaced digits.
constexpr const char* kMonospacedDigitsMark = "Brevanto Monospaced Digits";
// U+2007 FIGURE SPACE, whose advance is the smallest digit cell a tabular line uses.
constexpr char16_t kFigureSpace = 0x2007;

// The size is rounded to whole pixels, so 12.5 becomes 13; a point is one logical pixel here.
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

// One line of text as glyphs of the font's own face, digits at one advance.
struct TabularLine {
    QGlyphRun run;
    double width = 0;
};

// Gives no line for an invalid raw font or empty text, and none when any glyph index is 0, the
// face's missing-glyph index.
std::optional<TabularLine> buildTabularLine(const QString& text, const QFont& font) {
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid() || text.isEmpty()) return std::nullopt;
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    // A character the face lacks (or a pair of surrogates): left to the
    // ordinary text path, which borrows glyphs from other families.
    if (glyphs.size() != text.size()) return std::nullopt;
    for (const quint32 g : glyphs) {
        if (g == 0) return std::nullopt;
    }
    const auto flags = QRawFont::LayoutFlags(QRawFont::KernedAdvances | QRawFont::UseDesignMetrics);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, flags);
    // The cell is the wider of the figure space and the widest digit in this text. For example,
    // with a figure space of 7.2 and digits '1' at 5.0 and '8' at 7.4, the cell is 7.4 and the '1'
    // sits 1.2 in from its cell's left edge.
    double cell = 0;
    const QList<quint32> figure = raw.glyphIndexesForString(QString(QChar(kFigureSpace)));
    if (figure.size() == 1 && figure.front() != 0) cell = raw.advancesForGlyphIndexes(figure, flags).front().x();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isDigit()) cell = std::max(cell, advances[i].x());
    }
    // Only absolute letter spacing is added after each glyph; spacing of any other type adds
    // nothing to this layout.
    const double spacing = font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0.0;
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    double x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const double advance = advances[i].x();
        if (text[i].isDigit()) {
            positions.append(QPointF(x + (cell - advance) / 2, 0));
            x += cell;
        } else {
            positions.append(QPointF(x, 0));
            x += advance;
        }
        x += spacing;
    }
    TabularLine line;
    line.run.setRawFont(raw);
    line.run.setGlyphIndexes(glyphs);
    line.run.setPositions(positions);
    // The width includes the spacing after the last glyph, matching what x has advanced to.
    line.width = x;
    return line;
}

// Figures are drawn many times a second with the same few texts: each line is
// laid out once (the face looked up, glyphs mapped, advances measured) and
// kept among the most recent. On the application's thread only, and owned by
// the application, so no font outlives it.
class TabularLines : public QObject {
public:
    // Returns null before an application exists or off its thread. The QPointer empties when the
    // application deletes its child, so a later application gets a fresh cache.
    static TabularLines* forThisThread() {
        static QPointer<TabularLines> lines;
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr || QThread::currentThread() != app->thread()) return nullptr;
        if (!lines) lines = new TabularLines(app);
        return lines;
    }

    std::optional<TabularLine> line(const QString& text, const QFont& font) {
        // font.key() covers size, weight and style, and the family list (which carries the digits
        // mark) is joined in too. Two fonts that draw differently therefore never share an entry.
        const QString key =
            font.families().join(QLatin1Char(',')) + QLatin1Char('|') + font.key() + QLatin1Char('|') + text;
        // A failed build is held as an empty result as well, so the same text and font fall back
        // without being rebuilt while they stay cached.
        return recent_.get(key, [&] { return buildTabularLine(text, font); });
    }

private:
    using QObject::QObject;
    // Holds up to 96 text and font pairs.
    RecentCache<QString, std::optional<TabularLine>> recent_{96};
};

// Off the application's thread every call lays the line out anew, and nothing is cached.
std::optional<TabularLine> layoutTabular(const QString& text, const QFont& font) {
    if (TabularLines* lines = TabularLines::forThisThread()) return lines->line(text, font);
    return buildTabularLine(text, font);
}

}  // namespace

// Chosen once per process, on the first call.
QString textFamily() {
    static const QString family = QFontDatabase::hasFamily(QStringLiteral("Inter")) ? QStringLiteral("Inter")
                                                                                     : QStringLiteral("DejaVu Sans");
    return family;
}

void applyApplicationFont() {
    // Does nothing in a process that has only a QCoreApplication.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    // Without a class name the desktop's own fonts for menus, tooltips and
    // the like are dropped too, so every widget starts from this one.
    QApplication::setFont(font(TextStyle::body));
}

// Adding the mark twice is avoided. A font with no family list gets its single family kept behind
// the mark.
QFont monospacedDigits(QFont font) {
    if (hasMonospacedDigits(font)) return font;
    QStringList families = font.families();
    if (families.isEmpty()) families.append(font.family());
    families.prepend(QString::fromLatin1(kMonospacedDigitsMark));
    font.setFamilies(families);
    return font;
}

bool hasMonospacedDigits(const QFont& font) {
    const QStringList families = font.families();
    return !families.isEmpty() && families.front() == QLatin1String(kMonospacedDigitsMark);
}

double textAdvance(const QString& text, const QFont& font) {
    if (hasMonospacedDigits(font)) {
        if (const auto line = layoutTabular(text, font)) return line->width;
    }
    // Used for unmarked fonts and for texts the face cannot show glyph for glyph.
    return QFontMetricsF(font).horizontalAdvance(text);
}

void drawText(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text,
              const QFont& font) {
    const std::optional<TabularLine> line =
        hasMonospacedDigits(font) ? layoutTabular(text, font) : std::optional<TabularLine>();
    if (!line) {
        painter.save();
        painter.setFont(font);
        painter.drawText(rect, int(alignment), text);
        painter.restore();
        return;
    }
    const QFontMetricsF metrics(font);
    // Leading and trailing alignments become left or right for the painter's direction:
    // AlignLeading maps to the right edge in right-to-left layout.
    const Qt::Alignment horizontal =
        QStyle::visualAlignment(painter.layoutDirection(), alignment) & Qt::AlignHorizontal_Mask;
    double x = rect.left();
    if (horizontal & Qt::AlignRight) {
        x = rect.right() - line->width;
    } else if (horizontal & Qt::AlignHCenter) {
        x = rect.center().x() - line->width / 2;
    }
    // For a rect spanning y 0 to 20 with ascent 12 and descent 3: top gives a baseline of 12,
    // bottom 17, and vertical centre 10 + 4.5 = 14.5.
    double baseline = rect.top() + metrics.ascent();
    if (alignment & Qt::AlignBottom) {
        baseline = rect.bottom() - metrics.descent();
    } else if (alignment & Qt::AlignVCenter) {
        baseline = rect.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    }
    // The run's raw font and the painter's pen draw it; the painter's font is not touched, so no
    // save and restore is needed here.
    painter.drawGlyphRun(QPointF(x, baseline), line->run);
}

QString iconFamily() {
    static const QString family = [] {
        // addApplicationFont returns -1 when the file cannot be loaded.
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
    // Reached only for a value outside the enumeration; it takes the body size.
    return 13;
}

QFont font(TextStyle style) {
    // Only the headline style defaults to bold.
    return font(style, style == TextStyle::headline ? QFont::Bold : QFont::Normal);
}

QFont font(TextStyle style, QFont::Weight weight) { return makeFont(textFamily(), pointSize(style), weight); }

// Each role is a function-local static, built on its first call; C++ makes that first build happen
// once even under concurrent calls.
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
BREVANTO_THEME_FONT(rowValue, monospacedDigits(font(TextStyle::body)))
BREVANTO_THEME_FONT(readoutDetail, monospacedDigits(font(TextStyle::subheadline, QFont::Medium)))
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
    // The expanded stretch and one extra point after each letter spread short capitals such as
    // "RPM".
    QFont f = font(TextStyle::caption2, QFont::DemiBold);
    f.setStretch(QFont::Expanded);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    return f;
}())

#undef BREVANTO_THEME_FONT

}  // namespace brevanto::Theme
