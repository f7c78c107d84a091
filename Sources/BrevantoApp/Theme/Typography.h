#pragma once
// The text-style roles and glyph fonts every view draws with. Text uses one
// family, Inter (fonts-inter), whose medium and semibold faces are real faces
// rather than a regular face drawn heavier; DejaVu Sans stands in where Inter
// is not installed. Inter's digits differ in width, so the roles that show
// changing numbers lay their digits out at one fixed advance (see
// monospacedDigits). Symbols use the Material Icons font
// (fonts-material-design-icons-iconfont). Sizes are in points, one point
// being one logical pixel.
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace brevanto::Theme {

// The text family: "Inter", or "DejaVu Sans" where Inter is missing.
QString textFamily();
// The symbol family, loaded from the Debian font file on first use; "Material
// Icons" when the file is missing (fontconfig may still know the family).
QString iconFamily();

// Makes the body text style the application's font, so what the views do not
// draw themselves (the menu bar and its menus, tooltips, standard dialogs)
// is set in Inter too. Call once the QApplication exists, before any widget.
void applyApplicationFont();

// The desktop's named text styles, each with its own size and default weight.
enum class TextStyle { title2, title3, headline, body, callout, subheadline, caption2 };
double pointSize(TextStyle style);
QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);

// `font` with its digits laid out at one advance (the figure space's), each
// centred in its cell, so a changing number keeps its width. Qt 6.4 cannot
// switch a face's tabular-figures feature on, so the font carries a mark
// that drawText(), textAdvance() and ThemedLabel honour; the font draws
// unchanged elsewhere.
QFont monospacedDigits(QFont font);
bool hasMonospacedDigits(const QFont& font);
// The width of `text` in `font`, digits at their fixed advance when the font asks for it.
double textAdvance(const QString& text, const QFont& font);
// Draws one line of `text` in `font` and the painter's pen, aligned in `rect`,
// digits at their fixed advance when the font asks for it.
void drawText(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text,
              const QFont& font);

// Roles (built once, on first use).
const QFont& sectionHeader();          // headline
const QFont& panelTitle();             // title 3, semibold
const QFont& dialogTitle();            // title 2, semibold
const QFont& stateSubtitle();          // callout
const QFont& captionRole();            // callout
const QFont& rowLabel();               // body
const QFont& rowLabelEmphasis();       // body, medium
const QFont& rowValue();               // body, monospaced digits
const QFont& readoutDetail();          // subheadline, medium, monospaced digits (a slider's readout)
const QFont& rowValueLarge();          // title 3, semibold
const QFont& controlLabel();           // callout, medium
const QFont& controlLabelStrong();     // callout, semibold
const QFont& controlDetail();          // subheadline
const QFont& controlDetailEmphasis();  // subheadline, medium
const QFont& controlDetailStrong();    // subheadline, semibold
const QFont& captionSmall();           // caption 2

// Glyph fonts for symbols, in the symbol family at a fixed size.
const QFont& puckGlyph();           // 34
const QFont& bannerGlyph();         // 20, semibold
const QFont& heroConditionGlyph();  // 44, medium
const QFont& glyphXS();             // 8, semibold

// Short unit labels beside numbers ("RPM"): caption 2, semibold, expanded,
// with 1 point of extra letter spacing.
const QFont& unitCaps();

}  // namespace brevanto::Theme
