// The Sensors page's full list, recomputed from the engine's values whenever
// its sensor list is replaced (at most once a second), over 300 keys as a
// large Apple-silicon Mac reports them: every sensor, a search, and pins.
#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "BrevantoApp/Views/Sensors/SensorsView.h"
#include "../Tests/Support/SensorTableBuilder.h"

namespace {

using brevanto::SensorsView;
using brevanto::SMCSensor;
using brevanto::test::SensorTableBuilder;

std::vector<SMCSensor> table() {
    SensorTableBuilder builder;
    for (int core = 0; core < 16; ++core) builder.run("Tp", core * 6, 4, 55.0 + core);
    for (int core = 0; core < 4; ++core) builder.run("Te", core * 5, 3, 45.0 + core);
    for (int cluster = 0; cluster < 12; ++cluster) builder.run("Tg", cluster * 6, 4, 48.0 + cluster);
    builder.run("Tm", 0, 8, 42.0).run("Ts", 0, 12, 34.0).run("Tf", 0, 8, 47.0).run("TPD", 0, 8, 44.0);
    std::vector<SMCSensor> sensors = builder.build();
    while (sensors.size() < 300) sensors.push_back(sensors[sensors.size() % 100]);
    return sensors;
}

void BM_SensorsPageGroups(benchmark::State& state, const char* query, bool pinned) {
    const std::vector<SMCSensor> sensors = table();
    std::set<std::string> pins;
    if (pinned) {
        for (std::size_t i = 0; i < sensors.size(); i += 30) pins.insert(sensors[i].key);
    }
    const QString q = QString::fromUtf8(query);
    for (auto _ : state) {
        auto groups = SensorsView::rawGroups(sensors, pins, q);
        benchmark::DoNotOptimize(groups);
    }
}
BENCHMARK_CAPTURE(BM_SensorsPageGroups, all, "", false);
BENCHMARK_CAPTURE(BM_SensorsPageGroups, allWithPins, "", true);
BENCHMARK_CAPTURE(BM_SensorsPageGroups, search, "core", true);

}  // namespace
