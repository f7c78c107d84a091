// One power reading: source, battery electrical figures and lid state, each
// with its neutral value when the system does not answer.
#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/PowerStateObserver.h"
#include "Platform/Concurrency/ThreadContext.h"

#include <gtest/gtest.h>

#include <ostream>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace brevanto {
namespace {

// Power sources and registry with every answer set by the test.
class FakePower final : public power::PowerServices {
public:
    // The registry handles this fake hands out. registryEntryProperty reads the battery map only
    // for kBattery, and every other handle reads the root map.
    static constexpr power::io_registry_entry_t kBattery = 11;
    static constexpr power::io_registry_entry_t kRoot = 12;

    // Each field below is one answer the fake gives; the table's cases change them to drive the
    // observer down its fallback paths.
    bool infoAvailable = true;
    std::optional<std::string> source = std::string("AC Power");
    bool battery = false;
    std::map<std::string, PropertyValue, std::less<>> batteryProperties;
    bool rootByPath = true;
    bool rootByClass = true;
    std::map<std::string, PropertyValue, std::less<>> rootProperties;

    // Handed-out registry entries minus releases, and live power-source info objects; both must be
    // back at zero after a read, showing that the observer released all it obtained.
    int outstandingEntries = 0;
    std::atomic<int> outstandingInfos = 0;
    // Set if any query arrives on the main thread. It is atomic because the background read
    // queries from another thread.
    std::atomic<bool> askedOnMainThread = false;

    class Info final : public power::PowerSourcesInfo {
    public:
        // The counter moves with the object's lifetime, so only the observer dropping the object
        // brings it back to zero.
        explicit Info(FakePower& p) : p_(p) { ++p_.outstandingInfos; }
        ~Info() override { --p_.outstandingInfos; }

    private:
        FakePower& p_;
    };

