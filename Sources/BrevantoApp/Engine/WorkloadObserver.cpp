/*
 * Tracks which heavy applications are running. start seeds a WorkloadPolicy from the workspace's
 * running applications, reports it, then registers one launch handler and one termination handler
 * and keeps their tokens. Each handler updates the policy by bundle identifier and process
 * identifier and reports again. stop and the destructor remove the registered tokens.
 */
#include "BrevantoApp/Engine/WorkloadObserver.h"

#include "Platform/Concurrency/ThreadContext.h"

#include <utility>

namespace brevanto {

std::shared_ptr<WorkloadObserver> WorkloadObserver::make(OnChange onChange,
                                                         std::shared_ptr<workspace::Workspace> workspace) {
    // The constructor is private, so std::make_shared cannot reach it, yet the object must be
    // owned by a shared_ptr for weak_from_this in handler to work.
    return std::shared_ptr<WorkloadObserver>(new WorkloadObserver(std::move(onChange), std::move(workspace)));
}

// A null workspace means the process-wide shared one.
WorkloadObserver::WorkloadObserver(OnChange onChange, std::shared_ptr<workspace::Workspace> workspace)
    : onChange_(std::move(onChange)),
      workspace_(workspace ? std::move(workspace) : workspace::sharedWorkspace()) {}

WorkloadObserver::~WorkloadObserver() {
    // Handlers hold this object weakly and would do nothing; removing them
    // keeps the workspace's observer list from growing.
    for (const auto token : tokens_) workspace_->removeObserver(token);
}

void WorkloadObserver::start() {
    BREVANTO_ASSERT_MAIN_THREAD();
    std::vector<WorkloadPolicy::Instance> running;
    for (const auto& app : workspace_->runningApplications()) {
        // Applications without a bundle identifier are left out of the seed, just as notifications
        // about them are ignored.
        if (app.bundleIdentifier) running.push_back({*app.bundleIdentifier, app.processIdentifier});
    }
    policy_.seed(running);
    if (onChange_) onChange_(policy_);

    tokens_.push_back(workspace_->addObserver(workspace::kDidLaunchApplicationNotification, handler(true)));
    tokens_.push_back(workspace_->addObserver(workspace::kDidTerminateApplicationNotification, handler(false)));
}

void WorkloadObserver::stop() {
    BREVANTO_ASSERT_MAIN_THREAD();
    for (const auto token : tokens_) workspace_->removeObserver(token);
    // Clearing the tokens keeps the destructor from removing them a second time.
    tokens_.clear();
}

workspace::NotificationHandler WorkloadObserver::handler(bool launched) {
    return [weak = weak_from_this(), launched](const workspace::Notification& notification) {
        const auto self = weak.lock();
        if (!self) return;
        // Returns early for a notification with no application, so the application read below is
        // never null.
        const auto id = bundleID(notification);
        if (!id) return;
        BREVANTO_ASSERT_MAIN_THREAD();
        // The instance, so a seeded application's own launch notice counts once.
        const std::int64_t pid = notification.application->processIdentifier;
        if (launched) {
            self->policy_.appLaunched(*id, pid);
        } else {
            self->policy_.appTerminated(*id, pid);
        }
        // Reported even when nothing changed: the receiver compares before storing.
        if (self->onChange_) self->onChange_(self->policy_);
    };
}

std::optional<std::string> WorkloadObserver::bundleID(const workspace::Notification& notification) {
    if (!notification.application) return std::nullopt;
    return notification.application->bundleIdentifier;
}

}  // namespace brevanto
