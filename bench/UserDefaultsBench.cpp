// The settings file store under a dragged slider: 1,000 assignments of a
// number setting, as the settings sliders send every value they pass. Changes
// land in memory at once and reach the file coalesced (at most one write a
// second); the second benchmark writes after every change, as a store without
// coalescing would, for comparison. The counter "fileWrites" is the number of
// file writes per 1,000 assignments.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "Platform/Foundation/UserDefaults.h"

namespace {

using brevanto::JsonFileUserDefaults;

// A private folder for one benchmark's settings file, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / ("brevanto-bench-" + std::to_string(random()));
        std::filesystem::create_directory(path_);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path file() const { return path_ / "Brevanto" / "preferences.json"; }

private:
    std::filesystem::path path_;
};

// The engine keeps some forty settings; the file holds them all.
void fillTypicalSettings(JsonFileUserDefaults& defaults) {
    for (int i = 0; i < 40; ++i) defaults.setNumber("com.brevanto.setting" + std::to_string(i), i * 1.5);
    defaults.flush();
}

// 1,000 assignments per iteration; `flushEach` writes after every one.
void dragSlider(benchmark::State& state, bool flushEach) {
    ScratchFolder folder;
    JsonFileUserDefaults defaults(folder.file());
    fillTypicalSettings(defaults);
    const auto before = defaults.writeCount();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            defaults.setNumber("com.brevanto.spoolRate", 120.0 + i);
            if (flushEach) defaults.flush();
        }
        defaults.flush();  // the drag ends; what is pending is written
    }
    state.counters["fileWrites"] = benchmark::Counter(static_cast<double>(defaults.writeCount() - before),
                                                      benchmark::Counter::kAvgIterations);
}

void BM_SettingsSliderDragCoalesced(benchmark::State& state) { dragSlider(state, false); }
BENCHMARK(BM_SettingsSliderDragCoalesced)->Unit(benchmark::kMillisecond);

void BM_SettingsSliderDragWritingEveryChange(benchmark::State& state) { dragSlider(state, true); }
BENCHMARK(BM_SettingsSliderDragWritingEveryChange)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
