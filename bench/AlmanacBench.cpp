// Cost of loading and saving a full thermal almanac (fourteen days of 24 hourly
// peaks), as the engine does at start, every five minutes and at termination.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BrevantoApp/Engine/ThermalAlmanac.h"

namespace {

namespace fs = std::filesystem;

brevanto::ThermalAlmanac fullFortnight() {
    brevanto::ThermalAlmanac almanac;
    for (int d = 1; d <= 14; ++d) {
        brevanto::ThermalAlmanac::DayRecord record;
        record.dayKey = "2025-03-" + std::string(d < 10 ? "0" : "") + std::to_string(d);
        for (int h = 0; h < 24; ++h) record.hourPeaks[h] = 45.0 + d * 0.731 + h * 1.137;
        almanac.days.push_back(std::move(record));
    }
    return almanac;
}

// A private folder of its own (mkdtemp: unique name, mode 0700), removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "brevanto-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void BM_AlmanacSave(benchmark::State& state) {
    ScratchFolder scratch;
    const fs::path folder = scratch.path() / "Brevanto";
    const auto almanac = fullFortnight();
    for (auto _ : state) brevanto::ThermalAlmanacStore::saveSynchronously(almanac, folder);
}
BENCHMARK(BM_AlmanacSave)->Unit(benchmark::kMicrosecond);

void BM_AlmanacLoad(benchmark::State& state) {
    ScratchFolder scratch;
    const fs::path folder = scratch.path() / "Brevanto";
    brevanto::ThermalAlmanacStore::saveSynchronously(fullFortnight(), folder);
    for (auto _ : state) {
        auto almanac = brevanto::ThermalAlmanacStore::load(folder);
        if (almanac.days.size() != 14) state.SkipWithError("the almanac did not load");
        benchmark::DoNotOptimize(almanac);
    }
}
BENCHMARK(BM_AlmanacLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
