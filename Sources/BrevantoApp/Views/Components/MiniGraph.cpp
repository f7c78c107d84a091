/*
 * Turns a short series of readings into a scrolling, easing line drawn by hand. The static steps
 * come first: verticalRange fits the heights, Scroll::isNewSample notices a new reading,
 * easedNewest glides the newest point towards it, layout turns all of this into points for one
 * moment, and smoothedSegments bends those points into cubic pieces. The widget keeps the inputs
 * and one Scroll record, and asks its ticker for frames only while the graph is not paused and is
 * visible. Each frame lays out a Frame. paintEvent then draws the fill, baseline, line and newest
 * dot from that Frame, and lays it out again first if the size changed.
 */
#include "BrevantoApp/Views/Components/MiniGraph.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "Platform/AccessibilitySettings.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// A floor for the divisor in the height mapping, so a fixed range whose lo equals hi does not
// divide by zero.
constexpr double kTinySpan = 0.000001;
// The heat ramp's knots (°C): a line crossing one takes its colour exactly there.
constexpr double kThermalKnots[] = {50, 72, 85};

}  // namespace

// ---- the pure steps -------------------------------------------------------------

MiniGraph::Range MiniGraph::verticalRange(std::span<const double> samples, std::optional<Range> fixed) {
    // A fixed range is used exactly as given: it is neither widened nor rounded.
    if (fixed) return *fixed;
    // With no finite sample, lo and hi stay 0 and are widened to -2…2 below.
    double lo = 0;
    double hi = 0;
    bool any = false;
    for (const double v : samples) {
        if (!std::isfinite(v)) continue;
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    }
    // Example: samples from 50.2 to 51.0 give a span of 0.8, which is under 4. The middle is 50.6,
    // so the range becomes 48.6…52.6, and rounding outwards gives 48…53.
    if (hi - lo < minimumSpan) {
        const double middle = (lo + hi) / 2;
        lo = middle - minimumSpan / 2;
        hi = middle + minimumSpan / 2;
    }
    return {std::floor(lo), std::ceil(hi)};
}

bool MiniGraph::Scroll::isNewSample(std::span<const double> samples, std::optional<std::int64_t> sampleClock) const {
    // Nothing has been recorded yet, so whatever is shown counts as new.
    if (!lastSampleTime) return true;
    // When a clock is given, only the clock decides; the count and the value are not looked at.
    if (sampleClock) return sampleClock != lastClock;
    // Compared as drawn: a reading that is not a number equals the last one
    // that was not a number either, so it does not scroll forever.
    const double newest = samples.empty() ? 0 : samples.back();
    const bool sameValue =
        lastRawValue && (*lastRawValue == newest || (std::isnan(newest) && std::isnan(*lastRawValue)));
    // The same count and the same newest value mean nothing new. A full window that gains a
    // reading equal to the last one looks unchanged here, which is why the clock exists.
    return !(static_cast<int>(samples.size()) == lastCount && sameValue);
}

double MiniGraph::Scroll::easedNewest(double target, double now) {
    // The first value is shown at once, with no easing from an earlier point.
    if (!displayedNewest) {
        displayedNewest = target;
        lastEaseTime.reset();
        return target;
    }
    const double dt = lastEaseTime ? now - *lastEaseTime : 0;
    lastEaseTime = now;
    // The first step after a reset has dt 0, so k is 0 and the point does not move. At 30 fps, dt
    // is 0.033, so k = 1 − e^−0.33 ≈ 0.28. A long gap is capped at 0.1 s, so k is at most about
    // 0.63.
    const double k = dt <= 0 ? 0 : std::min(1.0, 1.0 - std::exp(-10.0 * std::min(dt, 0.1)));
    *displayedNewest += k * (target - *displayedNewest);
    // A reading that is not a number must not poison every later one.
    if (!std::isfinite(*displayedNewest)) displayedNewest = target;
    return *displayedNewest;
}

const QGradientStops& MiniGraph::Scroll::fillStops(const QColor& tint) {
    // The stops are rebuilt only when the tint changes; fillGradientBuilds counts the rebuilds.
    if (!cachedFillTint || *cachedFillTint != tint || !cachedFillGradient) {
        cachedFillTint = tint;
        cachedFillGradient = QGradientStops{{0.0, Theme::withOpacity(tint, fillTopOpacity)},
                                            {1.0, Theme::withOpacity(tint, fillBottomOpacity)}};
        ++fillGradientBuilds;
    }
    return *cachedFillGradient;
}

