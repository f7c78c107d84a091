/*
 * Simulates the privileged helper daemon and wires a whole simulated helper around it.
 * SimulatedHelperDaemon mimics launchd: while loaded and accepting it keeps one numbered instance,
 * launching on demand, and crashes or unloads end that instance and report it to the XPC runtime.
 * Messages arrive through deliver, which snapshots the faults in force and posts the work to the
 * daemon's context; handle applies latency, no-reply and ordering, and answer turns each selector
 * into calls on a HelperDaemonBackend such as SimulatedMacFans. SimulatedHelper::start builds
 * service management, the XPC runtime and the daemon, then lets the plist's status drive whether
 * the daemon is loaded.
 */
#include "Platform/Foundation/Log.h"

#include "Simulated/SimulatedHelperDaemon.h"

#include "BrevantoShared/BrevantoXPCProtocol.h"
#include "BrevantoShared/HelperConstants.h"
#include "Platform/Foundation/Format.h"
#include "Platform/ServiceManagement.h"
#include "Simulated/SimJson.h"
#include "Simulated/SimulatedMac.h"
#include "Simulated/SimulatedStartup.h"
#include "Simulated/SimulationError.h"
#include "Platform/Concurrency/Tasks.h"
#include "Platform/XPC.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

namespace brevanto::sim {

namespace {

// The identity used when the options supply none, built from the helper constants.
CodeSigningIdentity realDaemonIdentity() {
    return CodeSigningIdentity{true, HelperConstants::daemonLabel(), HelperConstants::teamID()};
}

// Every error the daemon itself raises carries this class's error domain; only the code and text
// vary.
XPCError daemonError(std::int64_t code, std::string description) {
    return XPCError{SimulatedHelperDaemon::errorDomain, code, std::move(description)};
}

// Answers the argument only when it exists and holds exactly type T; a missing argument or one of
// another alternative (an integer where a double is expected) yields the fallback, with no
// conversion.
template <typename T>
T argumentAt(const XPCMessage& message, std::size_t index, T fallback = T{}) {
    if (index < message.arguments.size()) {
        if (const T* v = std::get_if<T>(&message.arguments[index])) return *v;
    }
    return fallback;
}

}  // namespace

SimulatedHelperDaemon::SimulatedHelperDaemon(std::shared_ptr<HelperDaemonBackend> backend,
                                             std::shared_ptr<MonotonicClock> clock,
                                             SimulatedHelperDaemonOptions options)
    : Actor("com.brevanto.SMCService"),
      backend_(std::move(backend)),
      clock_(std::move(clock)),
      identity_(options.identity.value_or(realDaemonIdentity())),
      version_(std::move(options.version)),
      faults_(std::move(options.faults)) {}

// Order matters: accepting_ is cleared and the instance taken under the lock first, so deliver
// drops anything new; then the instance and lifetime tokens are cancelled to wake sleeping tasks,
// and only then is the actor stopped. The ended instance is not reported to the runtime here.
SimulatedHelperDaemon::~SimulatedHelperDaemon() {
    std::optional<Instance> ended;
    {
        std::lock_guard lock(mutex_);
        accepting_ = false;
        ended = std::move(instance_);
        instance_.reset();
    }
    if (ended) ended->token.cancel();
    lifetime_.cancel();
    // Let the cancelled replies and schedules end on the daemon's thread.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Polls the tracked tasks every millisecond and gives up after two seconds, so one task that
    // never finishes cannot block destruction indefinitely.
    for (;;) {
        bool running = false;
        {
            std::lock_guard lock(mutex_);
            for (const auto& task : tasks_) running = running || !task.isFinished();
        }
        if (!running || std::chrono::steady_clock::now() > giveUp) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stopActor();
}

// Needs the daemon to be owned by a shared_ptr because of shared_from_this. The runtime and name
// are stored first so tellEnded can report ended instances once the service is registered;
// tellEnded locks runtime_ to reach the runtime.
void SimulatedHelperDaemon::attach(const std::shared_ptr<SimulatedXPCServices>& runtime, std::string machServiceName) {
    {
        std::lock_guard lock(mutex_);
        runtime_ = runtime;
        serviceName_ = machServiceName;
    }
    runtime->registerProxyType(std::string(BrevantoXPCProtocol::protocolName), makeBrevantoXPCProxy);
    runtime->registerService(machServiceName, shared_from_this());
}

// The handle is created outside the lock; finished handles are pruned on each spawn so tasks_ only
// holds work the destructor may still have to wait for.
template <typename F>
void SimulatedHelperDaemon::spawnTracked(F&& body) {
    TaskHandle handle = spawnOnActor(std::forward<F>(body));
    std::lock_guard lock(mutex_);
    std::erase_if(tasks_, [](const TaskHandle& t) { return t.isFinished(); });
    tasks_.push_back(std::move(handle));
}

// ---- launchd ----------------------------------------------------------------------

void SimulatedHelperDaemon::launchLocked() {
    // Instance numbers equal the launch count, so the first launch is 1 and no number repeats;
    // each instance gets a fresh token, so cancelling an ended one never touches its successor.
    ++launches_;
    instance_ = Instance{launches_, clock_->now(), CancellationToken{}};
}

// Copies the runtime and name under the lock and calls out after releasing it; nothing happens
// when no runtime was attached or it is gone.
void SimulatedHelperDaemon::tellEnded(std::uint64_t instance, bool notifyClients) {
    std::shared_ptr<SimulatedXPCServices> runtime;
    std::string name;
    {
        std::lock_guard lock(mutex_);
        runtime = runtime_.lock();
        name = serviceName_;
    }
    if (runtime) runtime->serviceInstanceEnded(name, instance, notifyClients);
}

// Setting the same value again is a no-op. Loading launches only when nothing runs and the daemon
// still accepts; unloading ends the instance, cancels its token outside the lock and always
// notifies clients.
void SimulatedHelperDaemon::setLoaded(bool loaded) {
    std::optional<Instance> ended;
    {
        std::lock_guard lock(mutex_);
        if (loaded_ == loaded) return;
        loaded_ = loaded;
        if (loaded) {
            if (!instance_ && accepting_) launchLocked();
        } else {
            ended = std::move(instance_);
            instance_.reset();
        }
    }
    if (ended) {
        ended->token.cancel();
        tellEnded(ended->number, true);
    }
}

bool SimulatedHelperDaemon::isLoaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

bool SimulatedHelperDaemon::isRunning() const {
    std::lock_guard lock(mutex_);
    return instance_.has_value();
}

// Ends the current instance and, if still loaded and accepting, relaunches at once, so after a
// crash of instance 3 the next is 4. With nothing running no end is reported, yet a relaunch may
// still happen.
void SimulatedHelperDaemon::crash(bool notifyClients) {
    std::optional<Instance> ended;
    {
        std::lock_guard lock(mutex_);
        ended = std::move(instance_);
        instance_.reset();
        if (loaded_ && accepting_) launchLocked();
    }
    if (ended) {
        ended->token.cancel();
        tellEnded(ended->number, notifyClients);
    }
}

// Times are seconds after origin and are sorted so each sleep waits for the next later point: {5,
// 2} crashes at 2 and then at 5. The lifetime token is copied so the destructor's cancel reaches
// the schedule; a false answer from sleepUntil ends it.
void SimulatedHelperDaemon::scheduleCrashes(std::vector<double> seconds, Instant origin) {
    std::sort(seconds.begin(), seconds.end());
    CancellationToken lifetime;
    {
        std::lock_guard lock(mutex_);
        lifetime = lifetime_;
    }
    spawnTracked([this, seconds = std::move(seconds), origin, lifetime]() -> QCoro::Task<void> {
        for (const double at : seconds) {
            if (!co_await sleepUntil(origin + durationFromSeconds(at), *clock_, lifetime)) co_return;
            crash(true);
        }
    });
}

// The on-demand launch of a connection: no instance while unloaded or shutting down, otherwise the
// running one or a new one.
std::optional<std::uint64_t> SimulatedHelperDaemon::launchIfNeeded() {
    std::lock_guard lock(mutex_);
    if (!loaded_ || !accepting_) return std::nullopt;
    if (!instance_) launchLocked();
    return instance_->number;
}

// Lets delayed replies tell whether the instance that received their message has since ended.
bool SimulatedHelperDaemon::instanceIsCurrent(std::uint64_t instance) const {
    std::lock_guard lock(mutex_);
    return instance_ && instance_->number == instance;
}

// ---- faults and observation ----------------------------------------------------------

void SimulatedHelperDaemon::setFaults(HelperDaemonFaults faults) {
    std::lock_guard lock(mutex_);
    faults_ = std::move(faults);
}

HelperDaemonFaults SimulatedHelperDaemon::faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

void SimulatedHelperDaemon::setLatency(double seconds) {
    std::lock_guard lock(mutex_);
    // Negative values become 0 and non-finite ones (NaN, infinity) also become 0.
    faults_.latencySeconds = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
}

void SimulatedHelperDaemon::setNoReply(bool noReply) {
    std::lock_guard lock(mutex_);
    faults_.noReply = noReply;
}

void SimulatedHelperDaemon::setErrorReply(std::optional<XPCError> error) {
    std::lock_guard lock(mutex_);
    faults_.errorReply = std::move(error);
}

void SimulatedHelperDaemon::setVersion(std::string version) {
    std::lock_guard lock(mutex_);
    version_ = std::move(version);
}

std::uint64_t SimulatedHelperDaemon::launchCount() const {
    std::lock_guard lock(mutex_);
    return launches_;
}

double SimulatedHelperDaemon::uptime() const {
    std::lock_guard lock(mutex_);
    // Zero while no instance runs; otherwise seconds since the current instance launched, so it
    // restarts after every crash.
    return instance_ ? seconds(clock_->now() - instance_->launchedAt) : 0.0;
}

std::size_t SimulatedHelperDaemon::messagesReceived(std::string_view selector) const {
    std::lock_guard lock(mutex_);
    const auto it = received_.find(selector);
    // A selector never received counts as zero.
    return it == received_.end() ? 0 : it->second;
}

std::size_t SimulatedHelperDaemon::messagesReceived() const {
    std::lock_guard lock(mutex_);
    std::size_t total = 0;
    for (const auto& [selector, count] : received_) total += count;
    return total;
}

std::size_t SimulatedHelperDaemon::repliesSent() const {
    std::lock_guard lock(mutex_);
    return replies_;
}

// ---- messages --------------------------------------------------------------------------

CodeSigningIdentity SimulatedHelperDaemon::codeSigningIdentity() const { return identity_; }

std::string SimulatedHelperDaemon::exportedProtocol() const { return std::string(BrevantoXPCProtocol::protocolName); }

void SimulatedHelperDaemon::deliver(std::uint64_t instance, XPCMessage message, XPCReplySink reply) {
    // The arrival time is read before taking the lock, so configured latency counts from arrival
    // rather than from when the actor runs the work.
    const Instant receivedAt = clock_->now();
    std::lock_guard lock(mutex_);
    // Messages for an ended or different instance are dropped silently and are not counted.
    if (!accepting_ || !instance_ || instance_->number != instance) return;
    ++received_[message.selector];
    // The faults in force when the message arrives decide its answer.
    // Posted under the lock: the destructor stops accepting before the thread ends.
    postTo(context(), [this, instance, message = std::move(message), reply = std::move(reply), receivedAt,
                       faults = faults_]() mutable {
        handle(instance, std::move(message), std::move(reply), receivedAt, faults);
    });
}

// Runs on the daemon's context with the faults as they were on arrival. The instance is checked
// again because it may have ended between posting and running.
void SimulatedHelperDaemon::handle(std::uint64_t instance, XPCMessage message, XPCReplySink reply,
                                   Instant receivedAt, const HelperDaemonFaults& faults) {
    CancellationToken token;
    std::shared_ptr<FirstWinsGuard<void>> earlier;
    {
        std::lock_guard lock(mutex_);
        if (!instance_ || instance_->number != instance) return;
        token = instance_->token;
        // A delayed reply still unresolved becomes the one this message must wait behind.
        if (lastDelayed_ && !lastDelayed_->isClaimed()) earlier = lastDelayed_;
    }
    // With noReply the reply sink is dropped without being called.
    if (faults.noReply) return;
    // Replies only if the receiving instance is still current; the reply is counted even when the
    // sink is empty.
    auto respond = [this, instance](const XPCMessage& m, const XPCReplySink& sink) {
        if (!instanceIsCurrent(instance)) return;
        auto values = answer(m);
        {
            std::lock_guard lock(mutex_);
            ++replies_;
        }
        if (sink) sink(std::move(values));
    };
    // The immediate path is allowed only with no latency and no pending delayed reply; otherwise
    // an instant answer would overtake an earlier delayed one.
    if (faults.latencySeconds <= 0 && !earlier) {
        respond(message, reply);
        return;
    }
    // Replies leave in the order the messages came, as from the daemon's
    // serial queue: each delayed one also waits for the one before it.
    auto answered = FirstWinsGuard<void>::create();
    {
        std::lock_guard lock(mutex_);
        lastDelayed_ = answered;
    }
    // Example: message A arrives at t=0 with 2 s latency, latency is then set to 0 and B arrives
    // at t=1; B's due time has passed, but it waits on A's guard and is sent just after A at t=2.
    const Instant due = receivedAt + durationFromSeconds(faults.latencySeconds);
    spawnTracked([this, due, token, respond, earlier, answered, message = std::move(message),
                  reply = std::move(reply)]() -> QCoro::Task<void> {
        bool send = co_await sleepUntil(due, *clock_, token);
        if (send && earlier) {
            try {
                co_await earlier->wait();
            } catch (const CancellationError&) {
                send = false;  // the daemon is going away
            }
        }
        if (send) respond(message, reply);
        // Resolved even when nothing was sent, so the replies queued behind this one never wait
        // forever.
        answered->resolve();
    });
}

// Answers the reply values for a selector: set-target gives the applied RPM then an error or empty
// value, the other control selectors one error or empty value, and unknown selectors no values.
// errorReply is read from the current faults here, not from the arrival snapshot, and never
// affects heartbeat or version.
std::vector<XPCValue> SimulatedHelperDaemon::answer(const XPCMessage& message) {
    std::optional<XPCError> errorReply;
    std::string version;
    {
        std::lock_guard lock(mutex_);
        errorReply = faults_.errorReply;
        version = version_;
    }
    const std::string& selector = message.selector;
    if (selector == BrevantoXPCProtocol::setTargetRPMSelector) {
        if (errorReply) return {0.0, *errorReply};
        return setTarget(argumentAt<std::int64_t>(message, 0, -1), argumentAt<double>(message, 1, std::nan("")));
    }
    if (selector == BrevantoXPCProtocol::setManualControlSelector) {
        if (errorReply) return {*errorReply};
        const auto fan = argumentAt<std::int64_t>(message, 0, -1);
        if (fan < 0 || fan >= backend_->fanCount()) {
            return {daemonError(fanIndexErrorCode, "fan index " + std::to_string(fan) + " out of range")};
        }
        // Forced mode comes with a target; switching it off hands the fan back.
        if (argumentAt<bool>(message, 1, false)) return {std::monostate{}};
        if (!backend_->setFanAutomatic(static_cast<int>(fan))) return {daemonError(smcErrorCode, "SMC write failed")};
        return {std::monostate{}};
    }
    if (selector == BrevantoXPCProtocol::restoreAutomaticControlSelector) {
        if (errorReply) return {*errorReply};
        if (!backend_->restoreAutomatic()) return {daemonError(smcErrorCode, "SMC write failed")};
        return {std::monostate{}};
    }
    if (selector == BrevantoXPCProtocol::heartbeatSelector) return {uptime()};
    if (selector == BrevantoXPCProtocol::helperVersionSelector) return {version};
    return {};
}

// Checks run in order: fan index, finite target, usable bounds, then the write. The target is
// clamped into the bounds: with 1200 to 6000, a request of 8000 applies 6000 and 500 applies 1200;
// the clamped value is what the reply reports.
std::vector<XPCValue> SimulatedHelperDaemon::setTarget(std::int64_t fan, double rpm) {
    if (fan < 0 || fan >= backend_->fanCount()) {
        return {0.0, daemonError(fanIndexErrorCode, "fan index " + std::to_string(fan) + " out of range")};
    }
    if (!std::isfinite(rpm)) return {0.0, daemonError(invalidTargetErrorCode, "invalid target RPM")};
    const auto bounds = backend_->fanBounds(static_cast<int>(fan));
    // Bounds are unusable when missing, non-finite, or inverted with maximum below minimum.
    if (!bounds || !std::isfinite(bounds->minimum) || !std::isfinite(bounds->maximum) ||
        bounds->maximum < bounds->minimum) {
        return {0.0, daemonError(boundsErrorCode, "fan limits unavailable")};
    }
    const double applied = std::min(std::max(rpm, bounds->minimum), bounds->maximum);
    if (!backend_->setFanTarget(static_cast<int>(fan), applied)) {
        return {0.0, daemonError(smcErrorCode, "SMC write failed")};
    }
    return {applied, std::monostate{}};
}

// ---- the simulated Mac's fans ------------------------------------------------------------------

SimulatedMacFans::SimulatedMacFans(std::shared_ptr<SimulatedMac> mac) : mac_(std::move(mac)) {}

int SimulatedMacFans::fanCount() { return mac_->fanCount(); }

// A SimulationError from the simulated Mac becomes no bounds, which setTarget reports with
// boundsErrorCode.
std::optional<HelperDaemonBackend::Bounds> SimulatedMacFans::fanBounds(int fan) {
    try {
        const FanReading reading = mac_->fan(fan);
        return Bounds{reading.minimumRPM, reading.maximumRPM};
    } catch (const SimulationError&) {
        return std::nullopt;
    }
}

// Each write reports only whether the simulated Mac's result was ok.
bool SimulatedMacFans::setFanTarget(int fan, double rpm) { return mac_->setFanForced(fan, rpm).ok(); }

bool SimulatedMacFans::setFanAutomatic(int fan) { return mac_->setFanAutomatic(fan).ok(); }

bool SimulatedMacFans::restoreAutomatic() { return mac_->restoreAutomatic().ok(); }

// ---- the whole simulated helper -------------------------------------------------------------

SimulatedHelperOptions SimulatedHelperOptions::fromScenario(const nlohmann::json& scenarioDocument) {
    // A document that is not an object, or has no "helper" member, gives default options; any
    // unknown key in the member is an error.
    SimulatedHelperOptions options;
    if (!scenarioDocument.is_object() || !scenarioDocument.contains("helper")) return options;
    const auto& helper = scenarioDocument.at("helper");
    // Builds messages such as scenario member "helper.latency": expected seconds from 0 to the
    // maximum.
    auto fail = [](const std::string& where, const std::string& what) {
        throw SimulationError("scenario member \"helper" + (where.empty() ? "" : "." + where) + "\": " + what);
    };
    if (!helper.is_object()) fail("", "expected an object");
    for (const auto& [key, value] : helper.items()) {
        if (key == "version") {
            if (!value.is_string() || value.get<std::string>().empty()) fail(key, "expected a version text");
            options.version = value.get<std::string>();
        } else if (key == "latency") {
            if (!value.is_number() || !(value.get<double>() >= 0 && value.get<double>() <= json::range::maxLatency)) {
                fail(key, "expected seconds from 0 to " + Format::shortest(json::range::maxLatency));
            }
            options.faults.latencySeconds = value.get<double>();
        } else if (key == "noReply") {
            if (!value.is_boolean()) fail(key, "expected true or false");
            options.faults.noReply = value.get<bool>();
        } else if (key == "errorReply") {
            if (!value.is_object() || !value.contains("description") || !value.at("description").is_string()) {
                fail(key, "expected {\"domain\", \"code\", \"description\"}");
            }
            // The domain defaults to the daemon's own and the code to 1 unless given.
            XPCError error{SimulatedHelperDaemon::errorDomain, 1, value.at("description").get<std::string>()};
            if (value.contains("domain")) {
                if (!value.at("domain").is_string()) fail(key + ".domain", "expected a text");
                error.domain = value.at("domain").get<std::string>();
            }
            if (value.contains("code")) {
                if (!value.at("code").is_number_integer()) fail(key + ".code", "expected an integer");
                error.code = value.at("code").get<std::int64_t>();
            }
            options.faults.errorReply = std::move(error);
        } else if (key == "crashAt") {
            if (!value.is_array()) fail(key, "expected a list of seconds");
            for (const auto& at : value) {
                if (!at.is_number() || !(at.get<double>() >= 0 && at.get<double>() <= json::range::maxSeconds)) {
                    fail(key, "expected seconds from 0 to " + Format::shortest(json::range::maxSeconds));
                }
                options.crashTimes.push_back(at.get<double>());
            }
        } else if (key == "approvalRequired") {
            if (!value.is_boolean()) fail(key, "expected true or false");
            options.approvalRequired = value.get<bool>();
        } else if (key == "registrationFails") {
            if (!value.is_boolean()) fail(key, "expected true or false");
            options.registrationFails = value.get<bool>();
        } else if (key == "status") {
            const auto status = value.is_string() ? statusFromName(value.get<std::string>()) : std::nullopt;
            if (!status) fail(key, "expected notRegistered, requiresApproval or enabled");
            options.initialStatus = status;
        } else {
            fail(key, "unknown option");
        }
    }
    return options;
}

SimulatedHelperOptions SimulatedHelperOptions::fromScenario(const Scenario& scenario) {
    try {
        return fromScenario(scenario.document);
    } catch (const SimulationError& e) {
        // Prefixes the scenario's origin so the message names which scenario failed.
        throw SimulationError(scenario.origin + ": " + e.what());
    }
}

// Order matters: the daemon is attached to the XPC runtime before it is first loaded, so ended
// instances can be reported; the initial status is set before the observer exists, so the explicit
// setLoaded below applies it. Crash times count from the clock's reading at start.
SimulatedHelper SimulatedHelper::start(std::shared_ptr<HelperDaemonBackend> backend,
                                       std::shared_ptr<MonotonicClock> clock, SimulatedHelperOptions options) {
    SimulatedServiceManagementOptions management;
    management.approvalRequired = options.approvalRequired;
    if (options.registrationFails) management.registrationFailure = ServiceManagementErrors::operationNotPermitted();
    management.stateFile = options.stateFile;

    SimulatedHelper helper;
    helper.serviceManagement = std::make_shared<SimulatedServiceManagement>(std::move(management));
    const std::string plist = HelperConstants::daemonPlistName();
    if (options.initialStatus) helper.serviceManagement->setStatus(plist, *options.initialStatus);

    helper.xpc = std::make_shared<SimulatedXPCServices>();
    SimulatedHelperDaemonOptions daemonOptions;
    daemonOptions.version = options.version;
    daemonOptions.identity = options.identity;
    daemonOptions.faults = options.faults;
    helper.daemon = std::make_shared<SimulatedHelperDaemon>(std::move(backend), clock, std::move(daemonOptions));
    helper.daemon->attach(helper.xpc, HelperConstants::machServiceName());

    helper.serviceManagement->setStatusObserver(
        [daemon = std::weak_ptr(helper.daemon), plist](const std::string& name, SMAppServiceStatus status) {
            if (name != plist) return;
            if (auto d = daemon.lock()) d->setLoaded(status == SMAppServiceStatus::enabled);
        });
    helper.daemon->setLoaded(helper.serviceManagement->status(plist) == SMAppServiceStatus::enabled);
    if (!options.crashTimes.empty()) helper.daemon->scheduleCrashes(options.crashTimes, clock->now());
    return helper;
}

SimulatedHelper SimulatedHelper::startOn(const SimulatedMacStart& machine) {
    // Uses the service management's default state file.
    return startOn(machine, SimulatedServiceManagement::defaultStateFile());
}

SimulatedHelper SimulatedHelper::startOn(const SimulatedMacStart& machine,
                                         std::optional<std::filesystem::path> stateFile) {
    // Without a scenario the helper starts with default options; the state file given here
    // overrides any from the scenario options.
    SimulatedHelperOptions options =
        machine.scenario ? SimulatedHelperOptions::fromScenario(*machine.scenario) : SimulatedHelperOptions{};
    options.stateFile = std::move(stateFile);
    return start(std::make_shared<SimulatedMacFans>(machine.mac), machine.mac->clock(), std::move(options));
}

// Installs this helper's XPC services and service management as the backends of the xpc and
// servicemanagement layers; uninstall passes nullptr to both.
void SimulatedHelper::install() const {
    xpc::installServices(xpc);
    servicemanagement::installBackend(serviceManagement);
}

void SimulatedHelper::uninstall() {
    xpc::installServices(nullptr);
    servicemanagement::installBackend(nullptr);
}

}  // namespace brevanto::sim
