#include "BrevantoApp/Views/Components/Symbols.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "BrevantoApp/Theme/Typography.h"

namespace brevanto::Symbols {

namespace {

constexpr std::array kTable = {
    Entry{kFan, 0, 0},
    Entry{"thermometer.medium", 0xE1FF, 0},                // device_thermostat
    Entry{"cloud.bolt.fill", 0xEBDB, 0},                   // thunderstorm
    Entry{"cpu", 0xE322, 0},                               // memory
    Entry{"cpu.fill", 0xE322, 0},                          // memory
    Entry{"memorychip", 0xE30D, 0},                        // developer_board
    Entry{"bolt.fill", 0xEA0B, 0},                         // bolt
    Entry{"bolt.horizontal.fill", 0xEA0B, 0},              // bolt
    Entry{"powerplug.fill", 0xE63C, 0},                    // power
    Entry{"battery.100percent", 0xE1A4, 90},               // battery_full, lying down
    Entry{"wifi", 0xE63E, 0},                              // wifi
    Entry{"internaldrive.fill", 0xE1DB, 0},                // storage
    Entry{"gauge.with.dots.needle.67percent", 0xE9E4, 0},  // speed
    Entry{"gauge.with.needle", 0xE9E4, 0},                 // speed
    Entry{"checkmark.circle.fill", 0xE86C, 0},             // check_circle
    Entry{"exclamationmark.triangle.fill", 0xE002, 0},     // warning
    Entry{"snowflake", 0xEB3B, 0},                         // ac_unit
    Entry{"flame.fill", 0xEF55, 0},                        // local_fire_department
    Entry{"chevron.right", 0xE5CC, 0},                     // chevron_right
    Entry{"chevron.up.chevron.down", 0xE5D7, 0},           // unfold_more (the pop-up pickers)
    Entry{"chevron.up", 0xE5CE, 0},                        // expand_less (a long list's scroll arrows)
    Entry{"chevron.down", 0xE5CF, 0},                      // expand_more
    // The menu-bar panel's controls.
    Entry{"checkmark", 0xE5CA, 0},    // check
    Entry{"timer", 0xE425, 0},        // timer
    Entry{"gearshape", 0xE8B8, 0},    // settings
    Entry{"speedometer", 0xE9E4, 0},  // speed
    Entry{"plus", 0xE145, 0},                              // add
    Entry{"pencil", 0xE3C9, 0},                            // edit
    Entry{"trash", 0xE872, 0},                             // delete
    Entry{"fan.slash", 0xEC17, 0},                         // mode_fan_off
    Entry{"bell.slash.fill", 0xE7F6, 0},                   // notifications_off
    // The Power page and the first-run wizard.
    Entry{"fanblades.fill", 0, 0},                            // the fan
    Entry{"minus.plus.batteryblock.fill", 0xEBD4, 90},       // battery_5_bar, lying down
    Entry{"square.and.arrow.up", 0xE6B8, 0},                 // ios_share
    Entry{"bolt.shield.fill", 0xE32A, 0},                    // security
    Entry{"bell.badge.fill", 0xE7F7, 0},                     // notifications_active
    Entry{"power", 0xE8AC, 0},                               // power_settings_new
    // ... and the helper's status badge in the settings.
    Entry{"circle.dashed", 0xE836, 0},                       // radio_button_unchecked
    Entry{"bolt.badge.checkmark", 0xE932, 0},                // offline_bolt
    Entry{"checkmark.seal.fill", 0xEF76, 0},                 // verified
    Entry{"xmark.octagon.fill", 0xE99A, 0},                  // dangerous
    Entry{"square.grid.2x2.fill", 0xE9B0, 0},              // grid_view
    // The main window's sections and toolbar, and the dust cycle.
    Entry{"list.bullet.rectangle.fill", 0xE896, 0},  // list_alt
    Entry{"gearshape.fill", 0xE8B8, 0},              // settings
    Entry{"flame", 0xE80E, 0},                       // whatshot
    Entry{"sparkles", 0xE65F, 0},                    // auto_awesome
    // The custom modes' symbols.
    Entry{"gamecontroller.fill", 0xEA28, 0},  // sports_esports
    Entry{"mic.fill", 0xE029, 0},             // mic
    Entry{"cube.fill", 0xE9FE, 0},            // view_in_ar
    Entry{"moon.fill", 0xE51C, 0},            // dark_mode
    Entry{"film.fill", 0xE02C, 0},            // movie
    Entry{"chart.bar.fill", 0xE26B, 0},       // bar_chart
    // The weather conditions and the forecast chip.
    Entry{"sun.max.fill", 0xE430, 0},      // wb_sunny
    Entry{"cloud.sun.fill", 0xE3DD, 0},    // filter_drama
    Entry{"cloud.fill", 0xE2BD, 0},        // cloud
    Entry{"wind", 0xEFD8, 0},              // air
    Entry{"arrow.right", 0xE5C8, 0},       // arrow_forward
    Entry{"arrow.up.right", 0xF1E1, 0},    // north_east
    Entry{"arrow.down.right", 0xF1E4, 0},  // south_east
    // The sensor classes and categories, pins and the Sensors page.
    Entry{"brain", 0xEA4A, 0},                     // psychology
    Entry{"minus.plus.batteryblock", 0xE1A4, 90},  // battery_full, lying down
    Entry{"dot.scope", 0xE39E, 0},                 // adjust
    Entry{"pin.fill", 0xF10D, 0},                  // push_pin
    Entry{"sensor", 0xE51E, 0},                    // sensors
    Entry{"magnifyingglass", 0xE8B6, 0},           // search
    // The dashboard's banners.
    Entry{"lock.shield.fill", 0xE32A, 0},   // security
    Entry{"xmark.circle.fill", 0xE5C9, 0},  // cancel
};

// One blade pointing up: its centre line leaves the hub and sweeps clockwise
// ever more towards the tip; it is narrow at the hub, broadest at 60 % of its
// length and rounds off at the tip, its leading edge a little fuller than its
// trailing one. Sampled finely, so the outline stays smooth at any size.
QPainterPath makeBlade() {
    constexpr int kSamples = 48;
    constexpr double kRoot = 0.16, kTip = 0.97, kSweep = 0.78;  // radii; radians
    constexpr double kRootHalfWidth = 0.13, kMaxHalfWidth = 0.33, kBroadest = 0.6;
    const double pi = std::numbers::pi;
    const auto centre = [&](double t) {
        const double r = kRoot + (kTip - kRoot) * t;
        const double phi = -pi / 2 + kSweep * std::pow(t, 1.6);
        return QPointF(r * std::cos(phi), r * std::sin(phi));
    };
    std::vector<QPointF> leading, trailing;
    for (int i = 0; i <= kSamples; ++i) {
        const double t = double(i) / kSamples;
        const QPointF along = centre(std::min(1.0, t + 1e-3)) - centre(std::max(0.0, t - 1e-3));
        const double length = std::hypot(along.x(), along.y());
        const QPointF normal(-along.y() / length, along.x() / length);
        const double half =
            t < kBroadest ? kRootHalfWidth + (kMaxHalfWidth - kRootHalfWidth) * std::sin(t / kBroadest * pi / 2)
                          : kMaxHalfWidth * std::sqrt(std::max(0.0, 1 - std::pow((t - kBroadest) / (1 - kBroadest), 2)));
        leading.push_back(centre(t) + normal * half * 1.1);
        trailing.push_back(centre(t) - normal * half * 0.9);
    }
    QPainterPath blade(leading.front());
    for (std::size_t i = 1; i < leading.size(); ++i) blade.lineTo(leading[i]);
    for (std::size_t i = trailing.size(); i-- > 0;) blade.lineTo(trailing[i]);
    blade.closeSubpath();
    return blade;
}

QPainterPath makeFanPath() {
    // Three blades, 120° apart, around a hub.
    QPainterPath fan;
    fan.addEllipse(QPointF(0, 0), 0.27, 0.27);
    const QPainterPath blade = makeBlade();
    for (int i = 0; i < 3; ++i) fan = fan.united(QTransform().rotate(120.0 * i).map(blade));
    // The axle shows through the hub at larger sizes.
    QPainterPath axle;
    axle.addEllipse(QPointF(0, 0), 0.09, 0.09);
    return fan.subtracted(axle);
}

}  // namespace

std::span<const Entry> table() { return kTable; }

const Entry* find(std::string_view name) {
    for (const Entry& entry : kTable) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

char32_t codepoint(std::string_view name) {
    const Entry* entry = find(name);
    return entry != nullptr ? entry->codepoint : kUnknownCodepoint;
}

const QPainterPath& fanPath() {
    static const QPainterPath path = makeFanPath();
    return path;
}

void drawFan(QPainter& painter, const QRectF& rect, double angle, const QColor& color) {
    const double radius = std::min(rect.width(), rect.height()) / 2;
    if (radius <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    painter.scale(radius, radius);
    painter.rotate(angle * 180 / std::numbers::pi);
    painter.fillPath(fanPath(), color);
    painter.restore();
}

void drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& color, double angle,
                QFont::Weight weight) {
    const Entry* entry = find(name);
    const char32_t cp = entry != nullptr ? entry->codepoint : kUnknownCodepoint;
    if (cp == 0) {
        drawFan(painter, rect, angle, color);
        return;
    }
    QFont font(Theme::iconFamily());
    font.setPixelSize(std::max(1, qRound(rect.height())));
    font.setWeight(weight);
    // Never borrow a glyph from another family: a missing symbol shows as a gap.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging));
    const double turn = angle * 180 / std::numbers::pi + (entry != nullptr ? entry->rotation : 0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(rect.center());
    if (turn != 0) painter.rotate(turn);
    painter.setFont(font);
    painter.setPen(color);
    const QRectF box(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height());
    painter.drawText(box, Qt::AlignCenter, QString::fromUcs4(&cp, 1));
    painter.restore();
}

}  // namespace brevanto::Symbols
