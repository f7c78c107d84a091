/*
 * Simulates the list of running applications. It starts with a few system processes or the
 * scenario's list, then applies the scenario's timed launch and terminate events as the clock
 * reaches them. Tests can also launch, terminate and ask to quit applications directly. Each
 * change happens under the mutex, and its launch or terminate notification is posted afterwards,
 * outside the lock. Due events are applied by a waiter or timer per event and also at the start of
 * each query, so a read never misses a due event. Process identifiers come from one rising
 * counter, and icons are drawn on demand on the GUI thread and cached per process.
 */
#include "Simulated/SimulatedWorkspace.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

#include "Simulated/SimJson.h"
#include "Simulated/SimulatedMac.h"
#include "Platform/Concurrency/ThreadContext.h"

namespace brevanto::sim {

using json::at;
using json::dot;

namespace {

// The icon flag travels beside the application rather than in it, and is later stored per process
// identifier in hasIcon_.
struct ReadApplication {
    workspace::RunningApplication app;
    bool hasIcon = true;
};

workspace::ActivationPolicy readPolicy(const json::Reader& r, const nlohmann::json& v, const std::string& w) {
    const std::string text = r.string(v, w);
    if (text == "regular") return workspace::ActivationPolicy::regular;
    if (text == "accessory") return workspace::ActivationPolicy::accessory;
    if (text == "prohibited") return workspace::ActivationPolicy::prohibited;
    // Matching is exact and case-sensitive; for example, "Regular" fails.
    r.fail(w, "unknown policy \"" + text + "\" (regular, accessory, prohibited)");
}

// An application of the running list, or of a launch event (which also has
// its time and action).
ReadApplication readApplication(const json::Reader& r, const nlohmann::json& a, const std::string& w, bool event) {
    if (event) {
        // A launch event also allows "at" and "action" besides an application's keys. Any other
        // key fails.
        r.onlyKeys(a, {"at", "action", "bundleID", "name", "bundlePath", "executable", "policy", "icon"}, w);
    } else {
        r.onlyKeys(a, {"bundleID", "name", "bundlePath", "executable", "policy", "icon"}, w);
    }
    std::optional<std::string> bundleID;
    if (r.has(a, "bundleID")) bundleID = r.string(a.at("bundleID"), dot(w, "bundleID"));
    ReadApplication read;
    read.app = SimulatedWorkspace::described(bundleID, r.string(r.member(a, "name", w), dot(w, "name")));
    if (r.has(a, "bundlePath")) read.app.bundlePath = r.string(a.at("bundlePath"), dot(w, "bundlePath"));
    if (r.has(a, "executable")) read.app.executablePath = r.string(a.at("executable"), dot(w, "executable"));
    if (r.has(a, "policy")) read.app.activationPolicy = readPolicy(r, a.at("policy"), dot(w, "policy"));
    // Unless "icon" says otherwise, an application has an icon only when it has a bundle path.
    // described gives one to every application with a bundleID, so a name with a bundleID gets an
    // icon, and a name alone gets none.
    read.hasIcon = read.app.bundlePath.has_value();
    if (r.has(a, "icon")) read.hasIcon = r.boolean(a.at("icon"), dot(w, "icon"));
    return read;
}

// What runs on a freshly started machine.
std::vector<ReadApplication> defaultApplications() {
    auto finder = SimulatedWorkspace::described("com.apple.finder", "Finder");
    finder.bundlePath = "/System/Library/CoreServices/Finder.app";
    finder.executablePath = *finder.bundlePath + "/Contents/MacOS/Finder";
    auto dock = SimulatedWorkspace::described("com.apple.dock", "Dock");
    dock.bundlePath = "/System/Library/CoreServices/Dock.app";
    dock.executablePath = *dock.bundlePath + "/Contents/MacOS/Dock";
    dock.activationPolicy = workspace::ActivationPolicy::accessory;
    auto uiServer = SimulatedWorkspace::described("com.apple.systemuiserver", "SystemUIServer");
    uiServer.bundlePath = "/System/Library/CoreServices/SystemUIServer.app";
    uiServer.executablePath = *uiServer.bundlePath + "/Contents/MacOS/SystemUIServer";
    uiServer.activationPolicy = workspace::ActivationPolicy::accessory;
    // ssh-agent has no bundle identifier, so described makes it a prohibited process under
    // /usr/bin, and it is listed without an icon.
    return {{finder, true}, {dock, true}, {uiServer, true}, {SimulatedWorkspace::described(std::nullopt, "ssh-agent"), false}};
}

// A plain tile: a rounded square in a colour of the name's own, its initial on it.
QImage tileIcon(const std::string& name) {
    constexpr int side = 64;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The hash depends only on the name's bytes, so a name always gets the same hue: hash % 360
    // gives the hue in degrees.
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : name) hash = (hash ^ c) * 16777619u;
    const QColor base = QColor::fromHsvF(double(hash % 360) / 360.0, 0.55, 0.85);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, side);
    fill.setColorAt(0, base.lighter(118));
    fill.setColorAt(1, base.darker(112));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(4, 4, side - 8, side - 8), 13, 13);
    // An empty name gives an empty initial, which draws a plain tile.
    const QString text = QString::fromStdString(name).left(1).toUpper();
    QFont font;
    font.setPixelSize(34);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(4, 4, side - 8, side - 8), Qt::AlignCenter, text);
    return image;
}

}  // namespace

