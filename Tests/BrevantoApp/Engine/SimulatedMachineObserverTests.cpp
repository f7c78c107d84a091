// The poller and the observers on the simulated Mac's shipped machines, with
// the manual clock: the sensor cadence, the HID sensors, the battery and
// source table, the microphone and a scripted heavy application.
#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/MicActivityMonitor.h"
#include "BrevantoApp/Engine/PowerStateObserver.h"
#include "BrevantoApp/Engine/SensorPoller.h"
#include "BrevantoApp/Engine/WorkloadObserver.h"
#include "BrevantoSMC/IOKitSMCTransport.h"
#include "BrevantoSMC/SMCKernelBridge.h"
#include "Support/RuntimeTestSupport.h"
#include "Simulated/SimTestSupport.h"
#include "Simulated/SimulatedObservers.h"

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::pumpBriefly;
using test::pumpUntil;

// Builds one simulated machine from a shipped profile: a scenario text naming that profile, with a
// single load point of 0.3 CPU at time 0 and any extra sections appended after a comma, then the
// rig and the simulated observers over it. The members must stay declared in this order, because
// the rig takes the script's address, the observers take the rig's machine and the script, and
// members are initialized in declaration order.
struct Machine {
    explicit Machine(const std::string& profile, const std::string& sections = "")
        : script(sim::Scenario::fromText(R"({"profile": ")" + profile +
                                             R"(", "load": {"points": [{"at": 0, "cpu": 0.3}]})" +
                                             (sections.empty() ? "" : ", " + sections) + "}",
                                         "scenario test")),
          rig(sim::test::shippedProfile(profile), &script),
          parts(sim::SimulatedObservers::make(rig.mac, &script)) {}

    // Each call makes a new poller with its own SMC bridge over an IOKit transport on the rig's
    // simulated IOKit, sharing the rig's clock and the observers' HID source, so a new poller
    // starts with nothing cached.
    std::unique_ptr<SensorPoller> poller() {
        auto bridge = std::make_shared<SMCKernelBridge>(std::make_unique<IOKitSMCTransport>(*rig.iokit));
        return std::make_unique<SensorPoller>(bridge, rig.clock, parts.hid);
    }

    sim::Scenario script;
    sim::test::Rig rig;
    sim::SimulatedObservers parts;
};

// ---- sensor poller ----------------------------------------------------------------

struct ProfileCase {
    const char* profile;
    // Number of fans that every snapshot must report for this profile.
    std::size_t fans;
    // Names of the "hid:" sensors, in the order they must appear in allSensors.
    std::vector<std::string> hidNames;
};

// Lets test output name a case by its profile instead of dumping the struct.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.profile; }

class PollerOnProfile : public ::testing::TestWithParam<ProfileCase> {};

