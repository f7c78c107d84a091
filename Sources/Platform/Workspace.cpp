/*
 * Workspace notifications go through a NotificationCenter whose observer map lives in a shared
 * State, so queued deliveries can still reach that map after the center itself is gone. post picks
 * the matching tokens under the mutex and then queues one main-thread task per token. Each task
 * looks its token up again and runs the handler only if the observer is still registered.
 * sharedWorkspace and installWorkspace read and replace a process-wide backend slot. Until a
 * backend is installed, the slot falls back to EmptyWorkspace, which lists no applications and
 * keeps observers that nothing posts to.
 */
#include "Platform/Workspace.h"

#include "Platform/BackendSlot.h"

#include "Platform/Concurrency/ThreadContext.h"

#include <utility>

namespace brevanto::workspace {

ObserverToken NotificationCenter::addObserver(std::string_view name, NotificationHandler handler) {
    std::lock_guard lock(state_->mutex);
    // Tokens start at 1 and only grow, so no token is ever handed out twice, even after a removal.
    const ObserverToken token = state_->nextToken++;
    state_->observers.emplace(token,
                              Entry{std::string(name), std::make_shared<NotificationHandler>(std::move(handler))});
    return token;
}

void NotificationCenter::removeObserver(ObserverToken token) {
    // Locals are destroyed in reverse order, so the guard unlocks before this last reference to
    // the handler is released.
    std::shared_ptr<NotificationHandler> dropped;  // destroyed outside the lock
    std::lock_guard lock(state_->mutex);
    if (auto it = state_->observers.find(token); it != state_->observers.end()) {
        dropped = std::move(it->second.handler);
        state_->observers.erase(it);
    }
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<ObserverToken> targets;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& [token, entry] : state_->observers) {
            if (entry.name == notification.name) targets.push_back(token);
        }
    }
    // Matching happens once, under the lock, so an observer added after this point does not
    // receive this notification.
    for (const ObserverToken token : targets) {
        // The task captures the shared state rather than this, so it stays valid if the center is
        // destroyed first. The notification is captured by value, so the caller's object may go
        // away.
        postTo(mainThreadContext(), [state = state_, token, notification] {
            std::shared_ptr<NotificationHandler> handler;
            {
                std::lock_guard lock(state->mutex);
                const auto it = state->observers.find(token);
                if (it == state->observers.end()) return;  // removed since posting
                // The copied shared_ptr keeps the handler alive while it runs, even if it removes
                // its own token. The call happens outside the lock, so a handler may add or remove
                // observers without deadlocking.
                handler = it->second.handler;
            }
            (*handler)(notification);
        });
    }
}

std::optional<RunningApplication> Workspace::runningApplication(std::int64_t pid) {
    // Each call builds a fresh list, which is why the matching entry can be moved out. The first
    // entry with that pid wins.
    for (auto& app : runningApplications()) {
        if (app.processIdentifier == pid) return std::move(app);
    }
    return std::nullopt;
}

// Base versions give a null image and report that no quit request was delivered; backends override
// them.
QImage Workspace::applicationIcon(std::int64_t) { return {}; }

bool Workspace::requestQuit(std::int64_t) { return false; }

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->observers.size();
}

namespace {

class EmptyWorkspace final : public Workspace {
public:
    std::vector<RunningApplication> runningApplications() override { return {}; }
    ObserverToken addObserver(std::string_view name, NotificationHandler handler) override {
        return center_.addObserver(name, std::move(handler));
    }
    void removeObserver(ObserverToken token) override { center_.removeObserver(token); }

private:
    NotificationCenter center_;
};

BackendSlot<Workspace, EmptyWorkspace>& workspaceSlot() {
    static BackendSlot<Workspace, EmptyWorkspace> slot;
    return slot;
}

}  // namespace

std::shared_ptr<Workspace> sharedWorkspace() {
    return workspaceSlot().get();
}

void installWorkspace(std::shared_ptr<Workspace> backend) {
    workspaceSlot().install(std::move(backend));
}

}  // namespace brevanto::workspace
