/*
 * Lays out and paints the hour columns. columnRects sizes each column by its widest part, rounded
 * up, and spaces the columns by columnSpacing. sizeHint takes the wider of the current and
 * previous lists while they fade, so the outgoing list is not clipped. setColumns drops lists that
 * look the same, then resets or watches the animation. paintEvent cross-fades the previous and
 * current lists through paintColumns, and the ticker repaints while animating and visible.
 */
#include "BrevantoApp/Views/Weather/HourlyStrip.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// Built once on first use and shared by measuring and drawing.
const QFont& figureFont() {
    static const QFont font = Theme::monospacedDigits(Theme::controlDetail());
    return font;
}

// Every column has this height: label line, gap, dot, gap, figure line.
double stripHeight() {
    return QFontMetricsF(Theme::captionSmall()).height() + HourlyStrip::rowSpacing + HourlyStrip::dotDiameter +
           HourlyStrip::rowSpacing + QFontMetricsF(Theme::controlDetail()).height();
}

}  // namespace

HourlyStrip::HourlyStrip(QWidget* parent)
    : QWidget(parent),
      columns_(Theme::Animation::spring(Theme::smooth), {}),
      ticker_(
          framesPerSecond, [this] { return isAnimating() && isVisible(); }, [this] { update(); }, this) {
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

// Columns that differ only by a dot's heat colour moving a step or two (a
// temperature wavering within its shown degree) look the same: no transition.
bool HourlyStrip::looksTheSame(const Columns& a, const Columns& b) {
    // A different count, id, label, figure or forecast flag always counts as a change.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const WeatherHeroPresenter::HourColumn& x = a[i];
        const WeatherHeroPresenter::HourColumn& y = b[i];
        if (x.id != y.id || x.label != y.label || x.temperature != y.temperature || x.isForecast != y.isForecast) {
            return false;
        }
        const QRgb p = x.dot.rgba(), q = y.dot.rgba();
        // The largest change in any channel decides: a step of 2 in red alone still looks the
        // same, while a step of 3 does not.
        const int step = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                   std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        if (step > invisibleColourStep) return false;
    }
    return true;
}

void HourlyStrip::setColumns(const Columns& columns, bool animated) {
    // Only animated updates are filtered; a non-animated one always takes the list, even an
    // identical one.
    if (animated && looksTheSame(columns, columns_.value())) return;
    if (!animated) {
        columns_ = Theme::MotionAwareAnimation<Columns>(Theme::Animation::spring(Theme::smooth), columns);
    } else if (!columns_.watch(columns, Theme::animationNow(), Theme::reduceMotion())) {
        return;
    }
    updateGeometry();
    update();
    // The ticker starts only when the watch left an animation running.
    if (isAnimating()) ticker_.start();
}

std::vector<QRectF> HourlyStrip::columnRects(const Columns& columns) const {
    const QFontMetricsF label(Theme::captionSmall());
    const double height = stripHeight();
    std::vector<QRectF> rects;
    double x = 0;
    for (const auto& column : columns) {
        // For example a 20.3-point label, a 14-point figure and the 7-point dot give a column 21
        // wide, and the next one starts at 21 + 18 = 39.
        const double width = std::max({label.horizontalAdvance(column.label),
                                       Theme::textAdvance(column.temperature, figureFont()), double(dotDiameter)});
        rects.emplace_back(x, 0, std::ceil(width), height);
        x += std::ceil(width) + columnSpacing;
    }
    return rects;
}

QSize HourlyStrip::sizeHint() const {
    const auto widest = [this](const Columns& columns) {
        const auto rects = columnRects(columns);
        // An empty list is 0 wide.
        return rects.empty() ? 0.0 : rects.back().right();
    };
    const double width = std::max(widest(columns_.value()), isAnimating() ? widest(columns_.previous()) : 0.0);
    return {int(std::ceil(width)), int(std::ceil(stripHeight()))};
}

void HourlyStrip::paintColumns(QPainter& painter, const Columns& columns, double opacity) {
    if (opacity <= 0) return;
    const QFontMetricsF label(Theme::captionSmall());
    const QFontMetricsF figure(Theme::controlDetail());
    const QColor tertiary = SystemColor::tertiary().resolve(this);
    const QColor secondary = SystemColor::secondary().resolve(this);
    const auto rects = columnRects(columns);
    // A forecast entry's texts are already as faint as text may be (the
    // tertiary colour against the secondary of a past hour); only its dot
    // fades further.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto& column = columns[i];
        const QRectF& r = rects[i];
        // Opacity is set again for each column because the dot changes it.
        painter.setOpacity(opacity);
        painter.setFont(Theme::captionSmall());
        painter.setPen(tertiary);
        painter.drawText(QRectF(r.left(), r.top(), r.width(), label.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                         column.label);
        const double dotTop = r.top() + label.height() + rowSpacing;
        // A forecast dot's opacity is the fade's opacity times forecastEntryOpacity, so it grows
        // fainter along with the cross-fade.
        painter.setOpacity(opacity * (column.isForecast ? WeatherHeroPresenter::forecastEntryOpacity : 1.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(column.dot);
        // The dot is centred on the column's horizontal centre.
        painter.drawEllipse(QRectF(r.center().x() - dotDiameter / 2.0, dotTop, dotDiameter, dotDiameter));
        painter.setOpacity(opacity);
        painter.setPen(column.isForecast ? tertiary : secondary);
        Theme::drawText(painter, QRectF(r.left(), dotTop + dotDiameter + rowSpacing, r.width(), figure.height()),
                        Qt::AlignHCenter | Qt::AlignVCenter, column.temperature, figureFont());
    }
}

void HourlyStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double p = columns_.progress(Theme::animationNow());
    // The previous list is drawn only while the fade is unfinished, at 1 − p, with the current
    // list at p.
    if (p < 1) paintColumns(painter, columns_.previous(), 1 - p);
    paintColumns(painter, columns_.value(), p);
}

}  // namespace brevanto
