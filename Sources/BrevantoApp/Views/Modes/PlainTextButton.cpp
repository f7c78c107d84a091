/*
 * Draws a button as bare centred text in a theme colour, sized from that text plus fixed padding,
 * and repaints when the system appearance changes.
 */
#include "BrevantoApp/Views/Modes/PlainTextButton.h"

#include <QPainter>

#include "Platform/Appearance.h"

namespace brevanto {

PlainTextButton::PlainTextButton(const QString& text, const QFont& font, Theme::AdaptiveColor color, QWidget* parent)
    : AccessibleButton(parent), color_(std::move(color)) {
    setFocusRingShape(Theme::SurfaceShape::roundedRect(5));
    setFont(font);
    // Kept as the text it is: setText would take an ampersand as a shortcut mark.
    setText(QString(text).replace(u'&', QStringLiteral("&&")));
    // The accessible name keeps the unescaped text, and `sizeHint` and `paintEvent` both use it
    // rather than `text()`, so "&&" is never measured or drawn.
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

QSize PlainTextButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // A text 100 pixels wide gives a hint 112 wide (6 padding on each side), and the height is the
    // font height plus 8.
    return {metrics.horizontalAdvance(accessibleName()) + 2 * horizontalPadding,
            metrics.height() + 2 * verticalPadding};
}

void PlainTextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QColor ink = color_.resolve(this);
    // Pressing raises the alpha by 1.6, capped at 1 (0.5 becomes 0.8). Disabling then halves
    // whatever alpha results.
    if (isDown()) ink.setAlphaF(std::min(1.0f, ink.alphaF() * 1.6f));
    if (!isEnabled()) ink.setAlphaF(ink.alphaF() * 0.5f);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, accessibleName());
}

}  // namespace brevanto
