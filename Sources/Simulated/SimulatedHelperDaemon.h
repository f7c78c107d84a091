#pragma once
// The simulated privileged helper daemon. It runs in this process on a thread
// of its own behind the simulated XPC, as a launchd job that runs while its
// registration is enabled and is relaunched at once when it crashes. It
// applies a fan target through the SMC's privileged path — checks the fan
// index, clamps the target to the fan's minimum and maximum, sets forced mode
// and the target — and replies with the RPM it applied; it hands every fan
// back to automatic control; it answers heartbeat with its uptime (counted
// from its latest launch) and its version.
//
// Faults for tests and scenarios: reply latency, no reply at all, an error
// reply to fan writes and restores, a crash (with relaunch), an outdated
// version; with the simulated service management, approval needed and a
// failing registration.
//
// Log.h comes first: it has a member named like Qt's `emit` keyword macro.
#include "Platform/Foundation/Log.h"

#include "Platform/Concurrency/Actor.h"
#include "Platform/Concurrency/Cancellation.h"
#include "Platform/Concurrency/FirstWinsGuard.h"
#include "Platform/Foundation/Clock.h"
#include "Simulated/SimulatedServiceManagement.h"
#include "Simulated/SimulatedXPC.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brevanto::sim {

class SimulatedMac;
struct SimulatedMacStart;
struct Scenario;

// The SMC as the daemon reaches it: through the privileged client.
class HelperDaemonBackend {
public:
    struct Bounds {
        double minimum;
        double maximum;
    };

    virtual ~HelperDaemonBackend() = default;
    virtual int fanCount() = 0;
    // None when the fan's limits cannot be read.
    virtual std::optional<Bounds> fanBounds(int fan) = 0;
    // Forced mode and the target; false when the SMC refused.
    virtual bool setFanTarget(int fan, double rpm) = 0;
    // One fan back to automatic control.
    virtual bool setFanAutomatic(int fan) = 0;
    // Every fan back to automatic control.
    virtual bool restoreAutomatic() = 0;
};

// The simulated Mac's fans through its privileged path.
class SimulatedMacFans final : public HelperDaemonBackend {
public:
    explicit SimulatedMacFans(std::shared_ptr<SimulatedMac> mac);
    int fanCount() override;
    std::optional<Bounds> fanBounds(int fan) override;
    bool setFanTarget(int fan, double rpm) override;
    bool setFanAutomatic(int fan) override;
    bool restoreAutomatic() override;

private:
    std::shared_ptr<SimulatedMac> mac_;
};

// The daemon's behaviour, changeable while it runs.
struct HelperDaemonFaults {
    double latencySeconds = 0;           // every reply comes this much later, never before an earlier one
    bool noReply = false;                // messages are taken and never answered
    std::optional<XPCError> errorReply;  // fan writes and restores answer this error
};

struct SimulatedHelperDaemonOptions {
    std::string version = "1.2.0";
    // Empty: signed as the real daemon is (the helper's identifier, the team of HelperConstants).
    std::optional<CodeSigningIdentity> identity;
    HelperDaemonFaults faults;
};

