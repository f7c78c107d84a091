// The device-sensor list and the control sources, computed on every applied
// snapshot, over a table of 300 keys as a large Apple-silicon Mac reports them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BrevantoShared/DeviceSensorMap.h"
#include "../Tests/Support/SensorTableBuilder.h"

namespace {

using brevanto::ControlSource;
using brevanto::DeviceSensorMap;
using brevanto::SensorClass;
using brevanto::SMCSensor;
using brevanto::test::SensorTableBuilder;

std::vector<SMCSensor> largeTable() {
    SensorTableBuilder builder;
    builder.key("TW0P", 38.0).unnamed().key("TB0T", 33.0).key("TB1T", 32.5);
    // 16 performance cores of 4 keys, 4 efficiency cores of 3 keys, 12 GPU runs of 4 keys.
    for (int core = 0; core < 16; ++core) builder.run("Tp", core * 6, 4, 55.0 + core);
    for (int core = 0; core < 4; ++core) builder.run("Te", core * 5, 3, 45.0 + core);
    for (int cluster = 0; cluster < 12; ++cluster) builder.run("Tg", cluster * 6, 4, 48.0 + cluster);
    builder.run("TPD", 0, 8, 44.0);  // TPD00 ... TPD07
    builder.key("TPSP", 36.0).key("TDeL", 35.0).key("TDeR", 35.5).key("TH0x", 40.0);
    builder.run("Tm", 0, 8, 42.0).run("Ts", 0, 12, 34.0).run("Tf", 0, 8, 47.0);
    std::vector<SMCSensor> sensors = builder.build();
    // Power, voltage and current readings fill the rest of the key space.
    SensorTableBuilder filler;
    int n = 0;
    while (sensors.size() + static_cast<std::size_t>(n) < 300) {
        const char* classes = "PVI";
        const char head = classes[n % 3];
        const SensorClass cls = head == 'P' ? SensorClass::power
                                : head == 'V' ? SensorClass::voltage
                                              : SensorClass::current;
        filler.key(std::string(1, head) + "X" + SensorTableBuilder::suffix(n), 1.5).sensorClass(cls);
        ++n;
    }
    const auto rest = filler.build();
    sensors.insert(sensors.end(), rest.begin(), rest.end());
    return sensors;
}

void BM_DeviceSensorFixedList(benchmark::State& state) {
    const std::vector<SMCSensor> sensors = largeTable();
    const DeviceSensorMap::CoreCounts counts{16, 4};
    for (auto _ : state) {
        benchmark::DoNotOptimize(DeviceSensorMap::fixedList(sensors, counts));
    }
    state.counters["keys"] = static_cast<double>(sensors.size());
}
BENCHMARK(BM_DeviceSensorFixedList);

void BM_DeviceSensorAggregates(benchmark::State& state) {
    const std::vector<SMCSensor> sensors = largeTable();
    const DeviceSensorMap::CoreCounts counts{16, 4};
    for (auto _ : state) {
        for (const ControlSource source : ControlSource::allCases()) {
            benchmark::DoNotOptimize(DeviceSensorMap::aggregate(source, sensors, counts));
        }
    }
}
BENCHMARK(BM_DeviceSensorAggregates);

}  // namespace