    std::unique_ptr<power::PowerSourcesInfo> copyPowerSourcesInfo() override {
        note();
        // Null models the system giving no power-source information, which the table expects to
        // read as an unknown source.
        if (!infoAvailable) return nullptr;
        return std::make_unique<Info>(*this);
    }
    std::optional<std::string> providingPowerSourceType(const power::PowerSourcesInfo&) override { return source; }
    power::io_registry_entry_t getMatchingService(std::string_view className) override {
        note();
        // The battery entry exists only when battery is set. Lookup by class also serves the root
        // domain, for when lookup by path fails. Zero means no entry and is not counted.
        if (className == "AppleSmartBattery" && battery) return handOut(kBattery);
        if (className == "IOPMrootDomain" && rootByClass) return handOut(kRoot);
        return 0;
    }
    power::io_registry_entry_t registryEntryFromPath(std::string_view path) override {
        note();
        // Only this exact path yields the root domain, and only while rootByPath holds.
        return path == "IOPower:/IOPowerConnection/IOPMrootDomain" && rootByPath ? handOut(kRoot) : 0;
    }
    PropertyValue registryEntryProperty(power::io_registry_entry_t entry, std::string_view key) override {
        const auto& props = entry == kBattery ? batteryProperties : rootProperties;
        const auto it = props.find(key);
        // A missing key answers an empty PropertyValue, which the observer must treat as an absent
        // property.
        return it == props.end() ? PropertyValue{} : it->second;
    }
    // Each release lowers the count, so a balanced read ends at zero.
    void objectRelease(power::io_registry_entry_t) override { --outstandingEntries; }

private:
    // Every non-zero handle passes through here, so it counts as outstanding until objectRelease.
    power::io_registry_entry_t handOut(power::io_registry_entry_t e) {
        ++outstandingEntries;
        return e;
    }
    void note() {
        if (isMainThread()) askedOnMainThread = true;
    }
};

PropertyValue num(double d) { return PropertyValue::number(d); }
PropertyValue flag(bool b) { return PropertyValue::boolean(b); }
PropertyValue textProperty(const char* s) { return PropertyValue::string(s); }

// Builds an expected reading. The lid lives in clamshell, outside telemetry, and every other
// telemetry field keeps its default.
PowerStateObserver::Reading reading(PowerSource source, double watts, bool charging, double wattHours,
                                    bool clamshell = false) {
    PowerStateObserver::Reading r;
    r.telemetry.source = source;
    r.telemetry.systemWatts = watts;
    r.telemetry.isCharging = charging;
    r.telemetry.batteryWattHours = wattHours;
    r.clamshell = clamshell;
    return r;
}

// A battery drawing 1500 mA at 12000 mV with 4000 mAh raw capacity, not charging, lid open. The
// table's watts and watt-hours are derived from these numbers.
void laptop(FakePower& p) {
    p.battery = true;
    p.batteryProperties = {{"Amperage", num(-1500)}, {"Voltage", num(12000)}, {"AppleRawMaxCapacity", num(4000)},
                           {"MaxCapacity", num(100)}, {"IsCharging", flag(false)}};
    p.rootProperties = {{"AppleClamshellState", flag(false)}};
}

struct PowerCase {
    const char* what;
    std::function<void(FakePower&)> setUp;
    PowerStateObserver::Reading expected;
};

// Gives gtest the case description to print in place of the raw parameter bytes.
void PrintTo(const PowerCase& c, std::ostream* os) { *os << c.what; }

class PowerReadingTable : public ::testing::TestWithParam<PowerCase> {};

TEST_P(PowerReadingTable, ReadsSourceBatteryAndLid) {
    auto fake = std::make_shared<FakePower>();
    GetParam().setUp(*fake);
    // Each case reads once through a fresh fake, then checks that nothing obtained from the fake
    // outlives the read.
    EXPECT_EQ(PowerStateObserver(fake).read(), GetParam().expected) << GetParam().what;
    EXPECT_EQ(fake->outstandingEntries, 0) << "every registry entry is released";
    EXPECT_EQ(fake->outstandingInfos, 0) << "the power-source information is released";
}

INSTANTIATE_TEST_SUITE_P(
    Table, PowerReadingTable,
    ::testing::Values(
        PowerCase{"a desktop: no battery entry, no lid", [](FakePower&) {}, reading(PowerSource::ac, 0, false, 0)},
        PowerCase{"a laptop on battery: |-1500 mA x 12000 mV| = 18 W, 4000 mAh x 12 V = 48 Wh",
                  [](FakePower& p) {
                      laptop(p);
                      // 1500 mA x 12 V = 18 W with the sign of the current dropped, and 4000 mAh x
                      // 12 V = 48 Wh.
                      p.source = "Battery Power";
                  },
                  reading(PowerSource::battery, 18, false, 48)},
        PowerCase{"InstantAmperage stands in for a missing Amperage",
                  [](FakePower& p) {
                      laptop(p);
                      p.batteryProperties.erase("Amperage");
                      // 2000 mA x 12 V = 24 W.
                      p.batteryProperties["InstantAmperage"] = num(2000);
                  },
                  reading(PowerSource::ac, 24, false, 48)},
        PowerCase{"an Amperage that is not a number counts as missing",
                  [](FakePower& p) {
                      laptop(p);
                      // A text current is skipped and InstantAmperage is used instead: |-500 mA| x
                      // 12 V = 6 W.
                      p.batteryProperties["Amperage"] = textProperty("-1500");
                      p.batteryProperties["InstantAmperage"] = num(-500);
                  },
                  reading(PowerSource::ac, 6, false, 48)},
        PowerCase{"no current at all gives 0 W",
                  [](FakePower& p) {
                      laptop(p);
                      // With neither current key the power reads 0 W, while the capacity still
                      // gives 48 Wh.
                      p.batteryProperties.erase("Amperage");
                  },
                  reading(PowerSource::ac, 0, false, 48)},
        PowerCase{"MaxCapacity stands in for a missing AppleRawMaxCapacity",
                  [](FakePower& p) {
                      laptop(p);
                      p.batteryProperties.erase("AppleRawMaxCapacity");
                      // 5000 mAh x 12 V = 60 Wh, and the 18 W from the current is unchanged.
                      p.batteryProperties["MaxCapacity"] = num(5000);
                  },
                  reading(PowerSource::ac, 18, false, 60)},
        PowerCase{"no voltage: no watts and no watt-hours",
                  [](FakePower& p) {
                      laptop(p);
                      // Both figures are products with the voltage, so both fall to 0.
                      p.batteryProperties.erase("Voltage");
                  },
                  reading(PowerSource::ac, 0, false, 0)},
        PowerCase{"IsCharging as a Boolean true",
                  [](FakePower& p) {
                      laptop(p);
                      p.batteryProperties["IsCharging"] = flag(true);
                  },
                  reading(PowerSource::ac, 18, true, 48)},
        PowerCase{"IsCharging as a non-zero number",
                  [](FakePower& p) {
                      laptop(p);
                      // Any non-zero number counts as charging.
                      p.batteryProperties["IsCharging"] = num(1);
                  },
                  reading(PowerSource::ac, 18, true, 48)},
        PowerCase{"IsCharging as text is not a flag",
                  [](FakePower& p) {
                      laptop(p);
                      // Only a Boolean or a number is read as the flag, so the text Yes leaves
                      // charging false.
                      p.batteryProperties["IsCharging"] = textProperty("Yes");
                  },
                  reading(PowerSource::ac, 18, false, 48)},
        PowerCase{"another providing source is unknown",
                  [](FakePower& p) { p.source = "UPS Power"; }, reading(PowerSource::unknown, 0, false, 0)},
        PowerCase{"no providing source is unknown",
                  [](FakePower& p) { p.source = std::nullopt; }, reading(PowerSource::unknown, 0, false, 0)},
        PowerCase{"no power-source information is unknown",
                  [](FakePower& p) { p.infoAvailable = false; }, reading(PowerSource::unknown, 0, false, 0)},
        PowerCase{"lid closed",
                  [](FakePower& p) {
                      laptop(p);
                      p.rootProperties["AppleClamshellState"] = flag(true);
                  },
                  reading(PowerSource::ac, 18, false, 48, true)},
        PowerCase{"lid state as a number",
                  [](FakePower& p) { p.rootProperties["AppleClamshellState"] = num(1); },
                  reading(PowerSource::ac, 0, false, 0, true)},
        PowerCase{"lid state of another kind counts as open",
                  [](FakePower& p) { p.rootProperties["AppleClamshellState"] = textProperty("closed"); },
                  reading(PowerSource::ac, 0, false, 0, false)},
        PowerCase{"the root domain found by class when its path fails",
                  [](FakePower& p) {
                      // Lookup by path fails, so the lid is only found if the observer then tries
                      // the class.
                      p.rootByPath = false;
                      p.rootProperties["AppleClamshellState"] = flag(true);
                  },
                  reading(PowerSource::ac, 0, false, 0, true)},
        PowerCase{"no root domain at all: lid open",
                  [](FakePower& p) {
                      p.rootByPath = false;
                      // Neither lookup yields the root domain, so the closed state set here is
                      // never read.
                      p.rootByClass = false;
                      p.rootProperties["AppleClamshellState"] = flag(true);
                  },
                  reading(PowerSource::ac, 0, false, 0, false)}));

TEST(PowerStateObserver, TheLidTravelsOnlyInTheClamshellFlag) {
    auto fake = std::make_shared<FakePower>();
    // With no battery the only answers come from the root domain.
    fake->rootProperties["AppleClamshellState"] = flag(true);
    const auto r = PowerStateObserver(fake).read();
    EXPECT_TRUE(r.clamshell);
    EXPECT_FALSE(r.telemetry.isClamshell);
}

TEST(PowerStateObserver, BackgroundReadRunsOffTheMainThread) {
    auto fake = std::make_shared<FakePower>();
    laptop(*fake);
    fake->source = "Battery Power";
    // waitFor blocks until the background task ends. Meanwhile the fake records whether any query
    // ran on the main thread.
    const auto r = QCoro::waitFor(PowerStateObserver(fake).readInBackground());
    EXPECT_EQ(r, reading(PowerSource::battery, 18, false, 48));
    EXPECT_FALSE(fake->askedOnMainThread);
}

}  // namespace
}  // namespace brevanto
