// The sensor poller: sensors refreshed at most once a second, fans on every
// call, HID sensors after the SMC sensors, and the discovery back-off.
#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/SensorPoller.h"
#include "BrevantoSMC/IOKitSMCTransport.h"
#include "BrevantoSMC/SMCKernelBridge.h"
#include "Platform/Foundation/Clock.h"
#include "Support/FakeSMC.h"

#include <gtest/gtest.h>

#include <ostream>
#include <qcoro/qcorotask.h>

#include <QThread>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::FakeSMC;

// A HID event system whose services are set by the test; counts its reads.
class ScriptedHID final : public hid::EventSystem {
public:
    // Shared by the event system and every client it creates, so a test can change `services`
    // after the poller has made its client, and still see how many reads happened and on which
    // thread.
    struct State {
        std::vector<std::pair<std::string, double>> services;
        int clients = 0;
        int reads = 0;
        QThread* readThread = nullptr;
    };

    // Each client gets the same state pointer, so `clients` counts how many HID sources the poller
    // made over its lifetime.
    std::unique_ptr<hid::EventSystemClient> createClient() override {
        ++state->clients;
        return std::make_unique<Client>(state);
    }
    // Tests edit the scripted services through this pointer; any client already handed out reads
    // the new list on its next `copyServices`.
    std::shared_ptr<State> state = std::make_shared<State>();

private:
    // Answers only the product key, with its name; any other key gives an empty `PropertyValue`.
    // `copyEvent` ignores both arguments and returns the fixed temperature.
    class Service final : public hid::ServiceClient {
    public:
        Service(std::string n, double c) : n_(std::move(n)), c_(c) {}
        PropertyValue copyProperty(std::string_view key) const override {
            return key == hid::kIOHIDProductKey ? PropertyValue::string(n_) : PropertyValue{};
        }
        std::unique_ptr<hid::Event> copyEvent(std::int64_t, std::int32_t) const override {
            return std::make_unique<Event>(c_);
        }

    private:
        // Gives the same value whatever field is asked for.
        class Event final : public hid::Event {
        public:
            explicit Event(double c) : c_(c) {}
            double floatValue(std::uint32_t) const override { return c_; }
            double c_;
        };
        std::string n_;
        double c_;
    };
    class Client final : public hid::EventSystemClient {
    public:
        explicit Client(std::shared_ptr<State> s) : s_(std::move(s)) {}
        void setMatching(const hid::MatchingDictionary&) override {}
        // Builds fresh services from the current list on every call, so a changed temperature
        // shows up at the next read. It records the calling thread so a test can check where HID
        // is read.
        std::optional<std::vector<std::shared_ptr<hid::ServiceClient>>> copyServices() override {
            ++s_->reads;
            s_->readThread = QThread::currentThread();
            std::vector<std::shared_ptr<hid::ServiceClient>> out;
            for (const auto& [n, c] : s_->services) out.push_back(std::make_shared<Service>(n, c));
            return out;
        }

    private:
        std::shared_ptr<State> s_;
    };
};

// A fake SMC with three sensor keys and one fan, plus two HID services. The poller is driven only
// by `take`, `prime` and the manual clock.
class SensorPollerTest : public ::testing::Test {
protected:
    SensorPollerTest() {
        // `FNum` of 1 declares a single fan, fan 0, whose actual, minimum, maximum, target and
        // mode keys follow. Of the first three keys, only `TC0P` and `Tp01` end up in the
        // temperature list.
        fake.addKey("TC0P", "sp78", FakeSMC::sp78(45.5));
        fake.addKey("PZ01", "flt ", FakeSMC::flt(12.5));
        fake.addKey("Tp01", "flt ", FakeSMC::flt(60));
        fake.addKey("FNum", "ui8 ", FakeSMC::ui8(1));
        fake.addKey("F0Ac", "flt ", FakeSMC::flt(2000));
        fake.addKey("F0Mn", "flt ", FakeSMC::flt(1200));
        fake.addKey("F0Mx", "flt ", FakeSMC::flt(6000));
        fake.addKey("F0Tg", "flt ", FakeSMC::flt(2000));
        fake.addKey("F0Md", "ui8 ", FakeSMC::ui8(0));
        hid->state->services = {{"PMU tdie07", 41}, {"NAND CH0 temp", 35}};
    }

