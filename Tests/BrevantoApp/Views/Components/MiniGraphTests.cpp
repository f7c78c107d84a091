// The mini graph: its range, new-sample test, easing, scroll and rest, the
// smoothed segments, the gradients and their caches, and when it redraws.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Views/Components/MiniGraph.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using Range = MiniGraph::Range;
using Scroll = MiniGraph::Scroll;

TEST(MiniGraphRange, FitsTheSamplesOrTakesTheFixedRange) {
    struct Case {
        const char* name;
        std::vector<double> samples;
        std::optional<Range> fixed;
        Range expected;
    };
    const Case cases[] = {
        {"all equal widen to 4", {50, 50, 50}, std::nullopt, {48, 52}},
        {"rounded outwards", {20.3, 24, 27.6}, std::nullopt, {20, 28}},
        {"narrow around the middle", {60.2, 61.1}, std::nullopt, {58, 63}},
        {"fixed is used unchanged", {20.3, 140}, Range{0, 100}, {0, 100}},
        {"fixed, not rounded", {1, 2}, Range{0.5, 9.25}, {0.5, 9.25}},
        {"negative", {-3.5, -1}, std::nullopt, {-5, 0}},
        {"a reading with no value is left out", {40, std::nan(""), 48}, std::nullopt, {40, 48}},
    };
    for (const Case& c : cases) EXPECT_EQ(MiniGraph::verticalRange(c.samples, c.fixed), c.expected) << c.name;
}

TEST(MiniGraphSegments, CatmullRomPiecesNeverRunBackwards) {
    EXPECT_TRUE(MiniGraph::smoothedSegments(std::vector<QPointF>{}).empty());
    EXPECT_TRUE(MiniGraph::smoothedSegments(std::vector<QPointF>{{1, 1}}).empty());

    const std::vector<QPointF> two{{0, 10}, {30, 0}};
    const auto one = MiniGraph::smoothedSegments(two);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].to, QPointF(30, 0));
    // Padded ends: c1 = P1 + (P2 − P1)/6, c2 = P2 − (P2 − P1)/6.
    EXPECT_EQ(one[0].c1, QPointF(5, 10 - 10.0 / 6));
    EXPECT_EQ(one[0].c2, QPointF(25, 10.0 / 6));

    // Uneven steps (a point slid left of the edge, irregular x): every
    // control stays within its own piece's x range; y may overshoot.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> dx(0.5, 30);
    std::uniform_real_distribution<double> dy(0, 36);
    std::vector<QPointF> points;
    double x = -12;
    for (int i = 0; i < 40; ++i) {
        points.emplace_back(x, dy(random));
        x += dx(random);
    }
    const auto segments = MiniGraph::smoothedSegments(points);
    ASSERT_EQ(segments.size(), points.size() - 1);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const double lo = points[i].x();
        const double hi = points[i + 1].x();
        EXPECT_EQ(segments[i].to, points[i + 1]);
        EXPECT_GE(segments[i].c1.x(), lo);
        EXPECT_LE(segments[i].c1.x(), hi);
        EXPECT_GE(segments[i].c2.x(), lo);
        EXPECT_LE(segments[i].c2.x(), hi);
    }
}

TEST(MiniGraphScroll, NewSamplesByClockOrByCountAndValue) {
    Scroll scroll;
    const std::vector<double> window{40, 41, 42};
    EXPECT_TRUE(scroll.isNewSample(window, std::nullopt));  // nothing drawn yet
    MiniGraph::layout(scroll, window, std::nullopt, std::nullopt, 0, {100, 36}, false);
    EXPECT_FALSE(scroll.isNewSample(window, std::nullopt));
    EXPECT_TRUE(scroll.isNewSample(std::vector<double>{41, 42, 43}, std::nullopt));
    EXPECT_TRUE(scroll.isNewSample(std::vector<double>{40, 41, 42, 42}, std::nullopt));
    // A full window whose new sample repeats the last: unnoticed without a clock...
    EXPECT_FALSE(scroll.isNewSample(std::vector<double>{41, 42, 42}, std::nullopt));

    // ...noticed with one.
    Scroll clocked;
    MiniGraph::layout(clocked, window, 60, std::nullopt, 0, {100, 36}, false);
    EXPECT_FALSE(clocked.isNewSample(window, 60));
    EXPECT_TRUE(clocked.isNewSample(std::vector<double>{41, 42, 42}, 61));
    EXPECT_FALSE(clocked.isNewSample(std::vector<double>{1, 2, 3}, 60));  // the clock alone decides
}

TEST(MiniGraphScroll, TheNewestPointEasesWithATenthOfASecondTimeConstant) {
    Scroll scroll;
    EXPECT_EQ(scroll.easedNewest(50, 10), 50);  // the first value is taken as it is
    EXPECT_EQ(scroll.easedNewest(60, 10.0), 50);  // no time has passed
    EXPECT_NEAR(scroll.easedNewest(60, 10.1), 50 + 10 * (1 - std::exp(-1.0)), 1e-9);
    // A long pause counts as a tenth of a second.
    const double before = *scroll.displayedNewest;
    EXPECT_NEAR(scroll.easedNewest(60, 100), before + (60 - before) * (1 - std::exp(-1.0)), 1e-9);
}

