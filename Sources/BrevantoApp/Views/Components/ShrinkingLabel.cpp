/*
 * One line of text that shrinks its font to fit the widget's width and elides what still
 * overflows. scale() compares the text's full advance with the current width and is floored at
 * minimumScale_; scaledFont() turns that share into a font; shownText() elides at that font.
 * paintEvent draws with the same three steps. The setters change only what differs and ask for a
 * new layout when the size hints move.
 */
#include "BrevantoApp/Views/Components/ShrinkingLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleText.h"
#include "Platform/Appearance.h"

namespace brevanto {

// minimumScale is clamped to 0.1–1, so the font never shrinks below a tenth of its size.
ShrinkingLabel::ShrinkingLabel(const QString& text, const QFont& font, Theme::AdaptiveColor color, double minimumScale,
                               Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent),
      text_(text),
      font_(font),
      color_(std::move(color)),
      minimumScale_(std::clamp(minimumScale, 0.1, 1.0)),
      alignment_(alignment) {
    accessibility::presentAsShownText<ShrinkingLabel>();
    setAttribute(Qt::WA_NoSystemBackground);
    setFont(font_);
    // A single line: the height follows the font and does not stretch.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The colour resolves against the current appearance, so a change of appearance needs a
    // repaint.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void ShrinkingLabel::setText(const QString& text) {
    if (text == text_) return;
    // Read as shown when asked, never announced: what it shows (a fan's
    // speed, a countdown) changes by itself.
    text_ = text;
    // A new text may change sizeHint() and minimumSizeHint(), so the layout is asked again.
    updateGeometry();
    update();
}

void ShrinkingLabel::setColor(Theme::AdaptiveColor color) {
    if (color == color_) return;
    color_ = std::move(color);
    update();
}

void ShrinkingLabel::setLabelFont(const QFont& font) {
    if (font == font_) return;
    font_ = font;
    setFont(font_);
    updateGeometry();
    update();
}

void ShrinkingLabel::setTextToHold(const QString& text) {
    if (text == textToHold_) return;
    textToHold_ = text;
    // Only the size hints read this text and it is never drawn, so no repaint is needed.
    updateGeometry();
}

QFont ShrinkingLabel::scaledFont(double scale) const {
    QFont f = font_;
    if (scale >= 1) return f;
    if (f.pixelSize() > 0) {
        // Pixel sizes are rounded down but kept at least 1: a 13 px font at scale 0.75 gives
        // floor(9.75) = 9 px.
        f.setPixelSize(std::max(1, int(std::floor(f.pixelSize() * scale))));
    } else {
        f.setPointSizeF(f.pointSizeF() * scale);
    }
    return f;
}

double ShrinkingLabel::scale() const {
    const double full = Theme::textAdvance(text_, font_);
    // An empty text has an advance of 0; returning 1 here also avoids dividing by zero below.
    if (full <= width() || full <= 0) return 1.0;
    // E.g. a 200 px text in 150 px gives 0.75; in 100 px, 0.5 is raised to a minimum of 0.6, and
    // shownText() then elides.
    return std::max(minimumScale_, double(width()) / full);
}

QString ShrinkingLabel::shownText() const {
    const QFont font = scaledFont(scale());
    // The scaled font's advance is measured again because the text may still not fit at the
    // minimum scale.
    if (Theme::textAdvance(text_, font) <= width()) return text_;
    return QFontMetricsF(font).elidedText(text_, Qt::ElideRight, width());
}

QSize ShrinkingLabel::sizeHint() const {
    const QFontMetricsF metrics(font_);
    // The wider of the text and textToHold_ at full size, so the label keeps its width as the text
    // changes.
    const double width = std::max(Theme::textAdvance(text_, font_), Theme::textAdvance(textToHold_, font_));
    return {int(std::ceil(width)), int(std::ceil(metrics.height()))};
}

QSize ShrinkingLabel::minimumSizeHint() const {
    const QFontMetricsF metrics(font_);
    const QFont smallestFont = scaledFont(minimumScale_);
    const double smallest =
        std::max(Theme::textAdvance(text_, smallestFont), Theme::textAdvance(textToHold_, smallestFont));
    // At the smallest size the text still shows whole; a plain eliding label
    // may shrink to its ellipsis.
    const double width = minimumScale_ < 1 ? smallest : metrics.horizontalAdvance(QStringLiteral("\u2026"));
    // The height is always the full font's line height, even while the font is scaled down.
    return {int(std::ceil(width)), int(std::ceil(metrics.height()))};
}

void ShrinkingLabel::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    QPainter painter(this);
    const QFont font = scaledFont(scale());
    painter.setFont(font);
    painter.setPen(color_.resolve(this));
    const QString shown = shownText();
    // A whole line in a font with monospaced digits keeps them at their fixed advance.
    if (shown == text_ && Theme::hasMonospacedDigits(font)) {
        Theme::drawText(painter, QRectF(rect()), alignment_, shown, font);
        return;
    }
    painter.drawText(QRectF(rect()), int(alignment_) | Qt::TextSingleLine, shown);
}

}  // namespace brevanto
