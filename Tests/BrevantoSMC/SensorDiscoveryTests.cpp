/*
 * Checks how SensorDiscovery turns the keys of a fake SMC into sensors and keeps their readings
 * current. Each test fills FakeSMC with typed keys and faults and reaches it through an
 * SMCKernelBridge over an IOKitSMCTransport. A ManualClock drives time, so discovery and refresh
 * timestamps can be compared exactly. The tests cover which keys become sensors and in what order,
 * how the reported key count bounds the index walk, and how a run of failing indexes ends it. They
 * also cover how a failed or implausible reading keeps the last good value for under five seconds
 * and then reports none.
 */
#include "BrevantoSMC/IOKitSMCTransport.h"
#include "BrevantoSMC/SMCKernelBridge.h"
#include "BrevantoSMC/SensorDiscovery.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Support/FakeSMC.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::FakeSMC;

// Gives each test one fake, one clock and one lazily built bridge, so every SensorDiscovery made
// in a test talks to the same fake.
class SensorDiscoveryTest : public ::testing::Test {
protected:
    // Builds the bridge on first use and returns the cached one after that; clearing bridge_ makes
    // the next call build a fresh bridge over the same fake.
    std::shared_ptr<SMCKernelBridge> bridge() {
        if (!bridge_) bridge_ = std::make_shared<SMCKernelBridge>(std::make_unique<IOKitSMCTransport>(fake));
        return bridge_;
    }
    // Each call makes a new SensorDiscovery over the shared bridge, so two discoveries in one test
    // see the same key table and faults.
    SensorDiscovery discovery() { return SensorDiscovery(bridge()); }

    FakeSMC fake;
    ManualClock clock;
    std::shared_ptr<SMCKernelBridge> bridge_;
};

// One row of the expected discovery result: the key, the name and classification it should get,
// and its decoded reading.
struct Expected {
    const char* key;
    const char* name;
    SensorCategory category;
    SensorClass sensorClass;
    const char* unit;
    double value;
};

