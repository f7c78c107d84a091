// Fan health.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <string>

namespace brevanto {

std::string BrevantoEngine::fanHealthAlertKey(int fan) { return "fanhealth." + std::to_string(fan); }

}  // namespace brevanto
