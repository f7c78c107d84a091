/*
 * Paints a fixed-size glass capsule with the current symbol centred on it in the accent colour.
 * setSymbol passes the new symbol to the replacement animator, and the ticker repaints while that
 * animator runs and the widget is visible.
 */
#include "BrevantoApp/Views/Wizard/WizardIcon.h"

#include <QPainter>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Typography.h"
#include "Platform/Appearance.h"

namespace brevanto {

WizardIcon::WizardIcon(QWidget* parent)
    : QWidget(parent),
      glass_(Theme::SurfaceShape::capsule()),
      ticker_(
          framesPerSecond, [this] { return symbol_.isRunning() && isVisible(); }, [this] { update(); }, this) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(side, side);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void WizardIcon::setSymbol(const std::string& symbol, bool animated) {
    symbol_.replace(symbol, animated);
    update();
    // The ticker starts only if the replacement is animating; otherwise one repaint shows the new
    // symbol.
    if (symbol_.isRunning()) ticker_.start();
}

void WizardIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    glass_.paint(painter, this, QRectF(rect()));
    // The symbol box is a square the size of the glyph font's pixel size, centred on the widget.
    const double glyph = Theme::puckGlyph().pixelSize();
    const QPointF c = QRectF(rect()).center();
    symbol_.paint(painter, QRectF(c.x() - glyph / 2, c.y() - glyph / 2, glyph, glyph), Theme::accent());
}

}  // namespace brevanto