const QGradientStops& MiniGraph::Scroll::thermalStops(double lo, double hi) {
    // The stops are rebuilt only when lo or hi changes, and thermalGradientBuilds counts the
    // rebuilds.
    if (!cachedThermalGradient || cachedThermalLo != lo || cachedThermalHi != hi) {
        cachedThermalLo = lo;
        cachedThermalHi = hi;
        cachedThermalGradient = makeThermalStops(lo, hi);
        ++thermalGradientBuilds;
    }
    return *cachedThermalGradient;
}

QGradientStops MiniGraph::makeThermalStops(double lo, double hi) {
    QGradientStops stops{{0.0, Theme::thermalColor(lo)}};
    if (hi > lo) {
        for (const double knot : kThermalKnots) {
            // Example: for lo 60 and hi 90, the knots 72 and 85 fall between them, at (72−60)/30 =
            // 0.4 and (85−60)/30 ≈ 0.83. A knot equal to lo or hi is skipped because the end stops
            // already carry that colour.
            if (knot > lo && knot < hi) stops.append({(knot - lo) / (hi - lo), Theme::thermalColor(knot)});
        }
    }
    stops.append({1.0, Theme::thermalColor(hi)});
    return stops;
}

bool MiniGraph::isPaused(const Scroll& scroll, std::span<const double> samples,
                         std::optional<std::int64_t> sampleClock) {
    // With fewer than two samples nothing is drawn, so there is nothing to animate.
    if (samples.size() < 2) return true;
    // Pausing needs both conditions: nothing new arrived, and the last frame had settled.
    return !scroll.isNewSample(samples, sampleClock) && scroll.atRest;
}

MiniGraph::Frame MiniGraph::layout(Scroll& scroll, std::span<const double> samples,
                                   std::optional<std::int64_t> sampleClock, std::optional<Range> fixedRange,
                                   double now, QSizeF size, bool reduceMotion) {
    Frame frame;
    frame.size = size;
    const std::size_t n = samples.size();
    if (n < 2) return frame;
    frame.empty = false;
    frame.range = verticalRange(samples, fixedRange);
    const double lo = frame.range.lo;
    const double hi = frame.range.hi;

    if (scroll.isNewSample(samples, sampleClock)) {
        // lastSampleTime starts the one-second slide by one step.
        scroll.lastSampleTime = now;
        scroll.lastCount = static_cast<int>(n);
        scroll.lastRawValue = samples.back();
        scroll.lastClock = sampleClock;
        // The easing of a new reading starts when it arrives: a frame long
        // ago (before a rest) must not make its first step a jump.
        scroll.lastEaseTime.reset();
    }

    const double last = samples.back();
    // Reduce Motion or still: no slide, and the newest point snaps to its reading and counts as at
    // rest.
    if (reduceMotion) {
        frame.progress = 0;
        scroll.displayedNewest = last;
        frame.newest = last;
        scroll.atRest = true;
    } else {
        // The slide lasts one second after the newest sample was first laid out.
        frame.progress = std::clamp(now - *scroll.lastSampleTime, 0.0, 1.0);
        frame.newest = scroll.easedNewest(last, now);
        // At rest means the slide is done and the eased point lies within settleShare of the span.
        // For a range of 48…53 that is 5 × 0.002 = 0.01.
        scroll.atRest = frame.progress >= 1 && scroll.displayedNewest &&
                        std::abs(*scroll.displayedNewest - last) <= std::max(hi - lo, kTinySpan) * settleShare;
    }

    const double w = size.width();
    const double h = size.height();
    // Example: 31 samples across a width of 120 give a step of 4. As progress goes from 0 to 1,
    // every point moves 4 to the left, and the oldest point slides out past the left edge.
    const double step = w / double(n - 1);
    const double span = std::max(hi - lo, kTinySpan);
    frame.points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Only the last point uses the eased value; every earlier point uses its raw reading.
        const double v = i + 1 == n ? frame.newest : samples[i];
        // y grows downwards, so lo maps to the plot's bottom (h) and hi maps to its top (0).
        double y = h * (1 - (v - lo) / span);
        // A reading that is not a number lies on the baseline.
        y = std::isfinite(y) ? std::clamp(y, 0.0, h) : h;
        frame.points.emplace_back(double(i) * step - step * frame.progress, y);
    }
    return frame;
}

