// The control path.
#include "BrevantoApp/Engine/BrevantoEngine.h"

namespace brevanto {

// Completed with the control path: a curve profile's pipeline is made here and
// the deadbands emptied. Until then the control loop does not run.
void BrevantoEngine::rebuildPipelines() {}

}  // namespace brevanto
