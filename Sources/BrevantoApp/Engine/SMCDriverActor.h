#pragma once
// The one object through which the application touches the fan hardware. It
// owns the SMC read connection opened at launch, tells the engine whether fan
// control through the privileged helper daemon is possible (HelperState),
// registers and unregisters the daemon, and vets and sends fan targets and
// restore requests to it over one XPC connection.
//
// An actor: every operation runs on the driver's own thread, one at a time,
// and may interleave with others wherever it waits for the daemon. Every call
// to the daemon is bounded by the call time-out and resumes its caller exactly
// once, whichever of reply, connection error, missing proxy or time-out comes
// first. A heartbeat every 2.5 s, started by a successful handshake, notices a
// restarted daemon; a lost connection is reported through the loss handler;
// at process exit the daemon is asked, without waiting, to hand every fan back
// to automatic control, and an orderly quit waits a short while for that.
//
// Destroying the driver hands back the fans it took (the orderly quit's
// bounded restore) before the connection is torn down, unless an orderly quit
// already waited for a daemon that did not answer; every caller still waiting
// then resumes with an error (see Platform/Concurrency/Actor.h).
//
// Log.h comes first: it has a member named like Qt's `emit` keyword macro.
#include "Platform/Foundation/Log.h"

#include "BrevantoSMC/SMCFanReader.h"
#include "BrevantoSMC/SMCKernelBridge.h"
#include "BrevantoShared/BrevantoXPCProtocol.h"
#include "Platform/Concurrency/Actor.h"
#include "Platform/Concurrency/AwaitedBody.h"
#include "Platform/Concurrency/FirstWinsGuard.h"
#include "Platform/Concurrency/Tasks.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RepeatedLog.h"
#include "Platform/ServiceManagement.h"
#include "Platform/XPC.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brevanto {

class SMCDriverActor final : public Actor {
public:
    // Whether fan control through the helper daemon is possible now, and if not, why.
    class HelperState {
    public:
        enum class Kind { unavailable, notRegistered, requiresApproval, enabled, connected };

        static HelperState unavailable(std::string reason) { return HelperState(Kind::unavailable, std::move(reason)); }
        static HelperState notRegistered() { return HelperState(Kind::notRegistered); }
        static HelperState requiresApproval() { return HelperState(Kind::requiresApproval); }
        static HelperState enabled() { return HelperState(Kind::enabled); }
        static HelperState connected() { return HelperState(Kind::connected); }

        Kind kind() const { return kind_; }
        bool isConnected() const { return kind_ == Kind::connected; }
        // The reason of `unavailable`; empty for the other cases.
        const std::string& reason() const { return reason_; }

        // Same case and, for `unavailable`, equal reasons.
        bool operator==(const HelperState& other) const {
            return kind_ == other.kind_ && (kind_ != Kind::unavailable || reason_ == other.reason_);
        }

    private:
        explicit HelperState(Kind kind, std::string reason = {}) : kind_(kind), reason_(std::move(reason)) {}
        Kind kind_;
        std::string reason_;
    };

    // Failures of a call to the daemon that are the driver's own. They carry no
    // text of their own; where one is shown, the platform's generic description
    // of such an error is used.
    class DriverError : public std::exception {
    public:
        enum class Kind { noProxy = 0, timedOut = 1 };
        static constexpr const char* domain = "Brevanto.SMCDriverActor.DriverError";

        DriverError(const DriverError&) = default;
        DriverError(DriverError&&) noexcept = default;
        DriverError& operator=(const DriverError&) = default;
        DriverError& operator=(DriverError&&) noexcept = default;
        ~DriverError() override;

        static DriverError noProxy() { return DriverError(Kind::noProxy); }
        static DriverError timedOut() { return DriverError(Kind::timedOut); }

        Kind kind() const { return kind_; }
        // The code when bridged to the platform's error type: 0 noProxy, 1 timedOut.
        long code() const { return static_cast<long>(kind_); }
        std::string description() const;
        std::string logDescription() const { return description(); }
        const char* what() const noexcept override { return text_.c_str(); }
        std::size_t hash() const { return static_cast<std::size_t>(kind_); }

        bool operator==(const DriverError& other) const { return kind_ == other.kind_; }

    private:
        explicit DriverError(Kind kind);
        Kind kind_;
        std::string text_;
    };

    // Shared by one call's reply block, the connection's error handler and the
    // call's time-out task: exactly one of them resumes the suspended caller,
    // and that resumption is posted to the caller's (the actor's) thread.
    template <typename T>
    class ContinuationGuard {
        struct Private {};

    public:
        using Value = typename FirstWinsGuard<T>::Value;

        static std::shared_ptr<ContinuationGuard> create() { return std::make_shared<ContinuationGuard>(Private{}); }
        explicit ContinuationGuard(Private) : inner_(FirstWinsGuard<T>::create()) {}

