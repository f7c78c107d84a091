/*
 * HeroReadout::from turns the engine's temperature, unit choice, precision, source label and
 * driving subtitle into the texts the view draws. HeroReadoutView recomputes that readout on each
 * change of the engine fields it follows, keeps it only when it differs, then repaints and updates
 * its accessible description. Painting places the figure, the unit and an elided caption by font
 * metrics. A left click or Return, Enter or Space calls openSensors(), which selects Sensors and
 * opens the main window through the popover bridge or else through the environment.
 */
#include "BrevantoApp/Views/StatusItem/HeroReadout.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoShared/TemperatureFormat.h"

namespace brevanto {
namespace {

constexpr int padding = 16;

QFont figureFont() {
    QFont font(Theme::textFamily());
    font.setPixelSize(30);
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

HeroReadout HeroReadout::from(const BrevantoEngine& engine) {
    HeroReadout readout;
    const double t = engine.displayedTemperature();
    const bool fahrenheit = engine.useFahrenheit();
    const QString caption = QString::fromStdString(engine.displayedTemperatureSourceLabel()) +
                            QStringLiteral(" \u00B7 ") + QString::fromStdString(engine.drivingStatusSubtitle());
    readout.unit = fahrenheit ? QStringLiteral("\u00B0F") : QStringLiteral("\u00B0C");
    readout.caption = caption;
    // A reading of zero or below counts as none: the number is "--", and celsius stays empty so
    // paint uses the plain primary colour instead of the heat gradient.
    if (t > 0) {
        readout.number = QString::fromStdString(TemperatureFormat::value(t, fahrenheit, engine.preciseTemperatures()));
        // Stores t as the engine gives it, whatever the display unit.
        readout.celsius = t;
        // For a formatted number N in Celsius this reads "N degrees Celsius, " followed by the
        // caption.
        readout.accessibilityValue = readout.number + QStringLiteral(" degrees ") +
                                     (fahrenheit ? QStringLiteral("Fahrenheit") : QStringLiteral("Celsius")) +
                                     QStringLiteral(", ") + caption;
    } else {
        readout.number = QStringLiteral("--");
        readout.accessibilityValue = QStringLiteral("no reading, ") + caption;
    }
    return readout;
}

HeroReadoutView::HeroReadoutView(SceneEnvironment environment, std::optional<MenuBarPanelBridge> bridge,
                                 QWidget* parent)
    : QWidget(parent),
      environment_(std::move(environment)),
      bridge_(std::move(bridge)),
      refresh_(this, [this] { refresh(); }) {
    // StrongFocus lets Tab reach the readout so the keys in keyPressEvent() can open Sensors.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Open Sensors"));
    setFixedWidth(panelWidth);
    // Without an engine nothing is followed and refresh() returns at once, leaving the readout's
    // strings empty.
    if (BrevantoEngine* engine = environment_.engine) {
        const auto schedule = [this] { refresh_.schedule(); };
        engine->displayedTemperature.onChange(this, schedule);
        engine->useFahrenheit.onChange(this, schedule);
        engine->preciseTemperatures.onChange(this, schedule);
        engine->menuBarTempSource.onChange(this, schedule);
        engine->controlSource.onChange(this, schedule);
        engine->drivingStatusSubtitle.onChange(this, schedule);
    }
    // Fills the readout before the first paint.
    refresh();
}

void HeroReadoutView::refresh() {
    const BrevantoEngine* engine = environment_.engine;
    if (engine == nullptr) return;
    HeroReadout next = HeroReadout::from(*engine);
    // The comparison covers every field, so an unchanged readout sends no accessibility event and
    // no repaint.
    if (next == readout_) return;
    readout_ = std::move(next);
    setAccessibleDescription(readout_.accessibilityValue);
    // The description event is built only while assistive technology is listening.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

// Fixed heights, 16 + 16 + 38 + 2 + 18 = 90 tall, not measured from the fonts paintEvent() uses.
QSize HeroReadoutView::sizeHint() const { return {panelWidth, padding * 2 + 38 + 2 + 18}; }

void HeroReadoutView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = Theme::isDark(this);
    painter.fillRect(rect(), Theme::cardBackground().resolve(dark));

    const QFont figure = figureFont();
    const QFontMetricsF figureMetrics(figure);
    // The figure's ascent starts right at the top padding.
    const double baseline = padding + figureMetrics.ascent();
    const double numberWidth = figureMetrics.horizontalAdvance(readout_.number);

    // The figure: its heat colour at the bottom, a reading 12 °C hotter at the top.
    QPen figurePen;
    if (readout_.celsius) {
        // Offset 0 is at the baseline and offset 1 one cap height above it. A reading of 60 runs
        // from the colour of 60 at the bottom to that of 72 at the top.
        QLinearGradient gradient(0, baseline, 0, baseline - figureMetrics.capHeight());
        gradient.setColorAt(0, Theme::heatTextColor(*readout_.celsius).resolve(dark));
        gradient.setColorAt(1, Theme::heatTextColor(*readout_.celsius + 12).resolve(dark));
        figurePen = QPen(QBrush(gradient), 1);
    } else {
        figurePen = QPen(Theme::primary().resolve(dark));
    }
    painter.setFont(figure);
    painter.setPen(figurePen);
    painter.drawText(QPointF(padding, baseline), readout_.number);

    painter.setFont(Theme::unitCaps());
    QColor tertiary = Theme::primary().resolve(dark);
    tertiary.setAlphaF(0.45f);
    painter.setPen(tertiary);
    // The unit shares the figure's baseline, 2 pixels after the number.
    painter.drawText(QPointF(padding + numberWidth + 2, baseline), readout_.unit);

    painter.setFont(Theme::rowLabel());
    painter.setPen(SystemColor::secondary().resolve(dark));
    const QFontMetricsF captionMetrics(Theme::rowLabel());
    // The caption starts 2 pixels below the figure's full line height and is cut with an ellipsis
    // at the width inside both paddings.
    const double captionTop = padding + figureMetrics.height() + 2;
    const QString caption =
        captionMetrics.elidedText(readout_.caption, Qt::ElideRight, width() - padding * 2);
    painter.drawText(QPointF(padding, captionTop + captionMetrics.ascent()), caption);

    if (hasFocus() && focusRing_) {
        QColor ring = Theme::primary().resolve(dark);
        ring.setAlphaF(0.25f);
        painter.setPen(QPen(ring, 1));
        painter.setBrush(Qt::NoBrush);
        // A 4.5 inset puts the 1-pixel line on pixel centres, 4 pixels in from the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5), 6, 6);
    }
}

void HeroReadoutView::mouseReleaseEvent(QMouseEvent* event) {
    // Only a release inside the widget opens Sensors; releasing after dragging out does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) openSensors();
}

void HeroReadoutView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        openSensors();
        return;
    }
    // Other keys go to QWidget so they can reach the parent.
    QWidget::keyPressEvent(event);
}

void HeroReadoutView::focusInEvent(QFocusEvent* event) {
    // Tab and Backtab only; a mouse click gives focus without the ring.
    focusRing_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QWidget::focusInEvent(event);
    update();
}

void HeroReadoutView::focusOutEvent(QFocusEvent* event) {
    focusRing_ = false;
    QWidget::focusOutEvent(event);
    update();
}

void HeroReadoutView::openSensors() {
    // The section is selected before any window opens, so the main window appears already on
    // Sensors.
    if (environment_.selectedSection) environment_.selectedSection->select(MainViewSection::sensors);
    if (bridge_) {
        // Each callback is checked, so an empty one is skipped.
        if (bridge_->openMainWindow) bridge_->openMainWindow();
        if (environment_.activateApplication) environment_.activateApplication();
        if (bridge_->closePanel) bridge_->closePanel();
    } else {
        if (environment_.openWindow) environment_.openWindow(WindowID::main);
        if (environment_.activateApplication) environment_.activateApplication();
    }
}

// Matches PanelContentFactory; the environment is copied into the view.
QWidget* makeHeroReadoutPanel(const SceneEnvironment& environment, std::optional<MenuBarPanelBridge> bridge,
                              QWidget* parent) {
    return new HeroReadoutView(environment, std::move(bridge), parent);
}

}  // namespace brevanto
