// The driver's connection to the helper daemon: made on demand, every call
// bounded by the call time-out, the heartbeat loop, loss reporting, teardown
// and the exit hook.
#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/SMCDriverActor.h"
#include "BrevantoSMC/SMCError.h"
#include "BrevantoShared/HelperConstants.h"
#include "Platform/Concurrency/Cancellation.h"
#include "Platform/Concurrency/ThreadContext.h"
#include "Platform/PlatformError.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace brevanto {

namespace {

// The exit function's reference to the current connection. Written on the
// driver's thread, read by the exit function on whatever thread exits; never
// destroyed, so it is still there when the exit function runs.
std::mutex sharedConnectionMutex;
std::shared_ptr<XPCConnection>& sharedHelperConnection() {
    static auto* const slot = new std::shared_ptr<XPCConnection>();
    return *slot;
}

XPCInterface brevantoInterface() {
    XPCInterface interface;
    interface.protocolName = std::string(BrevantoXPCProtocol::protocolName);
    for (const auto selector : BrevantoXPCProtocol::selectors) interface.selectors.emplace_back(selector);
    return interface;
}

}  // namespace

// ---- errors ----------------------------------------------------------------

SMCDriverActor::DriverError::DriverError(Kind kind) : kind_(kind), text_(description()) {}

SMCDriverActor::DriverError::~DriverError() { detail::errorFreed(this); }

std::string SMCDriverActor::DriverError::description() const {
    return PlatformErrorTexts::genericDescription(domain, code());
}

// The error may come from the driver's thread, which may also drop it last.
std::string SMCDriverActor::describe(std::exception_ptr error) {
    const auto read = [](const auto& e, std::string text) {
        detail::errorReadDone(&e);
        return text;
    };
    try {
        if (error) std::rethrow_exception(error);
    } catch (const PlatformError& e) {
        return read(e, e.description());
    } catch (const DriverError& e) {
        return read(e, e.description());
    } catch (const SMCError& e) {
        return read(e, e.description());
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return PlatformErrorTexts::genericDescription("Brevanto", 0);
}

std::string SMCDriverActor::describeForLog(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const PlatformError& e) {
        std::string text = e.logDetails();
        detail::errorReadDone(&e);
        return text;
    } catch (...) {
    }
    return describe(error);
}

// ---- the connection ----------------------------------------------------------

void SMCDriverActor::setCurrentConnection(std::shared_ptr<XPCConnection> connection) {
    std::lock_guard lock(sharedConnectionMutex);
    auto& shared = sharedHelperConnection();
    if (connection) {
        shared = connection;
    } else if (shared == connection_) {
        shared.reset();
    }
    connection_ = std::move(connection);
}

std::shared_ptr<XPCConnection> SMCDriverActor::ensureConnection() {
    if (connection_) return connection_;

    auto connection =
        environment_.xpc->makeConnection(HelperConstants::machServiceName(), XPCConnectionOptions::privileged);
    connection->setRemoteObjectInterface(brevantoInterface());
    connection->setCodeSigningRequirement(HelperConstants::daemonRequirement());

    // Each handler knows its own connection, so a notice about a connection
    // already replaced or torn down changes nothing.
    const std::weak_ptr<XPCConnection> identity = connection;
    connection->setInvalidationHandler([life = lifeLine_, lines = repeatedLines_, identity] {
        lines->invalidated("helper XPC connection invalidated");
        life->post([identity](SMCDriverActor& self) { self.connectionDropped(identity); });
    });
    connection->setInterruptionHandler([life = lifeLine_, lines = repeatedLines_, identity] {
        lines->interrupted("helper XPC connection interrupted");
        life->post([identity](SMCDriverActor& self) { self.connectionDropped(identity); });
    });
    connection->resume();
    setCurrentConnection(connection);
    return connection;
}

void SMCDriverActor::connectionDropped(const std::weak_ptr<XPCConnection>& dropped) {
    if (!connection_ || connection_ != dropped.lock()) return;
    if (heartbeatTask_) {
        heartbeatTask_->cancel();
        heartbeatTask_.reset();
    }
    setCurrentConnection(nullptr);
    lastKnownUptime_.reset();
    callConnectionLossHandler();
}

void SMCDriverActor::teardownConnection() {
    if (heartbeatTask_) {
        heartbeatTask_->cancel();
        heartbeatTask_.reset();
    }
    if (connection_) connection_->invalidate();
    setCurrentConnection(nullptr);
    lastKnownUptime_.reset();
}

void SMCDriverActor::callConnectionLossHandler() {
    if (connectionLossHandler_) connectionLossHandler_();
}

