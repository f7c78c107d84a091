/*
 * Builds and draws one sensor row of the Sensors list. The static helpers turn an SMCSensor into a
 * Presentation (symbol, value text with unit, heat colours, accessible name, pin action text), and
 * setSensor stores it, repainting only when it differs. sizeHint, shownName and paintEvent share
 * the same column arithmetic, so the elided name leaves room for the value and the pin mark. The
 * row never changes a pin itself: the context menu, the accessible action and the keyboard menu
 * all end in pinToggleRequested.
 */
#include "BrevantoApp/Views/Sensors/SensorRow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <cmath>

#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleFactory.h"
#include "BrevantoApp/Views/Components/AccessibleText.h"
#include "BrevantoApp/Views/Components/ContextMenuKeys.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoShared/TemperatureFormat.h"
#include "Platform/Appearance.h"
#include "Platform/Foundation/Format.h"

namespace brevanto {

namespace {

const QString kNoValue = QStringLiteral("\u2014");

// The row for assistive technologies: one element named by its label, whose
// one action pins or unpins the sensor.
class RowAccessible final : public QAccessibleWidget {
public:
    explicit RowAccessible(SensorRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return row()->presentation().accessibilityLabel;
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {row()->presentation().pinActionText}; }
    // Any action name other than the current pin text is ignored.
    void doAction(const QString& name) override {
        if (name == row()->presentation().pinActionText) emit row()->pinToggleRequested();
    }
    // The action has no shortcut of its own; the keyboard path goes through keyPressEvent.
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    SensorRow* row() const { return static_cast<SensorRow*>(widget()); }
};

}  // namespace

std::string_view SensorRow::icon(const SMCSensor& sensor) {
    switch (sensor.sensorClass) {
    case SensorClass::temperature:
        switch (sensor.category) {
        case SensorCategory::cpu: return "cpu";
        case SensorCategory::gpu: return "memorychip";
        case SensorCategory::neuralEngine: return "brain";
        case SensorCategory::memory: return "memorychip";
        case SensorCategory::battery: return "minus.plus.batteryblock";
        case SensorCategory::enclosure: return "thermometer.medium";
        }
        // A category value outside the listed ones leaves the switch and gets the generic symbol
        // below.
        break;
    case SensorClass::power: return "bolt.fill";
    case SensorClass::voltage: return "powerplug.fill";
    case SensorClass::current: return "bolt.horizontal.fill";
    case SensorClass::fan: return "fan.fill";
    case SensorClass::other: return "dot.scope";
    }
    // Also reached by a sensor class value outside the enumeration.
    return "dot.scope";
}

QString SensorRow::valueText(const SMCSensor& sensor, bool fahrenheit, bool precise) {
    const double v = sensor.currentTemp;
    // Tested before the class switch, so an infinite or NaN reading shows the dash whatever its
    // unit.
    if (!std::isfinite(v)) return kNoValue;
    const auto text = [](const std::string& s) { return QString::fromStdString(s); };
    switch (sensor.sensorClass) {
    case SensorClass::temperature: return text(TemperatureFormat::display(v, fahrenheit, precise));
    case SensorClass::power: return text(Format::fixed(v, 2)) + QStringLiteral(" W");
    case SensorClass::voltage: return text(Format::fixed(v, 2)) + QStringLiteral(" V");
    case SensorClass::current: return text(Format::fixed(v, 2)) + QStringLiteral(" A");
    case SensorClass::fan: {
        // A speed that no 64-bit integer holds has no honest whole-number text.
        const double rounded = Format::roundHalfAwayFromZero(v, 0);
        // Every double below 2^63 converts to a long long, and 2^63 itself is exactly
        // representable, so the half-open range is precise; for example 1234.5 rounds to 1235 and
        // shows "1235 RPM", while 9.3e18 shows the dash.
        constexpr double limit = 9223372036854775808.0;  // 2^63
        if (!(rounded >= -limit && rounded < limit)) return kNoValue;
        return text(Format::integer(static_cast<long long>(rounded))) + QStringLiteral(" RPM");
    }
    case SensorClass::other: break;
    }
    // Other sensors show two decimals with no unit.
    return text(Format::fixed(v, 2));
}

QString SensorRow::accessibilityLabelText(const QString& name, const QString& value, bool pinned) {
    return name + QStringLiteral(", ") + value + (pinned ? QStringLiteral(", pinned") : QString());
}

SensorRow::Presentation SensorRow::present(const SMCSensor& sensor, bool pinned, bool fahrenheit, bool precise) {
    Presentation p;
    p.name = QString::fromStdString(sensor.name);
    p.symbol = std::string(icon(sensor));
    p.valueText = valueText(sensor, fahrenheit, precise);
    p.pinned = pinned;
    // The heat test is on the Celsius value, whatever the display unit.
    p.hot = sensor.sensorClass == SensorClass::temperature && sensor.currentTemp >= heatThreshold;
    p.iconColor = p.hot ? Theme::thermalTextColor(sensor.currentTemp) : SystemColor::secondary();
    p.valueColor = p.hot ? Theme::thermalTextColor(sensor.currentTemp) : Theme::primary();
    p.accessibilityLabel = accessibilityLabelText(p.name, p.valueText, pinned);
    p.pinActionText = pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin");
    return p;
}

SensorRow::SensorRow(QWidget* parent) : QWidget(parent) {
    FocusRing::install(this, [this] { return FocusRing::inside(QRectF(rect()), Theme::SurfaceShape::roundedRect(6)); });
    installAccessibleInterface<SensorRow, RowAccessible>();
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void SensorRow::setSensor(std::string key, Presentation presentation) {
    sensorKey_ = std::move(key);
    // The key is stored even when nothing drawn changes; equal presentations then skip the
    // repaint.
    if (presentation == presentation_) return;
    // The name carries the reading, read when asked and never announced; a
    // pin the user set or took away renames the row, told once.
    const bool repinned = presentation.pinned != presentation_.pinned && !presentation_.pinActionText.isEmpty();
    presentation_ = std::move(presentation);
    update();
    if (repinned) accessibility::announce(this, QAccessible::NameChanged);
}

QSize SensorRow::sizeHint() const {
    const int line = std::max({QFontMetrics(Theme::rowLabel()).height(), QFontMetrics(Theme::rowValue()).height(),
                               iconFrame});
    const int value = int(std::ceil(Theme::textAdvance(presentation_.valueText, Theme::rowValue())));
    // The 120 is room kept for the name; a 50-point value gives 2×6 + 16 + 8 + 120 + 12 + 50 =
    // 218.
    return {2 * sidePadding + iconFrame + spacing + 120 + minimumGap + value, line + 2 * verticalPadding};
}

QSize SensorRow::minimumSizeHint() const {
    // The 40 points are the least room left for the name and value together, giving a minimum of
    // 88 whatever the value's width.
    return {2 * sidePadding + iconFrame + spacing + minimumGap + 40, sizeHint().height()};
}

QString SensorRow::shownName() const {
    const QFontMetrics label(Theme::rowLabel());
    int room = width() - 2 * sidePadding - iconFrame - spacing - minimumGap -
               int(std::ceil(Theme::textAdvance(presentation_.valueText, Theme::rowValue())));
    // This reserves what paintEvent spends on the pin mark: the spacing before it and its glyph
    // size plus 4.
    if (presentation_.pinned) room -= spacing + Theme::glyphXS().pixelSize() + 4;
    // A row narrower than its fixed parts yields a negative room, clamped here to zero so the
    // elision gets a width it accepts.
    return label.elidedText(presentation_.name, Qt::ElideMiddle, std::max(0, room));
}

void SensorRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF inner = QRectF(rect()).adjusted(sidePadding, verticalPadding, -sidePadding, -verticalPadding);
    const double middle = inner.center().y();

    // The class symbol in the caption size.
    const double glyph = Theme::captionRole().pixelSize();
    Symbols::drawSymbol(painter, presentation_.symbol,
                        QRectF(inner.left() + (iconFrame - glyph) / 2, middle - glyph / 2, glyph, glyph),
                        presentation_.iconColor.resolve(this));
    double x = inner.left() + iconFrame + spacing;

    // The value at the trailing edge, its digits at one advance.
    painter.setPen(presentation_.valueColor.resolve(this));
    // The value is aligned across the whole inner rectangle; the name stops short of it only
    // because shownName left room for it.
    Theme::drawText(painter, inner, Qt::AlignRight | Qt::AlignVCenter, presentation_.valueText, Theme::rowValue());

    // The name, truncated in the middle, then the pin.
    const QString name = shownName();
    const QFontMetrics labelMetrics(Theme::rowLabel());
    painter.setFont(Theme::rowLabel());
    painter.setPen(Theme::primary().resolve(this));
    const int nameWidth = labelMetrics.horizontalAdvance(name);
    // One extra point keeps the last glyph from being clipped when the advance rounds down.
    painter.drawText(QRectF(x, inner.top(), nameWidth + 1, inner.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    x += nameWidth;
    if (presentation_.pinned) {
        const double pin = Theme::glyphXS().pixelSize() + 4;
        // Drawn only after the name's actual width is known, so the mark follows a short name
        // rather than sitting at a fixed place.
        Symbols::drawSymbol(painter, "pin.fill", QRectF(x + spacing, middle - pin / 2, pin, pin),
                            SystemColor::tertiaryGlyph().resolve(this));
    }
}

void SensorRow::openPinMenu(const QPoint& globalPos) {
    auto* menu = new QMenu(this);
    // The menu is a child of the row and deletes itself once closed, so repeated right clicks do
    // not pile up menus.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QString text = presentation_.pinActionText;
    menu->addAction(text, this, [this] { emit pinToggleRequested(); });
    // popup returns at once; the signal is emitted only if the user picks the action.
    menu->popup(globalPos);
}

void SensorRow::contextMenuEvent(QContextMenuEvent* event) {
    // The helper works out the position, with the side padding as an argument, so keyboard and
    // pointer menus both land sensibly.
    openPinMenu(contextMenuPosition(*this, *event, sidePadding));
    event->accept();
}

void SensorRow::keyPressEvent(QKeyEvent* event) {
    // A key the helper handles as a context-menu request goes no further.
    if (sendContextMenuForKey(*this, *event)) return;
    // Up and down move through the list as Tab does.
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        focusNextPrevChild(event->key() == Qt::Key_Down);
        return;
    }
    // Any other key takes the widget's default handling.
    QWidget::keyPressEvent(event);
}

}  // namespace brevanto