class SimulatedHelperDaemon final : public Actor,
                                    public SimulatedXPCService,
                                    public std::enable_shared_from_this<SimulatedHelperDaemon> {
public:
    // The error domain of the daemon's own replies and their codes.
    static constexpr const char* errorDomain = "com.brevanto.SMCService";
    static constexpr std::int64_t fanIndexErrorCode = 1;
    static constexpr std::int64_t invalidTargetErrorCode = 2;
    static constexpr std::int64_t boundsErrorCode = 3;
    static constexpr std::int64_t smcErrorCode = 4;

    SimulatedHelperDaemon(std::shared_ptr<HelperDaemonBackend> backend, std::shared_ptr<MonotonicClock> clock,
                          SimulatedHelperDaemonOptions options = {});
    ~SimulatedHelperDaemon() override;

    // Joins the XPC runtime as the mach service `machServiceName` (registers itself there).
    void attach(const std::shared_ptr<SimulatedXPCServices>& runtime, std::string machServiceName);

    // launchd's view: the job is loaded while the registration is enabled. A
    // loaded job runs at once; unloading ends the running instance.
    void setLoaded(bool loaded);
    bool isLoaded() const;
    bool isRunning() const;

    // ---- faults (tests and scenarios)
    void setFaults(HelperDaemonFaults faults);
    HelperDaemonFaults faults() const;
    void setLatency(double seconds);
    void setNoReply(bool noReply);
    void setErrorReply(std::optional<XPCError> error);
    void setVersion(std::string version);
    // The process dies: replies not yet sent are lost. With `notifyClients`
    // the connections that reached it are interrupted. A loaded job is
    // relaunched at once, so its uptime starts again from zero.
    void crash(bool notifyClients = true);
    // Crashes at these times (seconds on the clock after `origin`).
    void scheduleCrashes(std::vector<double> seconds, Instant origin);

    // ---- observation
    std::uint64_t launchCount() const;
    // Seconds since the running instance was launched (0 when none runs).
    double uptime() const;
    std::size_t messagesReceived(std::string_view selector) const;
    std::size_t messagesReceived() const;
    std::size_t repliesSent() const;

    // ---- SimulatedXPCService
    CodeSigningIdentity codeSigningIdentity() const override;
    bool isPrivileged() const override { return true; }
    std::string exportedProtocol() const override;
    std::optional<std::uint64_t> launchIfNeeded() override;
    void deliver(std::uint64_t instance, XPCMessage message, XPCReplySink reply) override;

private:
    struct Instance {
        std::uint64_t number;
        Instant launchedAt;
        CancellationToken token;  // cancelled when the instance ends
    };

    void handle(std::uint64_t instance, XPCMessage message, XPCReplySink reply, Instant receivedAt,
                const HelperDaemonFaults& faults);
    std::vector<XPCValue> answer(const XPCMessage& message);
    std::vector<XPCValue> setTarget(std::int64_t fan, double rpm);
    void launchLocked();
    // Ends the running instance; answers what must be told to the runtime.
    std::optional<std::uint64_t> endLocked();
    void tellEnded(std::uint64_t instance, bool notifyClients);
    bool instanceIsCurrent(std::uint64_t instance) const;
    template <typename F>
    void spawnTracked(F&& body);

    const std::shared_ptr<HelperDaemonBackend> backend_;
    const std::shared_ptr<MonotonicClock> clock_;
    const CodeSigningIdentity identity_;

    mutable std::mutex mutex_;
    bool accepting_ = true;  // false once destruction began: nothing more is posted
    std::weak_ptr<SimulatedXPCServices> runtime_;
    std::string serviceName_;
    std::string version_;
    HelperDaemonFaults faults_;
    bool loaded_ = false;
    std::optional<Instance> instance_;
    std::uint64_t launches_ = 0;
    std::map<std::string, std::size_t, std::less<>> received_;
    std::size_t replies_ = 0;
    CancellationToken lifetime_;  // cancelled on destruction
    std::vector<TaskHandle> tasks_;
    std::shared_ptr<FirstWinsGuard<void>> lastDelayed_;  // answered once the latest delayed reply left
};

// Options of the whole simulated helper: the daemon, its registration and the faults.
struct SimulatedHelperOptions {
    std::string version = "1.2.0";
    // Empty: signed as the real daemon is.
    std::optional<CodeSigningIdentity> identity;
    HelperDaemonFaults faults;
    std::vector<double> crashTimes;  // seconds after start
    bool approvalRequired = false;
    bool registrationFails = false;
    // The registration at start, written over the kept one; none keeps it.
    std::optional<SMAppServiceStatus> initialStatus;
    // Where the registration is kept; none keeps it in memory only.
    std::optional<std::filesystem::path> stateFile;

    // The "helper" member of a scenario document (options as above, all optional):
    //   "helper": {"version": "1.1.0", "latency": 0.5, "noReply": false,
    //              "errorReply": {"domain": "...", "code": 5, "description": "..."},
    //              "crashAt": [30, 90], "approvalRequired": true, "registrationFails": true,
    //              "status": "enabled"}
    // Throws SimulationError naming the fault.
    static SimulatedHelperOptions fromScenario(const nlohmann::json& scenarioDocument);
    // The same, with the scenario's file named in the message of a fault.
    static SimulatedHelperOptions fromScenario(const Scenario& scenario);
};

// The daemon, its XPC runtime and its service management, wired together:
// the daemon's job is loaded exactly while its registration is enabled.
struct SimulatedHelper {
    std::shared_ptr<SimulatedXPCServices> xpc;
    std::shared_ptr<SimulatedServiceManagement> serviceManagement;
    std::shared_ptr<SimulatedHelperDaemon> daemon;

    static SimulatedHelper start(std::shared_ptr<HelperDaemonBackend> backend, std::shared_ptr<MonotonicClock> clock,
                                 SimulatedHelperOptions options = {});
    // The helper of a started simulated Mac: its fans, the options of its
    // scenario's "helper" member, the registration kept in `stateFile` (by
    // default in the config folder). Throws SimulationError for a bad "helper"
    // member.
    static SimulatedHelper startOn(const SimulatedMacStart& machine);
    static SimulatedHelper startOn(const SimulatedMacStart& machine, std::optional<std::filesystem::path> stateFile);
    // Makes them the process's XPC and service-management backends.
    void install() const;
    // Leaves the process with no XPC or service-management backend.
    static void uninstall();
};

}  // namespace brevanto::sim
