#pragma once
// The weather card's airflow radar, 148 points high: a faint intake rail on
// the leading side, a rail in the current heat colour on the trailing side,
// and five dashed streamlines between them, cool at the intake and in the
// heat colour (at least that of 40 °C) towards the exhaust. While the fans
// turn (flow tier 1 or more) the dashes flow from the leading to the trailing
// end, one loop of 26 points per flow period, faster the faster the fans run.
//
// The flow runs only while the page is on screen, the main window is visible
// and Reduce Motion is off: it starts (from phase 0) when the page comes on
// screen, when the tier changes and when the main window is shown again; it
// stops at phase 0 when the tier falls to 0, the window is hidden, the page
// leaves the screen, or Reduce Motion is turned on. Under Reduce Motion the
// page opens with the dashes at rest. Frames are drawn at most thirty times
// a second and only while the dashes flow.
//
// The card's page toggle sits over the page's top trailing corner: the page
// keeps a room at its top clear of its drawing (setTopRoom()), its rails
// starting below it and its lines spread between the rails, so the toggle
// touches no line and no rail.
//
// For assistive technologies the page is one element: "Airflow radar: fans
// at 75 percent", or "... no controllable fans".
#include <QPainterPath>
#include <QWidget>

#include <optional>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Weather/WeatherHeroPresenter.h"

namespace brevanto {

class WeatherRadarPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageHeight = 148;
    static constexpr int railInset = 8;
    static constexpr double railWidth = 3;
    static constexpr double railRadius = 1.5;
    static constexpr int lineInset = 12;
    static constexpr double glowWidth = 6.5;
    static constexpr double coreWidth = 2.5;
    static constexpr int framesPerSecond = 30;

    explicit WeatherRadarPage(QWidget* parent = nullptr);

    // What the page shows, with the engine's main-window visibility; a new
    // tier or visibility restarts (or stops) the flow.
    void setState(const WeatherHeroPresenter::Radar& radar, bool mainWindowVisible);
    // Reduce Motion turned on stops a running flow at phase 0; turned off, the flow may start.
    void reduceMotionChanged(bool reduceMotion);
    // Keeps the page's top `room` points clear of its drawing (none by default).
    void setTopRoom(int room);
    int topRoom() const { return topRoom_; }
    // Where the drawing lies, in the page's coordinates: the rails and the
    // lines at the width of their glow, dashes and all.
    QPainterPath drawnArea() const;
    const WeatherHeroPresenter::Radar& radar() const { return radar_; }

    // The dash phase now (0 ... −26) and whether the dashes flow.
    double dashPhase() const;
    bool isFlowing() const { return period_.has_value(); }
    std::optional<double> flowPeriod() const { return period_; }
    bool isTicking() const { return ticker_.isActive(); }
    void tick() { ticker_.tick(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Layout {
        QRectF leadingRail;
        QRectF trailingRail;
        QRectF lines;  // the rectangle the streamlines run across
    };
    Layout layout() const;
    void restartFlow();
    void stopFlow();

    WeatherHeroPresenter::Radar radar_;
    bool mainWindowVisible_ = true;
    int topRoom_ = 0;
    std::optional<double> period_;
    Instant loopStart_{};
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
