#pragma once
// The dust cycle: every fan pulsed between a high and a low speed for 25 s to
// shake dust loose. The pattern is fixed; the verdict, taken on each pass of the
// control loop while a cycle runs, says what the fans do now.
#include <vector>

#include "Platform/Foundation/Clock.h"

namespace brevanto {

namespace DustCycle {

struct Step {
    double dutyFraction = 0;  // of each fan's range, 0 to 1
    Duration duration{};
    friend bool operator==(const Step&, const Step&) = default;
};

// (0.8 for 3 s, 0.3 for 2 s) five times: ten steps, high on even indexes.
// Built once, read-only afterwards.
const std::vector<Step>& pattern();

// The sum of the pattern's durations: 25 s.
inline constexpr Duration totalDuration = std::chrono::seconds(25);

// At or above this control temperature (°C) the cycle is aborted.
inline constexpr double abortTemperature = 85.0;

struct Verdict {
    enum class Kind { run, finished, abortOverTemp, abortHelperLost };
    Kind kind = Kind::finished;
    double dutyFraction = 0;  // run only
    int stepIndex = 0;        // run only
    Duration remaining{};     // run only: time left in the whole cycle

    static Verdict run(double dutyFraction, int stepIndex, Duration remaining) {
        return {Kind::run, dutyFraction, stepIndex, remaining};
    }
    static Verdict finished() { return {Kind::finished, 0, 0, {}}; }
    static Verdict abortOverTemp() { return {Kind::abortOverTemp, 0, 0, {}}; }
    static Verdict abortHelperLost() { return {Kind::abortHelperLost, 0, 0, {}}; }
    friend bool operator==(const Verdict&, const Verdict&) = default;
};

// Why a start request would be refused now, in the order the start tests
// them: no fan known, the helper not connected, a cycle already running,
// manual control, a cooldown (which holds turbo), turbo.
enum class StartRefusal { noFans, helperNotConnected, cycleRunning, manualControl, cooldown, turbo };

// What to do `elapsed` after the start (monotonic clock): a lost helper aborts
// first, then a control temperature not below 85 °C (a non-number included),
// then the step that contains `elapsed`, else the cycle is finished.
Verdict verdict(Duration elapsed, double controlTemp, bool helperConnected);

}  // namespace DustCycle

// What the views show of the dust cycle.
struct DustCycleUIState {
    enum class Kind { running, idle, completed, aborted };
    Kind kind = Kind::idle;
    int secondsRemaining = 0;  // running only

    static DustCycleUIState running(int secondsRemaining) { return {Kind::running, secondsRemaining}; }
    static DustCycleUIState idle() { return {Kind::idle, 0}; }
    static DustCycleUIState completed() { return {Kind::completed, 0}; }
    static DustCycleUIState aborted() { return {Kind::aborted, 0}; }
    friend bool operator==(const DustCycleUIState&, const DustCycleUIState&) = default;
};

}  // namespace brevanto
