#pragma once
// The engine and its control loop on the simulated Mac under the manual
// clock, with the power, microphone and process probes counted.
#include "EngineTestSupport.h"

#include "Support/OwningSimulatedTransport.h"
#include "BrevantoSMC/SMCKernelBridge.h"
#include "Platform/CoreAudio.h"
#include "Platform/HIDEventSystem.h"
#include "Platform/PowerSources.h"
#include "Platform/ProcessInfoSource.h"
#include "Simulated/SimTestSupport.h"
#include "Simulated/SimulatedHelperDaemon.h"
#include "Simulated/SimulatedNotificationCenter.h"
#include "Simulated/SimulatedObservers.h"
#include "Platform/ServiceManagement.h"
#include "Platform/XPC.h"
#include "Platform/Workspace.h"
#include "Support/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brevanto::test {

using namespace std::chrono_literals;

// Counts the power readings: each reading asks for the power-source information once.
class CountingPower final : public power::PowerServices {
public:
    explicit CountingPower(std::shared_ptr<power::PowerServices> inner) : inner_(std::move(inner)) {}
    std::unique_ptr<power::PowerSourcesInfo> copyPowerSourcesInfo() override {
        ++reads;
        return inner_->copyPowerSourcesInfo();
    }
    std::optional<std::string> providingPowerSourceType(const power::PowerSourcesInfo& info) override {
        return inner_->providingPowerSourceType(info);
    }
    power::io_registry_entry_t getMatchingService(std::string_view name) override {
        return inner_->getMatchingService(name);
    }
    power::io_registry_entry_t registryEntryFromPath(std::string_view path) override {
        return inner_->registryEntryFromPath(path);
    }
    PropertyValue registryEntryProperty(power::io_registry_entry_t entry, std::string_view key) override {
        return inner_->registryEntryProperty(entry, key);
    }
    void objectRelease(power::io_registry_entry_t entry) override { inner_->objectRelease(entry); }

    std::atomic<int> reads{0};

private:
    std::shared_ptr<power::PowerServices> inner_;
};

// Counts microphone probes: each asks for the default input device once.
class CountingAudio final : public coreaudio::AudioObjects {
public:
    explicit CountingAudio(std::shared_ptr<coreaudio::AudioObjects> inner) : inner_(std::move(inner)) {}
    coreaudio::OSStatus getPropertyData(coreaudio::AudioObjectID object,
                                        const coreaudio::AudioObjectPropertyAddress& address,
                                        std::uint32_t* ioDataSize, void* outData) override {
        if (address.selector == coreaudio::kAudioHardwarePropertyDefaultInputDevice) ++probes;
        return inner_->getPropertyData(object, address, ioDataSize, outData);
    }

    std::atomic<int> probes{0};

private:
    std::shared_ptr<coreaudio::AudioObjects> inner_;
};

// Counts heat samples: each walks the process list once. The list is empty
// unless a test puts a process table behind it (before the engine samples).
class CountingProcesses final : public ProcessInfoSource {
public:
    std::optional<std::vector<ProcessRecord>> allProcesses() override {
        ++samples;
        if (table) return table->allProcesses();
        return std::vector<ProcessRecord>{};
    }
    std::atomic<int> samples{0};
    std::shared_ptr<ProcessInfoSource> table;
};


