// HID temperature services: the per-name median, and reading services through
// an event-system client restricted to the temperature services.
#include "BrevantoSMC/HIDSensorSource.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brevanto {
namespace {

using Samples = std::vector<std::pair<std::string, double>>;
using Readings = std::vector<HIDSensorReading>;

struct AggregateCase {
    const char* what;
    Samples samples;
    Readings expected;
};

void PrintTo(const AggregateCase& c, std::ostream* os) { *os << c.what; }

class HIDAggregate : public ::testing::TestWithParam<AggregateCase> {};

TEST_P(HIDAggregate, ReducesToOneMedianPerNameInFirstAppearanceOrder) {
    EXPECT_EQ(HIDSensorSource::aggregate(GetParam().samples), GetParam().expected) << GetParam().what;
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, HIDAggregate,
    ::testing::Values(
        AggregateCase{"odd count takes the middle value", {{"PMU tdie1", 40}, {"PMU tdie1", 90}, {"PMU tdie1", 42}},
                      {{"PMU tdie1", 42}}},
        AggregateCase{"even count takes the mean of the two middle values",
                      {{"PMU tdie1", 44}, {"PMU tdie1", 40}, {"PMU tdie1", 90}, {"PMU tdie1", 42}},
                      {{"PMU tdie1", 43}}},
        AggregateCase{"a value above 130 is ignored", {{"A", 131}, {"A", 50}}, {{"A", 50}}},
        AggregateCase{"a name with only out-of-range values disappears", {{"hot", 131}, {"cold", -40.5}, {"ok", 30}},
                      {{"ok", 30}}},
        AggregateCase{"both ends of the range count", {{"lo", -40}, {"hi", 130}}, {{"lo", -40}, {"hi", 130}}},
        AggregateCase{"NaN and infinities are dropped", {{"A", nan}, {"A", inf}, {"A", -inf}, {"A", 35}},
                      {{"A", 35}}},
        AggregateCase{"empty and question-mark names are ignored", {{"", 30}, {"?", 31}, {"??", 32}}, {{"??", 32}}},
        AggregateCase{"names keep the order of their first appearance",
                      {{"b", 20}, {"a", 10}, {"b", 22}, {"c", 30}, {"a", 12}},
                      {{"b", 21}, {"a", 11}, {"c", 30}}},
        AggregateCase{"names are compared exactly", {{"NAND", 30}, {"nand", 40}}, {{"NAND", 30}, {"nand", 40}}},
        AggregateCase{"nothing in, nothing out", {}, {}}));

// ---- reading through a client ---------------------------------------------------

struct FakeService {
    PropertyValue product;
    std::optional<double> celsius;  // none: no temperature event
};

class FakeEvent final : public hid::Event {
public:
    explicit FakeEvent(double c) : c_(c) {}
    double floatValue(std::uint32_t field) const override {
        return field == hid::kIOHIDEventFieldTemperatureLevel ? c_ : -999;
    }

private:
    double c_;
};

class FakeServiceClient final : public hid::ServiceClient {
public:
    explicit FakeServiceClient(FakeService s) : s_(std::move(s)) {}
    PropertyValue copyProperty(std::string_view key) const override {
        return key == hid::kIOHIDProductKey ? s_.product : PropertyValue{};
    }
    std::unique_ptr<hid::Event> copyEvent(std::int64_t type, std::int32_t options) const override {
        if (type != hid::kIOHIDEventTypeTemperature || options != 0 || !s_.celsius) return nullptr;
        return std::make_unique<FakeEvent>(*s_.celsius);
    }

private:
    FakeService s_;
};

struct FakeState {
    std::vector<FakeService> services;
    bool answerServices = true;
    bool clientCreationFails = false;
    std::optional<hid::MatchingDictionary> matching;
    int copies = 0;
};

class FakeClient final : public hid::EventSystemClient {
public:
    explicit FakeClient(std::shared_ptr<FakeState> s) : s_(std::move(s)) {}
    void setMatching(const hid::MatchingDictionary& m) override { s_->matching = m; }
    std::optional<std::vector<std::shared_ptr<hid::ServiceClient>>> copyServices() override {
        ++s_->copies;
        if (!s_->answerServices) return std::nullopt;
        std::vector<std::shared_ptr<hid::ServiceClient>> out;
        for (const auto& s : s_->services) out.push_back(std::make_shared<FakeServiceClient>(s));
        return out;
    }

private:
    std::shared_ptr<FakeState> s_;
};

class FakeSystem final : public hid::EventSystem {
public:
    std::shared_ptr<FakeState> state = std::make_shared<FakeState>();
    std::unique_ptr<hid::EventSystemClient> createClient() override {
        if (state->clientCreationFails) return nullptr;
        return std::make_unique<FakeClient>(state);
    }
};

PropertyValue name(const char* s) { return PropertyValue::string(s); }

// The source sets its matching while it is being constructed, so the recorded dictionary can be
// checked right away; it must hold exactly these two entries, with nothing more.
TEST(HIDSensorSource, RestrictsItsClientToTheTemperatureServices) {
    auto system = std::make_shared<FakeSystem>();
    HIDSensorSource source(system);
    ASSERT_TRUE(source.hasClient());
    const hid::MatchingDictionary expected{{"PrimaryUsagePage", 0xff00}, {"PrimaryUsage", 5}};
    EXPECT_EQ(system->state->matching, expected);
}

// This table runs the service reads into the aggregate. For "PMU tdie1" the values 40, 42 and 90
// give a median of 42. These services are skipped: the one with no product, the one whose product
// is a number, the one with no temperature event, and the one named "?".
TEST(HIDSensorSource, ReadsEveryUsableServiceAndAggregates) {
    auto system = std::make_shared<FakeSystem>();
    system->state->services = {
        {name("PMU tdie1"), 40},
        {name("NAND CH0 temp"), 33},
        {PropertyValue{}, 50},                // no product name
        {PropertyValue::number(7), 51},       // a product that is not a string
        {name("PMU tcal"), std::nullopt},     // no temperature event
        {name("PMU tdie1"), 42},
        {name("?"), 30},
        {name("PMU tdie1"), 90},
    };
    HIDSensorSource source(system);
    EXPECT_EQ(source.readAll(), (Readings{{"PMU tdie1", 42}, {"NAND CH0 temp", 33}}));
}

// The service list is swapped between the two reads. The second read must show only B, and the
// copy counter must reach 2. Both are true only if services are copied again on each read rather
// than kept from the first.
TEST(HIDSensorSource, AsksForTheServicesAnewOnEveryRead) {
    auto system = std::make_shared<FakeSystem>();
    system->state->services = {{name("A"), 30}};
    HIDSensorSource source(system);
    EXPECT_EQ(source.readAll(), (Readings{{"A", 30}}));
    system->state->services = {{name("B"), 31}};
    EXPECT_EQ(source.readAll(), (Readings{{"B", 31}}));
    EXPECT_EQ(system->state->copies, 2);
}

// Three routes end in the same empty result: client creation returns null, copyServices answers
// nullopt, or the system has no services. In the first two cases a service named A is present, so
// an empty result proves it was never read.
TEST(HIDSensorSource, NoClientOrNoServicesReadsEmpty) {
    auto failing = std::make_shared<FakeSystem>();
    failing->state->services = {{name("A"), 30}};
    failing->state->clientCreationFails = true;
    HIDSensorSource noClient(failing);
    EXPECT_FALSE(noClient.hasClient());
    EXPECT_TRUE(noClient.readAll().empty());

    auto silent = std::make_shared<FakeSystem>();
    silent->state->services = {{name("A"), 30}};
    silent->state->answerServices = false;
    EXPECT_TRUE(HIDSensorSource(silent).readAll().empty());

    EXPECT_TRUE(HIDSensorSource(std::make_shared<FakeSystem>()).readAll().empty());
}

// A source built with no event system still reports a client, and in the test process its read
// comes back empty.
TEST(HIDSensorSource, ProcessBackendWithoutServicesReadsEmpty) {
    HIDSensorSource source;
    EXPECT_TRUE(source.hasClient());
    EXPECT_TRUE(source.readAll().empty());
}

}  // namespace
}  // namespace brevanto