// Polls 31 times at 0.1 s steps of the manual clock, three simulated seconds in all. The sensor
// list is refreshed only at ticks 0, 10, 20 and 30, while every call still makes SMC calls to read
// the fans.
TEST_P(PollerOnProfile, RefreshesSensorsOncePerSimulatedSecondAndFansOnEveryCall) {
    Machine m(GetParam().profile);
    auto poller = m.poller();
    std::vector<int> refreshedAtTicks;
    SensorPoller::Snapshot last;
    for (int tick = 0; tick <= 30; ++tick) {
        // Taking the SMC call count before the snapshot shows whether this very call touched the
        // SMC.
        const std::uint64_t callsBefore = m.rig.iokit->smcCallCount();
        last = QCoro::waitFor(poller->snapshot());
        if (last.sensorsRefreshed) refreshedAtTicks.push_back(tick);
        ASSERT_EQ(last.fans.size(), GetParam().fans);
        EXPECT_GT(m.rig.iokit->smcCallCount(), callsBefore) << "the fans are read on every call";
        m.rig.mac->advanceSeconds(0.1);
    }
    EXPECT_EQ(refreshedAtTicks, (std::vector<int>{0, 10, 20, 30}));
    EXPECT_TRUE(last.smcAvailable);
    EXPECT_FALSE(last.temperatureSensors.empty());

    // HID sensors are told apart by the "hid:" prefix of their id. Their key repeats the id and
    // they count as temperature sensors, yet they must be absent from temperatureSensors and sit
    // at the end of allSensors.
    std::vector<std::string> hidNames;
    for (const auto& s : last.allSensors) {
        if (s.id.starts_with("hid:")) {
            hidNames.push_back(s.name);
            EXPECT_EQ(s.key, s.id);
            EXPECT_EQ(s.sensorClass, SensorClass::temperature);
        }
    }
    EXPECT_EQ(hidNames, GetParam().hidNames);
    EXPECT_TRUE(last.allSensors.back().id.starts_with("hid:")) << "the HID sensors come last";
    for (const auto& s : last.temperatureSensors) EXPECT_FALSE(s.id.starts_with("hid:"));
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, PollerOnProfile,
    ::testing::Values(ProfileCase{"laptop-two-fans", 2,
                                  {"Die Sensor 1", "Die Sensor 2", "PMU tdev1", "SSD (NAND)", "Battery (Gas Gauge)"}},
                      ProfileCase{"laptop-fanless", 0,
                                  {"Die Sensor 1", "Die Sensor 2", "PMU tdev1", "SSD (NAND)", "Battery (Gas Gauge)"}},
                      ProfileCase{"intel-desktop", 3, {"SSD (NAND)", "PCH die"}}));

// Between refreshes the poller serves its cached sensors: after the load is raised, a read 0.9 s
// later equals the first read, and only at the full second does a refreshed snapshot show a hotter
// machine.
TEST(PollerOnSimulatedMac, SensorsFollowTheMachineAfterARefreshOnly) {
    Machine m("laptop-two-fans");
    auto poller = m.poller();
    const auto first = QCoro::waitFor(poller->snapshot());
    m.rig.mac->setLoad(1.0);
    m.rig.mac->advanceSeconds(0.9);
    const auto cached = QCoro::waitFor(poller->snapshot());
    EXPECT_EQ(cached.allSensors, first.allSensors);
    m.rig.mac->advanceSeconds(0.1);
    const auto fresh = QCoro::waitFor(poller->snapshot());
    ASSERT_TRUE(fresh.sensorsRefreshed);
    // Highest current temperature in the snapshot, floored at -100 so that an empty list still
    // yields a number.
    auto hottest = [](const SensorPoller::Snapshot& snap) {
        double t = -100;
        for (const auto& s : snap.temperatureSensors) t = std::max(t, s.currentTemp);
        return t;
    };
    EXPECT_GT(hottest(fresh), hottest(first));
}

// ---- power ------------------------------------------------------------------------

struct SimulatedPowerCase {
    // Case label printed by PrintTo.
    const char* what;
    const char* profile;
    // Extra scenario sections, empty for the profile's defaults.
    const char* sections;
    PowerSource source;
    double watts;
    bool charging;
    // Expected battery capacity in watt-hours, or 0 where the machine has no battery.
    double wattHours;
    // Expected lid state, reported beside the telemetry.
    bool lidClosed;
};

void PrintTo(const SimulatedPowerCase& c, std::ostream* os) { *os << c.what; }

class BatteryAndSource : public ::testing::TestWithParam<SimulatedPowerCase> {};

// Reads once, synchronously, from the simulated power source. The telemetry's own isClamshell flag
// is false in every case, while the lid state comes back separately in clamshell. The last two
// checks require that the read leaves no entries or infos outstanding.
TEST_P(BatteryAndSource, ReadsWhatTheMachineReports) {
    const auto& c = GetParam();
    Machine m(c.profile, c.sections);
    const auto r = PowerStateObserver(m.parts.power).read();
    EXPECT_EQ(r.telemetry.source, c.source);
    EXPECT_NEAR(r.telemetry.systemWatts, c.watts, 1e-9);
    EXPECT_EQ(r.telemetry.isCharging, c.charging);
    EXPECT_NEAR(r.telemetry.batteryWattHours, c.wattHours, 1e-9);
    EXPECT_FALSE(r.telemetry.isClamshell);
    EXPECT_EQ(r.clamshell, c.lidClosed);
    EXPECT_EQ(m.parts.power->outstandingEntries(), 0u);
    EXPECT_EQ(m.parts.power->outstandingInfos(), 0u);
}