        // Claims the right to resume. True means some party already has: the
        // caller must do nothing more. The first claim cancels the time-out.
        bool claim() { return !inner_->tryClaim(); }
        // Keeps the call's time-out task; cancels it at once when the guard is
        // already claimed.
        void attachTimeout(TaskHandle task) {
            inner_->attachCleanup([task = std::move(task)] { task.cancel(); });
        }
        // Resume the caller; only after `claim()` answered false.
        void resume(Value value) { inner_->deliver(std::move(value)); }
        void resume()
            requires std::is_void_v<T>
        {
            inner_->deliver(std::monostate{});
        }
        void resumeThrowing(std::exception_ptr error) { inner_->deliverError(std::move(error)); }

        // The suspended caller's side.
        auto wait() { return inner_->wait(); }

    private:
        std::shared_ptr<FirstWinsGuard<T>> inner_;
    };

    // Opens an SMC bridge; none when it cannot be opened.
    using BridgeFactory = std::function<std::shared_ptr<SMCKernelBridge>()>;
    // Registers a function to run at process exit (std::atexit by default).
    using ExitHookRegistrar = std::function<void(void (*)())>;

    // What the driver talks to. Empty members take the process's backends as
    // installed when the driver is made, the system's continuous clock and
    // std::atexit (registered once per process).
    struct Environment {
        std::shared_ptr<MonotonicClock> continuousClock;
        std::shared_ptr<XPCServices> xpc;
        std::shared_ptr<ServiceManagement> serviceManagement;
        ExitHookRegistrar registerExitHook;
    };

    // The fan-write errors' domain and codes.
    static constexpr const char* errorDomain = "com.brevanto.driver";
    static constexpr long rejectedTargetCode = 1001;
    static constexpr long fanIndexOutOfRangeCode = 1002;
    // How long an orderly quit waits for the fans to be handed back, in seconds.
    static constexpr double quitRestoreTimeout = 1.5;

    // Opens the SMC through openRealBridge().
    SMCDriverActor();
    explicit SMCDriverActor(BridgeFactory bridgeFactory, Environment environment = {});
    ~SMCDriverActor() override;

    // Opens a bridge over the process's AppleSMC; logs and answers none on failure.
    static std::shared_ptr<SMCKernelBridge> openRealBridge();
    // The localized description of any error a call can fail with.
    static std::string describe(std::exception_ptr error);
    // The same for the log, where a platform error also names its domain and
    // code (a driver error's description carries them already).
    static std::string describeForLog(std::exception_ptr error);

    // The bridge opened at creation, or none; never changes.
    const std::shared_ptr<SMCKernelBridge>& sharedBridge() const { return sharedBridge_; }

    // ---- operations (on the actor; await them from any thread) ---------------

    // The active bridge, opening a new one when there is none.
    QCoro::Task<std::shared_ptr<SMCKernelBridge>> reopenBridgeIfNeeded();
    // The helper-state check.
    QCoro::Task<HelperState> currentState();
    // Registers the daemon when it is not registered, then checks the state
    // as currentState() does.
    QCoro::Task<HelperState> registerHelper();
    // Restores, disconnects, unregisters, then resolves the state.
    QCoro::Task<HelperState> unregisterHelper();
    // Restores, disconnects, unregisters and registers again.
    QCoro::Task<HelperState> bounceHelper();
    // One heartbeat: `connected` or `unavailable`.
    QCoro::Task<HelperState> handshake();
    // Opens the Login Items pane of System Settings.
    QCoro::Task<void> openLoginItemsSettings();
    // The running daemon's version.
    QCoro::Task<std::string> daemonVersion();
    // Vets and sends one fan target; answers the RPM the daemon applied.
    QCoro::Task<double> setTargetRPM(std::int64_t fan, double rpm);
    // Asks the daemon to hand every fan back to automatic control.
    QCoro::Task<void> restoreAuto();
    // Called, from any thread, when the connection is lost or a call times out.
    QCoro::Task<void> setConnectionLossHandler(std::function<void()> handler);

    // ---- quitting -------------------------------------------------------------

    // For an orderly quit: awaits restoreAuto() for at most 1.5 s on the
    // continuous clock, asking again (a few times) when a fan target went out
    // while a restore was on its way. True when the daemon confirmed in time
    // that no fan is left forced. Never throws (false when the driver is going
    // away). Whoever writes fan targets stops before calling it.
    QCoro::Task<bool> restoreAutoBeforeQuit();
    // The same for a caller that cannot await (the last step of quitting, after
    // the event loop has ended); blocks the calling thread, which must not be
    // the driver's, for at most about 1.5 s while the driver's thread runs.
    bool restoreAutoBeforeQuitBlocking();
    // The function the exit hook runs: asks the current connection's daemon to
    // restore automatic control, without waiting for the reply.
    static void exitSafety();

private:
    // How the connection's handlers (on its queue) reach the actor: they post
    // to its thread while it lives and do nothing once it is being destroyed.
    struct LifeLine {
        LifeLine(SMCDriverActor* owner, ContextHandle ownerContext) : actor(owner), context(std::move(ownerContext)) {}

