#pragma once
// Fixtures for the engine's overrides and histories: the private steps of a
// pass reached from tests, an engine whose notices land in a simulated
// notification centre, and small builders of sensors, fans and snapshots.
#include "EngineTestSupport.h"

#include "Simulated/SimulatedNotificationCenter.h"
#include "Support/RuntimeTestSupport.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brevanto {

// The engine's steps that only its control loop calls.
struct OverrideStepsTestAccess {
    static void updateThermalTrend(BrevantoEngine& engine) { engine.updateThermalTrend(); }
    static void updateWeather(BrevantoEngine& engine) { engine.updateWeather(); }
    static void evaluateAlertRules(BrevantoEngine& engine, const std::vector<SMCSensor>& sensors) {
        engine.evaluateAlertRules(sensors);
    }
    static void evaluateQuietHours(BrevantoEngine& engine, WallTime now) { engine.evaluateQuietHours(now); }
    static void evaluateMeetingQuiet(BrevantoEngine& engine, bool micInUse) { engine.evaluateMeetingQuiet(micInUse); }
    static void recordTelemetry(BrevantoEngine& engine, const SensorPoller::Snapshot& snapshot) {
        engine.recordTelemetry(snapshot);
    }
    static void evaluateFanHealth(BrevantoEngine& engine, const std::vector<FanStatus>& fans) {
        engine.evaluateFanHealth(fans);
    }
    static QCoro::Task<void> stepDustCycle(BrevantoEngine& engine) { return engine.stepDustCycle(); }
};

namespace test {

using Steps = OverrideStepsTestAccess;
using namespace std::chrono_literals;

// Sets the identifier the process runs under, so notices are posted rather than shown in the app.
class BundleIdentifierGuard {
public:
    explicit BundleIdentifierGuard(std::optional<std::string> identifier = "com.brevanto.app")
        : saved_(mainBundleIdentifier()) {
        setMainBundleIdentifier(std::move(identifier));
    }
    ~BundleIdentifierGuard() { setMainBundleIdentifier(saved_); }
    BundleIdentifierGuard(const BundleIdentifierGuard&) = delete;
    BundleIdentifierGuard& operator=(const BundleIdentifierGuard&) = delete;

private:
    std::optional<std::string> saved_;
};

// A named temperature sensor (its name differs from its key).
inline SMCSensor sensor(const std::string& key, const std::string& name, SensorCategory category, double celsius) {
    return SMCSensor{key, key, name, category, celsius, SensorClass::temperature, "\u00B0C"};
}

// An engine over manual clocks whose notices go to a simulated centre, with
// private almanac and export folders.
class OverrideRig {
public:
    explicit OverrideRig(std::optional<FanProfile> initialProfile = FanProfile::appleAuto()) {
        BrevantoEngine::Environment environment = base.environment();
        environment.notificationCenter = center;
        environment.almanacDirectory = almanacFolder.path() / "Brevanto";
        environment.temporaryDirectory = exportFolder.path() / "tmp";
        base.engine = std::make_unique<BrevantoEngine>(std::move(initialProfile), base.driver, environment);
    }
    // Timers the engine cancels as it goes resume once more; let them end.
    ~OverrideRig() {
        base.engine.reset();
        pumpBriefly();
    }
    OverrideRig(const OverrideRig&) = delete;
    OverrideRig& operator=(const OverrideRig&) = delete;

    BrevantoEngine& engine() { return *base.engine; }
    BrevantoEngine* operator->() { return base.engine.get(); }
    ManualClocks& clocks() { return base.clocks; }

    // Two fans, fan 0 from 1200 to 6000 RPM and fan 1 from 1000 to 5500 RPM.
    void giveFans() {
        TrackedTestAccess::assign(engine().fans, std::map<int, FanStatus>{{0, fan(0, 1800)}, {1, fan(1, 1500, 1000, 5500)}});
    }
    void setHelperConnected(bool connected) {
        TrackedTestAccess::assign(engine().helperState, connected ? BrevantoEngine::HelperState::connected()
                                                                  : BrevantoEngine::HelperState::notRegistered());
    }
    // The wall clock at this local time of its day (the manual wall clock runs in UTC).
    void setLocalTime(int hour, int minute) {
        LocalDateTime local = base.clocks.wall().localNow();
        local.hour = hour;
        local.minute = minute;
        local.second = 0;
        base.clocks.wall().set(base.clocks.wall().fromLocal(local));
    }
    // Titles of the notices delivered so far, in order.
    std::vector<std::string> deliveredTitles() const {
        std::vector<std::string> titles;
        for (const auto& request : center->delivered()) titles.push_back(request.content.title);
        return titles;
    }

    BundleIdentifierGuard bundle;
    std::shared_ptr<SimulatedNotificationCenter> center = std::make_shared<SimulatedNotificationCenter>();
    TempDir almanacFolder;
    TempDir exportFolder;
    EngineRig base;
};

}  // namespace test
}  // namespace brevanto
