// The simulated Mac outside the SMC: HID temperature services with real
// matching, the power sources and registry, the default audio input and the
// workspace, each from the profile and scriptable by scenario and by test.
#include "Platform/Foundation/Log.h"

#include "BrevantoSMC/HIDSensorSource.h"
#include "Support/RuntimeTestSupport.h"
#include "Simulated/SimTestSupport.h"
#include "Simulated/SimulatedObservers.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace brevanto::sim::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using brevanto::test::pumpBriefly;
using brevanto::test::pumpUntil;

// Builds scenario text from the profile name plus a single load point (cpu 0.2 at time 0), and
// appends any extra sections after a comma. For example, scenario("x", "") gives {"profile": "x",
// "load": {"points": [{"at": 0, "cpu": 0.2}]}}. The source name "scenario test" is what
// BadSectionsAreRefusedWithWhereAndWhat expects to find in every error.
Scenario scenario(const std::string& profile, const std::string& sections) {
    return Scenario::fromText(R"({"profile": ")" + profile + R"(", "load": {"points": [{"at": 0, "cpu": 0.2}]})" +
                                  (sections.empty() ? "" : ", " + sections) + "}",
                              "scenario test");
}

// Members are built in the order they are declared. The rig takes a pointer to script, and parts
// takes rig.mac and that same pointer. Moving script below rig, or rig below parts, would hand
// over pointers to objects not yet constructed.
struct Machine {
    explicit Machine(const std::string& profile, const std::string& sections = "")
        : script(scenario(profile, sections)), rig(shippedProfile(profile), &script),
          parts(SimulatedObservers::make(rig.mac, &script)) {}
    Scenario script;
    Rig rig;
    SimulatedObservers parts;
};

// ---- HID ------------------------------------------------------------------------

TEST(SimulatedHID, LaptopServicesReduceToOneMedianPerName) {
    Machine m("laptop-two-fans");
    const auto& mac = *m.rig.mac;
    HIDSensorSource source(m.parts.hid);
    // readAll gives one reading per service name, in the order the names first appear, so the
    // indices used below follow the expected names list.
    const auto readings = source.readAll();
    std::vector<std::string> names;
    for (const auto& r : readings) names.push_back(r.name);
    // Not the "?" service, the one without a product, the one without an
    // event, the implausible one, nor the keyboard (filtered by matching).
    EXPECT_EQ(names, (std::vector<std::string>{"PMU tdie1", "PMU tdie2", "PMU tdev1", "NAND CH0 temp",
                                               "gas gauge battery"}));
    // The die services follow the "soc" node at different offsets, and the reading for "PMU tdie1"
    // lands at +1.4 above it.
    EXPECT_DOUBLE_EQ(readings[0].celsius, mac.temperature("soc") + 1.4) << "the median of three die services";
    EXPECT_DOUBLE_EQ(readings[3].celsius, mac.temperature("ssd"));
    EXPECT_DOUBLE_EQ(readings[4].celsius, mac.temperature("battery"));
}

TEST(SimulatedHID, DesktopServicesFollowItsNodes) {
    Machine m("intel-desktop");
    const auto readings = HIDSensorSource(m.parts.hid).readAll();
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0].name, "NAND CH0 temp");
    EXPECT_DOUBLE_EQ(readings[0].celsius, m.rig.mac->temperature("ssd") + 0.3) << "the mean of two services";
    EXPECT_EQ(readings[1].name, "PCH die");
}

TEST(SimulatedHID, MatchingSelectsServicesByUsagePageAndUsage) {
    Machine m("laptop-two-fans");
    auto all = m.parts.hid->createClient();
    // With no matching set, copyServices also returns the services that readAll drops, the
    // keyboard among them, for 12 in all.
    EXPECT_EQ(all->copyServices()->size(), 12u) << "no matching: every service";
    auto keyboards = m.parts.hid->createClient();
    // Page 1 with usage 6 picks out only the keyboard service, so the keyboard's absence from
    // readAll comes from matching rather than from missing data.
    keyboards->setMatching({{"PrimaryUsagePage", 1}, {"PrimaryUsage", 6}});
    const auto found = keyboards->copyServices();
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ((*found)[0]->copyProperty("Product").asString(), "Apple Internal Keyboard / Trackpad");
    // The keyboard still answers an event query, with 25.0, so it would pass any check on having
    // an event and is kept out only by matching.
    EXPECT_EQ((*found)[0]->copyEvent(15, 0)->floatValue(0xF0000), 25.0);
    // liveClients counts the clients still owned by someone. Releasing `all` brings it from 2 to
    // 1.
    EXPECT_EQ(m.parts.hid->liveClients(), 2u);
    all.reset();
    EXPECT_EQ(m.parts.hid->liveClients(), 1u);
}

