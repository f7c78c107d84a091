#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>
#include <chrono>

#include "BrevantoApp/Theme/Motion.h"
#include "ThemeTestSupport.h"

namespace brevanto::Theme {
namespace {

using namespace std::chrono_literals;

TEST(SpringTests, SettlingTimesAndPeaks) {
    struct Row {
        Spring spring;
        double settleMs;
        double peak;
    };
    const Row rows[] = {
        {snappy, 435, 1.011}, {bouncy, 621, 1.028}, {smooth, 661, 1.000}, {numericRoll, 588, 1.000},
        {platformDefault, 793, 1.010},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.spring.response);
        EXPECT_NEAR(row.spring.settlingDuration() * 1000, row.settleMs, 1.0);
        double peak = 0;
        for (double t = 0; t < 2; t += 0.0005) peak = std::max(peak, row.spring.valueAt(t));
        EXPECT_NEAR(peak, row.peak, 0.001);
        const Animation a = Animation::spring(row.spring);
        EXPECT_EQ(a.progress(0), 0.0);
        EXPECT_EQ(a.progress(a.duration()), 1.0);  // exactly at rest, never 99.2 %
        EXPECT_EQ(a.easingCurve().valueForProgress(1.0), 1.0);
        EXPECT_NEAR(a.easingCurve().valueForProgress(0.5), row.spring.valueAt(a.duration() / 2), 1e-9);
    }
}

TEST(SpringTests, OverdampedSpringsRiseWithoutOvershoot) {
    const Spring heavy{0.5, 1.6};
    double last = 0;
    for (double t = 0; t < 3; t += 0.01) {
        const double v = heavy.valueAt(t);
        EXPECT_GE(v, last);
        EXPECT_LE(v, 1.0);
        last = v;
    }
    EXPECT_NEAR(1 - heavy.valueAt(heavy.settlingDuration()), 0.001, 1e-6);
}

TEST(MotionAwareTests, ReduceMotionTurnsEveryAnimationIntoAShortEaseInOut) {
    const Animation spring = Animation::spring(bouncy);
    EXPECT_EQ(motionAwareAnimation(spring, false), spring);
    const Animation reduced = motionAwareAnimation(spring, true);
    EXPECT_EQ(reduced.kind(), Animation::Kind::easeInOut);
    EXPECT_DOUBLE_EQ(reduced.duration(), 0.15);
    EXPECT_EQ(reduced.durationMilliseconds(), 150);
    EXPECT_NEAR(reduced.progress(0.075), 0.5, 1e-6);  // symmetric
    EXPECT_LT(reduced.progress(0.015), 0.02);         // slow in
    EXPECT_EQ(reduced.progress(0.15), 1.0);
}

class TimelineTests : public test::ThemeFixture {};

TEST_F(TimelineTests, AnimatedValueFollowsTheInjectedClockAndRetargetsFromWhereItIs) {
    AnimatedValue v(Animation::spring(smooth), 0);
    v.setTarget(100, animationNow(), false);
    EXPECT_TRUE(v.isAnimating(animationNow()));
    EXPECT_EQ(v.value(animationNow()), 0);
    clock_->advance(100ms);
    const double early = v.value(animationNow());
    EXPECT_GT(early, 0);
    EXPECT_LT(early, 100);
    // A new target starts from the value shown now: no jump.
    v.setTarget(0, animationNow(), false);
    EXPECT_DOUBLE_EQ(v.value(animationNow()), early);
    clock_->advance(1s);
    EXPECT_EQ(v.value(animationNow()), 0);
    EXPECT_FALSE(v.isAnimating(animationNow()));
}

TEST_F(TimelineTests, WatchedValueAnimatesOnlyChangesAndHonoursReduceMotion) {
    MotionAwareAnimation<int> watched(Animation::spring(snappy), 1);
    EXPECT_FALSE(watched.watch(1, animationNow(), false));
    EXPECT_EQ(watched.progress(animationNow()), 1.0);
    EXPECT_TRUE(watched.watch(2, animationNow(), reduceMotion()));
    EXPECT_EQ(watched.transition().animation(), Animation::spring(snappy));
    accessibility_->setReduceMotion(true);
    EXPECT_TRUE(watched.watch(3, animationNow(), reduceMotion()));
    EXPECT_EQ(watched.previous(), 2);
    EXPECT_EQ(watched.transition().animation(), reducedMotionAnimation());
    clock_->advance(150ms);
    EXPECT_FALSE(watched.isAnimating(animationNow()));
}

// Ink drawn in each half of a small image, to see where the text is.
struct Ink {
    int top = 0;
    int bottom = 0;
};
Ink inkOf(const NumericReadout& readout, Instant now) {
    QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        QFont f("DejaVu Sans");
        f.setPixelSize(16);
        p.setFont(f);
        p.setPen(Qt::black);
        readout.paint(p, QRectF(0, 0, 60, 40), Qt::AlignCenter, now);
    }
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) (y < 20 ? ink.top : ink.bottom) += qAlpha(image.pixel(x, y));
    }
    return ink;
}

