/*
 * Checks the fan-profile records: the integer control-mode codes, the four built-in profiles with
 * their exact table values, the JSON forms of profiles, curve points, presets and alert rules, and
 * which malformed objects decoding refuses. Built-in profiles come from static accessors that
 * return references. The tests compare addresses to show each profile is made once and shared,
 * including with the presets. Equality covers curve-point ids, so a copy of a built-in compares
 * equal but a changed id does not. Refusal checks pass a valid encoding, a list of key settings
 * and the decoder under test to test::expectEachMutationRefused.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "BrevantoShared/FanProfile.h"
#include "RecordCodingSupport.h"

namespace brevanto {
namespace {

using test::setting;

// fromRaw gives an empty result for anything outside 0 to 2. fromJson is stricter about form: the
// float 1.0, the string "1" and true are all refused with DecodingError, even though each could be
// read as 1.
TEST(ControlModeTests, IntegerRawValuesZeroToTwoOnly) {
    EXPECT_EQ(ControlMode::fromRaw(0), ControlMode::appleAuto);
    EXPECT_EQ(ControlMode::fromRaw(1), ControlMode::constantRPM);
    EXPECT_EQ(ControlMode::fromRaw(2), ControlMode::adaptiveCurve);
    EXPECT_FALSE(ControlMode::fromRaw(3));
    EXPECT_FALSE(ControlMode::fromRaw(-1));
    EXPECT_EQ(toJson(ControlMode::adaptiveCurve), Json(2));
    for (const char* text : {"3", "-1", "1.0", "\"1\"", "true"}) {
        EXPECT_THROW(ControlMode::fromJson(JsonCoding::parse(text)), DecodingError) << text;
    }
}

// The rows list the four built-ins in the order builtins() must return them. Each Row holds a
// reference, so the comparison with builtins[i] checks values, while later tests check identity.
TEST(BuiltinProfileTests, TableValues) {
    struct Row {
        const FanProfile& profile;
        const char* id;
        const char* name;
        ControlMode mode;
        // Only the constant-RPM profile uses this field, and it expects INT64_MAX. The other three
        // profiles carry 0.
        std::int64_t rpm;
        // Pairs of temperature and rpmPercentage, with percentages running from 0 to 1. For
        // example, Silent Stealth reaches 0.5 at 75 and full speed at 90. The curve is empty for
        // the modes that use none.
        std::vector<std::pair<double, double>> curve;
    };
    const Row rows[] = {
        {FanProfile::appleAuto(), "00000000-0000-0000-0000-000000000001", "Apple Auto", ControlMode::appleAuto, 0, {}},
        {FanProfile::silentStealth(), "00000000-0000-0000-0000-000000000002", "Silent Stealth",
         ControlMode::adaptiveCurve, 0, {{40, 0}, {60, 0.25}, {75, 0.5}, {90, 1.0}}},
        {FanProfile::brevaStandard(), "00000000-0000-0000-0000-000000000003", "Breva Standard",
         ControlMode::adaptiveCurve, 0, {{35, 0}, {55, 0.35}, {70, 0.65}, {85, 1.0}}},
        {FanProfile::maxThermalBlast(), "00000000-0000-0000-0000-000000000004", "Max Thermal Blast",
         ControlMode::constantRPM, std::numeric_limits<std::int64_t>::max(), {}},
    };
    const auto& builtins = FanProfile::builtins();
    // ASSERT stops the test before the loop, so a shorter list is never indexed past its end.
    ASSERT_EQ(builtins.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(builtins[i], row.profile);
        EXPECT_EQ(row.profile.id.toString(), row.id);
        EXPECT_EQ(row.profile.name, row.name);
        EXPECT_EQ(row.profile.mode, row.mode);
        EXPECT_EQ(row.profile.constantTargetRPM, row.rpm);
        // Every built-in targets the sensor group "max".
        EXPECT_EQ(row.profile.targetSensorGroupID, "max");
        // ASSERT on the size keeps the inner loop from reading past the profile's points when a
        // curve is shorter than expected.
        ASSERT_EQ(row.profile.curvePoints.size(), row.curve.size());
        for (std::size_t p = 0; p < row.curve.size(); ++p) {
            EXPECT_EQ(row.profile.curvePoints[p].temperature, row.curve[p].first);
            EXPECT_EQ(row.profile.curvePoints[p].rpmPercentage, row.curve[p].second);
        }
    }
}

// Four threads race to make the first call. All of them must see one address, the same one a later
// call on this thread returns.
TEST(BuiltinProfileTests, MadeOncePerProcessFromAnyThread) {
    const FanProfile* seen[4] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &FanProfile::silentStealth(); });
    }
    for (auto& t : threads) t.join();
    for (const auto* p : seen) EXPECT_EQ(p, &FanProfile::silentStealth());
    // A copy keeps the curve-point ids, so it equals the shared instance. The loop then checks
    // that every later point's id differs from the first point's id; with four points that is
    // three comparisons.
    FanProfile first = FanProfile::silentStealth();
    EXPECT_EQ(first, FanProfile::silentStealth());  // same curve-point ids
    const auto& points = first.curvePoints;
    for (std::size_t i = 1; i < points.size(); ++i) EXPECT_NE(points[i].id, points[0].id);
}

TEST(BuiltinProfileTests, EncodedForms) {
    Json breva = toJson(FanProfile::brevaStandard());
    EXPECT_EQ(breva["name"], "Breva Standard");
    // mode is written as its integer code 2, not as a name.
    EXPECT_EQ(breva["mode"], 2);
    EXPECT_EQ(breva["curvePoints"].size(), 4u);
    EXPECT_EQ(breva["id"], "00000000-0000-0000-0000-000000000003");
    std::string blast = JsonCoding::dump(toJson(FanProfile::maxThermalBlast()));
    // INT64_MAX must be written as its exact integer digits. A float rendering would round it to
    // 2^63 and would no longer be an integer literal, which decoding refuses.
    EXPECT_NE(blast.find("\"constantTargetRPM\":9223372036854775807"), std::string::npos) << blast;
    EXPECT_EQ(FanProfile::fromJson(JsonCoding::parse(blast)), FanProfile::maxThermalBlast());
    // Each built-in must survive a full trip through text unchanged, ids included.
    for (const auto& profile : FanProfile::builtins()) {
        EXPECT_EQ(FanProfile::fromJson(JsonCoding::parse(JsonCoding::dump(toJson(profile)))), profile);
    }
}

// b starts as a copy equal to a. Replacing one point's id alone must make both the points and the
// profiles unequal, so equality cannot skip ids.
TEST(FanProfileTests, EqualityComparesCurvePointIds) {
    FanProfile a = FanProfile::brevaStandard();
    FanProfile b = a;
    b.curvePoints[2].id = Uuid::random();
    EXPECT_NE(a, b);
    EXPECT_NE(a.curvePoints[2], b.curvePoints[2]);
}

TEST(FanProfileTests, RefusesMalformedObjects) {
    Json valid = toJson(FanProfile::silentStealth());
    // Two point-level breakages: one point loses its rpmPercentage, and another gets an id that is
    // not a UUID. Each replaces the whole curvePoints array in its own setting.
    Json badPoint = valid["curvePoints"];
    badPoint[1].erase("rpmPercentage");
    Json badPointId = valid["curvePoints"];
    badPointId[0]["id"] = "not-an-id";
    // mode takes only the integer codes 0 to 2, so 2.0 and the case name fail. constantTargetRPM
    // must be an integer literal within int64, so 1200.0 fails despite being whole, and
    // 9223372036854775808 is one past the maximum. The id has only 11 digits in its last group. A
    // null name, an array sensor group and object curvePoints are wrong types.
    test::expectEachMutationRefused(valid,
                                    {
                                        setting("mode", 3),
                                        setting("mode", -1),
                                        setting("mode", 2.0),
                                        setting("mode", "adaptiveCurve"),
                                        setting("constantTargetRPM", 2.5),
                                        setting("constantTargetRPM", 1200.0),
                                        setting("constantTargetRPM", JsonCoding::parse("9223372036854775808")),
                                        setting("constantTargetRPM", JsonCoding::parse("100000000000000000000")),
                                        setting("id", "00000000-0000-0000-0000-00000000000"),
                                        setting("id", 2),
                                        setting("name", Json()),
                                        setting("targetSensorGroupID", Json::array()),
                                        setting("curvePoints", Json::object()),
                                        setting("curvePoints", badPoint),
                                        setting("curvePoints", badPointId),
                                    },
                                    FanProfile::fromJson);
}

// Encoding checks finiteness, so a NaN inside one curve point makes the whole profile's encoding
// throw, since NaN has no JSON form.
TEST(FanProfileTests, EncodingRefusesNonFiniteCurvePoints) {
    FanProfile profile = FanProfile::brevaStandard();
    profile.curvePoints[0].rpmPercentage = std::nan("");
    EXPECT_THROW(toJson(profile), EncodingError);
}

TEST(CurvePointTests, RoundTripsAndRefusesMalformedObjects) {
    // make assigns a fresh id on each call, so two points with identical values still differ, as
    // the last line checks. The round trip must keep the id.
    CurvePoint point = CurvePoint::make(61.5, 0.4);
    EXPECT_EQ(CurvePoint::fromJson(toJson(point)), point);
    test::expectEachMutationRefused(toJson(point), {setting("temperature", "61.5"), setting("id", Json())},
                                    CurvePoint::fromJson);
    EXPECT_NE(CurvePoint::make(1, 1).id, CurvePoint::make(1, 1).id);
}

// allCases lists quiet, auto_ and max in that order. The raw value of auto_ is "auto" while its
// display name is "Balanced", and neither fromRaw nor fromJson accepts the display name.
TEST(FanPresetTests, CasesNamesAndProfiles) {
    const auto& all = FanPreset::allCases();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], FanPreset::quiet);
    EXPECT_EQ(all[1], FanPreset::auto_);
    EXPECT_EQ(all[2], FanPreset::max);
    EXPECT_EQ(FanPreset::fromRaw("auto")->displayName(), "Balanced");
    EXPECT_EQ(FanPreset(FanPreset::quiet).displayName(), "Quiet");
    EXPECT_EQ(FanPreset(FanPreset::max).displayName(), "Max");
    // Address comparisons show each preset hands out the shared built-in instance.
    EXPECT_EQ(&FanPreset(FanPreset::quiet).builtinProfile(), &FanProfile::silentStealth());
    EXPECT_EQ(&FanPreset(FanPreset::auto_).builtinProfile(), &FanProfile::brevaStandard());
    EXPECT_EQ(&FanPreset(FanPreset::max).builtinProfile(), &FanProfile::maxThermalBlast());
    for (FanPreset p : all) EXPECT_EQ(FanPreset::fromJson(toJson(p)), p);
    EXPECT_EQ(toJson(FanPreset::auto_), Json("auto"));
    EXPECT_FALSE(FanPreset::fromRaw("balanced"));
    EXPECT_THROW(FanPreset::fromJson(Json("Balanced")), DecodingError);
}

TEST(AlertRuleTests, RoundTripsAndRefusesMalformedObjects) {
    // The fields are enabled, thresholdCelsius and autoBoost, and the encoding has exactly these
    // three keys. A difference in autoBoost alone must break equality.
    AlertRule rule{true, 85.5, false};
    Json j = toJson(rule);
    EXPECT_EQ(j.size(), 3u);
    EXPECT_EQ(AlertRule::fromJson(JsonCoding::parse(JsonCoding::dump(j))), rule);
    EXPECT_NE(rule, (AlertRule{true, 85.5, true}));
    test::expectEachMutationRefused(j, {setting("enabled", 1), setting("thresholdCelsius", "85"),
                                        setting("autoBoost", Json())},
                                    AlertRule::fromJson);
    // An infinite threshold is refused at encoding time, like NaN curve points.
    EXPECT_THROW(toJson(AlertRule{true, std::numeric_limits<double>::infinity(), false}), EncodingError);
}

// A map keyed by SensorCategory is stored as a flat array of key, rule, key, rule in the map's key
// order, which puts cpu before battery. Objects come out with sorted keys, and whole doubles such
// as 95 are written as 95.0.
TEST(AlertRuleTests, StoredAsAnArrayAlternatingCategoryAndRule) {
    std::map<SensorCategory, AlertRule> rules{{SensorCategory::cpu, {true, 95, false}},
                                              {SensorCategory::battery, {false, 45, true}}};
    auto encodeKey = [](SensorCategory c) { return toJson(c); };
    auto encodeValue = [](const AlertRule& r) { return toJson(r); };
    Json stored = JsonCoding::encodeAlternatingPairs(rules, encodeKey, encodeValue);
    EXPECT_EQ(JsonCoding::dump(stored),
              R"(["cpu",{"autoBoost":false,"enabled":true,"thresholdCelsius":95.0},)"
              R"("battery",{"autoBoost":true,"enabled":false,"thresholdCelsius":45.0}])");
    auto pairs = JsonCoding::decodeAlternatingPairs<SensorCategory, AlertRule>(
        JsonCoding::parse(JsonCoding::dump(stored)), SensorCategory::fromJson, AlertRule::fromJson);
    std::map<SensorCategory, AlertRule> decoded(pairs.begin(), pairs.end());
    EXPECT_EQ(decoded, rules);
    // Index 2 holds the second key. An unknown category name there makes the whole decode throw.
    stored[2] = "neural";
    EXPECT_THROW((JsonCoding::decodeAlternatingPairs<SensorCategory, AlertRule>(stored, SensorCategory::fromJson,
                                                                                 AlertRule::fromJson)),
                 DecodingError);
}

}  // namespace
}  // namespace brevanto