TEST(SimulatedHID, ScenarioScriptsServicesAndFaults) {
    // Trace: at 5 the NAND service goes; at 6 service 3, which feeds "PMU tdie2", is pinned at 77;
    // at 7 "PMU tdie9" joins at the end; at 8 service listing fails; at 9 it returns; at 10
    // creating a client fails.
    Machine m("laptop-fanless", R"("hid": {"events": [
        {"at": 5, "action": "removeService", "service": 5},
        {"at": 6, "action": "setCelsius", "service": 3, "celsius": 77},
        {"at": 7, "action": "addService", "service": {"product": "PMU tdie9", "celsius": 50}},
        {"at": 8, "action": "failServices"}, {"at": 9, "action": "restoreServices"},
        {"at": 10, "action": "failClients"}]})");
    HIDSensorSource source(m.parts.hid);
    // readAll is re-run on each call, so every check sees the machine as it stands at the current
    // simulated second.
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& r : source.readAll()) out.push_back(r.name);
        return out;
    };
    EXPECT_EQ(names().size(), 5u);
    m.rig.mac->advanceSeconds(5);
    // Only "NAND CH0 temp" disappears, so service 5 was that name's only source.
    EXPECT_EQ(names(), (std::vector<std::string>{"PMU tdie1", "PMU tdie2", "PMU tdev1", "gas gauge battery"}));
    m.rig.mac->advanceSeconds(2);
    const auto readings = source.readAll();
    EXPECT_EQ(readings[1], (HIDSensorReading{"PMU tdie2", 77}));
    EXPECT_EQ(readings.back(), (HIDSensorReading{"PMU tdie9", 50}));
    m.rig.mac->advanceSeconds(1);
    // While services fail, the source yields an empty list rather than throwing.
    EXPECT_TRUE(source.readAll().empty());
    m.rig.mac->advanceSeconds(1);
    // After the restore there are five names again: the four that survived plus "PMU tdie9". The
    // service removed at 5 does not come back.
    EXPECT_EQ(source.readAll().size(), 5u);
    m.rig.mac->advanceSeconds(1);
    // The failure applies to clients created from now on. The older `source` keeps its client, as
    // the next line checks.
    EXPECT_FALSE(HIDSensorSource(m.parts.hid).hasClient());
    EXPECT_EQ(source.readAll().size(), 5u) << "a client made before keeps working";
}

TEST(SimulatedHID, TestControlsAddChangeAndRemoveServices) {
    Machine m("intel-desktop");
    auto& hid = *m.parts.hid;
    HIDSensorSource source(m.parts.hid);
    // addService returns the new service's index, and the other controls take that index. This
    // service follows the "gpu" node at an offset of +1.
    const std::size_t added = hid.addService(HIDServiceSpec::following("GPU die", "gpu", 1));
    EXPECT_DOUBLE_EQ(source.readAll().back().celsius, m.rig.mac->temperature("gpu") + 1);
    // setCelsius pins a fixed value in place of following the node. followNode undoes the pin and
    // restores node +1.
    hid.setCelsius(added, 66);
    EXPECT_EQ(source.readAll().back(), (HIDSensorReading{"GPU die", 66}));
    hid.followNode(added);
    EXPECT_DOUBLE_EQ(source.readAll().back().celsius, m.rig.mac->temperature("gpu") + 1);
    // A service that offers no event is dropped from the readings, which leaves the desktop's two
    // original names.
    hid.setEventAvailable(added, false);
    EXPECT_EQ(source.readAll().size(), 2u);
    hid.removeService(added);
    // An unknown index, or a node the profile does not have, raises SimulationError instead of
    // being ignored.
    EXPECT_THROW(hid.setCelsius(99, 1), SimulationError);
    EXPECT_THROW(hid.addService(HIDServiceSpec::following("x", "nowhere")), SimulationError);
}

