/*
 * Holds the scene environment, an optional status-item bridge and a dismiss callback, and turns
 * the panel's open buttons and Quit into calls on them. openMainWindow first stores the requested
 * page, then takes the bridge path when a bridge exists and the window path otherwise; quit only
 * runs the environment's terminate callback.
 */
#include "BrevantoApp/Views/Panel/MenuBarPanelActions.h"

namespace brevanto {

MenuBarPanelActions::MenuBarPanelActions(SceneEnvironment environment, std::optional<MenuBarPanelBridge> bridge,
                                         std::function<void()> dismiss)
    : environment_(std::move(environment)), bridge_(std::move(bridge)), dismiss_(std::move(dismiss)) {}

void MenuBarPanelActions::openMainWindow(std::optional<MainViewSection> section) const {
    // The page is written before any window opens, so the main window shows it from the start;
    // without a section, or without a selection handle, the stored page stays.
    if (section && environment_.selectedSection) environment_.selectedSection->select(*section);
    // Copies: closing the panel may release this object with it.
    const SceneEnvironment environment = environment_;
    if (const std::optional<MenuBarPanelBridge> bridge = bridge_) {
        if (bridge->openMainWindow) bridge->openMainWindow();
        if (environment.activateApplication) environment.activateApplication();
        if (bridge->closePanel) bridge->closePanel();
        return;
    }
    const std::function<void()> dismiss = dismiss_;
    if (environment.openWindow) environment.openWindow(WindowID::main);
    if (environment.activateApplication) environment.activateApplication();
    if (dismiss) dismiss();
}

void MenuBarPanelActions::quit() const {
    // The callback is copied before it runs, so the call does not go through a member of this
    // object; an empty callback does nothing.
    if (const std::function<void()> terminate = environment_.terminateApplication) terminate();
}

}  // namespace brevanto