// Watts follow current times voltage: 3 A at 12.6 V gives 37.8 W, and -1500 mA at 12000 mV is
// expected as a positive 18 W. The missing-key cases check that InstantAmperage or MaxCapacity is
// read instead. An unknown source name and failing power-source information both give
// PowerSource::unknown with the battery figures kept, and a removed battery gives 0 Wh.
INSTANTIATE_TEST_SUITE_P(
    Table, BatteryAndSource,
    ::testing::Values(
        SimulatedPowerCase{"laptop on mains, full", "laptop-two-fans", "", PowerSource::ac, 0, false, 64.26, false},
        SimulatedPowerCase{"laptop charging at 3 A and 12.6 V", "laptop-two-fans", R"("power": {"charging": true})",
                  PowerSource::ac, 37.8, true, 64.26, false},
        SimulatedPowerCase{"battery reporting -1500 mA at 12000 mV", "laptop-two-fans",
                  R"("power": {"source": "Battery Power", "events": [
                      {"at": 0, "action": "setBatteryProperty", "key": "Amperage", "value": -1500},
                      {"at": 0, "action": "setBatteryProperty", "key": "Voltage", "value": 12000}]})",
                  PowerSource::battery, 18, false, 61.2, false},
        SimulatedPowerCase{"InstantAmperage when Amperage is missing", "laptop-fanless",
                  R"("power": {"events": [
                      {"at": 0, "action": "removeBatteryProperty", "key": "Amperage"},
                      {"at": 0, "action": "setBatteryProperty", "key": "InstantAmperage", "value": 2000}]})",
                  PowerSource::ac, 22.8, false, 50.16, false},
        SimulatedPowerCase{"MaxCapacity when AppleRawMaxCapacity is missing", "laptop-fanless",
                  R"("power": {"events": [
                      {"at": 0, "action": "removeBatteryProperty", "key": "AppleRawMaxCapacity"}]})",
                  PowerSource::ac, 0, false, 1.14, false},
        SimulatedPowerCase{"a UPS is an unknown source", "laptop-two-fans", R"("power": {"source": "UPS Power"})",
                  PowerSource::unknown, 0, false, 64.26, false},
        SimulatedPowerCase{"no power-source information", "laptop-two-fans",
                  R"("power": {"events": [{"at": 0, "action": "failPowerSources"}]})", PowerSource::unknown, 0, false,
                  64.26, false},
        SimulatedPowerCase{"lid closed", "laptop-fanless", R"("power": {"lidClosed": true})", PowerSource::ac, 0, false, 50.16,
                  true},
        SimulatedPowerCase{"battery taken out", "laptop-fanless", R"("power": {"events": [{"at": 0, "action": "removeBattery"}]})",
                  PowerSource::ac, 0, false, 0, false},
        SimulatedPowerCase{"desktop: no battery, no lid", "intel-desktop", "", PowerSource::ac, 0, false, 0, false}));

// The same read through the background path. On battery, the reported system draw must match the
// simulated machine's whole draw to within 1e-6 W, and must exceed 1 W so that a zero reading
// cannot pass.
TEST(BatteryOnSimulatedMac, OnBatteryTheMachinesWholeDrawIsReported) {
    Machine m("laptop-two-fans", R"("power": {"source": "Battery Power"})");
    const auto r = QCoro::waitFor(PowerStateObserver(m.parts.power).readInBackground());
    EXPECT_EQ(r.telemetry.source, PowerSource::battery);
    EXPECT_NEAR(r.telemetry.systemWatts, m.rig.mac->systemWatts(), 1e-6);
    EXPECT_GT(r.telemetry.systemWatts, 1);
}

// ---- microphone -------------------------------------------------------------------