QCoro::Task<void> SMCDriverActor::setConnectionLossHandler(std::function<void()> handler) {
    // Named: it owns the handler (see Platform/AwaitedBody.h).
    auto body = [this, handler = std::move(handler)]() -> QCoro::Task<void> {
        connectionLossHandler_ = handler;
        co_return;
    };
    co_await onActor(body);
}

// ---- one call ------------------------------------------------------------------

template <typename T>
QCoro::Task<T> SMCDriverActor::callHelper(ProxyBody<T> body) {
    const std::shared_ptr<XPCConnection> connection = ensureConnection();
    auto guard = ContinuationGuard<T>::create();

    // The time-out counts from now, not from when its task first runs.
    const std::shared_ptr<MonotonicClock> clock = environment_.continuousClock;
    const Instant deadline = clock->now() + durationFromSeconds(HelperConstants::xpcCallTimeout());
    TaskHandle timeout = spawnOnActor([guard, clock, deadline](CancellationToken token) -> QCoro::Task<void> {
        co_await sleepUntil(deadline, *clock, token);
        if (token.isCancelled()) co_return;
        if (!guard->claim()) guard->resumeThrowing(std::make_exception_ptr(DriverError::timedOut()));
    });
    guard->attachTimeout(std::move(timeout));

    auto proxy = connection->remoteObjectProxyWithErrorHandler([guard](const PlatformError& error) {
        if (!guard->claim()) guard->resumeThrowing(std::make_exception_ptr(error));
    });
    if (auto typed = std::dynamic_pointer_cast<BrevantoXPCProtocol>(proxy)) {
        body(*typed, guard);
    } else if (!guard->claim()) {
        guard->resumeThrowing(std::make_exception_ptr(DriverError::noProxy()));
    }

    std::exception_ptr failure;
    try {
        co_return co_await guard->wait();
    } catch (const DriverError& e) {
        // A time-out of a call over the current connection ends that connection;
        // over one already replaced it touches nothing.
        if (e.kind() == DriverError::Kind::timedOut && connection_ && connection_ == connection) {
            teardownConnection();
            callConnectionLossHandler();
        }
        failure = std::current_exception();
    } catch (const PlatformError& e) {
        // An invalid connection (no daemon to reach, or one that failed the
        // signing requirement) stays invalid for good. It is let go at once
        // rather than when the invalidation notice arrives from the
        // connection's queue: a call made before that notice (an install
        // clicked right after a failed handshake) would otherwise fail on the
        // dead connection. The late notice then finds it replaced. The
        // daemon's own errors and an interruption keep the connection.
        const bool invalid = e.domain() == PlatformErrorTexts::cocoaDomain &&
                             (e.code() == PlatformErrorTexts::xpcConnectionInvalidCode ||
                              e.code() == XPCErrors::codeSigningRequirementFailureCode);
        if (invalid && connection_ && connection_ == connection) connectionDropped(connection);
        failure = std::current_exception();
    }
    std::rethrow_exception(failure);
}

template QCoro::Task<double> SMCDriverActor::callHelper<double>(ProxyBody<double>);
template QCoro::Task<void> SMCDriverActor::callHelper<void>(ProxyBody<void>);
template QCoro::Task<std::string> SMCDriverActor::callHelper<std::string>(ProxyBody<std::string>);

// ---- heartbeat -------------------------------------------------------------------

QCoro::Task<SMCDriverActor::HeartbeatResult> SMCDriverActor::heartbeat() {
    const double uptime = co_await withHelperProxy<double>(
        [](BrevantoXPCProtocol& proxy, std::shared_ptr<ContinuationGuard<double>> guard) {
            proxy.heartbeat([guard](double seconds) {
                if (!guard->claim()) guard->resume(seconds);
            });
        });
    const std::optional<double> previous = lastKnownUptime_;
    lastKnownUptime_ = uptime;
    co_return HeartbeatResult{uptime, previous.has_value() && uptime < *previous};
}

void SMCDriverActor::startHeartbeatLoopIfNeeded() {
    if (heartbeatTask_) return;
    heartbeatTask_ = spawnOnActor([this](CancellationToken token) -> QCoro::Task<void> {
        const std::shared_ptr<MonotonicClock> clock = environment_.continuousClock;
        while (!token.isCancelled()) {
            const Instant next = clock->now() + durationFromSeconds(HelperConstants::heartbeatInterval());
            co_await sleepUntil(next, *clock, token);
            if (token.isCancelled()) co_return;
            std::exception_ptr failure;
            try {
                const HeartbeatResult beat = co_await heartbeat();
                if (beat.second) {
                    Log::driver().notice("helper daemon restarted (uptime reset) \u2014 manual state must be re-engaged");
                }
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) repeatedLines_->heartbeatFailed("heartbeat failed: %s", describe(failure));
        }
    });
}