    // Without a bridge the poller gets a null pointer. In both cases it shares this fixture's
    // clock and HID source, so the test controls time and services.
    std::unique_ptr<SensorPoller> makePoller(bool withBridge = true) {
        std::shared_ptr<SMCKernelBridge> bridge;
        if (withBridge) bridge = std::make_shared<SMCKernelBridge>(std::make_unique<IOKitSMCTransport>(fake));
        return std::make_unique<SensorPoller>(bridge, clock, hid);
    }

    // Runs the snapshot coroutine to completion on the calling thread.
    static SensorPoller::Snapshot take(SensorPoller& poller) { return QCoro::waitFor(poller.snapshot()); }

    static std::vector<std::string> ids(const std::vector<SMCSensor>& sensors) {
        std::vector<std::string> out;
        for (const auto& s : sensors) out.push_back(s.id);
        return out;
    }

    // Reads of "#KEY", one per key walk.
    std::size_t walks() const {
        // Counts over the fake's whole request log, so callers compare the value before and after
        // a pass.
        std::size_t n = 0;
        for (const auto& r : fake.requests()) {
            if (r.command() == SMCCommand::readBytes && r.key == FakeSMC::code("#KEY")) ++n;
        }
        return n;
    }

    FakeSMC fake;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedHID> hid = std::make_shared<ScriptedHID>();
};

TEST_F(SensorPollerTest, WithoutABridgeEverySnapshotIsEmpty) {
    auto poller = makePoller(false);
    // The second pass comes 2 s later, when a refresh would be due if there were anything to
    // refresh.
    for (int i = 0; i < 2; ++i) {
        const auto snap = take(*poller);
        EXPECT_EQ(snap, SensorPoller::Snapshot{});
        EXPECT_FALSE(snap.smcAvailable);
        EXPECT_FALSE(snap.sensorsRefreshed);
        clock->advance(2s);
    }
    // `prime` also touches neither HID nor the SMC without a bridge.
    QCoro::waitFor(poller->prime());
    EXPECT_EQ(hid->state->clients, 0) << "no HID reading without a bridge";
    EXPECT_EQ(fake.requestCount(), 0u);
}

TEST_F(SensorPollerTest, SensorsRefreshOncePerSecondAndFansOnEveryCall) {
    auto poller = makePoller();
    const auto first = take(*poller);
    EXPECT_TRUE(first.smcAvailable);
    EXPECT_TRUE(first.sensorsRefreshed);
    ASSERT_EQ(first.fans.size(), 1u);
    EXPECT_EQ(first.fans[0].currentRPM, 2000);
    EXPECT_EQ(first.temperatureSensors[0].currentTemp, 45.5);
    EXPECT_EQ(hid->state->reads, 1);

    // Half a second later: cached sensors, a fresh fan reading.
    fake.setBytes("TC0P", FakeSMC::sp78(50));
    fake.setBytes("F0Ac", FakeSMC::flt(2500));
    hid->state->services = {{"PMU tdie07", 48}};
    clock->advance(500ms);
    const auto second = take(*poller);
    EXPECT_FALSE(second.sensorsRefreshed);
    EXPECT_EQ(second.temperatureSensors, first.temperatureSensors);
    EXPECT_EQ(second.allSensors, first.allSensors);
    // The second snapshot must share storage with the first, not just compare equal.
    EXPECT_TRUE(second.allSensors.sharesWith(first.allSensors)) << "a pass between refreshes copies no sensors";
    EXPECT_TRUE(second.temperatureSensors.sharesWith(first.temperatureSensors));
    EXPECT_EQ(second.fans[0].currentRPM, 2500);
    EXPECT_EQ(hid->state->reads, 1);

    // Just short of a second: still cached. Exactly one second: refreshed.
    clock->advance(499ms);
    EXPECT_FALSE(take(*poller).sensorsRefreshed);
    clock->advance(1ms);
    const auto third = take(*poller);
    EXPECT_TRUE(third.sensorsRefreshed);
    EXPECT_EQ(third.temperatureSensors[0].currentTemp, 50);
    // SMC sensors come in key order, then the fan's actual speed, then HID. Only one HID service
    // remains, since the list was cut at the half-second mark.
    EXPECT_EQ(ids(third.allSensors), (std::vector<std::string>{"TC0P", "PZ01", "Tp01", "F0Ac", "hid:PMU tdie07"}));
    EXPECT_EQ(third.allSensors.back().currentTemp, 48);
    EXPECT_EQ(first.temperatureSensors[0].currentTemp, 45.5) << "a refresh leaves the lists handed out before alone";
    EXPECT_EQ(hid->state->reads, 2);
    EXPECT_EQ(hid->state->clients, 1) << "one HID source for the poller's lifetime";
    EXPECT_EQ(hid->state->readThread, poller->thread()) << "the HID source is used on the poller's thread";

    // The next refresh is due a second after this one, not after the first.
    clock->advance(900ms);
    EXPECT_FALSE(take(*poller).sensorsRefreshed);
    EXPECT_EQ(walks(), 1u) << "the walk runs once as soon as it found sensors";
}

