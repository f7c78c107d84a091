#pragma once
// The views this build puts in the main window: the Modes, Sensors and Power
// pages, the Dashboard's banners and cards around the Fans card, and the
// first-run wizard as the first-run sheet's content. The application starts
// from these (and adds the settings form); the screenshot tool shows the same.
#include "BrevantoApp/Views/MainWindow/BrevantoMainView.h"

namespace brevanto {

BrevantoMainView::Options mainViewContent();

}  // namespace brevanto
