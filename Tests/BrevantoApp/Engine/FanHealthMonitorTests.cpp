/*
 * Drives FanHealthMonitor with scripted readings of commanded and measured fan speed over time,
 * and checks each returned event and the warning left afterwards. The timelines fix the
 * thresholds: zero RPM under a command for 20 s is a stall, a reading below 70 per cent of the
 * command for 90 s is underperformance, and 90 per cent of the command clears a warning. An event
 * is returned once, and later matching readings return nothing while the warning stays.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "BrevantoApp/Engine/FanHealthMonitor.h"

namespace brevanto {
namespace {

using Event = FanHealthMonitor::Event;
using Warning = FanHealthMonitor::Warning;

// One observation of fan 0 and what it must answer.
struct FanObservation {
    double t;                        // seconds on the suspending clock
    std::optional<double> command;   // none: not driven
    // Measured RPM. A 0 counts towards a stall, and any value below 70 per cent of the command
    // counts towards underperformance, 50 of 1200 included.
    double actual;
    std::optional<Event> expected;
    // The warning fan 0 must hold after this observation.
    std::optional<Warning> warningAfter;
};

struct Timeline {
    std::string name;
    std::vector<FanObservation> steps;
};

constexpr std::optional<Event> none = std::nullopt;
constexpr std::optional<Warning> noWarning = std::nullopt;

// A command move of more than a tenth (1200 to 1330) restarts the stall run, so the stall comes at
// 30 s, while 1320 keeps it. One reading of 150, or one at exactly 70 per cent (840 of 1200),
// restarts its run. A command below 500, or no command, clears a warning at once and starts an
// unwarned fan's runs over.
TEST(FanHealthMonitor, TimelineTable) {
    const std::vector<Timeline> timelines{
        {"stall after twenty seconds, announced once",
         {{0, 1200, 0, none, noWarning},
          {10, 1200, 0, none, noWarning},
          {19.9, 1200, 0, none, noWarning},
          {20, 1200, 0, Event::stalled(0), Warning::stalled},
          {25, 1200, 0, none, Warning::stalled}}},
        {"underperformance after ninety seconds, not before",
         {{0, 1200, 700, none, noWarning},
          {89.9, 1200, 700, none, noWarning},
          {90, 1200, 700, Event::underperforming(0, 700, 1200), Warning::underperforming},
          {120, 1200, 700, none, Warning::underperforming}}},
        {"a stalled fan recovers at ninety per cent of its command",
         {{0, 1200, 0, none, noWarning},
          {20, 1200, 0, Event::stalled(0), Warning::stalled},
          {21, 1200, 1079, none, Warning::stalled},
          {22, 1200, 1080, Event::recovered(0), noWarning},
          {23, 1200, 1080, none, noWarning}}},
        {"a warned fan stays stalled rather than turning underperforming",
         {{0, 1200, 0, none, noWarning},
          {20, 1200, 0, Event::stalled(0), Warning::stalled},
          {200, 1200, 700, none, Warning::stalled}}},
        {"a warned fan whose command drops below 500 recovers at once",
         {{0, 1200, 0, none, noWarning},
          {20, 1200, 0, Event::stalled(0), Warning::stalled},
          {21, 499, 0, Event::recovered(0), noWarning}}},
        {"a warned fan no longer driven recovers at once",
         {{0, 1200, 700, none, noWarning},
          {90, 1200, 700, Event::underperforming(0, 700, 1200), Warning::underperforming},
          {91, std::nullopt, 700, Event::recovered(0), noWarning}}},
        {"an unwarned fan no longer driven loses its runs",
         {{0, 1200, 0, none, noWarning},
          {15, std::nullopt, 0, none, noWarning},
          {16, 1200, 0, none, noWarning},
          {35, 1200, 0, none, noWarning},
          {36, 1200, 0, Event::stalled(0), Warning::stalled}}},
        {"a command moving more than a tenth restarts the stall run",
         {{0, 1200, 0, none, noWarning},
          {10, 1330, 0, none, noWarning},
          {20, 1330, 0, none, noWarning},
          {30, 1330, 0, Event::stalled(0), Warning::stalled}}},
        {"a command moving exactly a tenth keeps the stall run",
         {{0, 1200, 0, none, noWarning},
          {10, 1320, 0, none, noWarning},
          {20, 1320, 0, Event::stalled(0), Warning::stalled}}},
        {"a fan turning again loses its stall run",
         {{0, 1200, 0, none, noWarning},
          {15, 1200, 150, none, noWarning},
          {16, 1200, 0, none, noWarning},
          {35, 1200, 0, none, noWarning},
          {36, 1200, 0, Event::stalled(0), Warning::stalled}}},
        {"one reading at seventy per cent restarts the underperformance run",
         {{0, 1200, 700, none, noWarning},
          {60, 1200, 840, none, noWarning},
          {61, 1200, 700, none, noWarning},
          {150, 1200, 700, none, noWarning},
          {151, 1200, 700, Event::underperforming(0, 700, 1200), Warning::underperforming}}},
        {"a stall does not reset a running underperformance run",
         {{0, 1200, 700, none, noWarning},
          {80, 1200, 50, none, noWarning},
          {90, 1200, 700, Event::underperforming(0, 700, 1200), Warning::underperforming}}},
    };

    for (const Timeline& timeline : timelines) {
        // Each timeline gets a fresh monitor, so no run or warning carries over between timelines.
        FanHealthMonitor monitor;
        for (const FanObservation& step : timeline.steps) {
            // Step times are seconds from zero on the monitor's clock.
            const Instant at = durationFromSeconds(step.t);
            EXPECT_EQ(monitor.observe(0, step.command, step.actual, at), step.expected)
                << timeline.name << " at t = " << step.t;
            EXPECT_EQ(monitor.warning(0), step.warningAfter) << timeline.name << " at t = " << step.t;
        }
    }
}

TEST(FanHealthMonitor, FansAreJudgedIndependently) {
    FanHealthMonitor monitor;
    EXPECT_EQ(monitor.warning(7), noWarning);
    // Fan 0 reads 0 at 0 s and 20 s and stalls. Fan 1 reads 1150 of 1200, near 96 per cent, and
    // stays clear. Fan 7 was never observed and has no warning.
    for (double t : {0.0, 20.0}) {
        monitor.observe(0, 1200, 0, durationFromSeconds(t));
        monitor.observe(1, 1200, 1150, durationFromSeconds(t));
    }
    EXPECT_EQ(monitor.warning(0), Warning::stalled);
    EXPECT_EQ(monitor.warning(1), noWarning);
    EXPECT_EQ(monitor.warning(7), noWarning);
}

TEST(FanHealthMonitor, TimeAsleepDoesNotCountTowardsAStall) {
    ManualClocks clocks;
    FanHealthMonitor monitor;
    // Every observation is stamped with the suspending clock's reading.
    auto observe = [&] { return monitor.observe(0, 1200, 0, clocks.suspending().now()); };

    EXPECT_EQ(observe(), none);
    clocks.advance(std::chrono::seconds(10));
    EXPECT_EQ(observe(), none);
    // An hour asleep: the fan reads 0 on waking, but it was never asked to turn.
    clocks.suspend(std::chrono::hours(1));
    EXPECT_EQ(observe(), none);
    clocks.advance(std::chrono::milliseconds(9900));
    EXPECT_EQ(observe(), none);
    clocks.advance(std::chrono::milliseconds(100));
    // The stall comes after 10 + 9.9 + 0.1 = 20 s of awake time, so the hour asleep added nothing
    // to the run.
    EXPECT_EQ(observe(), Event::stalled(0));
}

}  // namespace
}  // namespace brevanto