// ---- power ----------------------------------------------------------------------

double number(SimulatedPower& p, power::io_registry_entry_t e, const char* key) {
    // Returns -1 when the property is absent or not a number, so a missing key fails the equality
    // checks instead of matching 0.
    return p.registryEntryProperty(e, key).asNumber().value_or(-1);
}

TEST(SimulatedPower, LaptopBatteryFollowsTheSourceAndTheMachinesDraw) {
    Machine m("laptop-two-fans", R"("power": {"source": "Battery Power"})");
    auto& p = *m.parts.power;
    auto info = p.copyPowerSourcesInfo();
    EXPECT_EQ(p.providingPowerSourceType(*info), "Battery Power");
    const auto battery = p.getMatchingService("AppleSmartBattery");
    ASSERT_NE(battery, 0u);
    EXPECT_EQ(number(p, battery, "Voltage"), 12600);
    EXPECT_EQ(number(p, battery, "AppleRawMaxCapacity"), 5100);
    EXPECT_EQ(number(p, battery, "MaxCapacity"), 100);
    // On battery the amperage is the machine's draw turned negative. For example, 12.6 W at 12600
    // gives -12.6 * 1e6 / 12600 = -1000.
    EXPECT_NEAR(number(p, battery, "Amperage"), -m.rig.mac->systemWatts() * 1e6 / 12600, 1e-6);
    EXPECT_EQ(p.registryEntryProperty(battery, "IsCharging"), PropertyValue::boolean(false));

    p.setSource("AC Power");
    p.setCharging(true);
    // On AC power while charging, the amperage no longer tracks the draw and reads a fixed 3000.
    EXPECT_EQ(number(p, battery, "Amperage"), 3000);
    EXPECT_EQ(p.registryEntryProperty(battery, "IsCharging"), PropertyValue::boolean(true));
    // Battery properties can be overwritten with any type, or removed, so callers can be fed
    // malformed or missing registry values.
    p.setBatteryProperty("Amperage", PropertyValue::string("odd"));
    EXPECT_EQ(p.registryEntryProperty(battery, "Amperage"), PropertyValue::string("odd"));
    p.removeBatteryProperty("InstantAmperage");
    EXPECT_TRUE(p.registryEntryProperty(battery, "InstantAmperage").isAbsent());

    // Each entry handed out by getMatchingService counts until objectRelease, and each info counts
    // until its owner is released. The two counts are kept apart.
    EXPECT_EQ(p.outstandingEntries(), 1u);
    p.objectRelease(battery);
    EXPECT_EQ(p.outstandingEntries(), 0u);
    EXPECT_TRUE(p.registryEntryProperty(battery, "Voltage").isAbsent()) << "a released entry answers nothing";
    EXPECT_EQ(p.outstandingInfos(), 1u);
    info.reset();
    EXPECT_EQ(p.outstandingInfos(), 0u);
}

TEST(SimulatedPower, DesktopHasNoBatteryAndNoLid) {
    Machine m("intel-desktop");
    auto& p = *m.parts.power;
    EXPECT_FALSE(p.hasBattery());
    // Without a battery, getMatchingService returns 0, the null entry, rather than an entry with
    // no properties.
    EXPECT_EQ(p.getMatchingService("AppleSmartBattery"), 0u);
    EXPECT_EQ(p.providingPowerSourceType(*p.copyPowerSourcesInfo()), "AC Power");
    // The root domain exists on a desktop too. Only its clamshell property is absent.
    const auto root = p.registryEntryFromPath("IOPower:/IOPowerConnection/IOPMrootDomain");
    ASSERT_NE(root, 0u);
    EXPECT_TRUE(p.registryEntryProperty(root, "AppleClamshellState").isAbsent());
    p.objectRelease(root);
}