TEST(MiniGraphScroll, SlidesOneStepInTheSecondAfterASampleThenRests) {
    Scroll scroll;
    const QSizeF size(90, 30);  // 4 samples: a step of 30
    std::vector<double> samples{40, 40, 40, 40};
    auto frame = MiniGraph::layout(scroll, samples, 1, std::nullopt, 100, size, false);
    EXPECT_EQ(frame.range, (Range{38, 42}));
    EXPECT_EQ(frame.points.front(), QPointF(0, 15));  // flat at mid-height
    EXPECT_EQ(frame.points.back(), QPointF(90, 15));

    // Settle, then a new reading arrives.
    frame = MiniGraph::layout(scroll, samples, 1, std::nullopt, 101.5, size, false);
    EXPECT_TRUE(scroll.atRest);
    EXPECT_TRUE(MiniGraph::isPaused(scroll, samples, 1));
    samples = {40, 40, 40, 42};
    EXPECT_FALSE(MiniGraph::isPaused(scroll, samples, 2));
    frame = MiniGraph::layout(scroll, samples, 2, std::nullopt, 200, size, false);
    EXPECT_EQ(frame.progress, 0);
    EXPECT_EQ(frame.points.back().x(), 90);  // at the right edge
    EXPECT_FALSE(scroll.atRest);

    frame = MiniGraph::layout(scroll, samples, 2, std::nullopt, 200.1, size, false);
    EXPECT_NEAR(frame.progress, 0.1, 1e-9);
    EXPECT_NEAR(frame.points.front().x(), -3, 1e-9);  // the line slides left
    EXPECT_NEAR(frame.newest, 40 + 2 * (1 - std::exp(-1.0)), 1e-9);

    for (double t = 200.2; t < 201.2; t += 1.0 / 30) {
        frame = MiniGraph::layout(scroll, samples, 2, std::nullopt, t, size, false);
    }
    EXPECT_EQ(frame.progress, 1);
    EXPECT_NEAR(frame.points.front().x(), -30, 1e-9);  // one whole step, and no further
    EXPECT_TRUE(scroll.atRest);
    EXPECT_TRUE(MiniGraph::isPaused(scroll, samples, 2));
}

TEST(MiniGraphScroll, UnderReduceMotionNothingSlidesAndEveryFrameRests) {
    Scroll scroll;
    std::vector<double> samples{40, 41, 42};
    MiniGraph::layout(scroll, samples, 1, std::nullopt, 0, {60, 30}, true);
    samples = {41, 42, 50};
    const auto frame = MiniGraph::layout(scroll, samples, 2, std::nullopt, 0.2, {60, 30}, true);
    EXPECT_EQ(frame.progress, 0);
    EXPECT_EQ(frame.newest, 50);
    EXPECT_EQ(frame.points.front().x(), 0);
    EXPECT_TRUE(scroll.atRest);
}

TEST(MiniGraphScroll, FewerThanTwoSamplesDrawNothingAndPause) {
    Scroll scroll;
    for (const std::vector<double>& samples : {std::vector<double>{}, std::vector<double>{42}}) {
        EXPECT_TRUE(MiniGraph::layout(scroll, samples, 1, std::nullopt, 0, {60, 30}, false).empty);
        EXPECT_TRUE(MiniGraph::isPaused(scroll, samples, 1));
    }
    // Outside a fixed range: at the top or bottom edge.
    const auto frame = MiniGraph::layout(scroll, std::vector<double>{-20, 140}, 1, Range{0, 100}, 0, {60, 30}, false);
    EXPECT_EQ(frame.points[0].y(), 30);
    EXPECT_EQ(frame.points[1].y(), 0);
}

TEST(MiniGraphGradients, ThermalStopsFollowTheRampAndBothCachesRebuildOnlyOnChange) {
    const QGradientStops stops = MiniGraph::makeThermalStops(40, 80);
    ASSERT_EQ(stops.size(), 4);  // 40, the knots 50 and 72, 80
    EXPECT_EQ(stops[0], QGradientStop(0.0, Theme::thermalColor(40)));
    EXPECT_EQ(stops[1], QGradientStop(0.25, Theme::thermalColor(50)));
    EXPECT_EQ(stops[2], QGradientStop(0.8, Theme::thermalColor(72)));
    EXPECT_EQ(stops[3], QGradientStop(1.0, Theme::thermalColor(80)));
    EXPECT_EQ(MiniGraph::makeThermalStops(52, 60).size(), 2);

    Scroll scroll;
    scroll.thermalStops(40, 80);
    scroll.thermalStops(40, 80);
    EXPECT_EQ(scroll.thermalGradientBuilds, 1);
    scroll.thermalStops(40, 84);
    EXPECT_EQ(scroll.thermalGradientBuilds, 2);
    scroll.fillStops(Qt::red);
    scroll.fillStops(Qt::red);
    EXPECT_EQ(scroll.fillGradientBuilds, 1);
    const QGradientStops fill = scroll.fillStops(Qt::blue);
    EXPECT_EQ(scroll.fillGradientBuilds, 2);
    EXPECT_NEAR(fill[0].second.alphaF(), 0.32, 0.01);
    EXPECT_NEAR(fill[1].second.alphaF(), 0.02, 0.01);
}