// mac is dereferenced here for its clock, so it must not be null.
SimulatedWorkspace::SimulatedWorkspace(std::shared_ptr<SimulatedMac> mac) : mac_(std::move(mac)), clock_(mac_->clock()) {}

workspace::RunningApplication SimulatedWorkspace::described(std::optional<std::string> bundleID, std::string name) {
    workspace::RunningApplication app;
    app.bundleIdentifier = std::move(bundleID);
    if (app.bundleIdentifier) {
        // For example, ("com.x", "Mail") gives /Applications/Mail.app with the executable
        // /Applications/Mail.app/Contents/MacOS/Mail and a regular policy.
        app.bundlePath = "/Applications/" + name + ".app";
        app.executablePath = *app.bundlePath + "/Contents/MacOS/" + name;
        app.activationPolicy = workspace::ActivationPolicy::regular;
    } else {
        app.executablePath = "/usr/bin/" + name;
        app.activationPolicy = workspace::ActivationPolicy::prohibited;
    }
    app.localizedName = std::move(name);
    return app;
}

std::shared_ptr<SimulatedWorkspace> SimulatedWorkspace::make(std::shared_ptr<SimulatedMac> mac,
                                                             const nlohmann::json* scenarioSection,
                                                             std::string_view scenarioOrigin) {
    // The shared_ptr has to exist before schedule runs, because schedule takes a weak pointer from
    // it.
    auto ws = std::shared_ptr<SimulatedWorkspace>(new SimulatedWorkspace(std::move(mac)));
    std::vector<ReadApplication> running = defaultApplications();

    if (scenarioSection && !scenarioSection->is_null()) {
        const json::Reader r{std::string(scenarioOrigin)};
        const auto& section = r.object(*scenarioSection, "workspace");
        r.onlyKeys(section, {"running", "events"}, "workspace");
        if (r.has(section, "running")) {
            // A scenario's running list replaces the default one entirely, so an empty list starts
            // with nothing running.
            running.clear();
            const auto& list = r.array(section.at("running"), "workspace.running");
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string w = at("workspace.running", i);
                running.push_back(readApplication(r, r.object(list[i], w), w, false));
            }
        }
        if (r.has(section, "events")) {
            // Event times are seconds since the machine started, and each deadline is now plus the
            // time still to go. For example, an event at 10 s on a machine that is 4 s old is due
            // 6 s from now, and one already past is due at once.
            const Instant now = ws->clock_->now();
            const double elapsed = ws->mac_->elapsedSeconds();
            const auto& list = r.array(section.at("events"), "workspace.events");
            double last = 0;
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string w = at("workspace.events", i);
                const auto& e = r.object(list[i], w);
                const double t = r.eventTime(e, w, last);
                Event ev;
                ev.deadline = now + durationFromSeconds(t - elapsed);
                const std::string action = r.string(r.member(e, "action", w), dot(w, "action"));
                if (action == "launch") {
                    ev.action = Action::launch;
                    ReadApplication read = readApplication(r, e, w, true);
                    ev.app = std::move(read.app);
                    ev.hasIcon = read.hasIcon;
                } else if (action == "terminate") {
                    r.onlyKeys(e, {"at", "action", "bundleID", "pid"}, w);
                    ev.action = Action::terminate;
                    // Exactly one of the two keys must be given; both or neither fails.
                    if (r.has(e, "bundleID") == r.has(e, "pid")) {
                        r.fail(w, "terminate names either a \"bundleID\" or a \"pid\"");
                    }
                    if (r.has(e, "bundleID")) ev.bundleID = r.string(e.at("bundleID"), dot(w, "bundleID"));
                    // A pid must lie between 1 and INT32_MAX.
                    if (r.has(e, "pid")) ev.pid = r.integer(e.at("pid"), dot(w, "pid"), 1, INT32_MAX);
                } else {
                    r.fail(dot(w, "action"), "unknown action \"" + action + "\" (launch, terminate)");
                }
                ws->events_.push_back(std::move(ev));
            }
        }
    }
    // Identifiers are handed out in list order before any event runs, so launches from events
    // always get higher identifiers than the starting list.
    for (auto& read : running) {
        read.app.processIdentifier = ws->nextPid_++;
        ws->hasIcon_[read.app.processIdentifier] = read.hasIcon;
        ws->running_.push_back(std::move(read.app));
    }
    ws->schedule();
    // Events already due at creation are applied here, so the first read sees them without waiting
    // for a timer.
    ws->applyDue();
    return ws;
}

