/*
 * Draws one symbol centred in its widget, with no background of its own, and lets mouse events
 * pass through. A reveal fraction from 0 to 1 scales both its preferred width and its opacity,
 * while its height stays the full glyph size. The setters repaint only on a real change.
 */
#include "BrevantoApp/Views/Modes/SymbolView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Views/Components/Symbols.h"
#include "Platform/Appearance.h"

namespace brevanto {

SymbolView::SymbolView(std::string symbol, double glyphSize, Theme::AdaptiveColor color, QWidget* parent,
                       QFont::Weight weight)
    : QWidget(parent), symbol_(std::move(symbol)), glyphSize_(glyphSize), color_(std::move(color)), weight_(weight) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void SymbolView::setSymbol(std::string symbol) {
    if (symbol == symbol_) return;
    symbol_ = std::move(symbol);
    update();
}

void SymbolView::setColor(Theme::AdaptiveColor color) {
    if (color == color_) return;
    color_ = std::move(color);
    update();
}

void SymbolView::setReveal(double reveal) {
    // Values outside 0...1 act as the nearest end.
    reveal = std::clamp(reveal, 0.0, 1.0);
    if (reveal == reveal_) return;
    const int before = sizeHint().width();
    reveal_ = reveal;
    // The layout is asked again only when the rounded-up width changes: with a 14-point glyph,
    // reveal 0.5 gives 7 and 0.52 gives ceil(7.28) = 8.
    if (sizeHint().width() != before) updateGeometry();
    update();
}

QSize SymbolView::sizeHint() const {
    const int side = int(std::ceil(glyphSize_));
    return {int(std::ceil(glyphSize_ * reveal_)), side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    // At reveal 0 nothing is drawn, and the preferred width is 0 as well.
    if (reveal_ <= 0) return;
    QPainter painter(this);
    painter.setOpacity(reveal_);
    // The box is centred on the widget even when a partial reveal leaves it narrower than the
    // glyph, so the glyph is cut evenly on both sides.
    const QRectF box((width() - glyphSize_) / 2, (height() - glyphSize_) / 2, glyphSize_, glyphSize_);
    Symbols::drawSymbol(painter, symbol_, box, color_.resolve(this), 0, weight_);
}

}  // namespace brevanto