class MiniGraphWidget : public Theme::test::ThemeFixture {
protected:
    QImage render(MiniGraph& graph) {
        QImage image(graph.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        graph.render(&image);
        return image;
    }
    void frames(MiniGraph& graph, int n) {
        for (int i = 0; i < n; ++i) {
            clock_->advance(33ms);
            graph.tick();
        }
    }
};

TEST_F(MiniGraphWidget, DrawsOnlyWhileSomethingMoves) {
    MiniGraph graph;
    graph.resize(120, 36);
    graph.show();
    graph.setSamples({40, 41}, 2);
    EXPECT_TRUE(graph.isTicking());
    frames(graph, 40);  // over a second: scrolled and settled
    EXPECT_TRUE(graph.scroll().atRest);
    EXPECT_FALSE(graph.isTicking());

    graph.setSamples({40, 41}, 2);  // a redraw with nothing new
    EXPECT_FALSE(graph.isTicking());
    graph.setSamples({41, 41}, 3);  // the same values, a new sample
    EXPECT_TRUE(graph.isTicking());
    graph.hide();
    frames(graph, 1);
    EXPECT_FALSE(graph.isTicking());
}

TEST_F(MiniGraphWidget, FillBaselineAndThermalDot) {
    MiniGraph graph;
    graph.resize(120, 40);
    graph.setRange(Range{0, 100});
    graph.setLineWidth(2);
    graph.setTint(Theme::adaptive(Qt::blue, Qt::blue));
    graph.setSamples({20, 20, 20}, 1);
    frames(graph, 40);

    // Settled, the line has slid one step left: its points at x −57, 1.5, 60
    // (the plot is inset 1.5 for the 2-point stroke), at y 1.5 + 37 × 0.8.
    // Filled: ink below the line, and the baseline hairline.
    QImage filled = render(graph);
    EXPECT_GT(qAlpha(filled.pixel(30, 36)), 0);
    EXPECT_GT(qAlpha(filled.pixel(5, 39)), 0);
    graph.setShowFill(false);
    QImage bare = render(graph);
    EXPECT_EQ(qAlpha(bare.pixel(30, 36)), 0);
    EXPECT_EQ(qAlpha(bare.pixel(5, 39)), 0);
    EXPECT_EQ(qAlpha(bare.pixel(100, 39)), 0);
    EXPECT_GT(qAlpha(bare.pixel(30, 31)), 200);  // the line itself
    EXPECT_EQ(bare.pixelColor(30, 31).toRgb(), QColor(Qt::blue));

    // Thermal: the dot takes the heat colour of the newest value, not the tint.
    graph.setThermal(true);
    graph.setSamples({20, 20, 90}, 2);
    frames(graph, 40);
    const QImage hot = render(graph);
    const QColor dot = hot.pixelColor(60, 5);  // the newest point, settled at (60, 5.2)
    const QColor expected = Theme::thermalColor(90);
    EXPECT_GT(dot.alpha(), 100);
    EXPECT_NEAR(dot.redF(), expected.redF(), 0.1);
    EXPECT_NEAR(dot.greenF(), expected.greenF(), 0.1);
    EXPECT_NEAR(dot.blueF(), expected.blueF(), 0.1);
}

// Strokes and the newest dot at the plot's edges are drawn whole, not cut in
// half by the widget's edge.
TEST_F(MiniGraphWidget, TheLineAndDotAtTheEdgesAreDrawnWhole) {
    MiniGraph graph;
    graph.resize(120, 36);
    graph.setRange(Range{0, 100});
    graph.setLineWidth(1.5);
    graph.setShowFill(false);
    graph.setTint(Theme::adaptive(Qt::black, Qt::black));
    EXPECT_EQ(graph.plotInset(), 1.5);  // the dot's radius beats half the stroke
    graph.setSamples({0, 100, 0, 100, 0, 100}, 1);
    const QImage image = render(graph);
    // The newest dot, at the top-right corner: its whole disc is inside.
    long dot = 0;
    for (int y = 0; y < 3; ++y) {
        for (int x = 117; x < 120; ++x) dot += qAlpha(image.pixel(x, y));
    }
    EXPECT_GT(dot, 255 * 5);
    // A peak (x = 24 + 1.5) and a trough: the full stroke width inside the widget.
    for (const auto& [x, rows] : {std::pair{25, std::array{0, 1, 2, 3}}, std::pair{49, std::array{32, 33, 34, 35}}}) {
        long ink = 0;
        for (const int y : rows) ink += qAlpha(image.pixel(x, y));
        EXPECT_GT(ink, 255 * 1.3) << x;
    }
}

}  // namespace
}  // namespace brevanto
