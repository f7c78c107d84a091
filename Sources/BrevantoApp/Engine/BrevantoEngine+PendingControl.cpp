// Temporary bodies of the quiet-hours, meeting-quiet, trend and weather
// members the loop calls, until their own work lands.
#include "BrevantoApp/Engine/BrevantoEngine.h"

namespace brevanto {

void BrevantoEngine::evaluateQuietHours(WallTime /*now*/) {}

void BrevantoEngine::evaluateMeetingQuiet(bool /*micInUse*/) {}

void BrevantoEngine::updateThermalTrend() {}

void BrevantoEngine::updateWeather() {}

}  // namespace brevanto
