// The driver's connection to the helper daemon: made on demand, every call
// bounded by the call time-out, the heartbeat loop, loss reporting, teardown
// and the exit hook.
#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/SMCDriverActor.h"
#include "BrevantoSMC/SMCError.h"
#include "BrevantoShared/HelperConstants.h"
#include "Platform/Concurrency/Cancellation.h"
#include "Platform/PlatformError.h"
#include "Platform/Concurrency/ThreadContext.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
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

std::string SMCDriverActor::DriverError::description() const {
    return PlatformErrorTexts::genericDescription(domain, code());
}

std::string SMCDriverActor::describe(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const PlatformError& e) {
        return e.description();
    } catch (const DriverError& e) {
        return e.description();
    } catch (const SMCError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return PlatformErrorTexts::genericDescription("Brevanto", 0);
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
    connection->setInvalidationHandler([life = lifeLine_, identity] {
        Log::driver().notice("helper XPC connection invalidated");
        life->post([identity](SMCDriverActor& self) { self.connectionDropped(identity); });
    });
    connection->setInterruptionHandler([life = lifeLine_, identity] {
        Log::driver().notice("helper XPC connection interrupted");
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
QCoro::Task<T> SMCDriverActor::withHelperProxy(
    std::function<void(BrevantoXPCProtocol& proxy, std::shared_ptr<ContinuationGuard<T>> guard)> body) {
    const std::shared_ptr<XPCConnection> connection = ensureConnection();
    auto guard = ContinuationGuard<T>::create();

    // The time-out counts from now, not from when its task first runs.
    const std::shared_ptr<MonotonicClock> clock = environment_.continuousClock;
    const Instant deadline = clock->now() + durationFromSeconds(HelperConstants::xpcCallTimeout());
    TaskHandle timeout = spawnTracked([guard, clock, deadline](CancellationToken token) -> QCoro::Task<void> {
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
    }
    std::rethrow_exception(failure);
}

template QCoro::Task<double> SMCDriverActor::withHelperProxy<double>(
    std::function<void(BrevantoXPCProtocol&, std::shared_ptr<ContinuationGuard<double>>)>);
template QCoro::Task<void> SMCDriverActor::withHelperProxy<void>(
    std::function<void(BrevantoXPCProtocol&, std::shared_ptr<ContinuationGuard<void>>)>);
template QCoro::Task<std::string> SMCDriverActor::withHelperProxy<std::string>(
    std::function<void(BrevantoXPCProtocol&, std::shared_ptr<ContinuationGuard<std::string>>)>);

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
    heartbeatTask_ = spawnTracked([this](CancellationToken token) -> QCoro::Task<void> {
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
            if (failure) Log::driver().error("heartbeat failed: %s", describe(failure));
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
    spawnTracked([this, outcome]() -> QCoro::Task<void> {
        bool restored = true;
        try {
            co_await restoreAutoOnActor();
        } catch (...) {
            restored = false;
        }
        outcome->resolve(restored);
    });
    const std::shared_ptr<MonotonicClock> clock = environment_.continuousClock;
    const Instant deadline = clock->now() + durationFromSeconds(quitRestoreTimeout);
    TaskHandle limit = spawnTracked([outcome, clock, deadline](CancellationToken token) -> QCoro::Task<void> {
        if (co_await sleepUntil(deadline, *clock, token)) outcome->resolve(false);
    });
    outcome->attachCleanup([limit] { limit.cancel(); });
    co_return co_await outcome->wait();
}

QCoro::Task<bool> SMCDriverActor::restoreAutoBeforeQuit() {
    co_return co_await onActor([this]() -> QCoro::Task<bool> { co_return co_await restoreAutoBeforeQuitOnActor(); });
}

bool SMCDriverActor::restoreAutoBeforeQuitBlocking() {
    if (isOnActorThread()) return false;
    struct Outcome {
        std::mutex mutex;
        std::condition_variable ready;
        std::optional<bool> restored;
    };
    auto outcome = std::make_shared<Outcome>();
    spawnTracked([this, outcome]() -> QCoro::Task<void> {
        const bool restored = co_await restoreAutoBeforeQuitOnActor();
        {
            std::lock_guard lock(outcome->mutex);
            outcome->restored = restored;
        }
        outcome->ready.notify_all();
    });
    // The bound on the clock ends the wait; this one only guards against a
    // driver thread that no longer runs.
    const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::duration<double>(quitRestoreTimeout)) +
                       std::chrono::milliseconds(250);
    std::unique_lock lock(outcome->mutex);
    outcome->ready.wait_for(lock, bound, [&] { return outcome->restored.has_value(); });
    return outcome->restored.value_or(false);
}

// ---- lifetime ------------------------------------------------------------------------

SMCDriverActor::~SMCDriverActor() {
    lifeLine_->cut();
    // Drop the connection and stop every task on the driver's thread, then let
    // the cancelled tasks end there before the thread stops.
    auto stopped = std::make_shared<std::promise<void>>();
    auto stoppedFuture = stopped->get_future();
    const bool posted = postTo(context(), [this, stopped] {
        teardownConnection();
        {
            std::lock_guard lock(trackedMutex_);
            for (const auto& task : tracked_) task.cancel();
        }
        stopped->set_value();
    });
    if (posted) stoppedFuture.wait_for(std::chrono::seconds(2));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        bool running = false;
        {
            std::lock_guard lock(trackedMutex_);
            for (const auto& task : tracked_) running = running || !task.isFinished();
        }
        if (!running || std::chrono::steady_clock::now() > giveUp) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stopActor();
}

}  // namespace brevanto
