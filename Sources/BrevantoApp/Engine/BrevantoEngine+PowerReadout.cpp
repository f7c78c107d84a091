// The power readout.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <cmath>

namespace brevanto {

// The system power in tenths of a watt, halves away from zero.
void BrevantoEngine::refreshDisplayPowerWatts() {
    displayPowerWatts.assign(std::round(powerTelemetry().systemWatts * 10.0) / 10.0);
}

}  // namespace brevanto
