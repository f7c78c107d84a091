/*
 * Simulates the list of running applications and their launch and terminate notifications. make
 * starts from a default set or the scenario's "running" list and gives each entry a sequential
 * pid. It then turns scenario events into absolute deadlines and arms one wake-up per event
 * through schedule. applyDue applies, under mutex_ and in order, every event whose deadline has
 * passed, then posts the resulting notifications outside the lock. The public queries and actions
 * call applyDue first, so scripted events that are due always land before a caller's own launch or
 * terminate.
 */
#include "Platform/Simulated/SimulatedWorkspace.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

#include "Platform/Simulated/SimJson.h"
#include "Platform/Simulated/SimulatedMac.h"
#include "Platform/Concurrency/ThreadContext.h"

namespace brevanto::sim {

using json::at;
using json::dot;

namespace {

// Reads one application object: "name" is required, "bundleID" is optional, and any other key is
// rejected.
workspace::RunningApplication readApplication(const json::Reader& r, const nlohmann::json& v, const std::string& w) {
    const auto& a = r.object(v, w);
    r.onlyKeys(a, {"bundleID", "name"}, w);
    workspace::RunningApplication app;
    if (r.has(a, "bundleID")) app.bundleIdentifier = r.string(a.at("bundleID"), dot(w, "bundleID"));
    app.localizedName = r.string(r.member(a, "name", w), dot(w, "name"));
    return app;
}

// What runs on a freshly started machine.
std::vector<workspace::RunningApplication> defaultApplications() {
    // The 0 pids are overwritten in make with values from nextPid_.
    return {{"com.apple.finder", 0, "Finder"}, {"com.apple.dock", 0, "Dock"},
            {"com.apple.systemuiserver", 0, "SystemUIServer"}, {std::nullopt, 0, "ssh-agent"}};
}

}  // namespace

SimulatedWorkspace::SimulatedWorkspace(std::shared_ptr<SimulatedMac> mac) : mac_(std::move(mac)), clock_(mac_->clock()) {}

std::shared_ptr<SimulatedWorkspace> SimulatedWorkspace::make(std::shared_ptr<SimulatedMac> mac,
                                                             const nlohmann::json* scenarioSection,
                                                             std::string_view scenarioOrigin) {
    auto ws = std::shared_ptr<SimulatedWorkspace>(new SimulatedWorkspace(std::move(mac)));
    std::vector<workspace::RunningApplication> running = defaultApplications();

    if (scenarioSection && !scenarioSection->is_null()) {
        const json::Reader r{std::string(scenarioOrigin)};
        const auto& section = r.object(*scenarioSection, "workspace");
        r.onlyKeys(section, {"running", "events"}, "workspace");
        if (r.has(section, "running")) {
            // A "running" list replaces the defaults entirely; an empty list leaves no
            // applications.
            running.clear();
            const auto& list = r.array(section.at("running"), "workspace.running");
            for (std::size_t i = 0; i < list.size(); ++i) {
                running.push_back(readApplication(r, list[i], at("workspace.running", i)));
            }
        }
        if (r.has(section, "events")) {
            const Instant now = ws->clock_->now();
            // Event times count from the machine's start, so t minus elapsed is the delay from
            // now. With t = 5 and elapsed = 2 the deadline is now plus 3 s. A time already past
            // gives a past deadline, which applyDue handles at once.
            const double elapsed = ws->mac_->elapsedSeconds();
            const auto& list = r.array(section.at("events"), "workspace.events");
            // eventTime keeps times non-decreasing, so events_ stays sorted by deadline, which the
            // in-order scan in applyDue relies on.
            double last = 0;
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string w = at("workspace.events", i);
                const auto& e = r.object(list[i], w);
                const double t = r.eventTime(e, w, last);
                Event ev;
                ev.deadline = now + durationFromSeconds(t - elapsed);
                const std::string action = r.string(r.member(e, "action", w), dot(w, "action"));
                if (action == "launch") {
                    r.onlyKeys(e, {"at", "action", "bundleID", "name"}, w);
                    ev.action = Action::launch;
                    if (r.has(e, "bundleID")) ev.bundleID = r.string(e.at("bundleID"), dot(w, "bundleID"));
                    ev.name = r.string(r.member(e, "name", w), dot(w, "name"));
                } else if (action == "terminate") {
                    r.onlyKeys(e, {"at", "action", "bundleID", "pid"}, w);
                    ev.action = Action::terminate;
                    // Equal answers mean both keys or neither, and each case is rejected.
                    if (r.has(e, "bundleID") == r.has(e, "pid")) {
                        r.fail(w, "terminate names either a \"bundleID\" or a \"pid\"");
                    }
                    if (r.has(e, "bundleID")) ev.bundleID = r.string(e.at("bundleID"), dot(w, "bundleID"));
                    if (r.has(e, "pid")) ev.pid = r.integer(e.at("pid"), dot(w, "pid"), 1, INT32_MAX);
                } else {
                    r.fail(dot(w, "action"), "unknown action \"" + action + "\" (launch, terminate)");
                }
                ws->events_.push_back(std::move(ev));
            }
        }
    }
    for (auto& app : running) {
        app.processIdentifier = ws->nextPid_++;
        ws->running_.push_back(std::move(app));
    }
    // schedule arms future wake-ups; the following applyDue applies events already due at
    // creation.
    ws->schedule();
    ws->applyDue();
    return ws;
}

SimulatedWorkspace::~SimulatedWorkspace() {
    // Only manual-clock waiters are cancelled; Qt timers hold a weak pointer and do nothing once
    // the workspace is gone.
    if (ManualClock* manual = clock_->asManual()) {
        for (const auto id : waiters_) manual->cancel(id);
    }
}

