#pragma once
// Our stand-in for the shared workspace's running applications and its own
// notification centre (launch and termination of applications).
//
// The backend is chosen once at start-up (the simulated Mac by default); tests
// pass their own to the code under test.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevanto::workspace {

inline constexpr std::string_view kDidLaunchApplicationNotification = "NSWorkspaceDidLaunchApplicationNotification";
inline constexpr std::string_view kDidTerminateApplicationNotification =
    "NSWorkspaceDidTerminateApplicationNotification";

// One running application (NSRunningApplication).
struct RunningApplication {
    std::optional<std::string> bundleIdentifier;  // none for programs without a bundle
    std::int64_t processIdentifier = 0;
    std::string localizedName;

    bool operator==(const RunningApplication&) const = default;
};

// A workspace notification. `application` is the "NSWorkspaceApplicationKey"
// entry of its user information when that entry is a running application;
// none when the entry is missing or of another kind.
struct Notification {
    std::string name;
    std::optional<RunningApplication> application;
};

using ObserverToken = std::uint64_t;
using NotificationHandler = std::function<void(const Notification&)>;

class Workspace {
public:
    virtual ~Workspace() = default;

    // NSWorkspace.shared.runningApplications.
    virtual std::vector<RunningApplication> runningApplications() = 0;
    // addObserver(forName:object:nil, queue: .main, using:) on the workspace's
    // notification centre: `handler` runs on the main thread, once for every
    // notification of that name posted after this call and before the token is
    // removed. Never 0.
    virtual ObserverToken addObserver(std::string_view name, NotificationHandler handler) = 0;
    // removeObserver(token): no delivery starts for the token afterwards.
    virtual void removeObserver(ObserverToken token) = 0;
};

// The delivery half of a workspace backend: keeps the observers and hands each
// posted notification to those registered at the moment of posting, each on
// the main thread's event loop. Thread-safe.
class NotificationCenter {
public:
    ObserverToken addObserver(std::string_view name, NotificationHandler handler);
    void removeObserver(ObserverToken token);
    // Posts from any thread; handlers run on later turns of the main thread's
    // event loop (dropped when there is no application object).
    void post(const Notification& notification);
    // Observers currently registered (tests use it).
    std::size_t observerCount() const;

private:
    struct Entry {
        std::string name;
        std::shared_ptr<NotificationHandler> handler;
    };
    // Shared with queued deliveries, so a delivery sees a removal that
    // happened after its notification was posted.
    struct State {
        std::mutex mutex;
        std::map<ObserverToken, Entry> observers;
        ObserverToken nextToken = 1;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The process's workspace backend. Until one is installed this is a workspace
// with no running applications whose notifications never come.
std::shared_ptr<Workspace> sharedWorkspace();
// Installs the backend (start-up, or a test); nullptr restores the empty one.
void installWorkspace(std::shared_ptr<Workspace> backend);

}  // namespace brevanto::workspace
