#pragma once
// What the status item's popover and the "Panel Preview" window show: the
// panel, made fresh each time by a factory the application holds. The panel
// receives the scene environment and, in the popover only, a bridge through
// which it opens the main window and closes itself. Until the full panel is
// plugged in, the factory makes the hero readout alone.
#include <QWidget>

#include <functional>
#include <optional>

#include "BrevantoApp/Views/SceneEnvironment.h"

namespace brevanto {

struct MenuBarPanelBridge {
    std::function<void()> openMainWindow;
    std::function<void()> closePanel;
};

// Makes the panel as a child of `parent`; the bridge is none in the preview window.
using PanelContentFactory =
    std::function<QWidget*(const SceneEnvironment& environment, std::optional<MenuBarPanelBridge> bridge, QWidget* parent)>;

// The panel until the full one exists: the hero readout, 360 points wide.
QWidget* makeHeroReadoutPanel(const SceneEnvironment& environment, std::optional<MenuBarPanelBridge> bridge,
                              QWidget* parent);

}  // namespace brevanto