std::vector<MiniGraph::Segment> MiniGraph::smoothedSegments(std::span<const QPointF> points) {
    std::vector<Segment> segments;
    if (points.size() < 2) return segments;
    segments.reserve(points.size() - 1);
    // Clamping the index repeats the end points, so the first and last pieces take their tangent
    // from their single neighbour.
    const auto at = [&](std::ptrdiff_t i) {
        // The padded list: the first point repeated in front, the last behind.
        return points[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, std::ptrdiff_t(points.size()) - 1))];
    };
    for (std::ptrdiff_t i = 0; i + 1 < std::ptrdiff_t(points.size()); ++i) {
        const QPointF p0 = at(i - 1);
        const QPointF p1 = at(i);
        const QPointF p2 = at(i + 1);
        const QPointF p3 = at(i + 2);
        // The Catmull-Rom tangents become Bézier controls by taking a sixth of the neighbours'
        // difference.
        QPointF c1 = p1 + (p2 - p0) / 6;
        QPointF c2 = p2 - (p3 - p1) / 6;
        // Keeping each control's x between the piece's ends stops the curve from looping back in
        // x.
        const double left = std::min(p1.x(), p2.x());
        const double right = std::max(p1.x(), p2.x());
        c1.setX(std::clamp(c1.x(), left, right));
        c2.setX(std::clamp(c2.x(), left, right));
        // Each piece holds only its end, so the path must already stand at the first point.
        segments.push_back({p2, c1, c2});
    }
    return segments;
}

// ---- the widget -------------------------------------------------------------------

MiniGraph::MiniGraph(QWidget* parent)
    : QWidget(parent),
      ticker_(
          framesPerSecond, [this] { return !isPaused() && isVisible(); }, [this] { frame(); }, this) {
    // Nothing fills the background, so whatever lies behind the widget shows through where the
    // graph draws nothing.
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Colours are resolved at paint time, so an appearance change needs only a repaint.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
    // A Reduce Motion change alters the layout itself, so it goes through inputsChanged.
    connect(accessibility::accessibilityChanges(), &accessibility::AccessibilityChanges::changed, this,
            &MiniGraph::inputsChanged);
}

bool MiniGraph::isPaused() const { return isPaused(scroll_, samples_, sampleClock_); }

void MiniGraph::setSamples(std::vector<double> samples, std::optional<std::int64_t> sampleClock) {
    samples_ = std::move(samples);
    sampleClock_ = sampleClock;
    inputsChanged();
}

void MiniGraph::setTint(std::optional<Theme::AdaptiveColor> tint) {
    tint_ = std::move(tint);
    update();
}

void MiniGraph::setLineWidth(double lineWidth) {
    lineWidth_ = lineWidth;
    update();
}

void MiniGraph::setShowFill(bool showFill) {
    showFill_ = showFill;
    update();
}

void MiniGraph::setRange(std::optional<Range> range) {
    range_ = range;
    inputsChanged();
}

void MiniGraph::setThermal(bool thermal) {
    thermal_ = thermal;
    update();
}

void MiniGraph::setStill(bool still) {
    // Setting the same value again draws no extra frame.
    if (still == still_) return;
    still_ = still;
    inputsChanged();
}

void MiniGraph::inputsChanged() {
    // New inputs are drawn now; the timeline runs only while they move (and
    // stops at once when they have come to rest).
    ticker_.tick();
    if (!isPaused() && isVisible()) ticker_.start();
}

void MiniGraph::frame() {
    frame_ = layout(scroll_, samples_, sampleClock_, range_, Theme::animationNowSeconds(), plotSize(),
                    Theme::reduceMotion() || still_);
    update();
}

// Example: a line width of 1.5 and a dot of 3 give an inset of 1.5.
double MiniGraph::plotInset() const { return std::max(lineWidth_, dotDiameter) / 2; }

