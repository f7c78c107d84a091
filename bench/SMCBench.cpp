// SMC read path over the byte-level fake SMC: a full discovery walk of a
// 300-key table, and one poller pass (a sensor refresh plus every fan).
#include "BrevantoSMC/IOKitSMCTransport.h"
#include "BrevantoSMC/SMCFanReader.h"
#include "BrevantoSMC/SMCKernelBridge.h"
#include "BrevantoSMC/SensorDiscovery.h"
#include "Support/FakeSMC.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using brevanto::test::FakeSMC;

// 300 keys in the mix a laptop answers: temperatures, power and voltage
// readings, two fans with their bounds, and keys no sensor comes from.
void fillTable(FakeSMC& fake) {
    const char hex[] = "0123456789ABCDEF";
    int added = 0;
    auto key = [&](char a, char b, int n) {
        return std::string{a, b, hex[(n >> 4) & 0xF], hex[n & 0xF]};
    };
    fake.addKey("FNum", "ui8 ", FakeSMC::ui8(2));
    for (int fan = 0; fan < 2; ++fan) {
        std::string f = "F";
        f += static_cast<char>('0' + fan);
        fake.addKey(f + "Ac", "flt ", FakeSMC::flt(1800));
        fake.addKey(f + "Mn", "flt ", FakeSMC::flt(1200));
        fake.addKey(f + "Mx", "flt ", FakeSMC::flt(6000));
        fake.addKey(f + "Tg", "flt ", FakeSMC::flt(2000));
        fake.addKey(f + "Md", "ui8 ", FakeSMC::ui8(0));
    }
    added = 11;
    for (int i = 0; i < 120; ++i, ++added) {
        fake.addKey(key('T', "pegmC"[i % 5], i), i % 3 ? "flt " : "sp78",
                    i % 3 ? FakeSMC::flt(40.0f + i % 30) : FakeSMC::sp78(40.0 + i % 30));
    }
    for (int i = 0; i < 40; ++i, ++added) fake.addKey(key('P', 'Z', i), "flt ", FakeSMC::flt(3.5f));
    for (int i = 0; i < 30; ++i, ++added) fake.addKey(key('V', 'D', i), "flt ", FakeSMC::flt(12.1f));
    for (; added < 300; ++added) fake.addKey(key('M', 'S', added), "ui32", FakeSMC::ui32(7));
}

struct Rig {
    Rig() {
        fillTable(fake);
        fake.setRecordRequests(false);
    }
    std::shared_ptr<brevanto::SMCKernelBridge> bridge() {
        return std::make_shared<brevanto::SMCKernelBridge>(std::make_unique<brevanto::IOKitSMCTransport>(fake));
    }
    FakeSMC fake;
};

void BM_SMCDiscovery300Keys(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        // A fresh bridge each time: discovery runs once per opened bridge, cold cache.
        const brevanto::SensorDiscovery discovery(rig.bridge());
        auto sensors = discovery.discoverAll(brevanto::Instant{0});
        benchmark::DoNotOptimize(sensors.data());
    }
}
BENCHMARK(BM_SMCDiscovery300Keys);

void BM_SMCRefreshAndAllFans(benchmark::State& state) {
    Rig rig;
    auto bridge = rig.bridge();
    const brevanto::SensorDiscovery discovery(bridge);
    const brevanto::SMCFanReader fans(bridge);
    auto sensors = discovery.discoverAll(brevanto::Instant{0});
    state.counters["sensors"] = static_cast<double>(sensors.size());
    std::int64_t tick = 0;
    for (auto _ : state) {
        sensors = discovery.refresh(std::move(sensors), brevanto::Instant{++tick});
        auto all = fans.allFans();
        benchmark::DoNotOptimize(all.data());
    }
}
BENCHMARK(BM_SMCRefreshAndAllFans);

}  // namespace
