/*
 * A check box painted by the theme and not by the desktop style. boxRect() and textRect() place
 * the box and the text inside a kRingMargin border that leaves room for the focus ring. sizeHint()
 * measures the text with the same kTextFlags that paintEvent uses to draw it, so the measured and
 * the drawn wrapping agree. The check state, pressed state and appearance choose the fill, the
 * edge and the mark.
 */
#include "BrevantoApp/Views/Components/ThemedCheckBox.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/ClickingButtons.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// The box while off: a faint ground under an edge firm enough to find on glass.
const Theme::AdaptiveColor& offGround() {
    // White at about 78 % on light and about 10 % on dark.
    static const Theme::AdaptiveColor c = Theme::adaptive(QColor(255, 255, 255, 200), QColor(255, 255, 255, 26));
    return c;
}

const Theme::AdaptiveColor& offEdge() {
    static const Theme::AdaptiveColor c = Theme::adaptive(QColor(0, 0, 0, 72), QColor(255, 255, 255, 90));
    return c;
}

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
// Room around the box for the focus ring.
constexpr int kRingMargin = 3;

}  // namespace

ThemedCheckBox::ThemedCheckBox(const QString& text, QWidget* parent)
    : ThemedCheckBox(text, Theme::rowLabel(), parent) {}

ThemedCheckBox::ThemedCheckBox(const QString& text, const QFont& font, QWidget* parent)
    : QCheckBox(text, parent) {
    accessibility::clickButtonsOnAccessibleActions();
    // The ring follows the box's rounded shape with an inset of −2; the 3 px margin leaves room
    // for it.
    FocusRing::install(this, [this] {
        return FocusRing::Outline{Theme::SurfaceShape::roundedRect(boxRadius).insetPath(boxRect(), -2)};
    });
    setFont(font);
    // Only Tab gives it focus, so a click does not move the focus here.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void ThemedCheckBox::setWrapWidth(int width) {
    // A negative width counts as 0, which keeps the text on one line.
    wrapWidth_ = std::max(0, width);
    updateGeometry();
    update();
}

QRectF ThemedCheckBox::boxRect() const {
    // Level with the first line of the text.
    const double lineHeight = QFontMetrics(font()).height();
    // E.g. a 20 px line: top = 3 + (20 − 16) / 2 = 5. A line shorter than the box gives top = 3.
    const double top = kRingMargin + std::max(0.0, (lineHeight - boxSide) / 2);
    return {double(kRingMargin), top, double(boxSide), double(boxSide)};
}

QRectF ThemedCheckBox::textRect(int width) const {
    const double left = kRingMargin + boxSide + spacing;
    // The height of 1e6 leaves the top-aligned text room for any number of wrapped lines.
    return {left, double(kRingMargin), std::max(0.0, width - left - kRingMargin), 1e6};
}

QSize ThemedCheckBox::sizeHint() const {
    const QFontMetrics metrics(font());
    const int lead = kRingMargin + boxSide + spacing;
    int textWidth = metrics.horizontalAdvance(text());
    int textHeight = metrics.height();
    // The text wraps only when one line would overflow. With a wrap width of 200 the lead is 3 +
    // 16 + 8 = 27, so a 300 px text wraps into 200 − 27 − 3 = 170 px.
    if (wrapWidth_ > 0 && lead + textWidth + kRingMargin > wrapWidth_) {
        const QRect bound = metrics.boundingRect(textRect(wrapWidth_).toAlignedRect(), kTextFlags, text());
        textWidth = wrapWidth_ - lead - kRingMargin;
        textHeight = bound.height();
    }
    return {lead + textWidth + kRingMargin, std::max(textHeight, boxSide) + 2 * kRingMargin};
}

// The minimum equals the hint, so a layout cannot squeeze the text below its measured size.
QSize ThemedCheckBox::minimumSizeHint() const { return sizeHint(); }

// The text takes the click as well as the box.
bool ThemedCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void ThemedCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Everything painted below is dimmed while the box is disabled.
    if (!isEnabled()) painter.setOpacity(0.45);
    const bool dark = Theme::isDark(this);
    const QRectF box = boxRect();
    const auto shape = Theme::SurfaceShape::roundedRect(boxRadius);
    // PartiallyChecked also counts as on: the accent fill with a white bar instead of the check
    // mark.
    const bool on = checkState() != Qt::Unchecked;
    QColor accent = Theme::accent();
    if (isDown()) accent = accent.darker(112);
    if (on) {
        painter.fillPath(shape.path(box), accent);
        QRectF glyph = box.adjusted(1, 1, -1, -1);
        if (checkState() == Qt::PartiallyChecked) {
            painter.fillRect(QRectF(box.left() + 4, box.center().y() - 1, box.width() - 8, 2), Qt::white);
        } else {
            Symbols::drawSymbol(painter, "checkmark", glyph, Qt::white, 0, QFont::Bold);
        }
    } else {
        painter.fillPath(shape.path(box), offGround().resolve(dark));
        QColor edge = offEdge().resolve(dark);
        // The edge is made firmer while the box is pressed, as the accent is darkened when on.
        if (isDown()) edge = Theme::withOpacity(edge, 1.6);
        painter.strokePath(shape.insetPath(box, 0.5), QPen(edge, 1));
    }

    painter.setFont(font());
    painter.setPen(Theme::primary().resolve(dark));
    const QRectF textArea = textRect(width());
    if (wrapWidth_ > 0) {
        painter.drawText(textArea, kTextFlags, text());
    } else {
        // Without a wrap width the text is cut with an ellipsis to the current width.
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(textArea.width())));
    }
}

}  // namespace brevanto
