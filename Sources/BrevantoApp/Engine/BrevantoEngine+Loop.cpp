// Start-up of the engine's services and the control loop, the system's only
// periodic driver of sensors, fans and readouts.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <utility>

#include "Platform/Concurrency/ThreadContext.h"

namespace brevanto {

void BrevantoEngine::start() {
    BREVANTO_ASSERT_MAIN_THREAD();
    if (controlTask()) return;

    // One-time sensor discovery, on whichever poller is current when it runs.
    spawn(this, [engine = QPointer<BrevantoEngine>(this)]() -> QCoro::Task<void> {
        if (!engine) co_return;
        const std::shared_ptr<SensorPoller> current = engine->poller();
        auto priming = current->prime();
        co_await std::move(priming);
    });

    refreshHelperState();

    auto observer = WorkloadObserver::make([engine = QPointer<BrevantoEngine>(this)](const WorkloadPolicy& policy) {
        if (engine) engine->setWorkload(policy);
    });
    observer->start();
    workloadObserver.assign(std::move(observer));

    loadAlmanacOnce();

    // The almanac is written before the application quits; the connection ends with the engine.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { saveAlmanacAtTermination(); });
    }

    controlTask.assign(spawn(this, [engine = QPointer<BrevantoEngine>(this)](CancellationToken token)
                                        -> QCoro::Task<void> {
        if (!engine) co_return;
        auto loop = engine->runLoop(std::move(token));
        co_await std::move(loop);
    }));
}

void BrevantoEngine::stop() {
    BREVANTO_ASSERT_MAIN_THREAD();
    if (const auto& task = controlTask()) task->cancel();
    controlTask.assign(std::nullopt);
    if (const auto& observer = workloadObserver()) observer->stop();
    workloadObserver.assign(nullptr);
}

QCoro::Task<bool> BrevantoEngine::stopAndHandBackFans() {
    BREVANTO_ASSERT_MAIN_THREAD();
    // A pass still waiting on a write finds the write path closed when it
    // resumes. Writes already handed to the driver reach the helper before
    // the restore asked below, so the restore has the last word.
    stoppedForQuit_ = true;
    stop();
    cancelTimedTasks();
    const bool wasDriving = isControlling();
    const QPointer<BrevantoEngine> alive(this);
    const std::shared_ptr<SMCDriverActor> driver = driver_;
    auto restoring = driver->restoreAutoBeforeQuit();
    const bool restored = co_await std::move(restoring);
    // Said only when this run drove the fans: a helper that is not installed
    // has nothing to hand back.
    if (wasDriving && !restored) {
        Log::engine().error("quit: the helper did not confirm that the fans are back under automatic control");
    }
    if (alive && restored) {
        isControlling.assign(false);
        rampedTargets.assign({});
    }
    co_return restored;
}

void BrevantoEngine::setWorkload(const WorkloadPolicy& policy) {
    workload.assign(policy);
    processWorkloadImpact.assign(policy.currentBoost());
}

void BrevantoEngine::loadAlmanacOnce() {
    spawn(this, [engine = QPointer<BrevantoEngine>(this),
                 directory = environment_.almanacDirectory]() -> QCoro::Task<void> {
        if (!engine || engine->weatherAlmanacLoaded()) co_return;
        auto loading = ThermalAlmanacStore::loadInBackground(directory);
        ThermalAlmanac loaded = co_await std::move(loading);
        // The engine's almanac may have been taken as loaded meanwhile: this copy is then older.
        if (!engine || engine->weatherAlmanacLoaded()) co_return;
        engine->weatherAlmanac.assign(std::move(loaded));
        engine->weatherAlmanacLoaded.assign(true);
    });
}

// The newest almanac, written on the thread pool like every other save: there
// it waits for a background save still writing, and the quit waits for it
// within its bound (see releaseEngineThenDriver), so a disk that stopped
// answering holds neither the main thread nor the program's end.
void BrevantoEngine::saveAlmanacAtTermination() {
    if (!weatherAlmanacLoaded()) return;
    ThermalAlmanacStore::startSave(ThermalAlmanacStore::Snapshot(weatherAlmanac()), environment_.almanacDirectory);
}

