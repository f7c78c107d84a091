/*
 * Turns a label state into the status item's readout text, spoken label and tier tint, and draws
 * the item's pictures. `readoutText` and `itemLength` decide what the readout says and how wide it
 * is, in the same font the strip later draws it in. `trayIcon` draws the fan at every tray size.
 * `stripPicture` keeps the last plate (background, outline, text) in a function-local static,
 * redraws it only when the text, appearance or pixel ratio changes, and paints the turning fan
 * onto a copy for each frame.
 */
#include "BrevantoApp/Views/StatusItem/StatusItemRenderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <QtMath>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Engine/MenuBarItemRenderer.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"

namespace brevanto {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// The readout's font: 13 points, regular, digits of one width (the text family has them).
const QFont& readoutFont() {
    // Built once on first use and shared by `itemLength` and `stripPicture`, so the width measured
    // for the item matches the text drawn on the plate.
    static const QFont font = [] {
        QFont f(Theme::textFamily());
        f.setPixelSize(13);
        f.setWeight(QFont::Normal);
        return f;
    }();
    return font;
}

}  // namespace

QString StatusItemRenderer::readoutText(const MenuBarLabelState& state) {
    // Computed before the switch even for readouts that do not show it; the readout uses the
    // quantized fan text, while the spoken label uses the unrounded `fanText`.
    const QString fan = text(MenuBarItemRenderer::quantizedRPMText(state.fanText));
    switch (state.readout) {
        case MenuBarReadout::none: return {};
        case MenuBarReadout::controlTemperature: return text(state.temperatureText);
        case MenuBarReadout::hottestFan: return fan;
        case MenuBarReadout::both: return text(state.temperatureText) + QStringLiteral(" \u00B7 ") + fan;
        case MenuBarReadout::hottestSensor: return text(state.hottestSensorText);
    }
    // Reached only for a readout value outside the listed cases; the empty text leaves the item at
    // the glyph slot alone.
    return {};
}

QString StatusItemRenderer::accessibilityText(const MenuBarLabelState& state) {
    switch (state.readout) {
        case MenuBarReadout::none: return QStringLiteral("Brevanto fan control");
        case MenuBarReadout::controlTemperature:
            return QStringLiteral("Control temperature, ") + text(state.temperatureText);
        case MenuBarReadout::hottestFan: return QStringLiteral("Fan speed, ") + text(state.fanText) + QStringLiteral(" RPM");
        case MenuBarReadout::both:
            return QStringLiteral("Control temperature ") + text(state.temperatureText) +
                   QStringLiteral(", fan speed ") + text(state.fanText) + QStringLiteral(" RPM");
        case MenuBarReadout::hottestSensor: return QStringLiteral("Hottest sensor, ") + text(state.hottestSensorText);
    }
    return QStringLiteral("Brevanto fan control");
}

std::optional<Theme::AdaptiveColor> StatusItemRenderer::tierTintColor(int tier) {
    switch (tier) {
        case 1: return SystemColor::green();
        case 2: {
            const Theme::AdaptiveColor& green = SystemColor::green();
            const Theme::AdaptiveColor& yellow = SystemColor::yellow();
            // The two colours are mixed separately for the light and the dark variant, so the
            // in-between tint still adapts to the appearance.
            return Theme::adaptive(Theme::mix(green.light, yellow.light, 0.55), Theme::mix(green.dark, yellow.dark, 0.55));
        }
        case 3: return SystemColor::yellow();
        case 4: return SystemColor::orange();
        case 5: return SystemColor::red();
        // Tier 0, a negative tier or one above 5 gets no tint, and the caller then draws the glyph
        // untinted.
        default: return std::nullopt;
    }
}

QColor StatusItemRenderer::templateColor(bool dark) {
    return dark ? QColor(236, 236, 238) : QColor(38, 38, 40);
}

