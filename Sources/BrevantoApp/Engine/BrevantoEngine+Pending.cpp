// Temporary bodies of the loop's once-a-second steps, until their own work lands.
#include "BrevantoApp/Engine/BrevantoEngine.h"

namespace brevanto {

void BrevantoEngine::evaluateQuietHours(WallTime /*now*/) {}
void BrevantoEngine::evaluateMeetingQuiet(bool /*micInUse*/) {}
void BrevantoEngine::updateThermalTrend() {}
void BrevantoEngine::updateWeather() {}

}  // namespace brevanto