TEST_F(TimelineTests, NumericReadoutRollsOrCrossFades) {
    NumericReadout readout;
    readout.setValue(71, "71", animationNow(), false);
    EXPECT_FALSE(readout.isAnimating(animationNow()));  // the first value appears at once

    // Rising: the new digit comes up from below while the old one leaves upwards.
    readout.setValue(72, "72", animationNow(), false);
    EXPECT_TRUE(readout.isAnimating(animationNow()));
    const Ink still = inkOf(readout, animationNow() + 10s);
    clock_->advance(60ms);
    const Ink rolling = inkOf(readout, animationNow());
    EXPECT_NE(rolling.bottom - rolling.top, still.bottom - still.top);
    clock_->advance(529ms);
    EXPECT_FALSE(readout.isAnimating(animationNow()));

    // Reduce Motion: a 0.15 s cross-fade in place, nothing moves vertically.
    readout.setValue(73, "73", animationNow(), true);
    clock_->advance(149ms);
    EXPECT_TRUE(readout.isAnimating(animationNow()));
    clock_->advance(1ms);
    EXPECT_FALSE(readout.isAnimating(animationNow()));

    // A new value with the same text shows nothing new: no roll.
    readout.setValue(73.2, "73", animationNow(), false);
    EXPECT_FALSE(readout.isAnimating(animationNow()));
    EXPECT_EQ(readout.value(), 73.2);
}

TEST_F(TimelineTests, FrameTickerRunsOnlyWhileSomethingMoves) {
    AnimatedValue v(Animation::spring(snappy), 0);
    int frames = 0;
    FrameTicker ticker(30, [&] { return v.isAnimating(animationNow()); }, [&] { ++frames; });
    EXPECT_FALSE(ticker.isActive());
    v.setTarget(1, animationNow(), false);
    ticker.start();
    EXPECT_TRUE(ticker.isActive());
    clock_->advance(100ms);
    ticker.tick();
    EXPECT_TRUE(ticker.isActive());
    clock_->advance(1s);
    ticker.tick();
    EXPECT_FALSE(ticker.isActive());
    EXPECT_EQ(frames, 2);
}

TEST(FrameTickerTests, TheIntervalNeverLetsTheRatePassItsCap) {
    // 1000/12 = 83.3 ms: 83 would give 12.05 frames a second.
    for (const auto& [fps, interval] : {std::pair{12, 84}, {30, 34}, {60, 17}, {20, 50}, {0, 1000}}) {
        const FrameTicker ticker(fps, [] { return false; }, [] {});
        EXPECT_EQ(ticker.interval(), interval) << fps;
        EXPECT_LE(1000.0 / ticker.interval(), std::max(fps, 1)) << fps;
    }
}

// A ticker owned by a widget draws nothing while the widget is off screen:
// hidden, or in a minimised window (which Qt still counts as visible); shown
// again, it resumes while something still moves.
TEST(FrameTickerTests, AWidgetsTickerStopsWhileHiddenOrMinimisedAndResumesWhenShown) {
    QWidget window;
    window.resize(80, 40);
    bool moving = true;
    int frames = 0;
    FrameTicker ticker(30, [&] { return moving; }, [&] { ++frames; }, &window);

    ticker.start();
    EXPECT_FALSE(ticker.isActive()) << "never shown: nothing to draw";
    window.show();
    EXPECT_TRUE(ticker.isActive()) << "shown while moving";
    window.hide();
    EXPECT_FALSE(ticker.isActive());
    window.show();
    EXPECT_TRUE(ticker.isActive());

    window.showMinimized();
    ticker.tick();
    EXPECT_FALSE(ticker.isActive()) << "a minimised window draws nothing";
    ticker.start();
    EXPECT_FALSE(ticker.isActive());
    window.showNormal();
    ticker.start();
    EXPECT_TRUE(ticker.isActive());

    moving = false;
    window.hide();
    window.show();
    EXPECT_FALSE(ticker.isActive()) << "nothing moves: shown again, it stays stopped";
    EXPECT_GE(frames, 1);
}

