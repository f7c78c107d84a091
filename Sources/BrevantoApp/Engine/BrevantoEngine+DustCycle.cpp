// The dust cycle: every fan pulsed through a fixed 25-second pattern, then the
// mode it started on handed back.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace brevanto {

std::optional<DustCycle::StartRefusal> BrevantoEngine::dustCycleStartRefusal() const {
    using Refusal = DustCycle::StartRefusal;
    if (fans().empty()) return Refusal::noFans;
    if (!helperState().isConnected()) return Refusal::helperNotConnected;
    if (isDustCycleRunning()) return Refusal::cycleRunning;
    if (isManualControl()) return Refusal::manualControl;
    if (isCoolingDown()) return Refusal::cooldown;
    if (isTurboEngaged()) return Refusal::turbo;
    return std::nullopt;
}

void BrevantoEngine::startDustCycle() {
    if (dustCycleStartRefusal()) return;
    ++dustCycleGeneration_;
    profileBeforeDustCycle.assign(activeProfile());
    presetBeforeDustCycle.assign(activePreset());
    dustCycleStartedAt.assign(environment_.clocks.continuous->now());
    dustCycleState.assign(DustCycleUIState::running(static_cast<int>(DustCycle::totalDuration / std::chrono::seconds(1))));
}

// The loop skips its control step while a cycle runs, so these are the only
// writes: the curve's targets would otherwise share each fan's ramp with the
// pattern and cancel its pulses, and the automatic profile would hand the
// fans back between pulses.
QCoro::Task<void> BrevantoEngine::stepDustCycle() {
    const std::optional<Instant> startedAt = dustCycleStartedAt();
    if (!startedAt) co_return;
    const Duration elapsed = environment_.clocks.continuous->now() - *startedAt;
    const DustCycle::Verdict verdict =
        DustCycle::verdict(elapsed, controlTemperature(), helperState().isConnected());
    switch (verdict.kind) {
        case DustCycle::Verdict::Kind::run: {
            FanTargets targets;
            targets.reserve(fans().size());
            for (const auto& [id, fan] : fans()) {
                const double target = fan.minRPM + verdict.dutyFraction * (fan.maxRPM - fan.minRPM);
                // A fan whose limits are no numbers has no pulse to give.
                if (std::isfinite(target)) targets.emplace_back(id, target);
            }
            const auto wholeSecondsElapsed = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
            const auto total = std::chrono::duration_cast<std::chrono::seconds>(DustCycle::totalDuration).count();
            dustCycleState.assign(
                DustCycleUIState::running(static_cast<int>(std::max<long long>(total - wholeSecondsElapsed, 1))));
            auto pushing = pushTargets(std::move(targets));
            co_await std::move(pushing);
            co_return;
        }
        case DustCycle::Verdict::Kind::finished:
            dustCycleState.assign(DustCycleUIState::completed());
            break;
        case DustCycle::Verdict::Kind::abortOverTemp:
        case DustCycle::Verdict::Kind::abortHelperLost:
            dustCycleState.assign(DustCycleUIState::aborted());
            break;
    }
    cancelDustCycle();
}

// A turbo, cooldown or auto-boost that began during the cycle is kept: the
// remembered mode is what the cycle itself replaced, and handing it back
// would end them.
void BrevantoEngine::cancelDustCycle() {
    if (!isDustCycleRunning()) return;
    dustCycleStartedAt.assign(std::nullopt);
    const std::optional<FanProfile> profile = profileBeforeDustCycle();
    const std::optional<FanPreset> preset = presetBeforeDustCycle();
    profileBeforeDustCycle.assign(std::nullopt);
    presetBeforeDustCycle.assign(std::nullopt);
    if (!isTurboEngaged()) handBack(preset, profile);
    const std::shared_ptr<MonotonicClock>& clock = environment_.clocks.continuous;
    const Instant idleAt = clock->now() + dustCycleOutcomeHold;
    // A cycle started again within the hold owns the state: this timer leaves it alone.
    spawn(this, [engine = QPointer<BrevantoEngine>(this), clock, idleAt, lifetime = timedTasksLifetime_,
                 generation = dustCycleGeneration_]() -> QCoro::Task<void> {
        auto holding = sleepUntil(idleAt, *clock, lifetime);
        co_await std::move(holding);
        if (engine && engine->dustCycleGeneration_ == generation &&
            engine->dustCycleState() != DustCycleUIState::idle()) {
            engine->dustCycleState.assign(DustCycleUIState::idle());
        }
    });
}

}  // namespace brevanto