TEST(SimulatedPower, ScenarioScriptsSourceChargingLidAndBattery) {
    // Trace: the source becomes UPS at 10 and none at 20, the lid closes at 30, power-source info
    // fails at 40, and the battery is removed at 50 and put back at 60.
    Machine m("laptop-fanless", R"("power": {"source": "Battery Power", "events": [
        {"at": 10, "action": "setSource", "source": "UPS Power"},
        {"at": 20, "action": "setSource", "source": null},
        {"at": 30, "action": "setLid", "closed": true},
        {"at": 40, "action": "failPowerSources"},
        {"at": 50, "action": "removeBattery"},
        {"at": 60, "action": "insertBattery"}]})");
    auto& p = *m.parts.power;
    // Tells apart three cases: a source name, "none" when the info names no providing source, and
    // "no information" when copyPowerSourcesInfo returns nothing.
    auto source = [&] {
        auto info = p.copyPowerSourcesInfo();
        return info ? p.providingPowerSourceType(*info).value_or("none") : std::string("no information");
    };
    auto lid = [&] {
        // The entry is released on every call, which keeps outstandingEntries at 0 for the check
        // at the end of the test.
        const auto root = p.registryEntryFromPath("IOPower:/IOPowerConnection/IOPMrootDomain");
        const auto v = p.registryEntryProperty(root, "AppleClamshellState");
        p.objectRelease(root);
        return v;
    };
    EXPECT_EQ(source(), "Battery Power");
    EXPECT_EQ(lid(), PropertyValue::boolean(false));
    m.rig.mac->advanceSeconds(10);
    EXPECT_EQ(source(), "UPS Power");
    m.rig.mac->advanceSeconds(10);
    EXPECT_EQ(source(), "none");
    m.rig.mac->advanceSeconds(10);
    EXPECT_EQ(lid(), PropertyValue::boolean(true));
    m.rig.mac->advanceSeconds(10);
    EXPECT_EQ(source(), "no information");
    m.rig.mac->advanceSeconds(10);
    EXPECT_FALSE(p.hasBattery());
    m.rig.mac->advanceSeconds(10);
    EXPECT_TRUE(p.hasBattery());
    EXPECT_EQ(p.outstandingEntries(), 0u);
}

TEST(SimulatedPower, RootDomainCanBeFoundByClassWhenItsPathFails) {
    Machine m("laptop-two-fans");
    auto& p = *m.parts.power;
    // With the path lookup switched off, the same root domain can still be reached by matching its
    // class, and it still answers the clamshell query.
    p.setRootDomainPathMissing(true);
    EXPECT_EQ(p.registryEntryFromPath("IOPower:/IOPowerConnection/IOPMrootDomain"), 0u);
    const auto root = p.getMatchingService("IOPMrootDomain");
    ASSERT_NE(root, 0u);
    EXPECT_EQ(p.registryEntryProperty(root, "AppleClamshellState"), PropertyValue::boolean(false));
    p.objectRelease(root);
}

// ---- audio ----------------------------------------------------------------------

std::optional<std::uint32_t> audioProperty(SimulatedAudio& a, coreaudio::AudioObjectID object, std::uint32_t selector) {
    // The value and size are 32-bit. Any status other than no-error becomes nullopt, so callers
    // cannot tell which error occurred.
    std::uint32_t value = 0;
    std::uint32_t size = sizeof value;
    if (a.getPropertyData(object, {selector}, &size, &value) != coreaudio::kAudioHardwareNoError) return std::nullopt;
    return value;
}

TEST(SimulatedAudio, ScenarioScriptsTheMicrophone) {
    Machine m("laptop-two-fans", R"("audio": {"events": [
        {"at": 5, "action": "microphoneStart"}, {"at": 10, "action": "removeInputDevice"},
        {"at": 15, "action": "addInputDevice"}, {"at": 20, "action": "failQueries"}]})");
    auto& a = *m.parts.audio;
    // Three outcomes: nullopt when the default-device query fails, the sentinel 99 when the
    // default device is 0, and otherwise that device's running flag.
    auto running = [&]() -> std::optional<std::uint32_t> {
        const auto device = audioProperty(a, 1, coreaudio::kAudioHardwarePropertyDefaultInputDevice);
        if (!device) return std::nullopt;
        if (*device == 0) return 99;  // no device
        return audioProperty(a, *device, coreaudio::kAudioDevicePropertyDeviceIsRunningSomewhere);
    };
    EXPECT_EQ(running(), 0u);
    m.rig.mac->advanceSeconds(5);
    EXPECT_EQ(running(), 1u);
    m.rig.mac->advanceSeconds(5);
    EXPECT_EQ(running(), 99u);
    EXPECT_EQ(audioProperty(a, SimulatedAudio::kBuiltInMicrophone, coreaudio::kAudioDevicePropertyDeviceIsRunningSomewhere),
              std::nullopt)
        << "a removed device is no object";
    m.rig.mac->advanceSeconds(5);
    // After the input device is added back it reports 1 again, so the microphone state started at
    // 5 outlives the removal.
    EXPECT_EQ(running(), 1u);
    m.rig.mac->advanceSeconds(5);
    // With queries failing, even the default-device lookup fails, so the lambda returns nullopt
    // before it reaches the device.
    EXPECT_EQ(running(), std::nullopt);
}

