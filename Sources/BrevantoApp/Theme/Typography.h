#pragma once
// The text-style roles and glyph fonts every view draws with. Text uses one
// family, DejaVu Sans (fonts-dejavu-core), whose digits all share one width,
// so layout and changing numbers look the same on every machine. Symbols use
// the Material Icons font (fonts-material-design-icons-iconfont). Sizes are in
// points, one point being one logical pixel.
#include <QFont>
#include <QString>

namespace brevanto::Theme {

// The text family, "DejaVu Sans".
QString textFamily();
// The symbol family, loaded from the Debian font file on first use; "Material
// Icons" when the file is missing (fontconfig may still know the family).
QString iconFamily();

// The desktop's named text styles, each with its own size and default weight.
enum class TextStyle { title2, title3, headline, body, callout, subheadline, caption2 };
double pointSize(TextStyle style);
QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);

// Roles (built once, on first use).
const QFont& sectionHeader();          // headline
const QFont& panelTitle();             // title 3, semibold
const QFont& dialogTitle();            // title 2, semibold
const QFont& stateSubtitle();          // callout
const QFont& captionRole();            // callout
const QFont& rowLabel();               // body
const QFont& rowLabelEmphasis();       // body, medium
const QFont& rowValue();               // body, monospaced digits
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
