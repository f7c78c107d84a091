/*
 * Draws one Power-page figure, measures it, and gives assistive technologies one childless
 * static-text element for it. setTile stores the presenter's tile and passes its value to a
 * numeric readout, which rolls from the previous figure or, when not animated, starts fresh. A
 * frame ticker repaints while the readout animates and the tile is visible. sizeHint and
 * paintEvent use the same columns and fonts, so the hinted width fits what is drawn.
 */
#include "BrevantoApp/Views/Power/PowerTile.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleFactory.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// Built once and shared by sizeHint and paintEvent, so the measured value width matches the drawn
// one.
const QFont& valueFont() {
    static const QFont font = Theme::monospacedDigits(Theme::rowValueLarge());
    return font;
}

class TileAccessible final : public QAccessibleWidget {
public:
    explicit TileAccessible(PowerTile* tile) : QAccessibleWidget(tile, QAccessible::StaticText) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        // Only the name comes from the tile; every other text role falls back to the widget's
        // defaults.
        if (t == QAccessible::Name) return static_cast<PowerTile*>(widget())->tile().accessibilityLabel;
        return QAccessibleWidget::text(t);
    }
};

}  // namespace

PowerTile::PowerTile(QWidget* parent)
    : QWidget(parent),
      ticker_(
          framesPerSecond, [this] { return isAnimating() && isVisible(); }, [this] { update(); }, this) {
    installAccessibleInterface<PowerTile, TileAccessible>();
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void PowerTile::setTile(const PowerAnalyticsPresenter::Tile& tile, bool animated) {
    // The name (the figure) is read when asked, never announced: it follows the readings.
    tile_ = tile;
    if (animated) {
        readout_.setValue(tile.readoutKey, tile.value, Theme::animationNow(), Theme::reduceMotion());
    } else {
        // A fresh readout has no previous value to roll from, so the new figure appears at once.
        readout_ = Theme::NumericReadout();
        readout_.setValue(tile.readoutKey, tile.value, Theme::animationNow(), false);
    }
    // The width depends on the readout text, so the layout must ask again.
    updateGeometry();
    update();
    // The ticker is started only here; it stops itself once the condition above turns false.
    if (isAnimating()) ticker_.start();
}

QSize PowerTile::sizeHint() const {
    const QFontMetricsF title(Theme::captionRole());
    const QFontMetricsF value(valueFont());
    // For example, a 60-point title and an 80-point value give 20 + 12 + 60 + 12 + 80 = 184.
    const double width = symbolColumn + spacing + title.horizontalAdvance(tile_.title) + spacing +
                         Theme::textAdvance(readout_.text(), valueFont());
    return {int(std::ceil(width)), int(std::ceil(std::max(value.height(), title.height())))};
}

QSize PowerTile::minimumSizeHint() const { return sizeHint(); }

void PowerTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = SystemColor::secondary().resolve(this);
    const QRectF area(rect());
    // The symbol is centred in the 20-point column, so any side above 20 spills past it on both
    // sides.
    const double side = Theme::rowLabelEmphasis().pixelSize() * 1.15;
    Symbols::drawSymbol(painter, tile_.symbol,
                        QRectF((symbolColumn - side) / 2, area.center().y() - side / 2, side, side), secondary, 0,
                        QFont::Medium);
    painter.setFont(Theme::captionRole());
    painter.setPen(secondary);
    painter.drawText(area.adjusted(symbolColumn + spacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, tile_.title);
    painter.setFont(valueFont());
    painter.setPen(Theme::primary().resolve(this));
    readout_.paint(painter, area, Qt::AlignRight | Qt::AlignVCenter, Theme::animationNow());
}

}  // namespace brevanto
