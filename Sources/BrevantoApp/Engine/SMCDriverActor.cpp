// The driver's SMC ownership, helper state, registration and fan writes.
#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/SMCDriverActor.h"
#include "BrevantoApp/Engine/FailureTexts.h"
#include "BrevantoSMC/SMCError.h"
#include "BrevantoShared/FanControlMath.h"
#include "BrevantoShared/FanKey.h"
#include "BrevantoShared/HelperConstants.h"
#include "Platform/PlatformError.h"

#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

namespace brevanto {

namespace {

// An empty factory gives no bridge rather than throwing, so a driver can be built with no SMC at
// all.
std::shared_ptr<SMCKernelBridge> openThrough(const SMCDriverActor::BridgeFactory& factory) {
    return factory ? factory() : nullptr;
}

// The process exit hook is registered once per process, whatever the number of drivers.
void registerAtExitOnce(void (*function)()) {
    // call_once keeps only the first call's function; a later call with a different function
    // registers nothing.
    static std::once_flag once;
    std::call_once(once, [function] { std::atexit(function); });
}

SMCDriverActor::Environment completed(SMCDriverActor::Environment environment) {
    // Each missing dependency is filled with the process default, so tests may inject only the
    // ones they need.
    if (!environment.continuousClock) environment.continuousClock = std::make_shared<SystemContinuousClock>();
    if (!environment.xpc) environment.xpc = xpc::services();
    if (!environment.serviceManagement) environment.serviceManagement = servicemanagement::backend();
    if (!environment.registerExitHook) environment.registerExitHook = registerAtExitOnce;
    return environment;
}

PlatformError fanIndexOutOfRange(std::int64_t fan) {
    return PlatformError(SMCDriverActor::errorDomain, SMCDriverActor::fanIndexOutOfRangeCode,
                         "fan index " + std::to_string(fan) + " out of range");
}

// Wraps the daemon's XPC error as a PlatformError that keeps its domain, code and text, for
// resumeThrowing.
std::exception_ptr replyError(const XPCError& error) {
    return std::make_exception_ptr(PlatformError(error.domain, static_cast<long>(error.code), error.description));
}

}  // namespace

// ---- creation and the SMC ---------------------------------------------------------

SMCDriverActor::RepeatedLines::RepeatedLines(const std::shared_ptr<MonotonicClock>& clock)
    : handshakeFailed(Log::driver(), LogLevel::error, clock),
      heartbeatFailed(Log::driver(), LogLevel::error, clock),
      invalidated(Log::driver(), LogLevel::defaultLevel, clock),
      interrupted(Log::driver(), LogLevel::defaultLevel, clock) {}

// The bridge is opened for real here, and the same factory serves later reopens.
SMCDriverActor::SMCDriverActor() : SMCDriverActor(&SMCDriverActor::openRealBridge) {}

// The bridge opened here is kept in sharedBridge_ and is also the first activeBridge_. A failed
// open leaves both empty, and state checks then report the SMC closed until reopenBridgeIfNeeded
// opens one.
SMCDriverActor::SMCDriverActor(BridgeFactory bridgeFactory, Environment environment)
    : Actor("com.brevanto.driver"),
      sharedBridge_(openThrough(bridgeFactory)),
      activeBridge_(sharedBridge_),
      bridgeFactory_(std::move(bridgeFactory)),
      environment_(completed(std::move(environment))),
      lifeLine_(std::make_shared<LifeLine>(this, contextHandle())),
      repeatedLines_(std::make_shared<RepeatedLines>(environment_.continuousClock)) {
    if (sharedBridge_) {
        Log::smc().notice("SMC read connection opened at launch (direct, in-process, unprivileged)");
    } else {
        Log::smc().error(
            "SMC unavailable at launch \u2014 initial AppleSMC open failed (see the prior log line, if any, for the "
            "IOKit reason); the tick-driven reopen will retry on a debounce while unavailable");
    }
}

// Any SMCError or std::exception from opening is logged and becomes a null bridge; other exception
// types are not caught.
std::shared_ptr<SMCKernelBridge> SMCDriverActor::openRealBridge() {
    try {
        return std::make_shared<SMCKernelBridge>();
    } catch (const SMCError& e) {
        Log::smc().error("SMC bridge open attempt failed: %{public}s", e.description());
    } catch (const std::exception& e) {
        Log::smc().error("SMC bridge open attempt failed: %{public}s", std::string(e.what()));
    }
    return nullptr;
}

QCoro::Task<std::shared_ptr<SMCKernelBridge>> SMCDriverActor::reopenBridgeIfNeeded() {
    co_return co_await onActor([this]() -> QCoro::Task<std::shared_ptr<SMCKernelBridge>> {
        // An open bridge is returned as it is, so repeated calls do nothing while the SMC stays
        // open.
        if (activeBridge_) co_return activeBridge_;
        auto bridge = openThrough(bridgeFactory_);
        if (!bridge) {
            Log::smc().notice("SMC bridge reopen attempt failed \u2014 still unavailable, will retry");
            co_return std::shared_ptr<SMCKernelBridge>{};
        }
        // Only a successful reopen replaces the reader and drops the cached bounds and fan count,
        // so they are read again through the new connection; sharedBridge_ keeps the launch
        // bridge.
        activeBridge_ = bridge;
        fanReader_ = std::make_unique<SMCFanReader>(bridge);
        boundsCache_.clear();
        cachedFanCount_.reset();
        Log::smc().notice("SMC read connection reopened \u2014 a competing fan-control app likely released AppleSMC");
        co_return bridge;
    });
}

std::optional<std::pair<double, double>> SMCDriverActor::hardwareBounds(int fan) {
    // A cached pair answers without any SMC read.
    if (const auto cached = boundsCache_.find(fan); cached != boundsCache_.end()) return cached->second;
    if (!activeBridge_) return std::nullopt;
    try {
        const double minimum = activeBridge_->read(FanKey::minimum(fan));
        const double maximum = activeBridge_->read(FanKey::maximum(fan));
        return boundsCache_[fan] = {minimum, maximum};
    } catch (const std::exception&) {
        // Not cached: the next write reads again.
        return std::nullopt;
    }
}

// ---- helper state --------------------------------------------------------------------

std::shared_ptr<SMAppService> SMCDriverActor::daemonService() {
    // The daemon service is looked up by its plist name on every call, not cached.
    return environment_.serviceManagement->daemonService(HelperConstants::daemonPlistName());
}

QCoro::Task<SMCDriverActor::HelperState> SMCDriverActor::currentState() {
    co_return co_await onActor([this]() -> QCoro::Task<HelperState> { co_return co_await checkStateOnActor(); });
}

QCoro::Task<SMCDriverActor::HelperState> SMCDriverActor::checkStateOnActor() {
    // Without a bridge the helper is not contacted at all, and the state carries the SMC-closed
    // text.
    if (!activeBridge_) co_return HelperState::unavailable(std::string(FailureTexts::smcClosed));
    if (!fanReader_) fanReader_ = std::make_unique<SMCFanReader>(activeBridge_);
    // The exit safety is installed once per driver, on the first check that finds an SMC, before
    // the handshake.
    if (!didInstallExitSafety_) {
        installExitSafety();
        didInstallExitSafety_ = true;
    }
    co_return co_await resolveState();
}

QCoro::Task<SMCDriverActor::HelperState> SMCDriverActor::resolveState() {
    // A live handshake decides first; the service status is consulted only when the helper did not
    // answer.
    HelperState state = co_await handshakeOnActor();
    if (state.isConnected()) co_return state;
    switch (daemonService()->status()) {
        case SMAppServiceStatus::requiresApproval:
            co_return HelperState::requiresApproval();
        // Registered but not answering: the handshake's unavailable state, with its failure text,
        // is returned.
        case SMAppServiceStatus::enabled:
            co_return state;
        // Every other status, notFound included, reads as not registered.
        default:
            co_return HelperState::notRegistered();
    }
}

QCoro::Task<SMCDriverActor::HelperState> SMCDriverActor::handshake() {
    co_return co_await onActor([this]() -> QCoro::Task<HelperState> { co_return co_await handshakeOnActor(); });
}

QCoro::Task<SMCDriverActor::HelperState> SMCDriverActor::handshakeOnActor() {
    // The failure is kept and handled after the try block, so the log line and the returned text
    // come from the same exception.
    std::exception_ptr failure;
    try {
        co_await heartbeat();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        repeatedLines_->handshakeFailed("helper handshake failed: %s", describeForLog(failure));
        co_return HelperState::unavailable(std::string(FailureTexts::handshakeFailedPrefix) + describe(failure));
    }
    // Only a successful heartbeat starts the recurring heartbeat loop.
    startHeartbeatLoopIfNeeded();
    Log::driver().notice("helper handshake OK (XPC)");
    co_return HelperState::connected();
}

// ---- registration ------------------------------------------------------------------------

QCoro::Task<SMCDriverActor::HelperState> SMCDriverActor::registerHelper() {
    co_return co_await onActor([this]() -> QCoro::Task<HelperState> { co_return co_await registerOnActor(); });
}

QCoro::Task<SMCDriverActor::HelperState> SMCDriverActor::registerOnActor() {
    auto service = daemonService();
    const SMAppServiceStatus status = service->status();
    // Registration is attempted only when the service is absent or not registered; an enabled or
    // approval-pending service goes straight to the state check.
    if (status == SMAppServiceStatus::notRegistered || status == SMAppServiceStatus::notFound) {
        std::exception_ptr failure;
        try {
            service->registerService();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            Log::driver().error("SMAppService register failed: %s", describeForLog(failure));
            // A register failure is reported without any handshake.
            co_return HelperState::unavailable(std::string(FailureTexts::registerFailedPrefix) + describe(failure));
        }
    }
    // The same check as currentState(): without the SMC the helper cannot
    // drive anything, so a registration never reports it connected, and a
    // connection made here gets the exit restore like any other.
    co_return co_await checkStateOnActor();
}

QCoro::Task<void> SMCDriverActor::unregisterDaemon(bool logFailure) {
    // The callback-based unregister is turned into an awaitable: whichever of resolve or reject
    // comes first settles the guard.
    auto done = FirstWinsGuard<void>::create();
    std::exception_ptr failure;
    try {
        daemonService()->unregister([done](std::optional<PlatformError> error) {
            if (error) {
                done->reject(*error);
            } else {
                done->resolve();
            }
        });
        co_await done->wait();
    } catch (...) {
        // Any failure, thrown or rejected, stops here and never reaches the caller; it is logged
        // only when logFailure is set.
        failure = std::current_exception();
    }
    if (failure && logFailure) Log::driver().error("SMAppService unregister failed: %s", describeForLog(failure));
}

QCoro::Task<SMCDriverActor::HelperState> SMCDriverActor::unregisterHelper() {
    co_return co_await onActor([this]() -> QCoro::Task<HelperState> {
        try {
            co_await restoreAutoOnActor();
        } catch (...) {
            // Handing the fans back is attempted; unregistering goes on regardless.
        }
        // The connection is dropped before unregistering, and the final state comes from a fresh
        // resolveState.
        teardownConnection();
        co_await unregisterDaemon(true);
        co_return co_await resolveState();
    });
}

QCoro::Task<SMCDriverActor::HelperState> SMCDriverActor::bounceHelper() {
    co_return co_await onActor([this]() -> QCoro::Task<HelperState> {
        try {
            // Works like unregisterHelper, except that restore errors and unregister failures are
            // ignored without logging and the helper is registered again at once, so the result is
            // that of registerOnActor.
            co_await restoreAutoOnActor();
        } catch (...) {
        }
        teardownConnection();
        co_await unregisterDaemon(false);
        co_return co_await registerOnActor();
    });
}

QCoro::Task<void> SMCDriverActor::openLoginItemsSettings() {
    co_await onActor([this]() -> QCoro::Task<void> {
        // Only opens the settings pane; the helper state is not checked again.
        environment_.serviceManagement->openSystemSettingsLoginItems();
        co_return;
    });
}

// ---- calls to the daemon ------------------------------------------------------------------

QCoro::Task<std::string> SMCDriverActor::daemonVersion() {
    co_return co_await onActor([this]() -> QCoro::Task<std::string> {
        co_return co_await withHelperProxy<std::string>(
            [](BrevantoXPCProtocol& proxy, std::shared_ptr<ContinuationGuard<std::string>> guard) {
                proxy.helperVersion([guard](std::string version) {
                    // Only a reply that finds the guard unclaimed resumes the task; a reply
                    // arriving after the guard was claimed elsewhere is dropped.
                    if (!guard->claim()) guard->resume(std::move(version));
                });
            });
    });
}

QCoro::Task<void> SMCDriverActor::restoreAuto() {
    co_await onActor([this]() -> QCoro::Task<void> { co_await restoreAutoOnActor(); });
}

QCoro::Task<void> SMCDriverActor::restoreAutoOnActor() {
    // writeGeneration_ counts targets sent. With 7 before and 8 after, a setTargetRPM ran while
    // this restore was suspended, so fansTaken_ stays true. A restore that throws leaves
    // fansTaken_ untouched.
    const std::uint64_t sentBefore = writeGeneration_;
    co_await withHelperProxy<void>([](BrevantoXPCProtocol& proxy, std::shared_ptr<ContinuationGuard<void>> guard) {
        proxy.restoreAutomaticControl([guard](std::optional<XPCError> error) {
            // claim() returning true means another path already resumed the task, so this reply is
            // ignored.
            if (guard->claim()) return;
            if (error) {
                guard->resumeThrowing(replyError(*error));
            } else {
                guard->resume();
            }
        });
    });
    // A target sent while the restore was on its way took a fan again.
    if (writeGeneration_ == sentBefore) fansTaken_ = false;
}

QCoro::Task<double> SMCDriverActor::setTargetRPM(std::int64_t fan, double rpm) {
    co_return co_await onActor([this, fan, rpm]() -> QCoro::Task<double> {
        // A negative index is rejected before any SMC read.
        if (fan < 0) throw fanIndexOutOfRange(fan);
        // The count is read once, from the SMC. A write that comes before the
        // first state check makes the reader that check would make; with no
        // SMC at all nothing is cached, so the count is read once one opens.
        if (!cachedFanCount_) {
            if (!fanReader_ && activeBridge_) fanReader_ = std::make_unique<SMCFanReader>(activeBridge_);
            if (fanReader_) cachedFanCount_ = fanReader_->fanCount();
        }
        // With no reader the count stays unset and value_or(0) rejects every index; with a count
        // of 2, fans 0 and 1 pass and fan 2 throws.
        if (fan >= cachedFanCount_.value_or(0)) throw fanIndexOutOfRange(fan);

        // With known limits the request is sent held within them. Limits that
        // cannot be read do not make the fan undrivable: the request itself is
        // still checked, then sent as given (the daemon clamps it), and the
        // limits are read again next time.
        const auto bounds = hardwareBounds(static_cast<int>(fan));
        // Unknown limits become 0 up to the largest double, so vet checks only the request itself.
        const auto [minimum, maximum] = bounds.value_or(std::pair{0.0, std::numeric_limits<double>::max()});
        const WritePolicy::Verdict verdict = WritePolicy::vet(rpm, minimum, maximum);
        // A rejected request throws before the fan is marked taken or anything is sent.
        if (verdict.isReject()) throw PlatformError(errorDomain, rejectedTargetCode, "rejected: " + verdict.reason());
        const double target = verdict.rpm();

        // Marking the fan taken and bumping the generation before the send lets a concurrent
        // restoreAutoOnActor see this write.
        fansTaken_ = true;
        ++writeGeneration_;
        co_return co_await withHelperProxy<double>(
            [fan, target](BrevantoXPCProtocol& proxy, std::shared_ptr<ContinuationGuard<double>> guard) {
                proxy.setTargetRPM(fan, target, [guard](double applied, std::optional<XPCError> error) {
                    if (guard->claim()) return;
                    if (error) {
                        guard->resumeThrowing(replyError(*error));
                    } else {
                        // The task's result is the value the daemon reports as applied, not the
                        // requested target.
                        guard->resume(applied);
                    }
                });
            });
    });
}

}  // namespace brevanto
