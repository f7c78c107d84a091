/*
 * Paints a symbol square sized from the control-label font, then the text to its right, both
 * vertically centred. setContent stores the symbol, text and colours; only a change of text
 * updates the accessible name and asks the layout for a new size. The colours are adaptive and
 * resolved against the widget on each paint, and appearance changes trigger a repaint.
 */
#include "BrevantoApp/Views/Wizard/SymbolLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleText.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// The symbol box is a quarter larger than the font's pixel size, rounded: a 13-pixel font gives
// round(16.25) = 16.
double symbolSide() { return std::round(Theme::controlLabel().pixelSize() * 1.25); }

}  // namespace

SymbolLabel::SymbolLabel(QWidget* parent) : QWidget(parent), color_(Theme::primary()), textColor_(Theme::primary()) {
    accessibility::presentAsShownText<SymbolLabel>();
    setFont(Theme::controlLabel());
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void SymbolLabel::setContent(const std::string& symbol, const QString& text, Theme::AdaptiveColor color,
                             std::optional<Theme::AdaptiveColor> textColor) {
    symbol_ = symbol;
    // Set before `color` is moved from, because value_or copies it as the fallback.
    textColor_ = textColor.value_or(color);
    color_ = std::move(color);
    // Refreshing with the same text skips the accessible-name and geometry work and only repaints.
    // The symbol's size is fixed, so a new symbol needs no relayout.
    if (text != text_) {
        text_ = text;
        setAccessibleName(text);
        updateGeometry();
    }
    update();
}

QSize SymbolLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    // With a 16-point symbol and 100-point text the width is ceil(16 + 6 + 100) = 122, and the
    // height is the taller of the symbol and the line.
    return {int(std::ceil(symbolSide() + spacing + metrics.horizontalAdvance(text_))),
            int(std::ceil(std::max(symbolSide(), metrics.height())))};
}

void SymbolLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = symbolSide();
    Symbols::drawSymbol(painter, symbol_, QRectF(0, (height() - side) / 2, side, side), color_.resolve(this), 0,
                        QFont::Medium);
    painter.setFont(font());
    painter.setPen(textColor_.resolve(this));
    // The text box starts after the symbol and the gap, and takes the rest of the width.
    painter.drawText(QRectF(side + spacing, 0, width() - side - spacing, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text_);
}

}  // namespace brevanto
