// The cooldown: turbo with an end time, on a timer that never outlives it.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <QPointer>

#include <chrono>

namespace brevanto {

Instant BrevantoEngine::deadlineAfter(Instant start, Duration length) {
    // Saturates: a length beyond the clock's range means "never".
    return length > Instant::max() - start ? Instant::max() : start + length;
}

void BrevantoEngine::startCooldown() { startCooldown(cooldownDuration()); }

void BrevantoEngine::startCooldown(double duration) {
    if (fans().empty() || isCoolingDown()) return;
    // A turbo already on is taken over: its end comes with the cooldown's.
    engageTurbo();
    const std::int64_t generation = cooldownGeneration() + 1;
    cooldownGeneration.assign(generation);
    const Duration length = durationFromSeconds(duration);
    const WallTime now = environment_.clocks.wall->now();
    // An end beyond the wall clock's range is shown as its last instant.
    const auto remaining = WallTime::max() - now;
    cooldownEndDate.assign(length >= remaining ? WallTime::max()
                                               : now + std::chrono::duration_cast<WallTime::duration>(length));
    // The end is fixed now, not when the timer's task first runs.
    const std::shared_ptr<MonotonicClock>& clock = environment_.clocks.continuous;
    const Instant end = deadlineAfter(clock->now(), length);
    cooldownTask.assign(spawn(this, [engine = QPointer<BrevantoEngine>(this), clock, end,
                                     generation](CancellationToken cancelled) -> QCoro::Task<void> {
        auto sleeping = sleepUntil(end, *clock, cancelled);
        const bool slept = co_await std::move(sleeping);
        if (!slept || !engine) co_return;
        engine->finishCooldown(generation);
    }));
}

// Only the current cooldown ends here. When an alert rule's auto-boost holds
// turbo, turbo stays and is handed to the rules: it ends when the last
// holding category cools down, rather than never.
void BrevantoEngine::finishCooldown(std::int64_t generation) {
    if (cooldownGeneration() != generation) return;
    cooldownTask.assign(std::nullopt);
    cooldownEndDate.assign(std::nullopt);
    if (autoBoostHolders().empty()) {
        disengageTurbo();
    } else if (isTurboEngaged()) {
        turboEngagedByAutoBoost.assign(true);
    }
}

void BrevantoEngine::cancelCooldown() {
    if (!isCoolingDown()) return;
    clearCooldownState();
    disengageTurbo();
}

// Ends a running cooldown without touching turbo: its timer is stopped, and a
// timer already waking finds its generation outdated and does nothing.
void BrevantoEngine::clearCooldownState() {
    if (const std::optional<TaskHandle>& task = cooldownTask()) {
        task->cancel();
        cooldownTask.assign(std::nullopt);
    }
    cooldownEndDate.assign(std::nullopt);
    cooldownGeneration.assign(cooldownGeneration() + 1);
}

void BrevantoEngine::cancelTimedTasks() {
    if (const std::optional<TaskHandle>& task = cooldownTask()) task->cancel();
    timedTasksLifetime_.cancel();
}

}  // namespace brevanto
