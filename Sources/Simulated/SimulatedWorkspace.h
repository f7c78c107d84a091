#pragma once
// The workspace of the simulated Mac: the running applications and the
// launch and termination notifications, delivered on the main thread like the
// real workspace's notification centre delivers them on the main queue.
//
// Scenario section (every member optional; "running" replaces the default list):
//   "workspace": {"running": [{"bundleID": "com.apple.finder", "name": "Finder"}, {"name": "ssh-agent"}],
//                 "events": [{"at": 10, "action": "launch", "bundleID": "com.apple.dt.Xcode", "name": "Xcode"},
//                            {"at": 70, "action": "terminate", "bundleID": "com.apple.dt.Xcode"}]}
// An application without "bundleID" has no bundle identifier. "terminate"
// ends the most recently launched instance with that identifier (or the
// process named by "pid").
//
// An application (in "running" and in "launch") may also say where it lives
// and what kind it is: "bundlePath" (default "/Applications/<name>.app" for
// one with a bundle identifier, none otherwise), "executable" (default
// "<bundlePath>/Contents/MacOS/<name>", or "/usr/bin/<name>" without a
// bundle), "policy" ("regular", "accessory" or "prohibited"; default regular
// with a bundle, prohibited without) and "icon" (default true with a bundle).
// Its icon is a plain tile of its own colour with its initial.
//
// A polite quit request is recorded; the application then quits as an
// ordinary application does (its termination is posted).
//
// Scripted events are delivered at their time: under a manual clock when it is
// advanced past them, under a real clock by a timer on the main thread.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Clock.h"
#include "Platform/Workspace.h"

namespace brevanto::sim {

class SimulatedMac;

class SimulatedWorkspace final : public workspace::Workspace,
                                 public std::enable_shared_from_this<SimulatedWorkspace> {
public:
    // SimulationError for a bad section.
    static std::shared_ptr<SimulatedWorkspace> make(std::shared_ptr<SimulatedMac> mac,
                                                    const nlohmann::json* scenarioSection = nullptr,
                                                    std::string_view scenarioOrigin = "scenario");
    ~SimulatedWorkspace() override;

    // ---- Workspace
    std::vector<workspace::RunningApplication> runningApplications() override;
    workspace::ObserverToken addObserver(std::string_view name, workspace::NotificationHandler handler) override;
    void removeObserver(workspace::ObserverToken token) override;
    std::optional<workspace::RunningApplication> runningApplication(std::int64_t pid) override;
    QImage applicationIcon(std::int64_t pid) override;
    bool requestQuit(std::int64_t pid) override;

    // ---- controls (tests and scenarios)
    // Starts an application (none: without a bundle identifier) and posts its
    // launch notification; answers its process identifier.
    std::int64_t launch(std::optional<std::string> bundleID, std::string name);
    // Starts `app` as given (its process identifier is assigned here; empty
    // locations and the policy are taken as they are) and posts its launch.
    std::int64_t launch(workspace::RunningApplication app, bool hasIcon);
    // Fills an application's locations and policy from its name and bundle
    // identifier, as the scenario's defaults do.
    static workspace::RunningApplication described(std::optional<std::string> bundleID, std::string name);
    // Ends the process and posts its termination notification; false when no
    // such process runs.
    bool terminate(std::int64_t pid);
    // Ends the most recently launched instance with this identifier.
    bool terminateApplication(std::string_view bundleID);
    // Posts any notification as given (a missing or odd application entry).
    void post(const workspace::Notification& notification);

    // ---- inspection
    std::size_t observerCount() const { return center_.observerCount(); }
    // Every polite quit request, in order, by process identifier (also those
    // for processes that were not running).
    std::vector<std::int64_t> quitRequests() const;

private:
    enum class Action { launch, terminate };
    struct Event {
        Instant deadline{};
        Action action = Action::launch;
        std::optional<std::string> bundleID;  // a termination's application
        std::optional<std::int64_t> pid;
        workspace::RunningApplication app;  // a launch's application
        bool hasIcon = true;
    };

    explicit SimulatedWorkspace(std::shared_ptr<SimulatedMac> mac);
    void schedule();
    void applyDue();
    std::optional<workspace::Notification> applyLocked(const Event& e);
    std::optional<workspace::RunningApplication> removeLocked(std::optional<std::int64_t> pid,
                                                             std::optional<std::string_view> bundleID);

    const std::shared_ptr<SimulatedMac> mac_;
    const std::shared_ptr<MonotonicClock> clock_;
    workspace::NotificationCenter center_;
    mutable std::mutex mutex_;
    std::vector<workspace::RunningApplication> running_;  // launch order
    std::map<std::int64_t, bool> hasIcon_;                 // by process
    std::map<std::int64_t, QImage> icons_;                 // made on first use
    std::vector<std::int64_t> quitRequests_;
    std::int64_t nextPid_ = 401;
    std::vector<Event> events_;  // ascending deadlines
    std::size_t nextEvent_ = 0;
    std::vector<ManualClock::WaiterId> waiters_;
};

}  // namespace brevanto::sim