SimulatedWorkspace::~SimulatedWorkspace() {
    // Only ManualClock waiters are cancelled. A real-clock timer holds just a weak pointer and
    // does nothing once the workspace is gone.
    if (ManualClock* manual = clock_->asManual()) {
        for (const auto id : waiters_) manual->cancel(id);
    }
}

void SimulatedWorkspace::schedule() {
    std::weak_ptr<SimulatedWorkspace> weak = weak_from_this();
    for (const Event& e : events_) {
        if (ManualClock* manual = clock_->asManual()) {
            // Registered while no lock of ours is held: a due waiter runs at once.
            waiters_.push_back(manual->addWaiter(e.deadline, [weak] {
                if (auto self = weak.lock()) self->applyDue();
            }));
        } else {
            // One millisecond is added so that, after rounding down, the timer fires no earlier
            // than the deadline. The delay is held between 0 and INT32_MAX, and the timer is
            // started from a task posted to the main thread.
            const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(e.deadline - clock_->now());
            const int ms = static_cast<int>(std::clamp<long long>(remaining.count() + 1, 0, INT32_MAX));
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
        // Events apply in list order and the loop stops at the first one not yet due. Because
        // nextEvent_ advances, each event applies once, however many waiters or reads call here.
        while (nextEvent_ < events_.size() && events_[nextEvent_].deadline <= now) {
            if (auto n = applyLocked(events_[nextEvent_++])) notices.push_back(std::move(*n));
        }
    }
    // Posting after the lock is released lets an observer call back into the workspace without
    // blocking on mutex_.
    for (const auto& n : notices) center_.post(n);
}

std::optional<workspace::Notification> SimulatedWorkspace::applyLocked(const Event& e) {
    if (e.action == Action::launch) {
        workspace::RunningApplication app = e.app;
        // A launch always takes a fresh identifier, whatever identifier e.app already carries.
        app.processIdentifier = nextPid_++;
        hasIcon_[app.processIdentifier] = e.hasIcon;
        running_.push_back(app);
        return workspace::Notification{std::string(workspace::kDidLaunchApplicationNotification), std::move(app)};
    }
    std::optional<std::string_view> id;
    if (e.bundleID) id = *e.bundleID;
    auto gone = removeLocked(e.pid, id);
    // A terminate that matches nothing changes nothing and posts nothing.
    if (!gone) return std::nullopt;
    return workspace::Notification{std::string(workspace::kDidTerminateApplicationNotification), std::move(*gone)};
}

std::optional<workspace::RunningApplication> SimulatedWorkspace::removeLocked(
    std::optional<std::int64_t> pid, std::optional<std::string_view> bundleID) {
    // The search starts from the newest entry, so with several instances of a bundle ID the most
    // recently launched one goes. A pid, when given, is used instead of the bundle ID.
    for (auto it = running_.rbegin(); it != running_.rend(); ++it) {
        const bool match = pid ? it->processIdentifier == *pid
                               : (bundleID && it->bundleIdentifier && *it->bundleIdentifier == *bundleID);
        if (match) {
            workspace::RunningApplication app = std::move(*it);
            hasIcon_.erase(app.processIdentifier);
            icons_.erase(app.processIdentifier);
            // std::next(it).base() is the forward iterator to the element it points at.
            running_.erase(std::next(it).base());
            return app;
        }
    }
    return std::nullopt;
}

std::vector<workspace::RunningApplication> SimulatedWorkspace::runningApplications() {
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
    // An application launched by name has an icon exactly when it has a bundle ID.
    const bool hasIcon = bundleID.has_value();
    return launch(described(std::move(bundleID), std::move(name)), hasIcon);
}

std::int64_t SimulatedWorkspace::launch(workspace::RunningApplication app, bool hasIcon) {
    applyDue();
    workspace::Notification notice;
    {
        std::lock_guard lock(mutex_);
        Event e;
        e.action = Action::launch;
        e.app = std::move(app);
        e.hasIcon = hasIcon;
        // applyLocked returns a notification for every launch, so this holds a value.
        notice = *applyLocked(e);
    }
    center_.post(notice);
    // The notice still holds the launched application, which carries its new identifier.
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
        notice = applyLocked(e);
    }
    if (notice) center_.post(*notice);
    return notice.has_value();
}

