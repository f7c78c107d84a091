// The simulated Mac through the application's real SMC code: sensor
// discovery and the fan reader over the key bridge over the IOKit transport
// over the simulated AppleSMC user client.
#include <atomic>
#include <thread>

#include "BrevantoSMC/IOKitSMCTransport.h"
#include "BrevantoSMC/SMCError.h"
#include "BrevantoSMC/SMCFanReader.h"
#include "BrevantoSMC/SMCKernelBridge.h"
#include "BrevantoSMC/SensorDiscovery.h"
#include "BrevantoShared/DeviceSensorMap.h"
#include "Simulated/SimTestSupport.h"

namespace brevanto::sim::test {
namespace {

using C = SensorClass;
using K = SensorCategory;

// One row of a profile's expectations: the key discovery must report, the display name it must
// give, and the class and category it must assign. Rows are compared by position, so they must
// follow the SMC's key order.
struct Expected {
    const char* key;
    const char* name;
    SensorClass sensorClass;
    SensorCategory category;
};

// Ties a shipped profile name to its recognised sensors and to the row ids
// DeviceSensorMap::fixedList must yield. Both lists are compared in order, so a reordering fails
// the test just as a missing entry does.
struct ProfileTable {
    const char* profile;
    std::vector<Expected> sensors;
    std::vector<std::string> deviceRows;  // ids of the fixed device-sensor list
};

// Layers the application's own stack on the rig: bridge over IOKitSMCTransport over the simulated
// IOKit backend. Constructing the transport opens the service, so each call holds its own
// connection. The concurrency test relies on this to give every reader thread a bridge of its own.
std::shared_ptr<SMCKernelBridge> bridgeOver(Rig& rig) {
    return std::make_shared<SMCKernelBridge>(std::make_unique<IOKitSMCTransport>(*rig.iokit));
}

// Reads the perflevel0 and perflevel1 physical core counts from the simulated sysctl, in that
// order, and counts a missing entry as 0. For example, a profile that sets only perflevel0 to 2
// gives {2, 0}.
DeviceSensorMap::CoreCounts coreCounts(const SimulatedMac& mac) {
    return {static_cast<int>(mac.sysctl("hw.perflevel0.physicalcpu").value_or(0)),
            static_cast<int>(mac.sysctl("hw.perflevel1.physicalcpu").value_or(0))};
}

// Every recognised sensor of each profile, in the SMC's key order; every key
// the table leaves out is one the classifier must drop (implausible values,
// types that do not fit the class, keys that refuse reads or are not text).
const ProfileTable kTables[] = {
    {"laptop-two-fans",
     {{"F0Ac", "F0Ac", C::fan, K::enclosure},
      {"F1Ac", "F1Ac", C::fan, K::enclosure},
      {"IC0R", "IC0R", C::current, K::enclosure},
      {"ID0R", "ID0R", C::current, K::enclosure},
      {"PCPC", "PCPC", C::power, K::enclosure},
      {"PCPG", "PCPG", C::power, K::enclosure},
      {"PMVR", "PMVR", C::power, K::enclosure},
      {"PSTR", "PSTR", C::power, K::enclosure},
      {"TB0T", "Battery T", C::temperature, K::battery},
      {"TB1T", "Battery 1T", C::temperature, K::battery},
      {"TB2T", "Battery 2T", C::temperature, K::battery},
      {"TDeL", "TDeL", C::temperature, K::enclosure},
      {"TDeR", "TDeR", C::temperature, K::enclosure},
      {"TH0a", "Storage a", C::temperature, K::enclosure},
      {"TH0x", "Storage x", C::temperature, K::enclosure},
      {"TPD0", "TPD0", C::temperature, K::enclosure},
      {"TPD1", "TPD1", C::temperature, K::enclosure},
      {"TPDX", "TPDX", C::temperature, K::enclosure},
      {"TPSP", "TPSP", C::temperature, K::enclosure},
      {"TW0P", "TW0P", C::temperature, K::enclosure},
      {"TaLP", "Ambient LP", C::temperature, K::enclosure},
      {"TaRF", "Ambient RF", C::temperature, K::enclosure},
      {"Te05", "E-Core 5", C::temperature, K::cpu},
      {"Te06", "E-Core 6", C::temperature, K::cpu},
      {"Te09", "E-Core 9", C::temperature, K::cpu},
      {"Te0A", "E-Core A", C::temperature, K::cpu},
      {"Te0D", "E-Core D", C::temperature, K::cpu},
      {"Te0H", "E-Core H", C::temperature, K::cpu},
      {"Tex0", "E-Core x0", C::temperature, K::cpu},
      {"Tex1", "E-Core x1", C::temperature, K::cpu},
      {"Tf04", "SoC Fabric 4", C::temperature, K::neuralEngine},
      {"Tf09", "SoC Fabric 9", C::temperature, K::neuralEngine},
      {"Tg04", "GPU 4", C::temperature, K::gpu},
      {"Tg05", "GPU 5", C::temperature, K::gpu},
      {"Tg0C", "GPU C", C::temperature, K::gpu},
      {"Tg0D", "GPU D", C::temperature, K::gpu},
      {"Tg0K", "GPU K", C::temperature, K::gpu},
      {"Tg0L", "GPU L", C::temperature, K::gpu},
      {"Tg0S", "GPU S", C::temperature, K::gpu},
      {"Tg0T", "GPU T", C::temperature, K::gpu},
      {"Tg0a", "GPU a", C::temperature, K::gpu},
      {"Tg0b", "GPU b", C::temperature, K::gpu},
      {"Tg0i", "GPU i", C::temperature, K::gpu},
      {"Tg0j", "GPU j", C::temperature, K::gpu},
      {"Tg0q", "GPU q", C::temperature, K::gpu},
      {"Tg0r", "GPU r", C::temperature, K::gpu},
      {"Tg0y", "GPU y", C::temperature, K::gpu},
      {"Tg0z", "GPU z", C::temperature, K::gpu},
      {"Tm0P", "Memory P", C::temperature, K::memory},
      {"Tm1P", "Memory 1P", C::temperature, K::memory},
      {"Tne0", "Neural Engine", C::temperature, K::neuralEngine},
      {"Tp01", "P-Core 1", C::temperature, K::cpu},
      {"Tp02", "P-Core 2", C::temperature, K::cpu},
      {"Tp05", "P-Core 5", C::temperature, K::cpu},
      {"Tp06", "P-Core 6", C::temperature, K::cpu},
      {"Tp09", "P-Core 9", C::temperature, K::cpu},
      {"Tp0A", "P-Core A", C::temperature, K::cpu},
      {"Tp0D", "P-Core D", C::temperature, K::cpu},
      {"Tp0E", "P-Core E", C::temperature, K::cpu},
      {"Tp0H", "P-Core H", C::temperature, K::cpu},
      {"Tp0I", "P-Core I", C::temperature, K::cpu},
      {"Tp0L", "P-Core L", C::temperature, K::cpu},
      {"Tp0M", "P-Core M", C::temperature, K::cpu},
      {"Ts0P", "Enclosure P", C::temperature, K::enclosure},
      {"Ts1P", "Enclosure 1P", C::temperature, K::enclosure},
      {"VD0R", "VD0R", C::voltage, K::enclosure},
      {"VP0R", "VP0R", C::voltage, K::enclosure}},
     {"TW0P",   "TB0T",    "TB1T",    "cpu.avg", "eff.0",  "eff.1", "eff.2", "eff.3", "perf.0",
      "perf.1", "perf.2",  "perf.3",  "perf.4",  "perf.5", "gpu.0", "gpu.1", "gpu.2", "gpu.3",
      "gpu.4",  "gpu.avg", "pwr.die", "TPSP",    "TDeL",   "TDeR",  "TH0x"}},
    {"laptop-fanless",
     {{"ID0R", "ID0R", C::current, K::enclosure},
      {"PCPC", "PCPC", C::power, K::enclosure},
      {"PCPG", "PCPG", C::power, K::enclosure},
      {"PSTR", "PSTR", C::power, K::enclosure},
      {"TB0T", "Battery T", C::temperature, K::battery},
      {"TB1T", "Battery 1T", C::temperature, K::battery},
      {"TB2T", "Battery 2T", C::temperature, K::battery},
      {"TDeL", "TDeL", C::temperature, K::enclosure},
      {"TH0x", "Storage x", C::temperature, K::enclosure},
      {"TPD0", "TPD0", C::temperature, K::enclosure},
      {"TPD1", "TPD1", C::temperature, K::enclosure},
      {"TPSP", "TPSP", C::temperature, K::enclosure},
      {"TW0P", "TW0P", C::temperature, K::enclosure},
      {"TaLP", "Ambient LP", C::temperature, K::enclosure},
      {"Tex0", "E-Core x0", C::temperature, K::cpu},
      {"Tex1", "E-Core x1", C::temperature, K::cpu},
      {"Tex2", "E-Core x2", C::temperature, K::cpu},
      {"Tex3", "E-Core x3", C::temperature, K::cpu},
      {"Tf0A", "SoC Fabric A", C::temperature, K::neuralEngine},
      {"Tg0f", "GPU f", C::temperature, K::gpu},
      {"Tg0j", "GPU j", C::temperature, K::gpu},
      {"Tg0n", "GPU n", C::temperature, K::gpu},
      {"Tm0P", "Memory P", C::temperature, K::memory},
      {"Tne0", "Neural Engine", C::temperature, K::neuralEngine},
      {"Tp01", "P-Core 1", C::temperature, K::cpu},
      {"Tp05", "P-Core 5", C::temperature, K::cpu},
      {"Tp09", "P-Core 9", C::temperature, K::cpu},
      {"Tp0D", "P-Core D", C::temperature, K::cpu},
      {"Ts0P", "Enclosure P", C::temperature, K::enclosure},
      {"VD0R", "VD0R", C::voltage, K::enclosure}},
     {"TW0P",   "TB0T",   "TB1T",  "cpu.avg", "eff.0", "eff.1",   "eff.2",   "eff.3", "perf.0", "perf.1",
      "perf.2", "perf.3", "gpu.0", "gpu.1",   "gpu.2", "gpu.avg", "pwr.die", "TPSP",  "TDeL",   "TH0x"}},
    {"intel-desktop",
     {{"F0Ac", "F0Ac", C::fan, K::enclosure},
      {"F1Ac", "F1Ac", C::fan, K::enclosure},
      {"F2Ac", "F2Ac", C::fan, K::enclosure},
      {"IC0C", "IC0C", C::current, K::enclosure},
      {"PCPC", "PCPC", C::power, K::enclosure},
      {"PCPG", "PCPG", C::power, K::enclosure},
      {"PSTR", "PSTR", C::power, K::enclosure},
      {"TA0P", "Ambient P", C::temperature, K::enclosure},
      {"TC0D", "CPU D", C::temperature, K::cpu},
      {"TC0E", "CPU E", C::temperature, K::cpu},
      {"TC0F", "CPU F", C::temperature, K::cpu},
      {"TC0P", "CPU P", C::temperature, K::cpu},
      {"TC1C", "CPU 1C", C::temperature, K::cpu},
      {"TC2C", "CPU 2C", C::temperature, K::cpu},
      {"TC3C", "CPU 3C", C::temperature, K::cpu},
      {"TC4C", "CPU 4C", C::temperature, K::cpu},
      {"TG0D", "GPU D", C::temperature, K::gpu},
      {"TG0P", "GPU P", C::temperature, K::gpu},
      {"TH0P", "Storage P", C::temperature, K::enclosure},
      {"TM0P", "Memory P", C::temperature, K::memory},
      {"TM0S", "Memory S", C::temperature, K::memory},
      {"TN0D", "TN0D", C::temperature, K::enclosure},
      {"TPCD", "TPCD", C::temperature, K::enclosure},
      {"TW0P", "TW0P", C::temperature, K::enclosure},
      {"VC0C", "VC0C", C::voltage, K::enclosure}},
     {"TW0P", "cpu.generic", "gpu.generic", "gpu.0", "gpu.1", "gpu.avg"}},
};

// For every table, runs the profile under load and discovers its sensors through the real SMC
// code. It checks each sensor against the simulation's own key values, then the fixed device rows,
// then the fan reader.
TEST(SimulatedDiscovery, EachProfileThroughTheRealSMCCode) {
    for (const auto& table : kTables) {
        SCOPED_TRACE(table.profile);
        Rig rig(shippedProfile(table.profile));
        // Load and 45 simulated seconds before discovery mean the readings compared below come
        // from a machine that has run, not from its starting state.
        rig.mac->setLoad(0.6);
        rig.mac->advanceSeconds(45);
        auto bridge = bridgeOver(rig);
        // Discovery stamps its records with the manual clock's time. sensorsOf reduces the tracked
        // records to the plain sensor list the table describes.
        const auto tracked = SensorDiscovery(bridge).discoverAll(rig.clock->now());
        const auto sensors = SensorDiscovery::sensorsOf(tracked);
        // ASSERT rather than EXPECT, so the loop below never indexes past the shorter list.
        ASSERT_EQ(sensors.size(), table.sensors.size());
        for (std::size_t i = 0; i < sensors.size(); ++i) {
            const auto& s = sensors[i];
            const auto& e = table.sensors[i];
            EXPECT_EQ(s.key, e.key);
            EXPECT_EQ(s.name, e.name) << e.key;
            EXPECT_EQ(s.sensorClass, e.sensorClass) << e.key;
            EXPECT_EQ(s.category, e.category) << e.key;
            // The unit is never stored in the table; it must follow from the class alone.
            EXPECT_EQ(s.unit, e.sensorClass.unit()) << e.key;
            // Exact equality with the simulated key's value, for every class and not only
            // temperatures. The dereference requires keyValue to answer for every key the table
            // lists.
            EXPECT_EQ(s.currentTemp, *rig.mac->keyValue(e.key)) << e.key;
        }

        std::vector<std::string> rows;
        // The rows depend both on the discovered sensors and on the core counts, so a profile with
        // no perflevel keys yields the generic cpu row seen in the intel-desktop table.
        for (const auto& row : DeviceSensorMap::fixedList(sensors, coreCounts(*rig.mac))) rows.push_back(row.id);
        EXPECT_EQ(rows, table.deviceRows);

        const auto fans = SMCFanReader(bridge).allFans();
        // The reader must find exactly as many fans as the machine simulates, including zero for
        // the fanless profile.
        ASSERT_EQ(static_cast<int>(fans.size()), rig.mac->fanCount());
        for (const auto& f : fans) {
            const FanReading sim = rig.mac->fan(f.id);
            EXPECT_TRUE(f.currentRPMValid);
            // fpe2 keys carry quarter RPMs.
            EXPECT_NEAR(f.currentRPM, sim.currentRPM, 0.125);
            // The target is read with the same quarter-RPM tolerance as the current speed.
            EXPECT_NEAR(f.targetRPM, sim.targetRPM, 0.125);
            // Minimum and maximum must come through exactly, with no rounding.
            EXPECT_EQ(f.minRPM, sim.minimumRPM);
            EXPECT_EQ(f.maxRPM, sim.maximumRPM);
            // No fan has been forced in this test, so none may read as managed.
            EXPECT_FALSE(f.isManaged);
        }
    }
}

// One discovery is kept and refreshed while the machine changes underneath it: load heats a core,
// a forced fan reads as managed, a stalled fan and a failing key are tolerated. The application's
// bridge must also be unable to write.
TEST(SimulatedDiscovery, ReadersFollowTheMachineAsItChanges) {
    Rig rig(shippedProfile("laptop-two-fans"));
    auto bridge = bridgeOver(rig);
    SensorDiscovery discovery(bridge);
    SMCFanReader reader(bridge);
    auto tracked = discovery.discoverAll(rig.clock->now());
    // Searches the current tracked list, which it captures by reference, so it sees every
    // reassignment below. It returns -1.0 for an absent key; that fails the comparisons instead of
    // throwing.
    auto valueOf = [&](const char* key) {
        for (const auto& t : tracked) {
            if (t.sensor.key == key) return t.sensor.currentTemp;
        }
        return -1.0;
    };
    // Idle baseline, read before any load is applied.
    const double idle = valueOf("Tp01");

    // The daemon forces a fan; the application reads it as managed.
    ASSERT_TRUE(rig.mac->setFanForced(1, 4000).ok());
    rig.mac->setLoad(1.0);
    rig.mac->advanceSeconds(20);
    // refresh returns a new list. The result must be assigned back, or valueOf keeps reading the
    // old values.
    tracked = discovery.refresh(tracked, rig.clock->now());
    // After 20 s at full load, Tp01 must sit more than 10 above its idle reading.
    EXPECT_GT(valueOf("Tp01"), idle + 10);
    auto fans = reader.allFans();
    EXPECT_TRUE(fans[1].isManaged);
    EXPECT_EQ(fans[1].targetRPM, 4000);
    // 20 s is long enough for the fan to come within 13 RPM of its forced target.
    EXPECT_NEAR(fans[1].currentRPM, 4000, 13);

    // A stalled fan reads near zero under its target; a failing key keeps the
    // last value until the reader gives up on it.
    rig.mac->setFanStalled(1, true);
    // From now on, reads of Tp01 fail.
    rig.mac->failKey("Tp01");
    const double before = valueOf("Tp01");
    rig.mac->advanceSeconds(2);
    tracked = discovery.refresh(tracked, rig.clock->now());
    // Exact equality: one refresh with a failing read leaves the previous value in place.
    EXPECT_EQ(valueOf("Tp01"), before);
    fans = reader.allFans();
    // Stalled, the fan reads below 2000 while its target stays 4000. The reader therefore reports
    // the actual speed rather than echoing the target.
    EXPECT_LT(fans[1].currentRPM, 2000);
    EXPECT_EQ(fans[1].targetRPM, 4000);

    // The application's own bridge cannot write.
    try {
        // FAIL after the write catches a write that returns normally. The catch demands the exact
        // notWritable error for that key.
        bridge->write("F0Tg", 3000);
        FAIL() << "the unprivileged client wrote";
    } catch (const SMCError& e) {
        EXPECT_EQ(e, SMCError::notWritable("F0Tg"));
    }
    // The refused write must also leave the machine untouched.
    EXPECT_FALSE(rig.mac->fan(0).forced);
}

// Each way the service can be unavailable maps to its own error. Held by another program, opening
// fails with the kernel's exclusive-access code. Absent, the service is not found.
TEST(SimulatedDiscovery, OpeningFailsAsTheKernelSaysWhenTheSMCIsNotAvailable) {
    Rig rig(shippedProfile("laptop-two-fans"));
    rig.mac->setSMCPresence(SMCPresence::heldByAnotherProgram);
    try {
        // The transport opens in its constructor, so a failed open surfaces as an exception here.
        IOKitSMCTransport transport(*rig.iokit);
        FAIL();
    } catch (const SMCError& e) {
        EXPECT_EQ(e, SMCError::openFailed(iokit::kIOReturnExclusiveAccess));
    }
    rig.mac->setSMCPresence(SMCPresence::absent);
    try {
        IOKitSMCTransport transport(*rig.iokit);
        FAIL();
    } catch (const SMCError& e) {
        EXPECT_EQ(e, SMCError::serviceNotFound());
    }
    // Neither failed attempt may leave an IOKit service object unreleased.
    EXPECT_EQ(rig.iokit->outstandingServiceObjects(), 0u);

    // Installed as the process's backend, the default bridge opens it.
    rig.mac->setSMCPresence(SMCPresence::present);
    // Makes the backend process-wide, so a default-constructed bridge uses it. It is uninstalled
    // at the end so that later tests do not inherit it.
    iokit::installServices(rig.iokit);
    {
        SMCKernelBridge bridge;
        // The key count the bridge reads equals the number of keys in the profile.
        EXPECT_EQ(bridge.keyCount(), static_cast<long long>(rig.mac->profile().keys.size()));
        EXPECT_EQ(rig.iokit->openConnections(), 1u);
    }
    // Leaving the scope destroys the bridge, which must close the one connection it opened.
    EXPECT_EQ(rig.iokit->openConnections(), 0u) << "the transport closes its connection";
    iokit::installServices(nullptr);
}

// Three readers, one daemon thread and the main thread's clock run at once. Failures are collected
// in an atomic counter, because any thread may record one.
TEST(SimulatedDiscovery, ReadersDaemonAndClockAtOnce) {
    // The poller and the driver read over their bridges while the daemon writes
    // and time moves: every read answers, and the machine ends consistent.
    Rig rig(shippedProfile("laptop-two-fans"));
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            auto bridge = bridgeOver(rig);
            SensorDiscovery discovery(bridge);
            SMCFanReader fans(bridge);
            auto sensors = discovery.discoverAll(rig.clock->now());
            // The first discovery fixes the count. A later refresh with a different count, a fan
            // list not of two, or an invalid first-fan reading each count as a failure.
            const std::size_t count = sensors.size();
            while (!done) {
                // The list is moved into refresh and replaced by the result, as the
                // single-threaded test does.
                sensors = discovery.refresh(std::move(sensors), rig.clock->now());
                const auto all = fans.allFans();
                if (sensors.size() != count || all.size() != 2 || !all[0].currentRPMValid) ++failures;
            }
        });
    }
    // 200 forced writes alternate between fans 0 and 1 with targets 1500 + i. Every seventh
    // iteration (i = 0, 7, …, 196) restores automatic control, and each call must succeed.
    std::thread daemon([&] {
        for (int i = 0; i < 200; ++i) {
            if (!rig.mac->setFanForced(i % 2, 1500 + i).ok()) ++failures;
            if (i % 7 == 0 && !rig.mac->restoreAutomatic().ok()) ++failures;
        }
    });
    // 400 steps of 25 ms move the manual clock 10 s while the other threads run.
    for (int i = 0; i < 400; ++i) rig.clock->advance(std::chrono::milliseconds(25));
    daemon.join();
    // done is set only after the daemon joins, so the readers overlap every one of its writes.
    done = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(failures, 0);
    // The last restore is at i = 196. Fan 1 is then forced at i = 197 and i = 199, so it ends
    // forced at 1699.
    EXPECT_TRUE(rig.mac->fan(1).forced);
    EXPECT_EQ(rig.mac->fan(1).targetRPM, 1500 + 199);
}

}  // namespace
}  // namespace brevanto::sim::test
