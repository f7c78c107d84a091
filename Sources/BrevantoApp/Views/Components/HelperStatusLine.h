#pragma once
// What the panel's status line says about fan control, chosen by the helper
// state and by whether the SMC is open. With the SMC closed the SMC is what is
// missing, and with it the readings themselves: the line says so, whatever
// the helper state, rather than "Monitoring only" with the helper to blame.
// With the SMC open each helper state that leaves the fans undriven has its
// own sentence; a connected helper has none (the line is left out).
#include <QString>

#include <optional>

#include "BrevantoApp/Engine/SMCDriverActor.h"

namespace brevanto {

std::optional<QString> helperStatusLine(const SMCDriverActor::HelperState& state, bool smcAvailable);

}  // namespace brevanto
