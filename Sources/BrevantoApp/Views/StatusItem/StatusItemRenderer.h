#pragma once
// What the status item shows for a label state, and its pictures: the
// readout text, the spoken label, the tint of each spin tier, the square icon
// a tray takes and the readout picture of the floating strip. The fan glyph
// turns clockwise by the angle given. Pure: no state, no widgets.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <array>
#include <optional>

#include "BrevantoApp/Engine/EngineReadouts.h"
#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

struct StatusItemRenderer {
    StatusItemRenderer() = delete;

    // Revolutions per second of each spin tier, 0 to 5.
    static constexpr std::array<double, 6> tierRevolutionsPerSecond{0, 0.35, 0.7, 1.2, 1.8, 2.4};
    // The glyph slot's width and the margin after the text (points).
    static constexpr int glyphSlot = 20;
    static constexpr int trailingMargin = 4;
    // The strip's padding around the item, and its height.
    static constexpr int stripPadding = 6;
    static constexpr int stripHeight = 26;
    // The icon sizes a tray is given: panels pick the nearest.
    static constexpr std::array<int, 4> iconSizes{16, 22, 32, 44};

    // By the state's readout: none empty, the temperature, the fan speed in
    // steps of 50, both joined by " · ", or the hottest sensor.
    static QString readoutText(const MenuBarLabelState& state);
    // What assistive technologies say; the fan speed unrounded.
    static QString accessibilityText(const MenuBarLabelState& state);
    // Green, green-yellow, yellow, orange, red for tiers 1 to 5; none otherwise.
    static std::optional<Theme::AdaptiveColor> tierTintColor(int tier);

    // The glyph's colour without a tier tint, on the strip of the given appearance.
    static QColor templateColor(bool dark);
    // The same in a tray, whose panel may be light or dark whatever the
    // application's appearance: a light glyph that a dark outline keeps
    // readable on both.
    static QColor trayUntintedColor() { return QColor(232, 232, 234); }
    // The width of the item for `text` in the readout font: the glyph slot
    // alone without text, else slot + text width (whole points) + margin.
    static int itemLength(const QString& text);

    // The fan at `angle` (radians, clockwise) in `color` with a dark outline, at every tray size.
    static QIcon trayIcon(double angle, const QColor& color);
    // The strip: its plate, the fan at `angle` in `color`, then `text`.
    static QPixmap stripPicture(double angle, const QColor& color, const QString& text, bool dark,
                                qreal devicePixelRatio);
};

}  // namespace brevanto