// Tickers started at different moments and rates draw in shared event-loop
// turns, so a window with several moving views is painted once a frame; each
// still keeps to its own rate, and the clock stops when the last one stops.
TEST(FrameTickerTests, TickersShareTheirTurnsAndKeepTheirRates) {
    const auto wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    };
    int turn = 0;
    QTimer turns;  // counts event-loop turns
    QObject::connect(&turns, &QTimer::timeout, [&] { ++turn; });
    turns.start(0);

    std::vector<int> fastTurns, slowTurns;
    bool moving = true;
    // Frames while both move: the last frame of each (once nothing moves) may fall anywhere.
    FrameTicker fast(60, [&] { return moving; }, [&] {
        if (moving) fastTurns.push_back(turn);
    });
    FrameTicker slow(15, [&] { return moving; }, [&] {
        if (moving) slowTurns.push_back(turn);
    });
    fast.start();
    wait(7);
    slow.start();
    wait(600);
    moving = false;
    wait(100);
    turns.stop();

    ASSERT_GE(slowTurns.size(), 4u);
    for (const int t : slowTurns) {
        EXPECT_NE(std::find(fastTurns.begin(), fastTurns.end(), t), fastTurns.end()) << "turn " << t;
    }
    // 600 ms at 15 and 60 frames a second, with room for a slow machine.
    EXPECT_LE(slowTurns.size(), 10u);
    EXPECT_LE(fastTurns.size(), 38u);
    EXPECT_FALSE(fast.isActive());
    EXPECT_FALSE(slow.isActive());
}

// A paced window paints once a turn of the frame clock while something moves,
// however often its views ask; with nothing moving, a change paints at once.
TEST(FrameTickerTests, APacedWindowPaintsOnceAFrameWhileSomethingMoves) {
    struct Counting : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    };
    const auto wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    };
    QWidget window;
    window.resize(120, 80);
    auto* view = new Counting;
    view->setParent(&window);
    view->resize(40, 40);
    paceWithFrameClock(&window);
    window.show();
    wait(50);

    bool moving = true;
    int frames = 0;
    FrameTicker ticker(30, [&] { return moving; }, [&] { ++frames; });
    ticker.start();
    QTimer asking;  // a view asking to repaint every 4 ms
    QObject::connect(&asking, &QTimer::timeout, view, qOverload<>(&QWidget::update));
    asking.start(4);
    const int before = view->paints;
    wait(500);
    asking.stop();
    const int paced = view->paints - before;
    EXPECT_GE(paced, 3);
    // At most one paint a frame (and the odd expose of a busy machine).
    EXPECT_LE(paced, frames + 3);

    moving = false;
    wait(100);
    ASSERT_FALSE(ticker.isActive());
    const int idle = view->paints;
    view->update();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->paints, idle + 1) << "nothing moves: the change paints at once";
}

TEST(MotionEasingTests, AQtAnimationSampledAlongTheSpringEndsAtItsTarget) {
    QVariantAnimation animation;
    const Animation spring = Animation::spring(smooth);
    animation.setStartValue(0.0);
    animation.setEndValue(100.0);
    animation.setDuration(spring.durationMilliseconds());
    animation.setEasingCurve(spring.easingCurve());
    animation.setCurrentTime(spring.durationMilliseconds() / 4);
    const double quarter = animation.currentValue().toDouble();
    EXPECT_NEAR(quarter, 100 * smooth.valueAt(spring.duration() / 4), 0.5);
    animation.setCurrentTime(spring.durationMilliseconds());
    EXPECT_EQ(animation.currentValue().toDouble(), 100.0);
}

}  // namespace
}  // namespace brevanto::Theme
