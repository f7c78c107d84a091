/*
 * Draws the temperature through a numeric readout, with its unit after it on the same baseline.
 * setFigure updates the readout, unit and colour, and relayouts only when the width may have
 * changed. scale() shrinks the figure to fit the width, but not below minimumScale. layout()
 * caches the font and metrics, keyed on width, text and unit, for paints to reuse. A ticker
 * repaints while the readout animates and the widget is visible.
 */
#include "BrevantoApp/Views/Weather/WeatherFigure.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "Platform/Appearance.h"

namespace brevanto {

WeatherFigure::WeatherFigure(QWidget* parent)
    : QWidget(parent),
      color_(Theme::primary()),
      ticker_(
          framesPerSecond, [this] { return isAnimating() && isVisible(); }, [this] { update(); }, this) {
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

QFont WeatherFigure::figureFont(double scale) const {
    QFont f(Theme::textFamily());
    // The size is floored and kept at least 1: at 0.55 scale, 42 × 0.55 = 23.1 gives 23 pixels.
    f.setPixelSize(std::max(1, int(std::floor(figurePixels * scale))));
    f.setWeight(QFont::DemiBold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return Theme::monospacedDigits(f);
}

void WeatherFigure::setFigure(const QString& figure, double value, const QString& unit, Theme::AdaptiveColor color,
                              bool animated) {
    // Compared with the old text before the readout takes the new one; after setValue both sides
    // would match.
    const bool wider =
        Theme::textAdvance(figure, figureFont(1)) != Theme::textAdvance(readout_.text(), figureFont(1)) ||
        unit != unit_;
    if (animated) {
        readout_.setValue(value, figure, Theme::animationNow(), Theme::reduceMotion());
    } else {
        // A fresh readout has no old value to roll from.
        readout_ = Theme::NumericReadout();
        readout_.setValue(value, figure, Theme::animationNow(), false);
    }
    unit_ = unit;
    color_ = std::move(color);
    if (wider) updateGeometry();
    update();
    if (isAnimating()) ticker_.start();
}

bool WeatherFigure::isAnimating() const { return readout_.isAnimating(Theme::animationNow()); }

double WeatherFigure::scale() const {
    const double unitWidth = QFontMetricsF(Theme::unitCaps()).horizontalAdvance(unit_);
    const double full = Theme::textAdvance(readout_.text(), figureFont(1));
    const double room = width() - unitWidth - unitGap;
    // Empty text, or text that fits, keeps full size. With width 100, unit 20 and gap 4 the room
    // is 76: a 95-wide figure scales to 0.8, and a 200-wide one gives 0.38, held at 0.55.
    if (full <= 0 || full <= room) return 1.0;
    return std::max(minimumScale, room / full);
}

QSize WeatherFigure::sizeHint() const {
    const QFontMetricsF figure(figureFont(1));
    const double unitWidth = QFontMetricsF(Theme::unitCaps()).horizontalAdvance(unit_);
    return {int(std::ceil(Theme::textAdvance(readout_.text(), figureFont(1)) + unitGap + unitWidth)),
            int(std::ceil(figure.height()))};
}

QSize WeatherFigure::minimumSizeHint() const {
    const double unitWidth = QFontMetricsF(Theme::unitCaps()).horizontalAdvance(unit_);
    // The minimum width uses the figure at its smallest scale plus the full-size unit.
    const double smallest = Theme::textAdvance(readout_.text(), figureFont(minimumScale));
    return {int(std::ceil(smallest + unitGap + unitWidth)), sizeHint().height()};
}

const WeatherFigure::Layout& WeatherFigure::layout() const {
    // The colour is not part of the key; it is read at each paint.
    if (layout_.width == width() && layout_.text == readout_.text() && layout_.unit == unit_) return layout_;
    layout_.width = width();
    layout_.text = readout_.text();
    layout_.unit = unit_;
    layout_.scale = scale();
    layout_.font = figureFont(layout_.scale);
    const QFontMetricsF metrics(layout_.font);
    layout_.ascent = metrics.ascent();
    layout_.height = metrics.height();
    // The figure sits on the baseline of its full size, so shrinking keeps the line.
    layout_.baseline = QFontMetricsF(figureFont(1)).ascent();
    layout_.figureWidth = Theme::textAdvance(readout_.text(), layout_.font);
    return layout_;
}

void WeatherFigure::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Layout& l = layout();
    painter.setFont(l.font);
    painter.setPen(color_.resolve(this));
    // Placing the top at baseline − ascent puts the shrunk font's baseline on the full-size one.
    // One extra point covers rounding.
    const QRectF figureRect(0, l.baseline - l.ascent, std::ceil(l.figureWidth) + 1, l.height);
    readout_.paint(painter, figureRect, Qt::AlignLeft | Qt::AlignVCenter, Theme::animationNow());

    painter.setFont(Theme::unitCaps());
    painter.setPen(SystemColor::tertiary().resolve(this));
    // The unit follows the figure's scaled width on the shared baseline.
    painter.drawText(QPointF(l.figureWidth + unitGap, l.baseline), unit_);
}

}  // namespace brevanto
