#pragma once
// What every window's views receive from the application: the engine, the
// update-check model, the stored section, and the application's actions
// (open a window by its id, bring the application forward, quit). The
// application makes one and hands it to each scene's content; views keep a
// copy. Main thread only.
#include <QPointer>

#include <functional>
#include <string_view>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Engine/UpdaterViewModel.h"
#include "BrevantoApp/Views/MainViewSection.h"

namespace brevanto {

// The window ids other parts rely on.
namespace WindowID {
inline constexpr std::string_view main = "main";
inline constexpr std::string_view panelPreview = "panel-preview";
inline constexpr std::string_view settings = "settings";
}  // namespace WindowID

struct SceneEnvironment {
    QPointer<BrevantoEngine> engine;
    QPointer<UpdaterViewModel> updater;
    QPointer<SelectedSection> selectedSection;
    // Opens (or brings forward) the window with that id; neither activates
    // the application nor changes the selected section.
    std::function<void(std::string_view windowID)> openWindow;
    // Brings the application and its main window forward.
    std::function<void()> activateApplication;
    // The orderly quit: fans handed back, then the process ends.
    std::function<void()> terminateApplication;
};

}  // namespace brevanto
