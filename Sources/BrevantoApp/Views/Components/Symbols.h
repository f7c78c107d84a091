#pragma once
// The symbols the views draw, by the system symbol names the model uses
// ("fan.fill", "cpu", "thermometer.medium", ...). One fixed table maps each
// name to a glyph of the Material Icons font; the fan, which that font lacks,
// is our own three-blade path. A name outside the table draws the "help"
// glyph (a visible gap) and is never taken as a file name or path.
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>

#include <span>
#include <string_view>

class QPainter;

namespace brevanto::Symbols {

struct Entry {
    std::string_view name;
    char32_t codepoint;  // 0: the fan path
    double rotation;     // degrees, clockwise, applied to the glyph
};

// The fan's name and the code point drawn for a name outside the table.
inline constexpr std::string_view kFan = "fan.fill";
inline constexpr char32_t kUnknownCodepoint = 0xE887;

// Every entry of the table.
std::span<const Entry> table();
// The entry for `name`; none outside the table.
const Entry* find(std::string_view name);
// The glyph of `name`: 0 for the fan, kUnknownCodepoint outside the table.
char32_t codepoint(std::string_view name);

// The three-blade fan in a square of side 2 around (0, 0), blades pointing up
// at angle 0; built once.
const QPainterPath& fanPath();

// The fan filling the largest square centred in `rect`, turned clockwise by
// `angle` radians.
void drawFan(QPainter& painter, const QRectF& rect, double angle, const QColor& color);

// The symbol centred in `rect`, rect.height() pixels high, turned clockwise by
// `angle` radians about the centre of `rect`.
void drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& color,
                double angle = 0, QFont::Weight weight = QFont::Normal);

}  // namespace brevanto::Symbols