        template <typename F>
        void post(F fn) {
            std::lock_guard lock(mutex);
            if (!actor) return;
            context.post([owner = actor, fn = std::move(fn)]() mutable { fn(*owner); });
        }
        void cut() {
            std::lock_guard lock(mutex);
            actor = nullptr;
        }

        std::mutex mutex;
        SMCDriverActor* actor;
        const ContextHandle context;
    };
    using HeartbeatResult = std::pair<double, bool>;  // uptime, restarted
    // One call's body: sends exactly one message whose reply finishes the guard.
    template <typename T>
    using ProxyBody = std::function<void(BrevantoXPCProtocol& proxy, std::shared_ptr<ContinuationGuard<T>> guard)>;

    // Everything below runs on the actor's thread.
    QCoro::Task<HelperState> resolveState();
    // currentState()'s body: unavailable without the SMC; otherwise the
    // exit safety (once) and the resolved state.
    QCoro::Task<HelperState> checkStateOnActor();
    QCoro::Task<HelperState> handshakeOnActor();
    QCoro::Task<HelperState> registerOnActor();
    QCoro::Task<void> restoreAutoOnActor();
    QCoro::Task<void> unregisterDaemon(bool logFailure);
    QCoro::Task<bool> restoreAutoBeforeQuitOnActor();
    // Blocks the calling thread (not the driver's) for the bounded restore;
    // with `onlyTakenFans`, only when this driver has sent fan targets since
    // the last confirmed restore.
    bool restoreBlocking(bool onlyTakenFans);
    // The fan's hardware (minimum, maximum), cached; none when a key cannot be read.
    std::optional<std::pair<double, double>> hardwareBounds(int fan);
    std::shared_ptr<SMAppService> daemonService();

    std::shared_ptr<XPCConnection> ensureConnection();
    // Runs one call: `body` runs once, on the actor, sends exactly one message
    // and does not wait. It is written inside the caller's co_await, so one
    // that owns captures is named first (see Platform/Concurrency/AwaitedBody.h).
    template <typename T, typename F>
    QCoro::Task<T> withHelperProxy(F&& body) {
        BREVANTO_CHECK_AWAITED_BODY(F&&);
        return callHelper<T>(ProxyBody<T>(std::forward<F>(body)));
    }
    template <typename T>
    QCoro::Task<T> callHelper(ProxyBody<T> body);
    QCoro::Task<HeartbeatResult> heartbeat();
    void startHeartbeatLoopIfNeeded();
    void connectionDropped(const std::weak_ptr<XPCConnection>& dropped);
    void teardownConnection();
    void installExitSafety();
    void setCurrentConnection(std::shared_ptr<XPCConnection> connection);
    void callConnectionLossHandler();
    const std::shared_ptr<SMCKernelBridge> sharedBridge_;
    std::shared_ptr<SMCKernelBridge> activeBridge_;
    std::unique_ptr<SMCFanReader> fanReader_;
    std::map<int, std::pair<double, double>> boundsCache_;
    std::optional<int> cachedFanCount_;
    bool didInstallExitSafety_ = false;
    BridgeFactory bridgeFactory_;
    // A fan target went to the daemon since the last confirmed restore.
    bool fansTaken_ = false;
    // Counts the fan targets sent. A restore clears `fansTaken_` only when no
    // target was sent after it began: a write that overlaps a slow restore
    // reaches the daemon after it and leaves its fan forced.
    std::uint64_t writeGeneration_ = 0;
    // An orderly quit's restore found the daemon silent until its bound: the
    // destructor does not wait for it a second time.
    bool quitRestoreUnanswered_ = false;
    // How often an orderly quit asks for the restore at most.
    static constexpr int quitRestoreRounds = 3;

    std::shared_ptr<XPCConnection> connection_;
    std::optional<TaskHandle> heartbeatTask_;
    std::optional<double> lastKnownUptime_;
    std::function<void()> connectionLossHandler_;

    Environment environment_;
    std::shared_ptr<LifeLine> lifeLine_;
    // Lines that come again with every retry while the daemon cannot be
    // reached (a registration awaiting approval): each is said once, then at
    // most once a minute with its count. Shared with the connection's handlers.
    struct RepeatedLines {
        explicit RepeatedLines(const std::shared_ptr<MonotonicClock>& clock);
        RepeatedLog handshakeFailed;
        RepeatedLog heartbeatFailed;
        RepeatedLog invalidated;
        RepeatedLog interrupted;
    };
    std::shared_ptr<RepeatedLines> repeatedLines_;
};

}  // namespace brevanto