void SimulatedWorkspace::post(const workspace::Notification& notification) { center_.post(notification); }

std::optional<workspace::RunningApplication> SimulatedWorkspace::runningApplication(std::int64_t pid) {
    applyDue();
    std::lock_guard lock(mutex_);
    for (const auto& app : running_) {
        if (app.processIdentifier == pid) return app;
    }
    return std::nullopt;
}

QImage SimulatedWorkspace::applicationIcon(std::int64_t pid) {
    // Drawing text needs the GUI application's fonts, on its thread.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Off the GUI thread, or without a GUI application, an empty image is returned instead of
    // drawing.
    if (gui == nullptr || QThread::currentThread() != gui->thread()) return {};
    std::optional<std::string> name;
    {
        std::lock_guard lock(mutex_);
        if (const auto it = icons_.find(pid); it != icons_.end()) return it->second;
        const auto has = hasIcon_.find(pid);
        if (has == hasIcon_.end() || !has->second) return {};
        for (const auto& app : running_) {
            if (app.processIdentifier == pid) name = app.localizedName;
        }
    }
    // The process was terminated, or never listed, so there is no name to draw.
    if (!name) return {};
    // The tile is drawn with the lock released. It is cached only if the process is still listed,
    // because a terminate in the meantime erases its hasIcon_ entry.
    QImage icon = tileIcon(*name);
    std::lock_guard lock(mutex_);
    if (hasIcon_.contains(pid)) icons_[pid] = icon;
    return icon;
}

bool SimulatedWorkspace::requestQuit(std::int64_t pid) {
    {
        std::lock_guard lock(mutex_);
        // Every request is recorded, duplicates included, even for a pid that is not running.
        quitRequests_.push_back(pid);
    }
    // An ordinary application quits when asked.
    return terminate(pid);
}

std::vector<std::int64_t> SimulatedWorkspace::quitRequests() const {
    // Returns a copy, so later requests do not change a list already returned.
    std::lock_guard lock(mutex_);
    return quitRequests_;
}

}  // namespace brevanto::sim
