// The dust cycle's step of a pass: empty until the dust cycle is built.
#include "BrevantoApp/Engine/BrevantoEngine.h"

namespace brevanto {

QCoro::Task<void> BrevantoEngine::stepDustCycle() { co_return; }

}  // namespace brevanto
