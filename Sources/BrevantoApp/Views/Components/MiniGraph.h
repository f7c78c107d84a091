#pragma once
// A small live line chart of a short series of readings (a sensor's recent
// temperatures, the power history). Drawn by hand so that it can scroll
// smoothly by one sample step in the second after each new sample, ease the
// newest point towards a new reading instead of jumping, and stop redrawing
// altogether once nothing moves: at most thirty frames a second, none at rest
// or while hidden. Under Reduce Motion the line never slides and the newest
// point takes a new reading at once.
//
// The motion lives in a Scroll record kept for the life of the widget; the
// pure steps (range, new-sample test, easing, layout, smoothing, gradients)
// are static so tests can check them without drawing. Time comes from the
// theme's animation clock.
#include <QColor>
#include <QGradient>
#include <QPointF>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Palette.h"

class QPainter;

namespace brevanto {

class MiniGraph : public QWidget {
    Q_OBJECT
public:
    static constexpr int framesPerSecond = 30;
    // The narrowest fitted range, in the samples' unit.
    static constexpr double minimumSpan = 4;
    // The newest point has settled within this share of the range.
    static constexpr double settleShare = 0.002;
    static constexpr double dotDiameter = 3;
    static constexpr double fillTopOpacity = 0.32;
    static constexpr double fillBottomOpacity = 0.02;
    static constexpr double baselineOpacity = 0.08;

    struct Range {
        double lo = 0;
        double hi = 0;
        bool operator==(const Range&) const = default;
    };

    // One cubic piece of the line: to its end point through two controls.
    struct Segment {
        QPointF to;
        QPointF c1;
        QPointF c2;
        bool operator==(const Segment&) const = default;
    };

    // What the drawing keeps between frames.
    struct Scroll {
        std::optional<double> lastSampleTime;  // seconds, when the newest sample was first drawn
        int lastCount = -1;
        std::optional<double> lastRawValue;
        std::optional<std::int64_t> lastClock;
        std::optional<double> displayedNewest;  // where the newest point is drawn
        std::optional<double> lastEaseTime;
        bool atRest = false;
        // Gradient colours, rebuilt only when their inputs change.
        std::optional<QColor> cachedFillTint;
        std::optional<QGradientStops> cachedFillGradient;
        std::optional<double> cachedThermalLo;
        std::optional<double> cachedThermalHi;
        std::optional<QGradientStops> cachedThermalGradient;
        int fillGradientBuilds = 0;
        int thermalGradientBuilds = 0;

        // Whether these inputs carry a sample not drawn yet: by the clock when
        // given, else by the count and the newest value.
        bool isNewSample(std::span<const double> samples, std::optional<std::int64_t> sampleClock) const;
        // Moves the newest point towards `target` at `now` (time constant 0.1 s,
        // at most 0.1 s counted per step) and answers where it is drawn.
        double easedNewest(double target, double now);
        const QGradientStops& fillStops(const QColor& tint);
        const QGradientStops& thermalStops(double lo, double hi);
    };

    // One frame's geometry.
    struct Frame {
        bool empty = true;  // fewer than two samples: nothing drawn
        Range range;
        double progress = 0;  // of the scroll by one step, 0...1
        double newest = 0;    // the value the last point is drawn at
        std::vector<QPointF> points;
        QSizeF size;
    };

    // The vertical range: `fixed` unchanged; else the samples' extremes,
    // widened around their middle to at least 4 and rounded outwards to
    // whole numbers. Non-finite samples are left out of the fit.
    static Range verticalRange(std::span<const double> samples, std::optional<Range> fixed);
    // Paused: fewer than two samples, or nothing new since a frame at rest.
    static bool isPaused(const Scroll& scroll, std::span<const double> samples,
                         std::optional<std::int64_t> sampleClock);
    // The frame for `now` (seconds) in `size`, updating `scroll` as drawing does.
    static Frame layout(Scroll& scroll, std::span<const double> samples, std::optional<std::int64_t> sampleClock,
                        std::optional<Range> fixedRange, double now, QSizeF size, bool reduceMotion);
    // Catmull-Rom through the points as cubic pieces, each control's x kept
    // within its piece (the line never runs backwards); none for fewer than two.
    static std::vector<Segment> smoothedSegments(std::span<const QPointF> points);
    // The line's colours by height, bottom (0) to top (1): the heat colours of
    // lo and hi and of every ramp knot between them.
    static QGradientStops makeThermalStops(double lo, double hi);

    explicit MiniGraph(QWidget* parent = nullptr);

    // The series, oldest first; `sampleClock` counts samples ever appended, so
    // a new sample equal to the last in a full window still scrolls.
    void setSamples(std::vector<double> samples, std::optional<std::int64_t> sampleClock = std::nullopt);
    // None: the current accent colour.
    void setTint(std::optional<Theme::AdaptiveColor> tint);
    void setLineWidth(double lineWidth);
    void setShowFill(bool showFill);
    void setRange(std::optional<Range> range);
    void setThermal(bool thermal);
    // Still: the series is drawn as it is, as under Reduce Motion: no scroll,
    // no easing, no frames (for a series that is no longer live).
    void setStill(bool still);
    bool isStill() const { return still_; }

    const std::vector<double>& samples() const { return samples_; }
    const Scroll& scroll() const { return scroll_; }
    const std::optional<Frame>& lastFrame() const { return frame_; }
    bool isPaused() const;
    // How far the plot keeps from the widget's edges: half the stroke or the
    // newest dot's radius, whichever is more.
    double plotInset() const;
    // The plot's size: the widget's less the inset on every side.
    QSizeF plotSize() const;
    bool isTicking() const { return ticker_.isActive(); }
    // One timeline frame (the timer's; tests call it after moving the clock).
    void tick() { ticker_.tick(); }

    QSize sizeHint() const override { return {120, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void inputsChanged();
    void frame();
    void draw(QPainter& painter, const Frame& frame);
    QColor tintColor() const;

    std::vector<double> samples_;
    std::optional<std::int64_t> sampleClock_;
    std::optional<Theme::AdaptiveColor> tint_;
    double lineWidth_ = 1.5;
    bool showFill_ = true;
    std::optional<Range> range_;
    bool thermal_ = false;
    bool still_ = false;

    Scroll scroll_;
    std::optional<Frame> frame_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
