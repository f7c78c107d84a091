// Temporary bodies of the control path, mode and helper-state members the
// loop calls, until their own work lands.
#include "BrevantoApp/Engine/BrevantoEngine.h"

namespace brevanto {

void BrevantoEngine::refreshHelperState() {}

QCoro::Task<void> BrevantoEngine::applyControlTick(const FanProfile& /*profile*/,
                                                   const SensorPoller::Snapshot& /*snapshot*/) {
    co_return;
}

QCoro::Task<void> BrevantoEngine::applyManualTick() { co_return; }

QCoro::Task<void> BrevantoEngine::reopenSMCBridgeIfPossible() { co_return; }

void BrevantoEngine::updatePowerTelemetry(const PowerTelemetry& /*telemetry*/) {}

void BrevantoEngine::evaluateQuietHours(WallTime /*now*/) {}

void BrevantoEngine::evaluateMeetingQuiet(bool /*micInUse*/) {}

void BrevantoEngine::updateThermalTrend() {}

void BrevantoEngine::updateWeather() {}

}  // namespace brevanto