// Keys are added in index order starting at zero, so F2Ac sits at index 25. Of the 27 keys, nine
// are dropped: the wrong-typed temperature, the undecodable and invalid-code keys, the implausible
// and unreadable temperatures, the ui16 power key, FNum, F0Mn and the refused F2Ac.
TEST_F(SensorDiscoveryTest, KeepsRecognisedSensorsInKeyOrder) {
    fake.addKey("TC0P", "sp78", FakeSMC::sp78(45.5));
    fake.addKey("TC1P", "fpe2", FakeSMC::fpe2(45.5));     // a temperature key of the wrong type
    fake.addKey("Tp09", "flt ", FakeSMC::flt(61.25f));
    fake.addKey("ACID", "ch8*", {1, 2, 3, 4, 5, 6, 7, 8});  // undecodable
    fake.addKey("Te05", "sp78", FakeSMC::sp78(50));
    fake.addKey("Tg0f", "flt ", FakeSMC::flt(55));
    fake.addKeyCode(0x54FF3050, "sp78", FakeSMC::sp78(45));  // "T", an invalid byte, "0P"
    fake.addKey("TG0D", "sp78", FakeSMC::sp78(56));
    fake.addKey("Tm02", "sp78", FakeSMC::sp78(41));
    fake.addKey("TB1T", "sp78", FakeSMC::sp78(30));
    fake.addKey("Tne0", "flt ", FakeSMC::flt(38));
    fake.addKey("Tf04", "flt ", FakeSMC::flt(48));
    fake.addKey("TX99", "sp78", FakeSMC::sp78(131));      // implausible
    fake.addKey("TA0P", "sp78", FakeSMC::sp78(24));
    fake.addKey("TH0x", "flt ", FakeSMC::flt(35));
    fake.addKey("TW0P", "sp78", FakeSMC::sp78(33));
    fake.addKey("TN0D", "sp78", FakeSMC::sp78(-40));
    fake.addKey("TC0E", "sp78", FakeSMC::sp78(47));       // unreadable, below
    fake.addKey("PZ01", "flt ", FakeSMC::flt(12.5));
    fake.addKey("PZ02", "ui16", FakeSMC::ui16(12));
    fake.addKey("VD0R", "flt ", FakeSMC::flt(12.25));
    fake.addKey("ID0R", "flt ", FakeSMC::flt(3.5));
    fake.addKey("FNum", "ui8 ", FakeSMC::ui8(2));
    fake.addKey("F0Ac", "fpe2", FakeSMC::fpe2(2000));
    fake.addKey("F0Mn", "flt ", FakeSMC::flt(1200));
    fake.addKey("F2Ac", "flt ", FakeSMC::flt(1500));      // its index is refused, below
    fake.addKey("F1Ac", "flt ", FakeSMC::flt(1800));
    fake.setFault("TC0E", FakeSMC::Fault::read(kSMCResultNotReadable));
    fake.setIndexFault(25, FakeSMC::IndexFault::refused(0x87));

    // Unrecognised keys such as TW0P keep the key itself as their name and fall into the enclosure
    // category; -40 °C counts as plausible where 131 °C did not.
    const Expected expected[] = {
        {"TC0P", "CPU P", SensorCategory::cpu, SensorClass::temperature, "°C", 45.5},
        {"Tp09", "P-Core 9", SensorCategory::cpu, SensorClass::temperature, "°C", 61.25},
        {"Te05", "E-Core 5", SensorCategory::cpu, SensorClass::temperature, "°C", 50},
        {"Tg0f", "GPU f", SensorCategory::gpu, SensorClass::temperature, "°C", 55},
        {"TG0D", "GPU D", SensorCategory::gpu, SensorClass::temperature, "°C", 56},
        {"Tm02", "Memory 2", SensorCategory::memory, SensorClass::temperature, "°C", 41},
        {"TB1T", "Battery 1T", SensorCategory::battery, SensorClass::temperature, "°C", 30},
        {"Tne0", "Neural Engine", SensorCategory::neuralEngine, SensorClass::temperature, "°C", 38},
        {"Tf04", "SoC Fabric 4", SensorCategory::neuralEngine, SensorClass::temperature, "°C", 48},
        {"TA0P", "Ambient P", SensorCategory::enclosure, SensorClass::temperature, "°C", 24},
        {"TH0x", "Storage x", SensorCategory::enclosure, SensorClass::temperature, "°C", 35},
        {"TW0P", "TW0P", SensorCategory::enclosure, SensorClass::temperature, "°C", 33},
        {"TN0D", "TN0D", SensorCategory::enclosure, SensorClass::temperature, "°C", -40},
        {"PZ01", "PZ01", SensorCategory::enclosure, SensorClass::power, "W", 12.5},
        {"VD0R", "VD0R", SensorCategory::enclosure, SensorClass::voltage, "V", 12.25},
        {"ID0R", "ID0R", SensorCategory::enclosure, SensorClass::current, "A", 3.5},
        {"F0Ac", "F0Ac", SensorCategory::enclosure, SensorClass::fan, "RPM", 2000},
        {"F1Ac", "F1Ac", SensorCategory::enclosure, SensorClass::fan, "RPM", 1800},
    };

    // Advancing first moves the discovery instant away from the clock's starting value, so
    // lastGoodAt must carry the time passed to discoverAll.
    clock.advance(3s);
    const auto found = discovery().discoverAll(clock.now());
    ASSERT_EQ(found.size(), std::size(expected));
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.key);
        // Both of the first two SMCSensor fields are set to the key; every found sensor must match
        // its row in full and carry the discovery time.
        const SMCSensor want{e.key, e.key, e.name, e.category, e.value, e.sensorClass, e.unit};
        EXPECT_EQ(found[i].sensor, want);
        EXPECT_EQ(found[i].lastGoodAt, clock.now());
    }

    // discover keeps only the temperature sensors, 13 of the 18, still in key order; sensorsOf
    // yields the bare sensors in that order.
    const auto temperatures = discovery().discover(clock.now());
    ASSERT_EQ(temperatures.size(), 13u);
    EXPECT_EQ(temperatures.back().sensor.key, "TN0D");
    EXPECT_EQ(SensorDiscovery::sensorsOf(temperatures).front().name, "CPU P");
}