QSizeF MiniGraph::plotSize() const {
    const double inset = plotInset();
    // Example: a 120×36 widget with an inset of 1.5 gives a 117×33 plot, never negative.
    return {std::max(0.0, width() - 2 * inset), std::max(0.0, height() - 2 * inset)};
}

void MiniGraph::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing the widget starts the ticker again when there is motion left.
    if (!isPaused()) ticker_.start();
}

// An adaptive tint is resolved against this widget on every paint.
QColor MiniGraph::tintColor() const { return tint_ ? tint_->resolve(this) : Theme::accent(); }

void MiniGraph::paintEvent(QPaintEvent*) {
    // A frame laid out for another size (the widget was resized) is laid out again.
    if (!frame_ || frame_->size != plotSize()) {
        frame_ = layout(scroll_, samples_, sampleClock_, range_, Theme::animationNowSeconds(), plotSize(),
                        Theme::reduceMotion() || still_);
    }
    // With fewer than two samples nothing is painted, so the background stays as it is.
    if (frame_->empty) return;
    QPainter painter(this);
    draw(painter, *frame_);
}

void MiniGraph::draw(QPainter& painter, const Frame& frame) {
    // The plot lies inset by half the stroke (or the dot's radius), so the
    // line at the top and bottom and the newest dot at the right edge are
    // drawn whole; the widget's own edges still clip what scrolls out.
    const double w = frame.size.width();
    const double h = frame.size.height();
    const double inset = plotInset();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(inset, inset);
    // In the translated coordinates this clip is the widget's own rectangle, so points that slid
    // past its left edge are cut.
    painter.setClipRect(QRectF(-inset, -inset, w + 2 * inset, h + 2 * inset));
    const double bottom = h + inset;  // the widget's bottom edge

    // Segments are empty only for fewer than two points, which an empty frame already rules out;
    // the straight line is a fallback.
    const std::vector<Segment> segments = smoothedSegments(frame.points);
    const auto trace = [&](QPainterPath& path) {
        if (segments.empty()) {
            path.lineTo(frame.points.back());
            return;
        }
        for (const Segment& s : segments) path.cubicTo(s.c1, s.c2, s.to);
    };
    const QColor tint = tintColor();

    if (showFill_) {
        // The fill starts at the widget's bottom under the first point, follows the line, and
        // drops back down to the bottom under the last point.
        QPainterPath area(QPointF(frame.points.front().x(), bottom));
        area.lineTo(frame.points.front());
        trace(area);
        area.lineTo(frame.points.back().x(), bottom);
        area.closeSubpath();
        QLinearGradient fill(0, 0, 0, bottom);
        fill.setStops(scroll_.fillStops(tint));
        painter.fillPath(area, fill);

        // The baseline is one device pixel thick (0.5 logical units at a ratio of 2). It is drawn
        // half its width above the bottom so that it lies inside the widget.
        const double hairline = 1 / std::max(devicePixelRatioF(), 1.0);
        painter.setPen(QPen(Theme::withOpacity(Theme::primary().resolve(this), baselineOpacity), hairline));
        painter.drawLine(QPointF(-inset, bottom - hairline / 2), QPointF(w + inset, bottom - hairline / 2));
    }

    QPainterPath line(frame.points.front());
    trace(line);
    QPen pen;
    pen.setWidthF(lineWidth_);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setMiterLimit(10);
    QColor dot = tint;
    if (thermal_) {
        // The gradient runs from the plot's bottom, where lo lies, to its top, where hi lies, so
        // each height takes its own heat colour.
        QLinearGradient heat(0, h, 0, 0);
        heat.setStops(scroll_.thermalStops(frame.range.lo, frame.range.hi));
        pen.setBrush(heat);
        // The dot takes the heat colour of the eased newest value, not of the raw reading.
        dot = Theme::thermalColor(frame.newest);
    } else {
        pen.setColor(tint);
    }
    painter.strokePath(line, pen);

    const QPointF last = frame.points.back();
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    // Clamping x to w keeps the dot's centre inside the plot's right edge.
    painter.drawEllipse(QPointF(std::min(last.x(), w), last.y()), dotDiameter / 2, dotDiameter / 2);
}

}  // namespace brevanto
