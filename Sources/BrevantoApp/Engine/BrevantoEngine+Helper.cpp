// The helper daemon's state: attempts that ask the driver and the rule that
// only the newest may publish, the debounced refreshes of the control paths
// and of a lost connection, the once-per-run version check, the registration
// actions, and the second half of the SMC reopen.
//
// Every task here holds the engine weakly: it comes back to the main thread
// after each wait and does nothing more when the engine has gone meanwhile.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <QPointer>

#include <chrono>
#include <exception>
#include <string>

#include "BrevantoShared/HelperConstants.h"

namespace brevanto {

namespace {

// The shortest spacing of refreshes asked for by the control paths and by lost connections.
constexpr Duration helperRefreshSpacing = std::chrono::seconds(2);

}  // namespace

std::int64_t BrevantoEngine::beginHelperStateAttempt() {
    helperStateGeneration.assign(helperStateGeneration() + 1);
    return helperStateGeneration();
}

void BrevantoEngine::commitHelperState(const HelperState& state, std::int64_t token) {
    // An attempt overtaken by a later one is stale, whatever order the answers come in.
    if (token != helperStateGeneration()) return;
    helperState.assign(state);
    if (state.isConnected() && !helperVersionChecked()) {
        helperVersionChecked.assign(true);
        startHelperVersionCheck();
    }
}

void BrevantoEngine::askHelperState(std::int64_t token, QCoro::Task<HelperState> (SMCDriverActor::*ask)(),
                                    void (*answered)(BrevantoEngine&)) {
    spawn(this, [engine = QPointer<BrevantoEngine>(this), driver = driver_, token, ask,
                 answered]() -> QCoro::Task<void> {
        // A state check overtaken before it began asks nothing: its answer
        // could not be published. So the check the start-up begins gives way
        // to a registration asked in the same turn (a first start that
        // installs the helper): asked first, it would reach the daemon before
        // it is registered, be refused and log the refusal as an error, while
        // the registration answers the state itself. A registration always
        // runs: it changes what is registered.
        const bool overtaken = engine && ask == &SMCDriverActor::currentState &&
                               token != engine->helperStateGeneration();
        if (!overtaken) {
            const HelperState state = co_await (driver.get()->*ask)();
            if (!engine) co_return;
            engine->commitHelperState(state, token);
        }
        if (engine && answered) answered(*engine);
    });
}

void BrevantoEngine::refreshHelperState() { askHelperState(beginHelperStateAttempt(), &SMCDriverActor::currentState); }

void BrevantoEngine::installHelper() {
    ++registrationsInFlight_;
    askHelperState(beginHelperStateAttempt(), &SMCDriverActor::registerHelper,
                   [](BrevantoEngine& engine) { --engine.registrationsInFlight_; });
}

void BrevantoEngine::openHelperApproval() {
    spawn(this, [driver = driver_]() -> QCoro::Task<void> { co_await driver->openLoginItemsSettings(); });
}

void BrevantoEngine::uninstallHelper() {
    const std::int64_t token = beginHelperStateAttempt();
    ++registrationsInFlight_;
    spawn(this, [engine = QPointer<BrevantoEngine>(this), driver = driver_, token]() -> QCoro::Task<void> {
        if (!engine) co_return;
        if (engine->isControlling()) {
            auto restoring = engine->restoreAuto();
            co_await std::move(restoring);
        }
        const HelperState state = co_await driver->unregisterHelper();
        if (!engine) co_return;
        engine->commitHelperState(state, token);
        --engine->registrationsInFlight_;
    });
}

// Once per run, at the first connected state: a resident helper of another
// build is re-registered once, so the system starts the one this application
// ships. A version that cannot be asked ends the check quietly.
void BrevantoEngine::startHelperVersionCheck() {
    spawn(this, [engine = QPointer<BrevantoEngine>(this), driver = driver_]() -> QCoro::Task<void> {
        if (!engine) co_return;
        std::string version;
        bool answered = true;
        try {
            version = co_await driver->daemonVersion();
        } catch (...) {
            answered = false;
        }
        if (!answered || !engine || engine->helperBounceAttempted()) co_return;
        if (version == helperBuildVersion) co_return;
        engine->helperBounceAttempted.assign(true);
        Log::engine().notice(
            "resident helper %{public}s \u2260 app %{public}s \u2014 relaunching daemon to load the updated binary",
            version, helperBuildVersion);
        // What the bounce answers is not published: a fresh attempt decides.
        co_await driver->bounceHelper();
        if (engine) engine->refreshHelperState();
    });
}

void BrevantoEngine::refreshHelperStateFromTick() {
    const Instant now = environment_.clocks.continuous->now();
    // A registration or its undoing, asked by the user, answers the state
    // itself: a check begun meanwhile would overtake it and publish what the
    // daemon said before it was registered (the wizard's install showing "not
    // registered" until the next check).
    if (isTickRefreshInFlight() || registrationsInFlight_ > 0) return;
    if (const std::optional<Instant>& last = lastHelperTickRefresh(); last && now - *last < helperRefreshSpacing) return;
    lastHelperTickRefresh.assign(now);
    isTickRefreshInFlight.assign(true);
    // Cleared also when the answer was stale.
    askHelperState(beginHelperStateAttempt(), &SMCDriverActor::currentState,
                   [](BrevantoEngine& engine) { engine.isTickRefreshInFlight.assign(false); });
}

void BrevantoEngine::helperConnectionLost() {
    const Instant now = environment_.clocks.continuous->now();
    if (const std::optional<Instant>& last = lastConnectionLossHandled(); last && now - *last < helperRefreshSpacing) {
        return;
    }
    // A refresh of the control path or of an earlier loss is still waiting:
    // its answer, the newest when it comes, settles the state. A new attempt
    // would make that answer stale, and with a helper that hangs each answer
    // (its handshake's time-out is itself reported as a loss) would be
    // overtaken in turn, leaving the state at `connected` for good.
    // A registration under way settles the state alike.
    if (isTickRefreshInFlight() || lossRefreshInFlight_ || registrationsInFlight_ > 0) return;
    lastConnectionLossHandled.assign(now);
    connectionLossLog_("helper XPC connection lost \u2014 refreshing helper state");
    lossRefreshInFlight_ = true;
    askHelperState(beginHelperStateAttempt(), &SMCDriverActor::currentState,
                   [](BrevantoEngine& engine) { engine.lossRefreshInFlight_ = false; });
}

QCoro::Task<void> BrevantoEngine::reopenSMCBridgeIfPossible() {
    const QPointer<BrevantoEngine> alive(this);
    const std::shared_ptr<SMCDriverActor> driver = driver_;
    std::shared_ptr<SMCKernelBridge> bridge = co_await driver->reopenBridgeIfNeeded();
    if (!alive || !bridge) co_return;
    std::shared_ptr<SensorPoller> reopened = makePoller(std::move(bridge));
    // The loop takes its next snapshot from the new poller at once; its
    // sensors are discovered meanwhile, on its own actor.
    spawn(this, [reopened]() -> QCoro::Task<void> { co_await reopened->prime(); });
    poller.assign(std::move(reopened));
}

}  // namespace brevanto