TEST(SimulatedAudio, RefusesShortBuffersAndOtherScopes) {
    Machine m("intel-desktop");
    auto& a = *m.parts.audio;
    // A two-byte buffer is too small for the 32-bit answer and is refused rather than truncated.
    std::uint16_t small = 0;
    std::uint32_t size = sizeof small;
    EXPECT_NE(a.getPropertyData(1, {coreaudio::kAudioHardwarePropertyDefaultInputDevice}, &size, &small),
              coreaudio::kAudioHardwareNoError);
    std::uint32_t value = 0;
    size = sizeof value;
    // Adding an explicit scope of "inpt" to an otherwise valid query makes it fail.
    EXPECT_NE(a.getPropertyData(1, {coreaudio::kAudioHardwarePropertyDefaultInputDevice, coreaudio::fourCharCode("inpt")},
                                &size, &value),
              coreaudio::kAudioHardwareNoError);
}

// ---- workspace ------------------------------------------------------------------

std::vector<std::string> names(const std::vector<workspace::RunningApplication>& apps) {
    std::vector<std::string> out;
    for (const auto& a : apps) out.push_back(a.localizedName);
    return out;
}

TEST(SimulatedWorkspace, TestLaunchesAndTerminationsPostNoticesOnTheMainThread) {
    Machine m("laptop-two-fans");
    auto& ws = *m.parts.workspace;
    // Without a "workspace" section, the running list comes from the profile.
    EXPECT_EQ(names(ws.runningApplications()), (std::vector<std::string>{"Finder", "Dock", "SystemUIServer", "ssh-agent"}));

    std::vector<std::string> seen;
    bool allOnMain = true;
    const auto launchToken = ws.addObserver(workspace::kDidLaunchApplicationNotification, [&](const auto& n) {
        allOnMain = allOnMain && isMainThread();
        seen.push_back("launch " + n.application->localizedName);
    });
    ws.addObserver(workspace::kDidTerminateApplicationNotification, [&](const auto& n) {
        seen.push_back("quit " + n.application->localizedName);
    });

    const auto first = ws.launch("com.apple.dt.Xcode", "Xcode");
    ws.launch("com.apple.dt.Xcode", "Xcode 2");
    // Launching and terminating change the list at once, but the notices are queued to the main
    // event loop, so none have run yet.
    EXPECT_TRUE(seen.empty()) << "delivered on a later turn of the event loop";
    // Terminating by bundle ID ended "Xcode 2", the later launch, which is why terminating `first`
    // afterwards still succeeds.
    EXPECT_TRUE(ws.terminateApplication("com.apple.dt.Xcode"));
    EXPECT_TRUE(ws.terminate(first));
    // A second terminate of the same application returns false.
    EXPECT_FALSE(ws.terminate(first));
    // Notices arrive in the order the calls were made: both launches, then "Xcode 2", then
    // "Xcode".
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"launch Xcode", "launch Xcode 2", "quit Xcode 2", "quit Xcode"}));
    EXPECT_TRUE(allOnMain);

    // With the launch observer removed, the launch of "tool" posts nothing anyone sees, and only
    // the terminate observer is still counted.
    ws.removeObserver(launchToken);
    ws.launch(std::nullopt, "tool");
    pumpBriefly();
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(ws.observerCount(), 1u);
}

