/*
 * Paints the airflow radar, two rounded rails with five dashed streamlines between them, and
 * animates the dashes while the fans run. setState() receives the presenter's Radar values and
 * restarts or stops the flow when the tier or window visibility changes. The flow only runs while
 * the page is visible, the main window is visible, the tier is at least 1 and Reduce Motion is
 * off. The dash phase is computed from the time since loopStart_, and each frame repaints with
 * that phase.
 */
#include "BrevantoApp/Views/Weather/WeatherRadarPage.h"

#include <QAccessibleWidget>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Views/Components/AccessibleFactory.h"
#include "BrevantoApp/Views/Weather/StreamlineShape.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// One element with the radar's spoken label; the drawing has no parts.
class RadarAccessible final : public QAccessibleWidget {
public:
    // The page is exposed as a single graphic whose name is the radar's current spoken label, read
    // from the widget each time it is asked for.
    explicit RadarAccessible(WeatherRadarPage* page) : QAccessibleWidget(page, QAccessible::Graphic) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<WeatherRadarPage*>(widget())->radar().accessibilityLabel;
        return QAccessibleWidget::text(t);
    }
};

// The colour is taken by value, so the caller's colour is left unchanged.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

}  // namespace

WeatherRadarPage::WeatherRadarPage(QWidget* parent)
    : QWidget(parent),
      ticker_(
          framesPerSecond, [this] { return isFlowing() && isVisible(); }, [this] { update(); }, this) {
    installAccessibleInterface<WeatherRadarPage, RadarAccessible>();
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedHeight(pageHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void WeatherRadarPage::setState(const WeatherHeroPresenter::Radar& radar, bool mainWindowVisible) {
    // Only a tier change or a window-visibility change restarts the loop; other changes just
    // repaint, so the dashes keep their place.
    const bool restart = radar.tier != radar_.tier || mainWindowVisible != mainWindowVisible_;
    const bool redraw = !(radar == radar_);
    radar_ = radar;
    mainWindowVisible_ = mainWindowVisible;
    if (restart) restartFlow();
    // The name (the fans' share) is read when asked, never announced.
    if (redraw) update();
}

void WeatherRadarPage::restartFlow() {
    // Under Reduce Motion nothing starts, stops or resets here.
    if (Theme::reduceMotion()) return;
    // Only the page on screen flows.
    if (!isVisible()) return;
    const auto period = WeatherHeroPresenter::flowPeriod(radar_.tier);
    if (!period || !mainWindowVisible_) {
        stopFlow();
        return;
    }
    // loopStart_ is reset on each restart, so the dash phase begins again at 0.
    period_ = period;
    loopStart_ = Theme::animationNow();
    update();
    ticker_.start();
}

void WeatherRadarPage::stopFlow() {
    // Clearing the period makes dashPhase() return 0, so the dashes rest at their start position.
    period_.reset();
    update();
}

void WeatherRadarPage::reduceMotionChanged(bool reduceMotion) {
    if (reduceMotion) {
        stopFlow();
    } else {
        restartFlow();
    }
}

void WeatherRadarPage::setTopRoom(int room) {
    // A negative room is treated as none, and an unchanged room causes no repaint.
    room = std::max(0, room);
    if (room == topRoom_) return;
    topRoom_ = room;
    update();
}

WeatherRadarPage::Layout WeatherRadarPage::layout() const {
    // Within the margins the card gives the page, below the room kept at its
    // top: the rails start where the room ends, the lines keep their place
    // between the rails.
    const QRectF area(contentsRect());
    // The rail inset is subtracted here and added back below, so the rails begin exactly topRoom_
    // below the content top; the value is clamped to the content height.
    const double top = std::clamp(double(topRoom_ - railInset), 0.0, area.height());
    const QRectF drawing = area.adjusted(0, top, 0, 0);
    const double railTop = drawing.top() + railInset;
    // A drawing area too short for both insets gives rails of zero height rather than negative
    // ones.
    const double railHeight = std::max(0.0, drawing.height() - 2 * railInset);
    Layout l;
    l.leadingRail = QRectF(drawing.left(), railTop, railWidth, railHeight);
    l.trailingRail = QRectF(drawing.right() - railWidth, railTop, railWidth, railHeight);
    l.lines = drawing.adjusted(lineInset, 0, -lineInset, 0);
    return l;
}

// Returns the union of both rail shapes and each streamline stroked at glow width, covering what
// paintEvent() draws.
QPainterPath WeatherRadarPage::drawnArea() const {
    const Layout l = layout();
    const auto rail = Theme::SurfaceShape::roundedRect(railRadius);
    QPainterPath area = rail.path(l.leadingRail);
    area.addPath(rail.path(l.trailingRail));
    QPainterPathStroker glow;
    glow.setWidth(glowWidth);
    glow.setCapStyle(Qt::RoundCap);
    glow.setJoinStyle(Qt::MiterJoin);
    for (int i = 0; i < WeatherHeroPresenter::streamlineCount; ++i) {
        area.addPath(glow.createStroke(StreamlineShape{i, WeatherHeroPresenter::streamlineCount}.path(l.lines)));
    }
    return area;
}

double WeatherRadarPage::dashPhase() const {
    if (!period_) return 0;
    // The phase is taken from the time elapsed since the current loop started.
    return WeatherHeroPresenter::dashPhase(seconds(Theme::animationNow() - loopStart_), *period_);
}

void WeatherRadarPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Becoming visible restarts the flow, since restartFlow() does nothing while the page is
    // hidden.
    restartFlow();
}

void WeatherRadarPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Off screen nothing moves; the next appearance starts from phase 0.
    stopFlow();
}

void WeatherRadarPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to everything drawn, so the whole drawing dims to 0.4 without fans.
    painter.setOpacity(radar_.opacity);
    const Layout l = layout();

    // The rails.
    const auto rail = Theme::SurfaceShape::roundedRect(railRadius);
    painter.fillPath(rail.path(l.leadingRail), withAlpha(Theme::primary().resolve(this), 0.22));
    painter.fillPath(rail.path(l.trailingRail), withAlpha(Theme::thermalColor(radar_.railTemperature), 0.55));

    // The streamlines: a glow under a core that runs from cool to the line's
    // heat colour. QPen measures dashes in pen widths.
    const QRectF& lines = l.lines;
    const double pattern = WeatherHeroPresenter::dashOn + WeatherHeroPresenter::dashOff;
    // The same dashes for any phase a whole pattern apart; kept within one pattern.
    const double phase = dashPhase();
    // The phase is wrapped into one pattern length: with a pattern of 24, a phase of -13 gives -13
    // - 24 × (-1) = 11.
    const double offset = phase - pattern * std::floor(phase / pattern);
    const QColor cool = Theme::thermalColor(35);
    const QColor warm = Theme::thermalColor(radar_.lineTemperature);
    QLinearGradient core(lines.left(), 0, lines.right(), 0);
    // The core fades in from transparent at the left, is cool by one third, warm by two thirds and
    // fades out again at the right.
    core.setColorAt(0, withAlpha(cool, 0));
    core.setColorAt(1.0 / 3, withAlpha(cool, 0.8));
    core.setColorAt(2.0 / 3, withAlpha(warm, 0.85));
    core.setColorAt(1, withAlpha(warm, 0));
    const auto pen = [&](const QBrush& brush, double width) {
        QPen p(brush, width, Qt::CustomDashLine, Qt::RoundCap, Qt::MiterJoin);
        p.setMiterLimit(10);
        // Dividing by the pen width turns the point lengths into pen widths, so the glow and core
        // pens show the same dashes at the same offset.
        p.setDashPattern({WeatherHeroPresenter::dashOn / width, WeatherHeroPresenter::dashOff / width});
        p.setDashOffset(offset / width);
        return p;
    };
    const QPen glowPen = pen(withAlpha(warm, 0.22), glowWidth);
    const QPen corePen = pen(QBrush(core), coreWidth);
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < WeatherHeroPresenter::streamlineCount; ++i) {
        const QPainterPath path = StreamlineShape{i, WeatherHeroPresenter::streamlineCount}.path(lines);
        // The glow is stroked before the core, so the core is drawn on top of it.
        painter.strokePath(path, glowPen);
        painter.strokePath(path, corePen);
    }
}

}  // namespace brevanto
