// Telemetry and fan-health steps of a pass: empty until history and health recording are built.
#include "BrevantoApp/Engine/BrevantoEngine.h"

namespace brevanto {

void BrevantoEngine::recordTelemetry(const SensorPoller::Snapshot& /*snapshot*/) {}

void BrevantoEngine::evaluateFanHealth(const std::vector<FanStatus>& /*fans*/) {}

}  // namespace brevanto
