/*
 * Keeps, for each fan number, when a stall run and an underperformance run began, and warns once a
 * run lasts its window. A warned fan is then checked only for recovery. Each transition yields one
 * Event; steady observations yield none. Runs restart when the command moves by more than a tenth.
 */
#include "BrevantoApp/Engine/FanHealthMonitor.h"

#include <cmath>

namespace brevanto {

std::optional<FanHealthMonitor::Event> FanHealthMonitor::observe(int fan, std::optional<double> commandedRPM,
                                                                 double actualRPM, Instant at) {
    // operator[] creates a blank state for a fan seen for the first time.
    FanState& state = states_[fan];

    // Not driven, or too slow a command to judge: forget the runs.
    if (!commandedRPM || *commandedRPM < minimumJudgeableCommand) {
        state.stallSince.reset();
        state.underperformSince.reset();
        state.lastCommand.reset();
        if (state.warning) {
            state.warning.reset();
            return Event::recovered(fan);
        }
        return std::nullopt;
    }
    const double command = *commandedRPM;

    // A command that moved by more than a tenth restarts both runs.
    if (state.lastCommand &&
        std::fabs(command - *state.lastCommand) > commandStabilityTolerance * *state.lastCommand) {
        state.stallSince.reset();
        state.underperformSince.reset();
    }
    state.lastCommand = command;

    // A warned fan is judged only for recovery.
    if (state.warning) {
        // 90 % sits above the 70 % warning line, so a fan hovering near 70 % does not flip between
        // warning and recovery.
        if (actualRPM >= recoveryFraction * command) {
            state.warning.reset();
            state.stallSince.reset();
            state.underperformSince.reset();
            return Event::recovered(fan);
        }
        return std::nullopt;
    }

    // A fan under 100 RPM is reported stalled, never underperforming, even though it is also below
    // 70 % of any judged command.
    if (actualRPM < stallRPMFloor) {
        if (!state.stallSince) state.stallSince = at;
        if (at - *state.stallSince >= stallWindow) {
            state.warning = Warning::stalled;
            return Event::stalled(fan);
        }
        return std::nullopt;
    }

    state.stallSince.reset();
    if (actualRPM < underperformFraction * command) {
        if (!state.underperformSince) state.underperformSince = at;
        if (at - *state.underperformSince >= underperformWindow) {
            state.warning = Warning::underperforming;
            return Event::underperforming(fan, actualRPM, command);
        }
        return std::nullopt;
    }
    state.underperformSince.reset();
    return std::nullopt;
}

std::optional<FanHealthMonitor::Warning> FanHealthMonitor::warning(int fan) const {
    const auto it = states_.find(fan);
    if (it == states_.end()) return std::nullopt;
    return it->second.warning;
}

}  // namespace brevanto