void SimulatedWorkspace::schedule() {
    // Callbacks capture a weak pointer so that a wake-up after destruction does not touch a
    // destroyed object.
    std::weak_ptr<SimulatedWorkspace> weak = weak_from_this();
    for (const Event& e : events_) {
        if (ManualClock* manual = clock_->asManual()) {
            // Registered while no lock of ours is held: a due waiter runs at once.
            waiters_.push_back(manual->addWaiter(e.deadline, [weak] {
                if (auto self = weak.lock()) self->applyDue();
            }));
        } else {
            const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(e.deadline - clock_->now());
            // Adding 1 ms offsets the rounding down of duration_cast, so the timer fires no
            // earlier than the deadline: 2.7 ms left becomes 2, then 3. A past deadline clamps to
            // 0.
            const int ms = static_cast<int>(std::clamp<long long>(remaining.count() + 1, 0, INT32_MAX));
            // The timer is started from inside a task posted to mainThreadContext(), which is also
            // the timer's context object.
            postTo(mainThreadContext(), [weak, ms] {
                QTimer::singleShot(ms, mainThreadContext(), [weak] {
                    if (auto self = weak.lock()) self->applyDue();
                });
            });
        }
    }
}

void SimulatedWorkspace::applyDue() {
    std::vector<workspace::Notification> notices;
    {
        std::lock_guard lock(mutex_);
        const Instant now = clock_->now();
        // nextEvent_ only moves forward, so each scripted event is applied once even when several
        // wake-ups fire.
        while (nextEvent_ < events_.size() && events_[nextEvent_].deadline <= now) {
            if (auto n = applyLocked(events_[nextEvent_++])) notices.push_back(std::move(*n));
        }
    }
    // Posting after the lock is released lets observers call back into methods that take mutex_.
    for (const auto& n : notices) center_.post(n);
}

// Requires mutex_ to be held. A launch always yields a notification with a new pid; a terminate
// yields none when no application matches.
std::optional<workspace::Notification> SimulatedWorkspace::applyLocked(const Event& e) {
    if (e.action == Action::launch) {
        workspace::RunningApplication app{e.bundleID, nextPid_++, e.name};
        running_.push_back(app);
        return workspace::Notification{std::string(workspace::kDidLaunchApplicationNotification), std::move(app)};
    }
    std::optional<std::string_view> id;
    if (e.bundleID) id = *e.bundleID;
    auto gone = removeLocked(e.pid, id);
    if (!gone) return std::nullopt;
    return workspace::Notification{std::string(workspace::kDidTerminateApplicationNotification), std::move(*gone)};
}

std::optional<workspace::RunningApplication> SimulatedWorkspace::removeLocked(
    std::optional<std::int64_t> pid, std::optional<std::string_view> bundleID) {
    for (auto it = running_.rbegin(); it != running_.rend(); ++it) {
        // A pid, when given, decides the match and the bundle ID is ignored. An application
        // without a bundle ID never matches by bundle ID.
        const bool match = pid ? it->processIdentifier == *pid
                               : (bundleID && it->bundleIdentifier && *it->bundleIdentifier == *bundleID);
        if (match) {
            workspace::RunningApplication app = std::move(*it);
            // Searching from the end removes the most recently added match. base() of the next
            // reverse iterator is the forward iterator to that element.
            running_.erase(std::next(it).base());
            return app;
        }
    }
    return std::nullopt;
}

std::vector<workspace::RunningApplication> SimulatedWorkspace::runningApplications() {
    // Applies due events first, then returns a copy taken under the lock.
    applyDue();
    std::lock_guard lock(mutex_);
    return running_;
}

workspace::ObserverToken SimulatedWorkspace::addObserver(std::string_view name,
                                                         workspace::NotificationHandler handler) {
    return center_.addObserver(name, std::move(handler));
}

void SimulatedWorkspace::removeObserver(workspace::ObserverToken token) { center_.removeObserver(token); }

std::int64_t SimulatedWorkspace::launch(std::optional<std::string> bundleID, std::string name) {
    applyDue();
    workspace::Notification notice;
    {
        std::lock_guard lock(mutex_);
        Event e;
        e.action = Action::launch;
        e.bundleID = std::move(bundleID);
        e.name = std::move(name);
        // A launch event always produces a notification, so this dereference holds.
        notice = *applyLocked(e);
    }
    center_.post(notice);
    return notice.application->processIdentifier;
}

bool SimulatedWorkspace::terminate(std::int64_t pid) {
    applyDue();
    std::optional<workspace::Notification> notice;
    {
        std::lock_guard lock(mutex_);
        Event e;
        e.action = Action::terminate;
        e.pid = pid;
        notice = applyLocked(e);
    }
    if (notice) center_.post(*notice);
    // True only when an application with that pid was running and is now removed.
    return notice.has_value();
}

bool SimulatedWorkspace::terminateApplication(std::string_view bundleID) {
    applyDue();
    std::optional<workspace::Notification> notice;
    {
        std::lock_guard lock(mutex_);
        Event e;
        e.action = Action::terminate;
        e.bundleID = std::string(bundleID);
        // Ends only the most recently launched application with this bundle ID.
        notice = applyLocked(e);
    }
    if (notice) center_.post(*notice);
    return notice.has_value();
}

// Delivers a caller-built notification to observers without changing the running list.
void SimulatedWorkspace::post(const workspace::Notification& notification) { center_.post(notification); }

}  // namespace brevanto::sim
