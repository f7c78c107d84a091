#pragma once
// Our stand-in for the shared workspace's running applications and its own
// notification centre (launch and termination of applications), and for the
// running application of a process: its names and locations, its icon,
// whether it is an ordinary application, and the polite quit request.
//
// The backend is chosen once at start-up (the simulated Mac by default); tests
// pass their own to the code under test.
#include <QImage>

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

// How an application takes part in the desktop (NSApplicationActivationPolicy):
// an ordinary application with a Dock icon and menus, an agent without them,
// or a background-only process.
enum class ActivationPolicy { regular, accessory, prohibited };

// One running application (NSRunningApplication).
struct RunningApplication {
    std::optional<std::string> bundleIdentifier;  // none for programs without a bundle
    std::int64_t processIdentifier = 0;
    std::string localizedName;                    // empty when the application has none
    std::optional<std::string> bundlePath{};      // "/Applications/Mail.app"; none without a bundle
    std::optional<std::string> executablePath{};  // ".../Contents/MacOS/Mail"; none when unknown
    ActivationPolicy activationPolicy = ActivationPolicy::regular;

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

    // NSRunningApplication(processIdentifier:): the application of that
    // process; none when no application runs under it.
    virtual std::optional<RunningApplication> runningApplication(std::int64_t pid);
    // The application's icon; a null image when it has none. Made on the GUI
    // thread only (a null image elsewhere).
    virtual QImage applicationIcon(std::int64_t pid);
    // terminate(): asks the application to quit the ordinary way (it may ask
    // the user to save, or refuse). True when the request was delivered;
    // false when no application runs under `pid`. There is deliberately no
    // forced form.
    virtual bool requestQuit(std::int64_t pid);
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
