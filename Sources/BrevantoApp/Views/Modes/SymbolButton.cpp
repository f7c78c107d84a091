/*
 * Paints a fixed square button holding one symbol in the secondary colour, optionally over a
 * rounded quaternary fill, and repaints when the appearance changes.
 */
#include "BrevantoApp/Views/Modes/SymbolButton.h"

#include <QPainter>

#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Modes/ModeColors.h"
#include "Platform/Appearance.h"

namespace brevanto {

SymbolButton::SymbolButton(std::string symbol, const QFont& font, bool filled, QWidget* parent)
    : AccessibleButton(parent), symbol_(std::move(symbol)), font_(font), filled_(filled) {
    setFocusRingShape(Theme::SurfaceShape::roundedRect(cornerRadius));
    // Fixed to the same side that `sizeHint` reports, so layouts never stretch the button.
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face(rect());
    const Theme::SurfaceShape shape = Theme::SurfaceShape::roundedRect(cornerRadius);
    if (filled_) painter.fillPath(shape.path(face), SystemColor::quaternaryFill().resolve(this));
    QColor ink = SystemColor::secondary().resolve(this);
    // Pressing raises the alpha by 1.5, capped at 1; disabling then halves the result, so a
    // pressed, disabled button combines both.
    if (isDown()) ink.setAlphaF(std::min(1.0f, ink.alphaF() * 1.5f));
    if (!isEnabled()) ink.setAlphaF(ink.alphaF() * 0.5f);
    // The glyph a little larger than the text of its font, as symbols beside text are.
    const double glyph = font_.pixelSize() + 4;
    // The glyph box is centred on the face whatever its size relative to the side.
    const QRectF box(face.center().x() - glyph / 2, face.center().y() - glyph / 2, glyph, glyph);
    Symbols::drawSymbol(painter, symbol_, box, ink, 0, QFont::Weight(font_.weight()));
}

}  // namespace brevanto
