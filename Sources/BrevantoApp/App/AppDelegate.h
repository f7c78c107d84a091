#pragma once
// The application's delegate: what happens at launch and at the end that no
// window owns. At launch it logs, applies the "--appearance" launch argument,
// starts reading termination signals and writes the run marker; asked to
// quit it logs and lets the application hand the fans back first; at the end
// it logs and removes the marker. The marker ("run.marker" in the support
// folder) exists while the application runs, so a launch that finds one
// knows the previous run did not end cleanly and says so once in the log.
//
// Log lines go to the category "lifecycle" of "com.brevanto.app".
#include <QObject>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Concurrency/Background.h"
#include "Platform/Foundation/Log.h"

namespace brevanto {

class TerminationSignalSource;

class AppDelegate final : public QObject {
    Q_OBJECT
public:
    enum class AppearanceOverride { light, dark };
    enum class TerminateReply { now, later };

    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // Logs "launched", then applies the appearance argument, reads termination
    // signals from now on and checks and writes the run marker in the background.
    void applicationDidFinishLaunching();
    // Logs the request; the application answers later, once the fans are handed back.
    TerminateReply applicationShouldTerminate();
    // Logs "terminating" and removes the run marker, after its write if that is still under way.
    void applicationWillTerminate();

    // The appearance the arguments force: the first "--appearance=VALUE",
    // else the argument after the first "--appearance"; only "light" and
    // "dark", exactly, force one. A "--appearance=" argument wins even when
    // its value forces nothing.
    static std::optional<AppearanceOverride> appearanceOverride(const std::vector<std::string>& arguments);

    // "run.marker" in the support folder; worked out once. None when there is no support folder.
    static const std::optional<std::filesystem::path>& runMarkerURL();
    // Where this delegate keeps its marker (runMarkerURL() unless a test says otherwise).
    void setRunMarkerPath(std::optional<std::filesystem::path> path) { markerPath_ = std::move(path); }
    // Waits for the launch's marker check and write.
    void waitForRunMarker();

signals:
    // A termination signal came: quit as the Quit command does.
    void terminationRequested();

private:
    void applyAppearanceOverride();
    void installSigtermHandler();
    void checkAndWriteRunMarker();
    void removeRunMarker();

    Log log_ = Log::lifecycle();
    TerminationSignalSource* signals_ = nullptr;
    std::optional<std::filesystem::path> markerPath_;
    BackgroundWork markerWrite_;
};

}  // namespace brevanto