TEST(SimulatedWorkspace, ScenarioEventsArriveWhenTheClockPassesThem) {
    // A "running" list replaces the profile's applications, which leaves only Finder here.
    Machine m("intel-desktop", R"("workspace": {"running": [{"name": "Finder", "bundleID": "com.apple.finder"}],
        "events": [{"at": 3, "action": "launch", "bundleID": "org.blenderfoundation.blender", "name": "Blender"},
                   {"at": 8, "action": "terminate", "bundleID": "org.blenderfoundation.blender"}]})");
    auto& ws = *m.parts.workspace;
    std::vector<std::string> seen;
    ws.addObserver(workspace::kDidLaunchApplicationNotification,
                   [&](const auto& n) { seen.push_back("launch " + *n.application->bundleIdentifier); });
    ws.addObserver(workspace::kDidTerminateApplicationNotification,
                   [&](const auto& n) { seen.push_back("quit " + *n.application->bundleIdentifier); });
    // 2.5 seconds falls short of the launch at 3, so pumping delivers nothing.
    m.rig.mac->advanceSeconds(2.5);
    pumpBriefly();
    EXPECT_TRUE(seen.empty());
    // Reaching 3 exactly is enough to fire the event, and the launched application is appended
    // after Finder.
    m.rig.mac->advanceSeconds(0.5);
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(names(ws.runningApplications()), (std::vector<std::string>{"Finder", "Blender"}));
    m.rig.mac->advanceSeconds(5);
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"launch org.blenderfoundation.blender",
                                              "quit org.blenderfoundation.blender"}));
    EXPECT_EQ(names(ws.runningApplications()), (std::vector<std::string>{"Finder"}));
}

TEST(SimulatedWorkspace, ApplicationsSayWhereTheyLiveWhatKindTheyAreAndQuitWhenAsked) {
    // Entries give only what they need. Missing paths and policies are filled in from the name and
    // the bundle ID.
    Machine m("laptop-two-fans", R"("workspace": {"running": [
        {"name": "Mail", "bundleID": "com.apple.mail"},
        {"name": "Sync", "bundleID": "com.example.sync", "policy": "accessory", "icon": false},
        {"name": "Editor", "bundleID": "com.example.editor", "bundlePath": "/Opt/Editor.app",
         "executable": "/Opt/Editor.app/Contents/MacOS/Electron"},
        {"name": "backupd"}]})");
    auto& ws = *m.parts.workspace;
    const auto running = ws.runningApplications();
    ASSERT_EQ(running.size(), 4u);
    // With a bundle ID but no bundlePath, the paths are built from the name:
    // /Applications/<name>.app and <bundle>/Contents/MacOS/<name>.
    EXPECT_EQ(running[0].bundlePath, "/Applications/Mail.app");
    EXPECT_EQ(running[0].executablePath, "/Applications/Mail.app/Contents/MacOS/Mail");
    EXPECT_EQ(running[0].activationPolicy, workspace::ActivationPolicy::regular);
    EXPECT_EQ(running[1].activationPolicy, workspace::ActivationPolicy::accessory);
    // An explicit executable is used as given, not rebuilt from the name.
    EXPECT_EQ(running[2].executablePath, "/Opt/Editor.app/Contents/MacOS/Electron");
    // An entry with no bundle ID has no bundle path and gets the prohibited policy. The ones with
    // a bundle ID default to regular.
    EXPECT_EQ(running[3].bundlePath, std::nullopt);
    EXPECT_EQ(running[3].activationPolicy, workspace::ActivationPolicy::prohibited);
    EXPECT_EQ(ws.runningApplication(running[2].processIdentifier), running[2]);
    EXPECT_EQ(ws.runningApplication(99999), std::nullopt);
    // No icons without the GUI application's fonts (this suite runs without one).
    EXPECT_TRUE(ws.applicationIcon(running[0].processIdentifier).isNull());

    // A polite request is recorded, and the application quits as one does.
    std::vector<std::string> quit;
    ws.addObserver(workspace::kDidTerminateApplicationNotification,
                   [&](const auto& n) { quit.push_back(n.application->localizedName); });
    // Every request is recorded, the unknown pid 99999 included, but only a known application
    // returns true and later quits.
    EXPECT_TRUE(ws.requestQuit(running[0].processIdentifier));
    EXPECT_FALSE(ws.requestQuit(99999));
    EXPECT_EQ(ws.quitRequests(), (std::vector<std::int64_t>{running[0].processIdentifier, 99999}));
    ASSERT_TRUE(pumpUntil([&] { return quit.size() == 1; }));
    EXPECT_EQ(quit, (std::vector<std::string>{"Mail"}));
    // Once quit, the application can no longer be looked up by its pid, and its terminate notice
    // has already been delivered.
    EXPECT_EQ(ws.runningApplication(running[0].processIdentifier), std::nullopt);
}

