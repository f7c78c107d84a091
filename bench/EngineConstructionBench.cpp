// One engine construction over a populated settings store: every setting
// stored, a dozen custom modes, edited alert rules and power caps, pins. The
// driver has no SMC, so the poller is made without a bridge; the heat sampler
// reads an empty private folder. Destruction is left out of the timing.
#include "Platform/Foundation/Log.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BrevantoApp/Engine/BrevantoEngine.h"

namespace {

using namespace brevanto;

// Fills an in-memory store under the engine's own settings keys, so a construction reads stored
// values, JSON lists included, instead of finding the keys absent.
std::shared_ptr<UserDefaults> populatedStore() {
    auto store = std::make_shared<InMemoryUserDefaults>();
    auto key = [](const char* property) { return BrevantoEngine::settingsKey(property); };
    store->setNumber(key("spoolRate"), 1500);
    store->setNumber(key("glassFrost"), 0.4);
    store->setString(key("backdropScene"), "nebula");
    store->setString(key("controlSource"), "cpuAverage");
    store->setBoolean(key("useFahrenheit"), true);
    store->setBoolean(key("preciseTemperatures"), false);
    store->setString(key("accentChoice"), "teal");
    store->setString(key("menuBarReadout"), "both");
    store->setBoolean(key("showDockIcon"), false);
    store->setString(key("menuBarTempSource"), "hottest");
    store->setBoolean(key("menuBarIconAnimated"), false);
    store->setBoolean(key("hasCompletedFirstRunSetup"), true);
    store->setNumber(key("overheatThreshold"), 88);
    store->setBoolean(key("fanHealthWarningsEnabled"), true);
    store->setBoolean(key("preSpoolEnabled"), true);
    store->setData(key("alertRules"),
                   std::string_view(R"(["cpu",{"enabled":true,"thresholdCelsius":90,"autoBoost":true},)"
                                    R"("gpu",{"enabled":true,"thresholdCelsius":85,"autoBoost":false}])"));
    store->setData(key("presetPowerCaps"), std::string_view(R"(["quiet",{"ac":0.5,"battery":0.3}])"));
    std::vector<CustomMode> modes;
    // Twelve modes with floors from 0 to 0.55 in steps of 0.05, with the last flag true for even i
    // only.
    for (int i = 0; i < 12; ++i) {
        modes.emplace_back(Uuid::random(), "Mode " + std::to_string(i), "leaf", ModeSpeed::floor(0.05 * i),
                           ModeSensor::source(ControlSource::hottest), ModeSensor::sensor("cpu.avg"), i % 2 == 0);
    }
    store->setData(key("customModes"), CustomMode::encodeList(modes));
    // The active id is the first mode's, so it names one of the modes just encoded.
    store->setString(key("activeCustomModeID"), modes.front().id().toString());
    store->setBoolean(key("quietHoursEnabled"), true);
    store->setInteger(key("quietHoursStart"), 1380);
    store->setInteger(key("quietHoursEnd"), 420);
    store->setBoolean(key("meetingQuietEnabled"), true);
    store->setNumber(key("cooldownDuration"), 600);
    store->setData(key("pinnedSensorKeys"), std::string_view(R"(["TC0P","TG0P","hid:3","Tp09"])"));
    return store;
}

void BM_EngineConstruction(benchmark::State& state) {
    bench::ensureApplication();
    Log::setSink(std::make_shared<CapturingLogSink>());  // the missing SMC is logged once per driver
    std::string folderTemplate = (std::filesystem::temp_directory_path() / "brevanto-bench-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and creates the folder. If it fails, the benchmark is
    // skipped before any timing.
    if (!mkdtemp(folderTemplate.data())) {
        state.SkipWithError("no private temporary folder");
        return;
    }
    const std::filesystem::path heatFolder = folderTemplate;
    SMCDriverActor::Environment driverEnvironment;
    // The hook ignores the function it is given, so the driver's exit callback is never registered
    // with the process.
    driverEnvironment.registerExitHook = [](void (*)()) {};
    auto driver = std::make_shared<SMCDriverActor>([] { return std::shared_ptr<SMCKernelBridge>(); },
                                                   driverEnvironment);
    BrevantoEngine::Environment environment;
    // Every iteration constructs over this same store and this same driver.
    environment.defaults = populatedStore();
    environment.heatDirectory = heatFolder;

    for (auto _ : state) {
        auto engine = std::make_unique<BrevantoEngine>(FanProfile::appleAuto(), driver, environment);
        // Reading the mode count keeps the construction from being optimized away.
        benchmark::DoNotOptimize(engine->customModes().size());
        // Destruction runs with the timer paused. Draining pending events here keeps work left
        // queued by one engine from running inside a later timed construction.
        state.PauseTiming();
        engine.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // Restores the process-wide theme accent and log sink, so the stored accent choice and the
    // capturing sink do not carry over into later benchmarks.
    Theme::setCurrentAccentChoice(Theme::AccentChoice::system);
    Log::setSink(nullptr);
    // Reached only after the folder was created, since a failed mkdtemp returned early.
    std::filesystem::remove_all(heatFolder);
}
BENCHMARK(BM_EngineConstruction)->Unit(benchmark::kMicrosecond);

}  // namespace