// The engine over a simulated Mac whose continuous clock is the engine's. The
// driver has a clock of its own that never moves, so the only sleepers on the
// engine's clock are the control loop and the engine's own timers (a
// cooldown, a dust cycle's outcome hold). Notices go to a simulated centre.
struct LoopMachine {
    // `scenarioSections`: more members of the scenario object, each with its leading comma.
    LoopMachine(bool withSMC, bool withHelper, const std::string& profile, const std::string& scenarioSections)
        : LoopMachine(withSMC, withHelper, profile, {}, scenarioSections) {}
    // `helperOptions` adjusts the helper's options (registered and approved unless changed).
    explicit LoopMachine(bool withSMC = true, bool withHelper = false, const std::string& profile = "laptop-two-fans",
                         const std::function<void(sim::SimulatedHelperOptions&)>& helperOptions = {},
                         const std::string& scenarioSections = "")
        : script(sim::Scenario::fromText(R"({"profile": ")" + profile +
                                             R"(", "load": {"points": [{"at": 0, "cpu": 0.3}]})" + scenarioSections +
                                             "}",
                                         "scenario loop")),
          mac(std::make_shared<sim::SimulatedMac>(sim::test::shippedProfile(profile), clocks.clocks().continuous,
                                                  &script)),
          iokit(std::make_shared<sim::SimulatedIOKit>(mac)),
          parts(sim::SimulatedObservers::make(mac, &script)) {
        parts.install();
        power = std::make_shared<CountingPower>(parts.power);
        audio = std::make_shared<CountingAudio>(parts.audio);
        power::installPowerServices(power);
        coreaudio::installAudioObjects(audio);
        installProcessInfoSource(processes);
        if (withHelper) {
            sim::SimulatedHelperOptions options;
            options.initialStatus = SMAppServiceStatus::enabled;
            if (helperOptions) helperOptions(options);
            helper = sim::SimulatedHelper::start(std::make_shared<sim::SimulatedMacFans>(mac),
                                                 clocks.clocks().continuous, options);
            helper.install();
        }

        SMCDriverActor::Environment driverEnvironment;
        driverEnvironment.continuousClock = std::make_shared<ManualClock>();
        driverEnvironment.registerExitHook = [](void (*)()) {};
        SMCDriverActor::BridgeFactory factory = [] { return std::shared_ptr<SMCKernelBridge>(); };
        if (withSMC) {
            // None when the SMC cannot be opened (a scenario may hold it), as the driver expects.
            factory = [io = iokit]() -> std::shared_ptr<SMCKernelBridge> {
                try {
                    return std::make_shared<SMCKernelBridge>(std::make_unique<OwningSimulatedTransport>(io));
                } catch (const std::exception&) {
                    return nullptr;
                }
            };
        }
        driver = std::make_shared<SMCDriverActor>(factory, driverEnvironment);

        BrevantoEngine::Environment environment;
        environment.clocks = clocks.clocks();
        environment.defaults = defaults;
        environment.heatDirectory = folder.path() / "heat";
        environment.almanacDirectory = folder.path() / "almanac";
        environment.temporaryDirectory = folder.path() / "tmp";
        environment.notificationCenter = center;
        engine = std::make_unique<BrevantoEngine>(FanProfile::appleAuto(), driver, environment);
        // Each end of a dust cycle holds its outcome on a timer of the engine's clock.
        engine->dustCycleStartedAt.onChange(engine.get(), [this] {
            if (!engine->dustCycleStartedAt()) outcomeHoldsUntil.push_back(clocks.continuous().now() + 1500ms);
        });
    }

    ~LoopMachine() {
        engine.reset();
        // The engine hands the fans back as it goes: let that call land and
        // come back to the driver before the driver goes, so no call is left
        // waiting on a busy machine (a test that leaves a fan forced on
        // purpose waits a second at most).
        pumpUntil(
            [&] {
                for (int fan = 0; fan < mac->fanCount(); ++fan) {
                    if (mac->fan(fan).forced) return false;
                }
                return true;
            },
            1000);
        // Tasks the engine started may still wait on the driver's thread (on a
        // busy machine too long for a brief pump); they end once the main
        // thread runs their resumption, and only then let go of the driver.
        pumpUntil([&] { return driver.use_count() == 1; }, 2000);
        pumpBriefly();
        driver.reset();
        pumpBriefly();
        helper = {};
        sim::SimulatedHelper::uninstall();
        sim::SimulatedObservers::uninstall();
        installProcessInfoSource(nullptr);
    }

    // The loop has finished its pass and sleeps (beside the engine's timers).
    bool parked() const {
        std::size_t sleepers = 1;
        if (engine->cooldownTask()) ++sleepers;
        for (const Instant until : outcomeHoldsUntil) sleepers += until > clocks.continuous().now() ? 1 : 0;
        return clocks.continuous().waiterCount() == sleepers;
    }
    void startAndSettle() {
        engine->start();
        ASSERT_TRUE(pumpUntil([&] { return parked(); }));
    }
    // Moves time on by `d` and waits for the pass that wakes (if any) to finish.
    void advance(Duration d) {
        clocks.advance(d);
        ASSERT_TRUE(pumpUntil([&] { return parked(); }));
    }
    double seconds() const { return brevanto::seconds(clocks.continuous().now()); }

    ScopedLogCapture logs;
    mutable ManualClocks clocks;
    sim::Scenario script;
    std::shared_ptr<sim::SimulatedMac> mac;
    std::shared_ptr<sim::SimulatedIOKit> iokit;
    sim::SimulatedObservers parts;
    std::shared_ptr<CountingPower> power;
    std::shared_ptr<CountingAudio> audio;
    std::shared_ptr<CountingProcesses> processes = std::make_shared<CountingProcesses>();
    sim::SimulatedHelper helper;
    TempDir folder;
    std::shared_ptr<RecordingDefaults> defaults = std::make_shared<RecordingDefaults>();
    std::shared_ptr<SimulatedNotificationCenter> center = std::make_shared<SimulatedNotificationCenter>();
    std::vector<Instant> outcomeHoldsUntil;
    std::shared_ptr<SMCDriverActor> driver;
    std::unique_ptr<BrevantoEngine> engine;
};

}  // namespace brevanto::test
