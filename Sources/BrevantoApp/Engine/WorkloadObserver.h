#pragma once
// Keeps a WorkloadPolicy up to date with the heavy applications that run,
// from the workspace's launch and termination notifications, and reports each
// change through a callback. Instances are told apart by process identifier. Lives on the main thread: start, stop, the
// notification handlers and the callback all run there.
//
// Made as a shared object: the notification handlers hold it weakly, so a
// notification that arrives after it is gone does nothing.
#include "BrevantoShared/WorkloadPolicy.h"
#include "Platform/Workspace.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brevanto {

class WorkloadObserver : public std::enable_shared_from_this<WorkloadObserver> {
public:
    using OnChange = std::function<void(const WorkloadPolicy&)>;

    // Observes the process's workspace, or `workspace` when given (tests).
    static std::shared_ptr<WorkloadObserver> make(OnChange onChange,
                                                  std::shared_ptr<workspace::Workspace> workspace = nullptr);
    ~WorkloadObserver();
    WorkloadObserver(const WorkloadObserver&) = delete;
    WorkloadObserver& operator=(const WorkloadObserver&) = delete;

    // Seeds the policy with the running applications, reports it once, then
    // observes launches and terminations. Starting twice without stop()
    // registers the handlers twice.
    void start();
    // Removes every notification observer this one registered.
    void stop();

    const WorkloadPolicy& policy() const { return policy_; }
    std::size_t observerTokenCount() const { return tokens_.size(); }

    // The bundle identifier of the application a notification is about; none
    // when it names no running application or one without an identifier.
    static std::optional<std::string> bundleID(const workspace::Notification& notification);

private:
    WorkloadObserver(OnChange onChange, std::shared_ptr<workspace::Workspace> workspace);
    workspace::NotificationHandler handler(bool launched);

    WorkloadPolicy policy_;
    std::vector<workspace::ObserverToken> tokens_;
    OnChange onChange_;
    std::shared_ptr<workspace::Workspace> workspace_;
};

}  // namespace brevanto
