/*
 * Paints a symbol over a rounded square washed in the same tint, and repaints when the symbol, the
 * tint or the system appearance changes, since the tint resolves against the current appearance.
 * The setters skip equal values.
 */
#include "BrevantoApp/Views/Components/SensorIconChip.h"

#include <QPainter>

#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibilityHidden.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "Platform/Appearance.h"

namespace brevanto {

SensorIconChip::SensorIconChip(std::string symbol, Theme::AdaptiveColor tint, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), tint_(std::move(tint)) {
    setFixedSize(side, side);
    // Decorative: the control or row around it carries the text.
    hideFromAccessibility(this);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void SensorIconChip::setSymbol(std::string symbol) {
    if (symbol == symbol_) return;
    symbol_ = std::move(symbol);
    update();
}

void SensorIconChip::setTint(Theme::AdaptiveColor tint) {
    if (tint == tint_) return;
    tint_ = std::move(tint);
    update();
}

void SensorIconChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = tint_.resolve(this);
    QColor wash = ink;
    // The wash keeps the tint's own alpha and scales it: an opaque tint gives 0.16, a tint at 0.5
    // gives 0.08.
    wash.setAlphaF(float(ink.alphaF() * fillOpacity));
    const QRectF square(0, 0, side, side);
    painter.fillPath(Theme::SurfaceShape::roundedRect(cornerRadius).path(square), wash);
    // The symbol at the control-label size, a little larger than its text.
    const double glyph = Theme::controlLabel().pixelSize() + 3;
    const QRectF box(square.center().x() - glyph / 2, square.center().y() - glyph / 2, glyph, glyph);
    Symbols::drawSymbol(painter, symbol_, box, ink, 0, QFont::Medium);
}

}  // namespace brevanto