int StatusItemRenderer::itemLength(const QString& text) {
    // Example: empty text gives 20; a text 37.2 wide rounds up to 38 and gives 20 + 38 + 4 = 62.
    if (text.isEmpty()) return glyphSlot;
    const double width = std::ceil(QFontMetricsF(readoutFont()).horizontalAdvance(text));
    return glyphSlot + static_cast<int>(width) + trailingMargin;
}

QIcon StatusItemRenderer::trayIcon(double angle, const QColor& color) {
    QIcon icon;
    for (const int size : iconSizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // A small inset keeps the blade tips and the outline clear of the edge as they turn.
        const double radius = size / 2.0 - size / 11.0;
        painter.translate(size / 2.0, size / 2.0);
        // The fan path is drawn in unit coordinates around the centre, so scaling by the radius
        // sizes it and the rotation turns it about the middle.
        painter.scale(radius, radius);
        painter.rotate(qRadiansToDegrees(angle));
        QPen outline(QColor(0, 0, 0, 150));
        // The pen width is divided by the radius because the painter is scaled by it; at size 22
        // the outline comes out max(1, 1.375) = 1.375 pixels wide.
        outline.setWidthF(std::max(1.0, size / 16.0) / radius);
        outline.setJoinStyle(Qt::RoundJoin);
        painter.setPen(outline);
        painter.setBrush(color);
        painter.drawPath(Symbols::fanPath());
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

namespace {

// The strip without its glyph: the plate, its outline and the text. The
// glyph turns many times a second while the text changes a few times, so
// the rest is laid out and drawn once per text and appearance.
struct StripPlate {
    QString text;
    bool dark = false;
    qreal devicePixelRatio = 0;
    QPixmap pixmap;
};

}  // namespace

QPixmap StatusItemRenderer::stripPicture(double angle, const QColor& color, const QString& text, bool dark,
                                         qreal devicePixelRatio) {
    // One plate for all callers, kept between calls; a frame whose text, appearance and pixel
    // ratio match the last one reuses it without drawing the plate again.
    static StripPlate plate;
    if (plate.pixmap.isNull() || plate.text != text || plate.dark != dark ||
        plate.devicePixelRatio != devicePixelRatio) {
        // Example: an item 62 wide gives 6 + 62 + 6 − 4 = 70; empty text gives 6 + 20 + 6 = 32,
        // since there is no trailing margin to take off.
        const int width = stripPadding + itemLength(text) + stripPadding - (text.isEmpty() ? 0 : trailingMargin);
        const QSize size(width, stripHeight);
        // Sized in device pixels: 70 × 26 at a ratio of 2 is 140 × 52.
        QPixmap pixmap((QSizeF(size) * devicePixelRatio).toSize());
        pixmap.setDevicePixelRatio(devicePixelRatio);
        pixmap.fill(Theme::cardBackground().resolve(dark));
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // A hairline inside the rounded outline the strip is cut to.
        painter.setPen(QPen(Theme::hairline().resolve(dark), 1));
        painter.setBrush(Qt::NoBrush);
        // Offset by half a pixel so the 1-pixel pen lands on whole pixels inside the edge.
        painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 6.5, 6.5);
        if (!text.isEmpty()) {
            painter.setFont(readoutFont());
            painter.setPen(Theme::primary().resolve(dark));
            painter.drawText(
                QRectF(stripPadding + glyphSlot, 0, size.width() - stripPadding * 2 - glyphSlot, stripHeight),
                Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        painter.end();
        plate = {text, dark, devicePixelRatio, pixmap};
    }

    // Each frame paints on a copy, so the cached plate never carries a fan.
    QPixmap picture = plate.pixmap.copy();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF glyph(stripPadding, 0, glyphSlot, stripHeight);
    // The fan fills a 14-point square centred in the glyph slot: with the slot's centre at (16,
    // 13), the square spans 9–23 across and 6–20 down.
    Symbols::drawFan(painter, QRectF(glyph.center().x() - 7, glyph.center().y() - 7, 14, 14), angle, color);
    painter.end();
    return picture;
}

}  // namespace brevanto