Duration BrevantoEngine::passInterval(const SensorPoller::Snapshot& snapshot) const {
    const bool driven = !manualFanTargets().empty() || isControlling() || dustCycleStartedAt().has_value() ||
                        (activeProfile() && activeProfile()->mode != ControlMode::appleAuto) ||
                        std::any_of(snapshot.fans.begin(), snapshot.fans.end(),
                                    [](const FanStatus& fan) { return fan.isManaged; });
    return driven ? drivenPassInterval : idlePassInterval;
}

// Every step reads the engine's fields when it runs: between two suspensions
// user actions and other main-thread tasks may change any of them. After each
// suspension the loop ends when the engine is gone.
QCoro::Task<void> BrevantoEngine::runLoop(CancellationToken cancelled) {
    const QPointer<BrevantoEngine> self(this);
    const std::shared_ptr<MonotonicClock> clock = environment_.clocks.continuous;
    const std::shared_ptr<WallClock> wall = environment_.clocks.wall;
    const PowerStateObserver powerObserver = powerObserver_;
    const MicActivityMonitor micMonitor = micMonitor_;
    const std::shared_ptr<HeatAttributionSampler> heatSampler = heatSampler_;

    rebuildPipelines();
    Instant nextPowerSample = clock->now();
    Instant nextMicProbe = nextPowerSample;
    Instant nextHeatSample = nextPowerSample;

    while (!cancelled.isCancelled()) {
        // An SMC reopen may have replaced the poller.
        const std::shared_ptr<SensorPoller> currentPoller = poller();
        auto taking = currentPoller->snapshot();
        const SensorPoller::Snapshot snapshot = co_await std::move(taking);
        if (!self) co_return;
        apply(snapshot);
        if (!smcAvailable()) attemptSMCReopenFromTick();

        // Deadlines move on from this pass's instant and are never caught up.
        const Instant now = clock->now();
        if (now >= nextPowerSample) {
            nextPowerSample = now + powerSampleInterval;
            auto reading = powerObserver.readInBackground();
            const PowerStateObserver::Reading power = co_await std::move(reading);
            if (!self) co_return;
            setClamshell(power.clamshell);
            updatePowerTelemetry(power.telemetry);
            evaluateQuietHours(wall->now());
            updateThermalTrend();
            updateWeather();

            if (now >= nextMicProbe) {
                nextMicProbe = now + micProbeInterval;
                if (meetingQuietEnabled()) {
                    auto probing = micMonitor.isMicrophoneInUseInBackground();
                    const bool inUse = co_await std::move(probing);
                    if (!self) co_return;
                    evaluateMeetingQuiet(inUse);
                } else {
                    evaluateMeetingQuiet(false);
                }
            }

            if (now >= nextHeatSample) {
                const bool visible = powerPanelVisible() && mainWindowVisible();
                nextHeatSample = now + (visible ? heatSampleVisibleInterval : heatSampleInterval);
                auto sampling = heatSampler->sample(wall->now());
                HeatAttributionSampler::Snapshot heat = co_await std::move(sampling);
                if (!self) co_return;
                heatSources.assign(std::move(heat.live));
                dailyHeatSources.assign(std::move(heat.today));
            }
        }

        if (isDustCycleRunning()) {
            // The dust step below alone writes the fans while a cycle runs.
        } else if (!manualFanTargets().empty()) {
            auto step = applyManualTick();
            co_await std::move(step);
        } else if (const std::optional<FanProfile> profile = activeProfile()) {
            // A curve with nothing to read would run the fans at its lowest
            // point whatever the heat: the fans go back to automatic control
            // until a reading returns. A fixed speed needs no reading.
            const CustomMode* mode = findActiveCustomMode();
            const bool followsTemperature =
                profile->mode == ControlMode::adaptiveCurve && !(mode && mode->speed().isFixed());
            const FanProfile& driving = followsTemperature && !hasControlReading() ? FanProfile::appleAuto() : *profile;
            auto step = applyControlTick(driving, snapshot);
            co_await std::move(step);
        }
        if (!self) co_return;

        if (dustCycleStartedAt()) {
            auto step = stepDustCycle();
            co_await std::move(step);
            if (!self) co_return;
        }

        if (snapshot.sensorsRefreshed) recordTelemetry(snapshot);
        evaluateFanHealth(snapshot.fans);
        publishMenuBarLabelState();

        auto sleeping = sleepFor(passInterval(snapshot), *clock, cancelled);
        co_await std::move(sleeping);
        if (!self) co_return;
    }
}

}  // namespace brevanto
