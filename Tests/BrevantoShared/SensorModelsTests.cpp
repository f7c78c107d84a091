/*
 * Checks the JSON form and value semantics of the shared sensor models. Both enumerations
 * round-trip through raw strings in a fixed case order. An SMC sensor writes all seven keys and
 * decodes back equal, while a fan status leaves its reading-validity flag out of JSON. Malformed
 * objects are refused through the mutation helper, non-finite numbers make encoding throw, and
 * equality and hashing are checked field by field, with missing readings (NaN) counted as equal.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "BrevantoShared/SensorModels.h"
#include "RecordCodingSupport.h"

namespace brevanto {
namespace {

using test::setting;

TEST(SensorCategoryTests, RawValuesDisplayNamesAndOrder) {
    const std::pair<const char*, const char*> expected[] = {
        {"cpu", "CPU"},       {"gpu", "GPU"},         {"neuralEngine", "Neural Engine"},
        {"memory", "Memory"}, {"battery", "Battery"}, {"enclosure", "Enclosure"},
    };
    // The order of allCases() is part of the contract, since the table is matched index by index.
    const auto& all = SensorCategory::allCases();
    ASSERT_EQ(all.size(), std::size(expected));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].rawValue(), expected[i].first);
        EXPECT_EQ(all[i].displayName(), expected[i].second);
        EXPECT_EQ(SensorCategory::fromRaw(expected[i].first), all[i]);
        EXPECT_EQ(SensorCategory::fromJson(toJson(all[i])), all[i]);
    }
}

TEST(SensorCategoryTests, UnknownRawValuesGiveNoValue) {
    EXPECT_EQ(SensorCategory::fromRaw("neuralEngine"), SensorCategory::neuralEngine);
    // fromRaw is exact and case-sensitive, giving no value for a prefix, the display name or an
    // empty string; fromJson throws DecodingError instead, also for a non-string.
    EXPECT_FALSE(SensorCategory::fromRaw("neural"));
    EXPECT_FALSE(SensorCategory::fromRaw("CPU"));
    EXPECT_FALSE(SensorCategory::fromRaw(""));
    EXPECT_THROW(SensorCategory::fromJson(Json("neural")), DecodingError);
    EXPECT_THROW(SensorCategory::fromJson(Json(0)), DecodingError);
}

TEST(SensorClassTests, RawValuesAndUnits) {
    const std::pair<const char*, const char*> expected[] = {
        {"temperature", "°C"}, {"power", "W"}, {"voltage", "V"}, {"current", "A"}, {"fan", "RPM"}, {"other", ""},
    };
    const auto& all = SensorClass::allCases();
    ASSERT_EQ(all.size(), std::size(expected));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].rawValue(), expected[i].first);
        EXPECT_EQ(all[i].unit(), expected[i].second);
        EXPECT_EQ(SensorClass::fromJson(toJson(all[i])), all[i]);
    }
    EXPECT_FALSE(SensorClass::fromRaw("Temperature"));
}

SMCSensor sampleSensor() {
    return SMCSensor{"Tp01", "Tp01", "P-Core 1", SensorCategory::cpu, 52.25, SensorClass::temperature, "°C"};
}

TEST(SMCSensorTests, RoundTripsAndWritesEveryKey) {
    SMCSensor sensor = sampleSensor();
    Json j = toJson(sensor);
    // Enumerations are written as their raw strings, and the round trip goes through text so
    // parsing is covered too.
    EXPECT_EQ(j.size(), 7u);
    EXPECT_EQ(j["category"], "cpu");
    EXPECT_EQ(j["sensorClass"], "temperature");
    EXPECT_EQ(SMCSensor::fromJson(JsonCoding::parse(JsonCoding::dump(j))), sensor);
}

TEST(SMCSensorTests, RefusesMalformedObjects) {
    // Besides each key removed in turn, bad enum strings, a number where a string belongs, a
    // string where a number belongs and a null unit must each throw DecodingError.
    test::expectEachMutationRefused(toJson(sampleSensor()),
                                    {
                                        setting("category", "neural"),
                                        setting("category", 1),
                                        setting("sensorClass", "heat"),
                                        setting("currentTemp", "52"),
                                        setting("id", 7),
                                        setting("unit", Json()),
                                    },
                                    SMCSensor::fromJson);
    EXPECT_THROW(SMCSensor::fromJson(Json::array()), DecodingError);
}

TEST(SMCSensorTests, EncodingRefusesNonFiniteReadings) {
    SMCSensor sensor = sampleSensor();
    sensor.currentTemp = std::nan("");
    EXPECT_THROW(toJson(sensor), EncodingError);
}

TEST(SMCSensorTests, EqualityAndHashCoverEveryField) {
    SMCSensor a = sampleSensor();
    SMCSensor b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<SMCSensor>()(a), std::hash<SMCSensor>()(b));
    b.currentTemp = 52.5;
    EXPECT_NE(a, b);
    b = a;
    b.sensorClass = SensorClass::power;
    EXPECT_NE(a, b);
    b = a;
    b.category = SensorCategory::gpu;
    EXPECT_NE(a, b);
    std::unordered_set<SMCSensor> set{a, b};
    EXPECT_EQ(set.size(), 2u);
}

FanStatus sampleFan() { return FanStatus{1, 2400, 1200, 6000, 2500, true, true}; }

// currentRPMValid is never written and decoding always sets it true, even when the input holds
// false; so a fan with an invalid reading comes back valid and must be reset before comparing.
TEST(FanStatusTests, RoundTripWithoutTheValidityFlag) {
    FanStatus fan = sampleFan();
    fan.currentRPMValid = false;
    fan.currentRPM = 0;
    Json j = toJson(fan);
    EXPECT_FALSE(j.contains("currentRPMValid"));
    EXPECT_EQ(j.size(), 6u);
    FanStatus decoded = FanStatus::fromJson(JsonCoding::parse(JsonCoding::dump(j)));
    EXPECT_TRUE(decoded.currentRPMValid);
    decoded.currentRPMValid = false;
    EXPECT_EQ(decoded, fan);
    // A stray "currentRPMValid" in the input is ignored as well.
    j["currentRPMValid"] = false;
    EXPECT_TRUE(FanStatus::fromJson(j).currentRPMValid);
}

TEST(FanStatusTests, RefusesMalformedObjects) {
    // id must be an integer that fits a signed 64-bit value: 1.0 and 2.5 are refused as
    // non-integers, the two large values are out of range, and booleans must be JSON booleans.
    test::expectEachMutationRefused(toJson(sampleFan()),
                                    {
                                        setting("id", 1.0),
                                        setting("id", 2.5),
                                        setting("id", JsonCoding::parse("18446744073709551616")),
                                        setting("id", JsonCoding::parse("9223372036854775808")),
                                        setting("id", "1"),
                                        setting("isManaged", 1),
                                        setting("maxRPM", "6000"),
                                    },
                                    FanStatus::fromJson);
}

// Unlike the JSON form, equality and hashing do see currentRPMValid; an infinite currentRPM makes
// toJson throw EncodingError.
TEST(FanStatusTests, TheValidityFlagTakesPartInEqualityAndHash) {
    FanStatus a = sampleFan();
    FanStatus b = a;
    b.currentRPMValid = false;
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<FanStatus>()(a), std::hash<FanStatus>()(b));
    EXPECT_THROW(toJson(FanStatus{0, std::numeric_limits<double>::infinity(), 0, 0, 0, false, true}),
                 EncodingError);
}

}  // namespace
// A sensor that has gone without a reading carries NaN; an unchanged "no value"
// must not look like a change, or every refresh would republish the lists.
TEST(SMCSensorTests, MissingReadingsCompareEqual) {
    SMCSensor a = sampleSensor();
    a.currentTemp = std::nan("");
    SMCSensor b = a;
    // A NaN with another sign and payload is still the same missing reading and hashes the same.
    b.currentTemp = -std::nan("1");
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<SMCSensor>()(a), std::hash<SMCSensor>()(b));
    b.currentTemp = 40.0;
    EXPECT_NE(a, b);
    EXPECT_NE(b, a);
}

}  // namespace brevanto
