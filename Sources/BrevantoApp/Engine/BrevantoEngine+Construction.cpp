// Construction and destruction of the engine.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <QPointer>

#include <functional>
#include <utility>

#include "Platform/Concurrency/ThreadContext.h"

namespace brevanto {

BrevantoEngine::Environment BrevantoEngine::resolved(Environment environment) {
    const Clocks system = Clocks::system();
    if (!environment.clocks.continuous) environment.clocks.continuous = system.continuous;
    if (!environment.clocks.suspending) environment.clocks.suspending = system.suspending;
    if (!environment.clocks.wall) environment.clocks.wall = system.wall;
    if (!environment.defaults) environment.defaults = UserDefaults::standardShared();
    if (!environment.heatDirectory) environment.heatDirectory = HeatAttributionSampler::defaultDirectory();
    if (!environment.notificationCenter) environment.notificationCenter = currentNotificationCenter();
    if (!environment.almanacDirectory) environment.almanacDirectory = ThermalAlmanacStore::defaultDirectory();
    return environment;
}

// Every field has its initial value, each setting as its loader read it, by
// the time the body runs: those stores notified nobody and wrote nothing.
BrevantoEngine::BrevantoEngine(std::optional<FanProfile> initialProfile, std::shared_ptr<SMCDriverActor> driver,
                               Environment environment)
    : environment_(resolved(std::move(environment))), driver_(std::move(driver)) {
    BREVANTO_ASSERT_MAIN_THREAD();
    // Through the assignment path; no pipeline is built and no fan written
    // until the control loop starts.
    activeProfile.assign(std::move(initialProfile));
    pinnedSensorKeys.assign(pinnedSensorStore_.load());
    installConnectionLossHandler();
    // The accent matches the setting before any view draws.
    Theme::setCurrentAccentChoice(accentChoice());
    publishMenuBarLabelState();
}

BrevantoEngine::~BrevantoEngine() {
    // A control loop still waiting finds the engine gone and ends.
    if (controlTask()) controlTask()->cancel();
    // So are the cooldown's timer and the dust cycle's outcome timers.
    cancelTimedTasks();
}

std::shared_ptr<SensorPoller> BrevantoEngine::makePoller(std::shared_ptr<SMCKernelBridge> bridge) const {
    return std::make_shared<SensorPoller>(std::move(bridge), environment_.clocks.continuous);
}

std::shared_ptr<HeatAttributionSampler> BrevantoEngine::makeHeatSampler() const {
    return std::make_shared<HeatAttributionSampler>(environment_.heatDirectory, environment_.clocks.wall->now(),
                                                    environment_.clocks.wall);
}

// Runs on a later turn of the main thread, and not at all when the engine is
// gone by then. The driver may report a loss from any thread; the report
// reaches the engine on the main thread, and only while the engine exists.
// A loss before the handler is in place is not reported.
void BrevantoEngine::installConnectionLossHandler() {
    spawn(this, [engine = QPointer<BrevantoEngine>(this), driver = driver_]() -> QCoro::Task<void> {
        std::function<void()> handler = [engine] {
            postTo(mainThreadContext(), [engine] {
                if (engine) engine->helperConnectionLost();
            });
        };
        auto installing = driver->setConnectionLossHandler(std::move(handler));
        co_await std::move(installing);
    });
}

}  // namespace brevanto