// ---- sections that do not hang together -----------------------------------------

TEST(SimulatedObservers, BadSectionsAreRefusedWithWhereAndWhat) {
    // Each case pairs a broken section with text the error must contain: a path into the scenario,
    // such as "audio.events[1].at", or a reason.
    struct Case {
        const char* sections;
        const char* message;
    };
    const Case cases[] = {
        {R"("hid": {"events": [{"at": 1, "action": "explode"}]})", "hid.events[0].action"},
        {R"("hid": {"events": [{"at": 1, "action": "removeService", "service": 40}]})", "no service 40"},
        {R"("hid": {"events": [{"at": 1, "action": "followNode", "service": 7}]})", "follows no thermal node"},
        {R"("power": {"source": 3})", "power.source"},
        {R"("power": {"events": [{"at": 5, "action": "setLid"}]})", "power.events[0]"},
        {R"("audio": {"events": [{"at": 2, "action": "microphoneStart"}, {"at": 1, "action": "microphoneStop"}]})",
         "audio.events[1].at"},
        {R"("workspace": {"events": [{"at": 1, "action": "terminate"}]})", "either a \"bundleID\" or a \"pid\""},
        {R"("workspace": {"running": [{"bundleID": "x"}]})", "workspace.running[0]"},
        {R"("workspace": {"running": [{"name": "x", "policy": "daemon"}]})", "unknown policy \"daemon\""},
    };
    for (const auto& c : cases) {
        try {
            Machine m("laptop-two-fans", c.sections);
            // Reached only when the broken section was accepted, which the case treats as a
            // failure.
            ADD_FAILURE() << c.sections;
        } catch (const SimulationError& e) {
            EXPECT_THAT(e.what(), HasSubstr("scenario test")) << c.sections;
            EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.sections;
        }
    }
    // Inserting a battery is refused for a profile that has none.
    EXPECT_THROW(Machine("intel-desktop", R"("power": {"events": [{"at": 1, "action": "insertBattery"}]})"),
                 SimulationError);
}

TEST(SimulatedObservers, EveryShippedScenarioBuildsThem) {
    int built = 0;
    // Every shipped scenario gets its own rig built from that scenario's profile, so each set of
    // sections is checked against its own machine.
    for (const auto& name : scenarioNames()) {
        const Scenario s = loadScenario(name);
        Rig rig(shippedProfile(s.profile), &s);
        EXPECT_NO_THROW(SimulatedObservers::make(rig.mac, &s)) << name;
        ++built;
    }
    // Guards against an empty scenario list passing without building anything.
    EXPECT_GE(built, 1);
}

TEST(SimulatedObservers, InstallMakesThemTheProcessBackends) {
    Machine m("laptop-two-fans");
    // install replaces the process-wide backends that eventSystem, powerServices, audioObjects and
    // sharedWorkspace return.
    m.parts.install();
    EXPECT_EQ(hid::eventSystem(), m.parts.hid);
    EXPECT_EQ(power::powerServices(), m.parts.power);
    EXPECT_EQ(coreaudio::audioObjects(), m.parts.audio);
    EXPECT_EQ(workspace::sharedWorkspace(), m.parts.workspace);
    // A default-constructed set installs backends that are empty but not null, so callers still
    // get an object, and a default HIDSensorSource reads nothing from it.
    SimulatedObservers{}.install();
    EXPECT_NE(hid::eventSystem(), nullptr) << "nothing installed: the empty backends";
    EXPECT_EQ(HIDSensorSource().readAll().size(), 0u);
}

}  // namespace
}  // namespace brevanto::sim::test
