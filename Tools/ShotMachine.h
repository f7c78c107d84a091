#pragma once
// What the screenshot tools that show the engine's readouts share: the
// engine and its control loop on the simulated Mac (the laptop with two fans,
// its helper connected), on manual clocks, so the pictures are the same on
// every run. BREVANTO_SIM_SCENARIO is ignored here.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/ProcessInfoSource.h"
#include "Platform/Simulated/SimulatedHelperDaemon.h"
#include "Platform/Simulated/SimulatedNotificationCenter.h"
#include "Platform/Simulated/SimulatedObservers.h"
#include "Platform/Simulated/SimulatedStartup.h"
#include "Platform/Simulated/SimulatedSystemControls.h"
#include "Platform/SystemControls.h"

namespace brevanto::shots {

// Turns the event loop until `done()` holds or `ms` of real time have passed.
inline bool pumpUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

class ShotMachine {
public:
    // `processes` feeds the heat sampler (none: the process list is unavailable).
    explicit ShotMachine(std::shared_ptr<ProcessInfoSource> processes = nullptr) {
        qunsetenv(sim::kScenarioVariable);
        start_ = sim::startSimulatedMac(clocks_.clocks().continuous, std::string(sim::kDefaultProfileName));
        observers_ = sim::installSimulatedObservers(start_.mac, nullptr);
        sim::SimulatedSystemControls::install(start_.mac);
        sim::SimulatedHelperOptions helperOptions;
        helperOptions.initialStatus = SMAppServiceStatus::enabled;
        helper_ = sim::SimulatedHelper::start(std::make_shared<sim::SimulatedMacFans>(start_.mac),
                                              clocks_.clocks().continuous, helperOptions);
        helper_.install();
        installProcessInfoSource(std::move(processes));
        driver_ = std::make_shared<SMCDriverActor>();
        BrevantoEngine::Environment environment;
        environment.clocks = clocks_.clocks();
        environment.defaults = std::make_shared<InMemoryUserDefaults>();
        environment.heatDirectory = std::filesystem::path(folder_.filePath("heat").toStdString());
        environment.almanacDirectory = std::filesystem::path(folder_.filePath("almanac").toStdString());
        environment.temporaryDirectory = std::filesystem::path(folder_.filePath("tmp").toStdString());
        environment.notificationCenter = std::make_shared<SimulatedNotificationCenter>();
        engine_ = std::make_unique<BrevantoEngine>(FanProfile::appleAuto(), driver_, environment);
    }
    ~ShotMachine() {
        engine_.reset();
        pumpUntil([] { return false; }, 100);
        driver_.reset();
        pumpUntil([] { return false; }, 100);
        helper_ = {};
        sim::SimulatedHelper::uninstall();
        sim::SimulatedObservers::uninstall();
        sysctl::installSystemControls(nullptr);
        installProcessInfoSource(nullptr);
    }
    ShotMachine(const ShotMachine&) = delete;
    ShotMachine& operator=(const ShotMachine&) = delete;

    BrevantoEngine& engine() { return *engine_; }
    sim::SimulatedMac& mac() { return *start_.mac; }
    sim::SimulatedWorkspace& workspace() { return *observers_.workspace; }
    bool connected() { return pumpUntil([this] { return engine_->helperState().isConnected(); }); }
    // Passes of the loop for `d`, a tenth of a second at a time.
    void run(Duration d) {
        for (Duration t{0}; t < d; t += std::chrono::milliseconds(100)) {
            clocks_.advance(std::chrono::milliseconds(100));
            pumpUntil([this] { return clocks_.continuous().waiterCount() > 0; }, 2000);
        }
    }

private:
    ManualClocks clocks_;
    QTemporaryDir folder_;
    sim::SimulatedMacStart start_;
    sim::SimulatedObservers observers_;
    sim::SimulatedHelper helper_;
    std::shared_ptr<SMCDriverActor> driver_;
    std::unique_ptr<BrevantoEngine> engine_;
};

}  // namespace brevanto::shots
