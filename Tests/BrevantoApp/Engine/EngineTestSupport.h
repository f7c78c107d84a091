#pragma once
// Fixtures for the engine's tests: a settings store that records every write,
// an engine over manual clocks, a private heat folder and a driver over a fake
// SMC (or none), and a log of the notifications the engine sends.
#include "Platform/Foundation/Log.h"

#include "DriverTestSupport.h"

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Support/TestSupport.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brevanto::test {

// An in-memory store that remembers every write (a removal as no value).
class RecordingDefaults final : public InMemoryUserDefaults {
public:
    struct Write {
        std::string key;
        std::optional<Value> value;
    };

    std::vector<Write> writes;

    std::size_t writeCount() const { return writes.size(); }
    // The values written under `key`, in order.
    std::vector<std::optional<Value>> writesTo(std::string_view key) const {
        std::vector<std::optional<Value>> found;
        for (const auto& write : writes) {
            if (write.key == key) found.push_back(write.value);
        }
        return found;
    }
    // Stores `value` under `key` without recording it (a test's starting state).
    void seed(std::string_view key, Value value) { InMemoryUserDefaults::assign(key, std::move(value)); }

protected:
    void assign(std::string_view key, std::optional<Value> value) override {
        writes.push_back({std::string(key), value});
        InMemoryUserDefaults::assign(key, std::move(value));
    }
};

// A fan with a valid reading, not managed, with no target.
inline FanStatus fan(int id, double currentRPM, double minRPM = 1200, double maxRPM = 6000) {
    return FanStatus{id, currentRPM, minRPM, maxRPM, 0, false, true};
}

// A snapshot that refreshed the sensors: `sensors` as the SMC's temperature
// sensors and as all sensors, with `fans`.
inline SensorPoller::Snapshot refreshed(std::vector<SMCSensor> sensors, std::vector<FanStatus> fans = {}) {
    SensorPoller::Snapshot snapshot;
    snapshot.temperatureSensors = sensors;
    snapshot.allSensors = std::move(sensors);
    snapshot.fans = std::move(fans);
    snapshot.smcAvailable = true;
    snapshot.sensorsRefreshed = true;
    return snapshot;
}

// One engine with everything it runs against.
class EngineRig {
public:
    struct Options {
        std::shared_ptr<UserDefaults> defaults = std::make_shared<RecordingDefaults>();
        std::optional<FanProfile> initialProfile = FanProfile::appleAuto();
        bool withSMC = false;
    };

    EngineRig() : EngineRig(Options{}) {}
    explicit EngineRig(Options options) : defaults(std::move(options.defaults)) {
        addTwoFans(smc);
        SMCDriverActor::Environment driverEnvironment;
        driverEnvironment.continuousClock = clocks.clocks().continuous;
        driverEnvironment.registerExitHook = [](void (*)()) {};
        SMCDriverActor::BridgeFactory factory = [] { return std::shared_ptr<SMCKernelBridge>(); };
        if (options.withSMC) factory = [this] { return bridgeOver(smc); };
        driver = std::make_shared<SMCDriverActor>(factory, driverEnvironment);
        engine = std::make_unique<BrevantoEngine>(std::move(options.initialProfile), driver, environment());
    }

    // Tasks the engine started may still wait on the driver's thread; they end
    // once the main thread runs their resumption, and only then let go of the
    // driver. Waiting here keeps a test from ending with a task suspended.
    ~EngineRig() {
        engine.reset();
        pumpUntil([this] { return driver.use_count() == 1; });
    }
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    BrevantoEngine::Environment environment() {
        BrevantoEngine::Environment environment;
        environment.clocks = clocks.clocks();
        environment.defaults = defaults;
        environment.heatDirectory = heatFolder.path();
        return environment;
    }

    // A second engine over the same store and driver, as a relaunch makes.
    std::unique_ptr<BrevantoEngine> relaunch(std::shared_ptr<UserDefaults> store) {
        engine.reset();
        defaults = std::move(store);
        return std::make_unique<BrevantoEngine>(FanProfile::appleAuto(), driver, environment());
    }

    RecordingDefaults& recording() { return static_cast<RecordingDefaults&>(*defaults); }
    BrevantoEngine& operator*() { return *engine; }
    BrevantoEngine* operator->() { return engine.get(); }

    ScopedLogCapture logs;  // first made, last gone
    ManualClocks clocks;
    TempDir heatFolder;
    FakeSMC smc;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<SMCDriverActor> driver;
    std::unique_ptr<BrevantoEngine> engine;
};

// Every notification of one engine while alive, as "will <field>" and "did <field>".
class NotificationLog {
public:
    explicit NotificationLog(BrevantoEngine& engine) : engine_(engine) {
        engine_.observationRegistrar().setHook([this](std::string_view field, ObservationRegistrar::Phase phase) {
            events.push_back((phase == ObservationRegistrar::Phase::willChange ? "will " : "did ") +
                             std::string(field));
        });
    }
    ~NotificationLog() { engine_.observationRegistrar().setHook(nullptr); }
    NotificationLog(const NotificationLog&) = delete;
    NotificationLog& operator=(const NotificationLog&) = delete;

    // Completed notifications of `field`.
    int count(std::string_view field) const {
        const std::string did = "did " + std::string(field);
        int n = 0;
        for (const auto& event : events) n += event == did ? 1 : 0;
        return n;
    }
    void clear() { events.clear(); }

    std::vector<std::string> events;

private:
    BrevantoEngine& engine_;
};

// "will <field>", "did <field>": one notification.
inline std::vector<std::string> heard(std::string_view field) {
    return {"will " + std::string(field), "did " + std::string(field)};
}

}  // namespace brevanto::test