TEST(MicrophoneOnSimulatedMac, FollowsTheScript) {
    // The script starts the microphone at 20 s and removes the input device at 80 s.
    Machine m("laptop-two-fans", R"("audio": {"events": [
        {"at": 20, "action": "microphoneStart"}, {"at": 80, "action": "removeInputDevice"}]})");
    const MicActivityMonitor monitor(m.parts.audio);
    // At time 0 the microphone is idle.
    EXPECT_FALSE(monitor.isMicrophoneInUse());
    m.rig.mac->advanceSeconds(20);
    EXPECT_TRUE(QCoro::waitFor(monitor.isMicrophoneInUseInBackground()));
    // 20 s plus 60 s reaches the 80 s removal, after which the microphone no longer counts as in
    // use.
    m.rig.mac->advanceSeconds(60);
    EXPECT_FALSE(monitor.isMicrophoneInUse());
}

// ---- workload -----------------------------------------------------------------------

// A scenario launches a heavy application and quits it: the boost rises on
// the launch and falls on the termination.
TEST(WorkloadOnSimulatedMac, ScriptedLaunchRaisesTheBoostAndTerminationLowersIt) {
    // One light application is running at the start; a heavy one is launched at 10 s and
    // terminated at 40 s.
    Machine m("laptop-two-fans", R"("workspace": {
        "running": [{"bundleID": "com.apple.finder", "name": "Finder"}],
        "events": [{"at": 10, "action": "launch", "bundleID": "com.blackmagic-design.DaVinciResolve",
                    "name": "DaVinci Resolve"},
                   {"at": 40, "action": "terminate", "bundleID": "com.blackmagic-design.DaVinciResolve"}]})");
    std::vector<double> boosts;
    // The callback records the policy's boost on each report. Start reports synchronously, so the
    // first entry is the boost with only the light application running.
    auto observer =
        WorkloadObserver::make([&](const WorkloadPolicy& p) { boosts.push_back(p.currentBoost()); }, m.parts.workspace);
    observer->start();
    EXPECT_EQ(boosts, (std::vector<double>{0}));

    m.rig.mac->advanceSeconds(9.9);
    // Runs pending events, so a launch delivered early would show up here.
    pumpBriefly();
    EXPECT_EQ(boosts.size(), 1u) << "nothing before its time";
    m.rig.mac->advanceSeconds(0.1);
    // The extra 0.1 s reaches 10 s. The launch arrives through the event loop, so the test pumps
    // until the second entry appears, and the assertion stops the test if it never does.
    ASSERT_TRUE(pumpUntil([&] { return boosts.size() == 2; }));
    EXPECT_EQ(boosts.back(), 0.55);

    // 10 s plus 30 s reaches the 40 s termination, which drops the boost back to 0.
    m.rig.mac->advanceSeconds(30);
    ASSERT_TRUE(pumpUntil([&] { return boosts.size() == 3; }));
    EXPECT_EQ(boosts.back(), 0);
}

TEST(WorkloadOnSimulatedMac, AHeavyApplicationAlreadyRunningIsSeeded) {
    // An entry without a bundle ID sits in the running list beside the heavy application; it must
    // not prevent the seeding.
    Machine m("intel-desktop", R"("workspace": {"running": [
        {"bundleID": "com.apple.dt.Xcode", "name": "Xcode"}, {"name": "no bundle"}]})");
    std::vector<double> boosts;
    auto observer =
        WorkloadObserver::make([&](const WorkloadPolicy& p) { boosts.push_back(p.currentBoost()); }, m.parts.workspace);
    observer->start();
    // The heavy application found running at start seeds a boost of 0.45 in the first report,
    // without any launch event.
    EXPECT_EQ(boosts, (std::vector<double>{0.45}));
    // Terminating directly through the simulated workspace, with no clock advance, still reaches
    // the observer through the event loop.
    m.parts.workspace->terminateApplication("com.apple.dt.Xcode");
    ASSERT_TRUE(pumpUntil([&] { return boosts.size() == 2; }));
    EXPECT_EQ(boosts.back(), 0);
}

}  // namespace
}  // namespace brevanto
