// The menu-bar label.
#include "BrevantoApp/Engine/BrevantoEngine.h"

namespace brevanto {

// Completed with the derived readings, which fill the temperature, fan and
// hottest-sensor texts and the spin tier. Until readings are applied the label
// carries the two label settings and shows no reading.
void BrevantoEngine::publishMenuBarLabelState() {
    MenuBarLabelState state;
    state.readout = menuBarReadout();
    state.animated = menuBarIconAnimated();
    menuBarLabelModel_.update(state);
}

}  // namespace brevanto
