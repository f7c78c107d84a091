// The intake of each pass: a poller snapshot into the engine's state, the SMC
// reopen while the SMC is unavailable, and the lid state.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <QPointer>

#include <cmath>
#include <map>
#include <utility>

#include "BrevantoApp/Engine/MenuBarItemRenderer.h"

namespace brevanto {

namespace {

// Equal numbers, or two readings that are both missing.
bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Whether `next` differs from `published` by more than small moves of current
// speeds: another set of fans, a changed limit, target or management, or a
// current speed moved by the jump or more.
bool publishesAtOnce(const std::map<int, FanStatus>& published, const std::map<int, FanStatus>& next) {
    if (published.size() != next.size()) return true;
    for (const auto& [id, fan] : next) {
        const auto found = published.find(id);
        if (found == published.end()) return true;
        const FanStatus& old = found->second;
        if (!sameNumber(old.minRPM, fan.minRPM) || !sameNumber(old.maxRPM, fan.maxRPM) ||
            !sameNumber(old.targetRPM, fan.targetRPM) || old.isManaged != fan.isManaged) {
            return true;
        }
        if (std::fabs(fan.currentRPM - old.currentRPM) >= BrevantoEngine::fanPublishJumpRPM) return true;
    }
    return false;
}

}  // namespace

void BrevantoEngine::apply(const SensorPoller::Snapshot& snapshot) {
    smcAvailable.assign(snapshot.smcAvailable);
    if (snapshot.sensorsRefreshed) {
        availableSensors.assign(snapshot.temperatureSensors);
        allSensors.assign(snapshot.allSensors);
        hasDiscoveredSensors.assign(!snapshot.allSensors.empty());
        refreshDerivedSensorState(true);
        cachedMenuBarHottestSensor.assign(MenuBarItemRenderer::hottestSensor(snapshot.temperatureSensors));
    }

    std::map<int, FanStatus> next;
    for (const FanStatus& fan : snapshot.fans) next.insert_or_assign(fan.id, fan);
    const Instant now = environment_.clocks.continuous->now();
    if (next == fans()) return;
    // A change that is not published is not kept: the next snapshot is
    // compared with the published map again.
    const bool due = !lastFanPublish() || now - *lastFanPublish() >= fanPublishInterval;
    if (!due && !publishesAtOnce(fans(), next)) return;
    fans.assign(std::move(next));
    lastFanPublish.assign(now);
}

void BrevantoEngine::attemptSMCReopenFromTick() {
    const Instant now = environment_.clocks.continuous->now();
    if (isSMCReopenInFlight()) return;
    if (lastSMCReopenAttempt() && now - *lastSMCReopenAttempt() < smcReopenInterval) return;
    lastSMCReopenAttempt.assign(now);
    isSMCReopenInFlight.assign(true);
    spawn(this, [engine = QPointer<BrevantoEngine>(this)]() -> QCoro::Task<void> {
        if (!engine) co_return;
        try {
            auto reopening = engine->reopenSMCBridgeIfPossible();
            co_await std::move(reopening);
        } catch (...) {
            // A failed attempt must not keep every later one out.
            if (engine) engine->isSMCReopenInFlight.assign(false);
            throw;
        }
        if (engine) engine->isSMCReopenInFlight.assign(false);
    });
}

void BrevantoEngine::setClamshell(bool closed) {
    isClamshell.assign(closed);
    clamshellBoost.assign(closed ? clamshellBoostFraction : 0.0);
}

}  // namespace brevanto