TEST_F(SensorDiscoveryTest, NoKeyCountGivesNoSensors) {
    fake.addKey("TC0P", "sp78", FakeSMC::sp78(45.5));
    struct Case {
        const char* what;
        std::function<void()> setUp;
    };
    // Each case makes the key count unusable in another way: missing, zero, negative, or a float
    // too large for any integer.
    const Case cases[] = {
        {"count unreadable", [&] { fake.removeKeyCount(); }},
        {"count zero", [&] { fake.setKeyCount("ui32", FakeSMC::ui32(0)); }},
        {"count negative", [&] { fake.setKeyCount("flt ", FakeSMC::flt(-3)); }},
        {"count beyond any integer", [&] { fake.setKeyCount("flt ", FakeSMC::flt(1e30f)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        // Dropping the cached bridge makes discovery() build a new one, so each case is read
        // through a fresh bridge.
        bridge_.reset();
        EXPECT_TRUE(discovery().discoverAll(clock.now()).empty());
    }
    // A SensorDiscovery without a bridge returns an empty list.
    EXPECT_TRUE(SensorDiscovery(nullptr).discoverAll(clock.now()).empty());
}

TEST_F(SensorDiscoveryTest, ARunOfFailingIndexesEndsTheWalkOnce) {
    ScopedLogCapture log;
    fake.addKey("TC0P", "sp78", FakeSMC::sp78(45.5));
    // 63 refused indexes in a row do not end the walk...
    for (std::uint32_t i = 1; i <= 63; ++i) fake.addKey("Zzzz", "ui8 ", {0});
    // TC0P sits at index 0 and TC1P at index 64, with the 63 filler keys between them.
    fake.addKey("TC1P", "sp78", FakeSMC::sp78(46.5));
    // Indexes 1 to 63 are refused, so the walk meets 63 failures in a row between the two real
    // keys and carries on.
    for (std::uint32_t i = 1; i <= 63; ++i) fake.setIndexFault(i, FakeSMC::IndexFault::refused(kSMCResultKeyNotFound));
    // ...but an SMC that claims a million keys and has 65 answers after 64 more.
    fake.setKeyCount("ui32", FakeSMC::ui32(1'000'000));

    const auto found = discovery().discoverAll(clock.now());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].sensor.key, "TC1P");
    // The fake has nothing past index 64, so indexes 65 to 128 fail. The 64th failure in a row
    // ends the walk at index 128: 65 requests for indexes 0 to 64 plus 64 more, with the stop
    // logged once.
    EXPECT_EQ(fake.requestCount(SMCCommand::getKeyFromIndex), 65u + 64u);
    int stops = 0;
    for (const auto& record : log.sink().records()) {
        if (record.message.find("SMC key walk stopped") != std::string::npos) {
            ++stops;
            EXPECT_EQ(record.message, "SMC key walk stopped at index 128 after 64 failed indexes in a row");
            EXPECT_EQ(record.category, "smc");
        }
    }
    EXPECT_EQ(stops, 1);
}

// Every index answers here, so only the 65536 cap ends a walk over a claimed 4294967295 keys; none
// of the synthetic keys becomes a sensor, and the cap is logged.
TEST_F(SensorDiscoveryTest, WalkCoversAtMost65536Indexes) {
    ScopedLogCapture log;
    // Request recording is off for the 65536 calls, yet requestCount is still expected to count
    // them.
    fake.setRecordRequests(false);
    fake.setSyntheticKeysBeyondTable(true);
    fake.setKeyCount("ui32", FakeSMC::ui32(0xFFFFFFFF));
    EXPECT_TRUE(discovery().discoverAll(clock.now()).empty());
    EXPECT_EQ(fake.requestCount(SMCCommand::getKeyFromIndex), 65536u);
    EXPECT_TRUE(log.sink().contains("SMC reports 4294967295 keys; walking the first 65536"));
}

TEST_F(SensorDiscoveryTest, RefreshKeepsLastGoodValueThenReportsNoValue) {
    fake.addKey("TC0P", "sp78", FakeSMC::sp78(45.5));
    fake.addKey("PZ01", "flt ", FakeSMC::flt(12.5));
    fake.addKey("Tg0f", "flt ", FakeSMC::flt(55));
    // The same SensorDiscovery serves discovery and every refresh; refresh takes the previous list
    // and its result replaces it each time.
    const SensorDiscovery d = discovery();
    auto sensors = d.discoverAll(clock.now());
    ASSERT_EQ(sensors.size(), 3u);
    const Instant discoveredAt = clock.now();

    // New readings replace old ones; an implausible temperature does not, a
    // power sensor takes any value. A refresh asks no key information again.
    fake.clearRequests();
    clock.advance(1s);
    fake.setBytes("TC0P", FakeSMC::sp78(50));
    fake.setBytes("PZ01", FakeSMC::flt(-250));
    fake.setBytes("Tg0f", FakeSMC::flt(200));
    // refresh rereads only the bytes of each known key: one readBytes per sensor and no
    // readKeyInfo. TC0P takes 50 and a new lastGoodAt, and the power sensor accepts -250. The 200
    // °C GPU reading is refused, so Tg0f keeps 55 and its discovery time.
    sensors = d.refresh(sensors, clock.now());
    EXPECT_EQ(sensors[0].sensor.currentTemp, 50);
    EXPECT_EQ(sensors[0].lastGoodAt, clock.now());
    EXPECT_EQ(sensors[1].sensor.currentTemp, -250);
    EXPECT_EQ(sensors[2].sensor.currentTemp, 55);
    EXPECT_EQ(sensors[2].lastGoodAt, discoveredAt);
    EXPECT_EQ(fake.requestCount(SMCCommand::readKeyInfo), 0u);
    EXPECT_EQ(fake.requestCount(SMCCommand::readBytes), 3u);

    // TC0P stops answering: it keeps its value while the failure is young...
    fake.setFault("TC0P", FakeSMC::Fault::read(0x87));
    const Instant lastGood = clock.now();
    // From 1 to 4 s after its last good read, the failing sensor still reports 50.
    for (int second = 1; second <= 4; ++second) {
        clock.advance(1s);
        sensors = d.refresh(sensors, clock.now());
        EXPECT_TRUE(sensors[0].hasValue()) << second;
        EXPECT_EQ(sensors[0].sensor.currentTemp, 50);
    }
    // ...and has none once it has gone unread for 5 s. So does the
    // implausible GPU reading (unread since discovery).
    clock.advance(1s);
    // This refresh comes 5 s after TC0P's last good read and 6 s after Tg0f's, so both lose their
    // value. lastGoodAt keeps the time of the last good read, not the time of the failure.
    sensors = d.refresh(sensors, clock.now());
    EXPECT_FALSE(sensors[0].hasValue());
    EXPECT_EQ(sensors[0].value(), std::nullopt);
    EXPECT_EQ(sensors[0].lastGoodAt, lastGood);
    EXPECT_FALSE(sensors[2].hasValue());
    EXPECT_TRUE(sensors[1].hasValue());
    // Every sensor is still listed, in order, changed only in its value.
    ASSERT_EQ(sensors.size(), 3u);
    EXPECT_EQ(sensors[0].sensor.name, "CPU P");
    EXPECT_EQ(sensors[0].sensor.sensorClass, SensorClass::temperature);

    // A good read brings the value back.
    fake.clearFault("TC0P");
    // Clearing the fault and serving 52 restores the value and moves lastGoodAt to now.
    fake.setBytes("TC0P", FakeSMC::sp78(52));
    clock.advance(1s);
    sensors = d.refresh(sensors, clock.now());
    EXPECT_EQ(sensors[0].value(), 52.0);
    EXPECT_EQ(sensors[0].lastGoodAt, clock.now());
}

// Pins the boundary: 4999 ms after the last good read the value is kept, and at exactly 5000 ms it
// is gone, so a value expires once its age reaches five seconds.
TEST_F(SensorDiscoveryTest, StaleExactlyFiveSecondsAfterTheLastGoodRead) {
    fake.addKey("TC0P", "sp78", FakeSMC::sp78(45.5));
    const SensorDiscovery d = discovery();
    auto sensors = d.discoverAll(clock.now());
    // Here the call itself fails with an IOKit error rather than the SMC refusing the read;
    // staleness follows the same rule.
    fake.setFault("TC0P", FakeSMC::Fault::call(iokit::kIOReturnError));
    clock.advance(4999ms);
    sensors = d.refresh(sensors, clock.now());
    EXPECT_EQ(sensors[0].value(), 45.5);
    clock.advance(1ms);
    sensors = d.refresh(sensors, clock.now());
    EXPECT_FALSE(sensors[0].hasValue());
}

}  // namespace
}  // namespace brevanto
