#pragma once
// Judges, fan by fan, whether a driven fan follows its command: below 100 RPM
// for 20 s under a command of at least 500 RPM is a stall, below 70 % of the
// command for 90 s is underperformance (dust, an obstruction), and a warned fan
// back at 90 % of its command, or no longer judged, has recovered.
//
// A value with no clock of its own: the caller passes each observation's time
// from the suspending clock, so a machine asleep never counts as a stalled fan.
#include <map>
#include <optional>

#include "Platform/Foundation/Clock.h"

namespace brevanto {

class FanHealthMonitor {
public:
    enum class Warning { stalled, underperforming };

    // A transition, announced once when it happens.
    struct Event {
        enum class Kind { stalled, underperforming, recovered };
        Kind kind = Kind::recovered;
        int fan = 0;
        double actualRPM = 0;     // underperforming only
        double commandedRPM = 0;  // underperforming only

        static Event stalled(int fan) { return {Kind::stalled, fan, 0, 0}; }
        static Event underperforming(int fan, double actualRPM, double commandedRPM) {
            return {Kind::underperforming, fan, actualRPM, commandedRPM};
        }
        static Event recovered(int fan) { return {Kind::recovered, fan, 0, 0}; }
        friend bool operator==(const Event&, const Event&) = default;
    };

    static constexpr double minimumJudgeableCommand = 500.0;  // RPM
    static constexpr double stallRPMFloor = 100.0;            // RPM
    static constexpr Duration stallWindow = std::chrono::seconds(20);
    static constexpr double underperformFraction = 0.7;
    static constexpr Duration underperformWindow = std::chrono::seconds(90);
    static constexpr double commandStabilityTolerance = 0.1;
    static constexpr double recoveryFraction = 0.9;

    // Judges one observation of `fan`: the command (none when the fan is not
    // being driven), the measured speed and the suspending-clock time.
    std::optional<Event> observe(int fan, std::optional<double> commandedRPM, double actualRPM, Instant at);

    // The warning in force for `fan`; none for a fan never observed or not warned.
    std::optional<Warning> warning(int fan) const;

private:
    struct FanState {
        std::optional<Instant> stallSince;
        std::optional<Instant> underperformSince;
        std::optional<double> lastCommand;
        std::optional<Warning> warning;
    };

    // Fans are never forgotten: one that disappears keeps its last state.
    std::map<int, FanState> states_;
};

}  // namespace brevanto
