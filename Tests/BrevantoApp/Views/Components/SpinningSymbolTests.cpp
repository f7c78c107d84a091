// The spinning symbol's phase on the animation clock: easing up and down,
// the clamp on long gaps, Reduce Motion, and when its timeline runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <numbers>

#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCSpinningSymbol.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using Phase = CCSpinningSymbol::Phase;
constexpr double kTwoTurns = 4 * std::numbers::pi;
constexpr double kFrame = 1.0 / 12;

// Frames at twelve a second for `seconds`, starting at `start`; answers the end time.
double run(Phase& phase, double start, double seconds, double target, bool reduceMotion = false) {
    double t = start;
    phase.advance(t, target, reduceMotion);
    const int frames = int(std::lround(seconds / kFrame));
    for (int i = 0; i < frames; ++i) {
        t += kFrame;
        phase.advance(t, target, reduceMotion);
    }
    return t;
}

TEST(SpinningPhase, EasesTowardsTheTargetWithAQuarterSecondTimeConstant) {
    Phase phase;
    run(phase, 100, 0.25, kTwoTurns);
    EXPECT_NEAR(phase.velocity / kTwoTurns, 1 - std::exp(-1.0), 0.01);
    Phase longer;
    double t = run(longer, 100, 1.0, kTwoTurns);
    EXPECT_NEAR(longer.velocity / kTwoTurns, 0.98, 0.01);

    // Slowing down follows the same constant, then stops exactly at rest.
    t = run(longer, t, 0.25, 0);
    EXPECT_NEAR(longer.velocity / kTwoTurns, 0.98 * std::exp(-1.0), 0.02);
    EXPECT_FALSE(longer.isAtRest(0));
    run(longer, t, 3.0, 0);
    EXPECT_EQ(longer.velocity, 0.0);
    EXPECT_TRUE(longer.isAtRest(0));
}

TEST(SpinningPhase, ALongGapCountsAsOneTenthOfASecond) {
    Phase phase;
    run(phase, 10, 2.0, kTwoTurns);
    const double before = phase.angle;
    const double speed = phase.velocity;
    phase.advance(10 + 2.0 + 2.0, kTwoTurns, false);
    const double moved = std::remainder(phase.angle - before, 2 * std::numbers::pi);
    EXPECT_GT(moved, 0);
    EXPECT_LE(moved, 0.1 * std::max(speed, phase.velocity) + 1e-9);
    // A clock that went backwards moves nothing.
    const double angle = phase.angle;
    phase.advance(5, kTwoTurns, false);
    EXPECT_EQ(phase.angle, angle);
}

TEST(SpinningPhase, ReduceMotionHoldsTheAngleAndRestartsFromRest) {
    Phase phase;
    const double t = run(phase, 0, 1.0, kTwoTurns);
    const double angle = phase.angle;
    phase.advance(t + 0.5, kTwoTurns, true);
    EXPECT_EQ(phase.angle, angle);
    EXPECT_EQ(phase.velocity, 0.0);
    EXPECT_FALSE(phase.lastTime.has_value());
    // Off again: the first frame moves nothing, then it accelerates from rest.
    phase.advance(t + 10, kTwoTurns, false);
    EXPECT_EQ(phase.angle, angle);
    phase.advance(t + 10 + kFrame, kTwoTurns, false);
    EXPECT_GT(phase.velocity, 0);
    EXPECT_LT(phase.velocity, 0.3 * kTwoTurns);
}

TEST(SpinningPhase, TheAngleStaysWithinOneTurn) {
    Phase phase;
    double t = 0;
    for (int i = 0; i < 20000; ++i) {
        t += kFrame;
        phase.advance(t, 50, false);
        ASSERT_GE(phase.angle, 0);
        ASSERT_LT(phase.angle, 2 * std::numbers::pi);
    }
}

class SpinningSymbolWidget : public Theme::test::ThemeFixture {
protected:
    // Moves the clock one frame and runs it, `n` times.
    void frames(CCSpinningSymbol& symbol, int n) {
        for (int i = 0; i < n; ++i) {
            clock_->advance(83ms);
            symbol.tick();
        }
    }
};

TEST_F(SpinningSymbolWidget, RunsItsTimelineOnlyWhileItMoves) {
    CCSpinningSymbol still("fan.fill", 0, Theme::puckGlyph(), Theme::primary());
    still.show();
    EXPECT_TRUE(still.isPaused());
    EXPECT_FALSE(still.isTicking());

    CCSpinningSymbol fan("fan.fill", kTwoTurns, Theme::puckGlyph(), Theme::primary());
    EXPECT_FALSE(fan.isTicking());  // not shown yet
    fan.show();
    EXPECT_TRUE(fan.isTicking());
    frames(fan, 12);
    EXPECT_GT(fan.phase().velocity, 0.9 * kTwoTurns);
    EXPECT_GT(fan.phase().angle, 0);

    // Target rest: it coasts down, then its timeline stops.
    fan.setAngularVelocity(0);
    frames(fan, 3);
    EXPECT_TRUE(fan.isTicking());
    EXPECT_GT(fan.phase().velocity, 0);
    frames(fan, 40);
    EXPECT_EQ(fan.phase().velocity, 0);
    EXPECT_FALSE(fan.isTicking());

    // A new target resumes it; hiding stops it at the next frame.
    fan.setAngularVelocity(kTwoTurns);
    EXPECT_TRUE(fan.isTicking());
    fan.hide();
    frames(fan, 1);
    EXPECT_FALSE(fan.isTicking());
}

// Spinning, it draws at most twelve frames a second on the real frame clock.
TEST_F(SpinningSymbolWidget, DrawsAtMostTwelveFramesASecond) {
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    CCSpinningSymbol fan("fan.fill", kTwoTurns, Theme::puckGlyph(), Theme::primary());
    fan.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(fan.isTicking());
    fan.installEventFilter(&counter);
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double seconds = elapsed.elapsed() / 1000.0;
    EXPECT_LE(counter.paints, int(seconds * 12) + 1) << seconds << " s";
    EXPECT_GE(counter.paints, 4);  // it did run
}

TEST_F(SpinningSymbolWidget, ReduceMotionStopsItWhereItStands) {
    CCSpinningSymbol fan("fan.fill", kTwoTurns, Theme::puckGlyph(), Theme::primary());
    fan.show();
    frames(fan, 6);
    const double angle = fan.phase().angle;
    accessibility_->setReduceMotion(true);
    EXPECT_EQ(fan.phase().angle, angle);
    EXPECT_EQ(fan.phase().velocity, 0);
    frames(fan, 1);
    EXPECT_FALSE(fan.isTicking());
    accessibility_->setReduceMotion(false);
    EXPECT_TRUE(fan.isTicking());
    frames(fan, 3);
    EXPECT_GT(fan.phase().velocity, 0);
    EXPECT_LT(fan.phase().velocity, 0.7 * kTwoTurns);
}

TEST_F(SpinningSymbolWidget, ASpeedThatIsNotANumberIsRest) {
    CCSpinningSymbol fan("fan.fill", std::nan(""), Theme::puckGlyph(), Theme::primary());
    fan.show();
    EXPECT_FALSE(fan.isTicking());
    fan.setAngularVelocity(kTwoTurns);
    frames(fan, 3);
    fan.setAngularVelocity(std::numeric_limits<double>::infinity());
    frames(fan, 40);
    EXPECT_TRUE(std::isfinite(fan.phase().angle));
    EXPECT_EQ(fan.phase().velocity, 0);
}

}  // namespace
}  // namespace brevanto
