// Derived sensor state and displayed temperatures.
#include "BrevantoApp/Engine/BrevantoEngine.h"

namespace brevanto {

// Completed with the derived readings (the control temperature, the
// displayed temperatures and the sensor histories); until snapshots are
// applied there is nothing to derive.
void BrevantoEngine::refreshDerivedSensorState(bool /*recordHistory*/) {}

// Completed with the derived readings.
void BrevantoEngine::refreshHeroDisplayTemperature() {}

}  // namespace brevanto
