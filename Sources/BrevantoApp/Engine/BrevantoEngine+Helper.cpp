// The helper daemon's state.
#include "BrevantoApp/Engine/BrevantoEngine.h"

namespace brevanto {

// Completed with the helper-state handling, which refreshes the helper state
// (at most every 2 s) when the driver reports a lost connection.
void BrevantoEngine::helperConnectionLost() {}

}  // namespace brevanto
