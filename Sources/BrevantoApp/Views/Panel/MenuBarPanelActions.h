#pragma once
// What the panel's open buttons and Quit do beyond the engine. Opening the
// main window always runs in one order: the page is written into the stored
// section first (when the button names one), then the main window opens, the
// application comes forward, and the panel closes last: through the status
// item's bridge in the popover, or, in the "Panel Preview" window (no
// bridge), by opening the window "main" and dismissing the preview. Quit is
// the application's orderly quit: the fans are handed back before the
// process ends. Nothing is asked or confirmed, and no step reports a failure.
#include <functional>
#include <optional>

#include "BrevantoApp/Views/MainViewSection.h"
#include "BrevantoApp/Views/SceneEnvironment.h"
#include "BrevantoApp/Views/StatusItem/PanelContent.h"

namespace brevanto {

class MenuBarPanelActions {
public:
    // `dismiss` closes whatever shows the panel when there is no bridge.
    MenuBarPanelActions(SceneEnvironment environment, std::optional<MenuBarPanelBridge> bridge,
                        std::function<void()> dismiss);

    // Writes `section` (none: the stored page stays) and opens the main window.
    void openMainWindow(std::optional<MainViewSection> section) const;
    void quit() const;

    bool hasBridge() const { return bridge_.has_value(); }

private:
    SceneEnvironment environment_;
    std::optional<MenuBarPanelBridge> bridge_;
    std::function<void()> dismiss_;
};

}  // namespace brevanto
