/*
 * Draws the card's page switch as a button with a symbol at its leading edge and a caption after
 * it, both in the secondary ink. The size hint is built from the same symbol side, spacing and
 * insets that paintEvent() uses, so the drawing fits the geometry the card gives it. setContent()
 * replaces the symbol, caption and spoken name together and asks for a new layout and repaint.
 */
#include "BrevantoApp/Views/Weather/WeatherPageToggle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCHoverLighten.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// The symbol side follows the control-label font: 1.15 times its pixel size, rounded to whole
// pixels.
double symbolSide() { return std::round(Theme::controlLabel().pixelSize() * 1.15); }

}  // namespace

WeatherPageToggle::WeatherPageToggle(QWidget* parent) : QAbstractButton(parent) {
    // The focus ring is drawn inside the button's own capsule outline, sized from its current
    // rect.
    FocusRing::install(this, [this] { return FocusRing::inside(QRectF(rect()), Theme::SurfaceShape::capsule()); });
    setFont(Theme::captionRole());
    setCursor(Qt::PointingHandCursor);
    // Tab focus only, so a mouse click does not move keyboard focus onto the toggle.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    CCHoverLighten::install(this, Theme::SurfaceShape::capsule());
    // An appearance change repaints the toggle, because the ink colour is resolved at paint time.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void WeatherPageToggle::setContent(const std::string& symbol, const QString& caption,
                                   const QString& accessibilityLabel) {
    symbol_ = symbol;
    setText(caption);
    // The accessible name is only set when it differs, so an unchanged label is not pushed again
    // on every reload.
    if (accessibleName() != accessibilityLabel) setAccessibleName(accessibilityLabel);
    // The caption width feeds the size hint, so the layout is told it may have changed.
    updateGeometry();
    update();
}

QSize WeatherPageToggle::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Example: a 15-point symbol, 5 of spacing, a 40-point caption and two 10-point insets give a
    // width of 80, rounded up to whole points.
    const double width = symbolSide() + spacing + metrics.horizontalAdvance(text()) + 2 * horizontalInset;
    // The height is whichever is taller, the symbol or the font's line height, plus 4 points above
    // and below.
    const double height = std::max(symbolSide(), metrics.height()) + 2 * verticalInset;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void WeatherPageToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = SystemColor::secondary().resolve(this);
    const double side = symbolSide();
    const QRectF inner = QRectF(rect()).adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
    // The symbol is vertically centred on the inner rect at its leading edge, and the caption
    // starts after the symbol side plus the spacing.
    Symbols::drawSymbol(painter, symbol_, QRectF(inner.left(), inner.center().y() - side / 2, side, side), ink, 0,
                        QFont::Medium);
    painter.setFont(font());
    painter.setPen(ink);
    painter.drawText(inner.adjusted(side + spacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace brevanto