TEST_F(SensorPollerTest, TemperatureListHoldsSMCTemperaturesOnlyAndAllSensorsEndWithHID) {
    auto poller = makePoller();
    const auto snap = take(*poller);
    EXPECT_EQ(ids(snap.temperatureSensors), (std::vector<std::string>{"TC0P", "Tp01"}));
    EXPECT_EQ(ids(snap.allSensors),
              (std::vector<std::string>{"TC0P", "PZ01", "Tp01", "F0Ac", "hid:PMU tdie07", "hid:NAND CH0 temp"}));

    const SMCSensor die = snap.allSensors[4];
    EXPECT_EQ(die, (SMCSensor{"hid:PMU tdie07", "hid:PMU tdie07", "Die Sensor 7", SensorCategory::enclosure, 41,
                              SensorClass::temperature, "°C"}));
    EXPECT_EQ(snap.allSensors[5].name, "SSD (NAND)");
}

// The last good read of `TC0P` is at 0 s. Refreshes at 1 to 4 s keep that value, and the refresh
// at 5 s drops it to NaN.
TEST_F(SensorPollerTest, ASensorUnreadForFiveSecondsCarriesNoValue) {
    auto poller = makePoller();
    ASSERT_EQ(take(*poller).temperatureSensors[0].currentTemp, 45.5);
    fake.setFault("TC0P", FakeSMC::Fault::read(kSMCResultNotReadable));
    for (int second = 1; second <= 4; ++second) {
        clock->advance(1s);
        const auto snap = take(*poller);
        ASSERT_TRUE(snap.sensorsRefreshed);
        EXPECT_EQ(snap.temperatureSensors[0].currentTemp, 45.5) << second;
    }
    clock->advance(1s);
    const auto stale = take(*poller);
    EXPECT_TRUE(std::isnan(stale.temperatureSensors[0].currentTemp));
    EXPECT_TRUE(std::isnan(stale.allSensors[0].currentTemp));
    EXPECT_EQ(stale.temperatureSensors[1].currentTemp, 60) << "the other sensors keep reading";

    fake.clearFault("TC0P");
    clock->advance(1s);
    // One good read restores the value at once.
    EXPECT_EQ(take(*poller).temperatureSensors[0].currentTemp, 45.5);
}

TEST_F(SensorPollerTest, PrimeWalksOnceAndSnapshotsDoNotWalkAgain) {
    auto poller = makePoller();
    QCoro::waitFor(poller->prime());
    // A second `prime` finds the sensors already known and does not walk again.
    QCoro::waitFor(poller->prime());
    EXPECT_EQ(walks(), 1u);
    const auto snap = take(*poller);
    EXPECT_TRUE(snap.sensorsRefreshed);
    EXPECT_EQ(snap.temperatureSensors.size(), 2u);
    EXPECT_EQ(walks(), 1u);
}