// ---- exit ---------------------------------------------------------------------------

void SMCDriverActor::installExitSafety() { environment_.registerExitHook(&SMCDriverActor::exitSafety); }

void SMCDriverActor::exitSafety() {
    std::shared_ptr<XPCConnection> connection;
    {
        std::lock_guard lock(sharedConnectionMutex);
        connection = sharedHelperConnection();
    }
    if (!connection) return;
    auto proxy = connection->remoteObjectProxyWithErrorHandler([](const PlatformError&) {});
    if (auto typed = std::dynamic_pointer_cast<BrevantoXPCProtocol>(proxy)) {
        typed->restoreAutomaticControl([](std::optional<XPCError>) {});
    }
}

QCoro::Task<bool> SMCDriverActor::restoreAutoBeforeQuitOnActor() {
    auto outcome = FirstWinsGuard<bool>::create();
    spawnOnActor([this, outcome]() -> QCoro::Task<void> {
        // A target sent while a restore was on its way forces its fan again,
        // so the restore is asked again, a few times at most and only while
        // the bound has not passed.
        bool restored = false;
        for (int round = 0; round < quitRestoreRounds && !outcome->isClaimed(); ++round) {
            restored = true;
            try {
                co_await restoreAutoOnActor();
            } catch (...) {
                restored = false;
            }
            if (!restored || !fansTaken_) break;
        }
        outcome->resolve(restored && !fansTaken_);
    });
    const std::shared_ptr<MonotonicClock> clock = environment_.continuousClock;
    const Instant deadline = clock->now() + durationFromSeconds(quitRestoreTimeout);
    TaskHandle limit = spawnOnActor([this, outcome, clock, deadline](CancellationToken token) -> QCoro::Task<void> {
        const bool reached = co_await sleepUntil(deadline, *clock, token);
        if (!reached) co_return;
        // The daemon did not answer in time: asking again while the driver
        // goes would only hold the quit up longer.
        if (outcome->resolve(false)) quitRestoreUnanswered_ = true;
    });
    outcome->attachCleanup([limit] { limit.cancel(); });
    co_return co_await outcome->wait();
}

QCoro::Task<bool> SMCDriverActor::restoreAutoBeforeQuit() {
    try {
        co_return co_await onActor([this]() -> QCoro::Task<bool> { co_return co_await restoreAutoBeforeQuitOnActor(); });
    } catch (const CancellationError&) {
        // The driver is going away; its destructor hands the fans back.
    }
    co_return false;
}

bool SMCDriverActor::restoreAutoBeforeQuitBlocking() { return restoreBlocking(false); }

bool SMCDriverActor::restoreBlocking(bool onlyTakenFans) {
    if (isOnActorThread()) return false;
    struct Outcome {
        std::mutex mutex;
        std::condition_variable changed;
        bool started = false;
        std::optional<bool> restored;
    };
    auto outcome = std::make_shared<Outcome>();
    spawnOnActor([this, outcome, onlyTakenFans]() -> QCoro::Task<void> {
        {
            std::lock_guard lock(outcome->mutex);
            outcome->started = true;
        }
        outcome->changed.notify_all();
        bool restored = true;
        const bool taken = fansTaken_ && !quitRestoreUnanswered_;
        if (taken || !onlyTakenFans) restored = co_await restoreAutoBeforeQuitOnActor();
        {
            std::lock_guard lock(outcome->mutex);
            outcome->restored = restored;
        }
        outcome->changed.notify_all();
    });
    // The bound on the continuous clock ends the restore. These only guard
    // against a driver thread that no longer runs, or is stuck.
    std::unique_lock lock(outcome->mutex);
    if (!outcome->changed.wait_for(lock, std::chrono::seconds(1), [&] { return outcome->started; })) return false;
    outcome->changed.wait_for(lock, std::chrono::seconds(5), [&] { return outcome->restored.has_value(); });
    return outcome->restored.value_or(false);
}

// ---- lifetime ------------------------------------------------------------------------

SMCDriverActor::~SMCDriverActor() {
    // The fans this driver took go back to automatic control while the
    // connection still stands; a driver that lives until exit leaves that to
    // the exit hook.
    restoreBlocking(true);
    lifeLine_->cut();
    // Every caller still waiting resumes with an error and every task ends.
    stopActor();
    // The driver's thread has ended: its state belongs to this thread now.
    teardownConnection();
}

}  // namespace brevanto