// With `#KEY` unreadable every walk finds nothing. The gap between walks doubles: 1, 2, 4, 8 s.
TEST_F(SensorPollerTest, AnEmptyWalkIsRetriedWithABackOffNotOnEveryPass) {
    fake.setFault("#KEY", FakeSMC::Fault::read(kSMCResultNotReadable));
    auto poller = makePoller();

    // Ten passes a second for a while: walks at 0, 1, 3, 7 and 15 s.
    std::vector<double> walkTimes;
    // 161 ticks of 100 ms end at 16.0 s, before the next walk, which is due at 31 s.
    for (int tick = 0; tick <= 160; ++tick) {
        const std::size_t before = walks();
        const auto snap = take(*poller);
        EXPECT_TRUE(snap.smcAvailable);
        EXPECT_TRUE(snap.temperatureSensors.empty());
        EXPECT_EQ(snap.fans.size(), 1u) << "fans are read on every pass";
        if (walks() > before) walkTimes.push_back(tick / 10.0);
        clock->advance(100ms);
    }
    EXPECT_EQ(walkTimes, (std::vector<double>{0, 1, 3, 7, 15}));

    // The SMC lists its keys again: the next due walk finds them.
    fake.clearFault("#KEY");
    // After the loop the clock stands at 16.1 s; another 15 s gives 31.1 s, past the walk due at
    // 31 s.
    clock->advance(15s);
    const auto found = take(*poller);
    EXPECT_EQ(found.temperatureSensors.size(), 2u);
    EXPECT_TRUE(found.sensorsRefreshed);
}

// Gaps go 1, 2, 4, 8, 16, then 30 instead of 32. From 31 s on, walks come every 30 s.
TEST_F(SensorPollerTest, TheBackOffIsCappedAtThirtySeconds) {
    fake.setFault("#KEY", FakeSMC::Fault::read(kSMCResultNotReadable));
    auto poller = makePoller();
    std::vector<int> walkTimes;
    for (int second = 0; second <= 300; ++second) {
        const std::size_t before = walks();
        take(*poller);
        if (walks() > before) walkTimes.push_back(second);
        clock->advance(1s);
    }
    EXPECT_EQ(walkTimes, (std::vector<int>{0, 1, 3, 7, 15, 31, 61, 91, 121, 151, 181, 211, 241, 271}));
}

struct NameCase {
    const char* product;
    const char* shown;
};

// gtest uses this to print a parameter, so a failing row is named by its product string.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.product; }

class FriendlyHIDName : public ::testing::TestWithParam<NameCase> {};

TEST_P(FriendlyHIDName, MapsKnownProductNames) {
    EXPECT_EQ(SensorPoller::friendlyHIDName(GetParam().product), GetParam().shown);
}

// Only "PMU tdie" followed by an optional sign and digits, and nothing else, becomes "Die Sensor
// N". Leading zeros and a plus sign are dropped, a minus sign is kept, and a 20-digit number
// leaves the name as given. Prefixes and the NAND name match case-sensitively. Any other name
// passes through unchanged.
INSTANTIATE_TEST_SUITE_P(Table, FriendlyHIDName,
                         ::testing::Values(NameCase{"PMU tdie07", "Die Sensor 7"}, NameCase{"PMU tdie1", "Die Sensor 1"},
                                           NameCase{"PMU tdie-3", "Die Sensor -3"},
                                           NameCase{"PMU tdie+12", "Die Sensor 12"},
                                           NameCase{"PMU tdie000", "Die Sensor 0"}, NameCase{"PMU tdie", "PMU tdie"},
                                           NameCase{"PMU tdieA", "PMU tdieA"}, NameCase{"PMU tdie1a", "PMU tdie1a"},
                                           NameCase{"PMU tdie 1", "PMU tdie 1"}, NameCase{"PMU tdie-", "PMU tdie-"},
                                           NameCase{"PMU tdie99999999999999999999", "PMU tdie99999999999999999999"},
                                           NameCase{"pmu tdie1", "pmu tdie1"},
                                           NameCase{"NAND CH0 temp", "SSD (NAND)"},
                                           NameCase{"NAND CH0 Temp", "NAND CH0 Temp"},
                                           NameCase{"gas gauge battery", "Battery (Gas Gauge)"},
                                           NameCase{"PMU tcal", "PMU tcal"}));

}  // namespace
}  // namespace brevanto
