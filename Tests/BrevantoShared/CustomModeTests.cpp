/*
 * Checks CustomMode and its payload types ModeSpeed and ModeSensor. The areas covered are clamping
 * of the speed percentage, the one-key JSON forms of the two payload enumerations, and the stored
 * form of a mode with its legacy floorPercentage key and defaults. Equality, the built-in
 * templates and symbols, and reading a stored list are checked as well. Helpers supply one fixed
 * UUID and a minimal valid stored object that tests override member by member. List decoding is
 * judged by what it keeps, what it drops and what it logs.
 */
#include "BrevantoShared/CustomMode.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BrevantoShared/JsonCoding.h"
#include "Platform/Foundation/Log.h"

namespace brevanto {
namespace {

// A fixed UUID, so encoded modes can be compared with literal text; the legacy test expects a
// lower-case spelling of it to decode equal.
const Uuid kID = Uuid::fromLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

// A mode that differs only in speed, with the hottest sensor as its control source.
CustomMode makeMode(ModeSpeed speed) {
    return CustomMode(kID, "Night", "moon.fill", speed, ModeSensor::source(ControlSource::hottest));
}

// A stored mode object with the given members laid over a minimal valid one.
Json modeObject(const Json& overrides = Json::object()) {
    Json json = {
        {"id", "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
        {"name", "Night"},
        {"symbolName", "moon.fill"},
        {"speed", {{"floor", {{"percentage", 0.3}}}}},
    };
    // Overrides replace whole top-level members, so a speed override replaces the entire speed
    // object.
    for (const auto& [k, v] : overrides.items()) json[k] = v;
    return json;
}

// Returns the error's description, or "<decoded>" when decoding succeeds, so a test can compare
// either outcome as one string.
std::string decodingErrorText(const Json& json) {
    try {
        CustomMode::fromJson(json);
    } catch (const DecodingError& error) {
        return error.description();
    }
    return "<decoded>";
}

// ---- Clamping --------------------------------------------------------------

TEST(CustomModeSpeedClamp, ConstructionClampsAndKeepsTheCase) {
    struct Case {
        ModeSpeed given;
        ModeSpeed stored;
    };
    // Percentages are clamped into 0 to 1 while the case is kept: fixed 1.5 becomes fixed 1.0 and
    // floor -0.2 becomes floor 0.0, while values at or inside the bounds pass unchanged.
    const std::vector<Case> cases{
        {ModeSpeed::fixed(1.5), ModeSpeed::fixed(1.0)},
        {ModeSpeed::floor(-0.2), ModeSpeed::floor(0.0)},
        {ModeSpeed::floor(0.45), ModeSpeed::floor(0.45)},
        {ModeSpeed::fixed(0.0), ModeSpeed::fixed(0.0)},
        {ModeSpeed::fixed(1.0), ModeSpeed::fixed(1.0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(makeMode(c.given).speed(), c.stored) << c.given.percentage();
    }
}

TEST(CustomModeSpeedClamp, AssignmentAndInPlaceChangeClamp) {
    CustomMode mode = makeMode(ModeSpeed::fixed(0.5));
    mode.setSpeed(ModeSpeed::floor(2.0));
    EXPECT_EQ(mode.speed(), ModeSpeed::floor(1.0));

    // updateSpeed clamps after the closure runs, whether the closure changes the percentage in
    // place or swaps in a new case.
    mode.updateSpeed([](ModeSpeed& speed) { speed.setPercentage(-3.0); });
    EXPECT_EQ(mode.speed(), ModeSpeed::floor(0.0));

    mode.updateSpeed([](ModeSpeed& speed) { speed = ModeSpeed::fixed(7.0); });
    EXPECT_EQ(mode.speed(), ModeSpeed::fixed(1.0));

    // A copy assigned over the mode carries the already-clamped speed.
    CustomMode other = makeMode(ModeSpeed::fixed(9.0));
    mode = other;
    EXPECT_EQ(mode.speed(), ModeSpeed::fixed(1.0));
}

// Decoding clamps too: a fixed -1 becomes 0, and a legacy floorPercentage of 1.7 becomes a floor
// of 1.0.
TEST(CustomModeSpeedClamp, DecodingClampsEitherForm) {
    EXPECT_EQ(CustomMode::fromJson(modeObject({{"speed", {{"fixed", {{"percentage", -1}}}}}})).speed(),
              ModeSpeed::fixed(0.0));
    Json legacy = modeObject();
    legacy.erase("speed");
    legacy["floorPercentage"] = 1.7;
    EXPECT_EQ(CustomMode::fromJson(legacy).speed(), ModeSpeed::floor(1.0));
}

// ---- Payload enumerations ---------------------------------------------------

TEST(ModeSpeedJson, CaseFormsAndDisplayNames) {
    // Each case encodes as an object with one key, the case name, holding an object with the
    // percentage.
    EXPECT_EQ(ModeSpeed::floor(0.25).toJson(), Json::parse(R"({"floor": {"percentage": 0.25}})"));
    EXPECT_EQ(ModeSpeed::fixed(0.7).toJson(), Json::parse(R"({"fixed": {"percentage": 0.7}})"));
    EXPECT_EQ(ModeSpeed::fromJson(Json::parse(R"({"fixed": {"percentage": 0.7}})")), ModeSpeed::fixed(0.7));
    // Keys other than the two cases are ignored, an integer percentage is a number.
    EXPECT_EQ(ModeSpeed::fromJson(Json::parse(R"({"floor": {"percentage": 1}, "note": 3})")),
              ModeSpeed::floor(1.0));
    // The display name depends only on the case, and two speeds with the same percentage but
    // different cases are unequal.
    EXPECT_EQ(ModeSpeed::floor(0.1).displayName(), "Minimum");
    EXPECT_EQ(ModeSpeed::fixed(0.1).displayName(), "Fixed");
    EXPECT_DOUBLE_EQ(ModeSpeed::fixed(0.6).percentage(), 0.6);
    EXPECT_NE(ModeSpeed::floor(0.5), ModeSpeed::fixed(0.5));
}

TEST(ModeSensorJson, CaseFormsRoundTripEverySource) {
    // A source is written under "source" with its raw value in "_0", and a sensor under "sensor"
    // with its id in "id".
    EXPECT_EQ(ModeSensor::source(ControlSource::hottest).toJson(),
              Json::parse(R"({"source": {"_0": "hottest"}})"));
    EXPECT_EQ(ModeSensor::sensor("cpu.avg").toJson(), Json::parse(R"({"sensor": {"id": "cpu.avg"}})"));
    // Every ControlSource raw value decodes to a source and encodes back to the identical object.
    for (const char* raw : {"hottest", "cpuAverage", "cpuPerformance", "cpuEfficiency", "gpuAverage"}) {
        const Json json = {{"source", {{"_0", raw}}}};
        const ModeSensor sensor = ModeSensor::fromJson(json);
        ASSERT_TRUE(sensor.controlSource().has_value()) << raw;
        EXPECT_EQ(sensor.toJson(), json);
    }
    const ModeSensor byID = ModeSensor::fromJson(Json::parse(R"({"sensor": {"id": "TB0T"}})"));
    EXPECT_EQ(byID.sensorID(), "TB0T");
    EXPECT_FALSE(byID.controlSource().has_value());
    // A sensor id spelled like a raw source value is still a sensor, not a source.
    EXPECT_NE(ModeSensor::sensor("hottest"), ModeSensor::source(ControlSource::hottest));
}

TEST(PayloadEnumJson, ZeroOrSeveralCaseKeysFailWithTheFixedText) {
    // An empty object, two case keys at once, and a bare percentage with no case key all fail with
    // the same typeMismatch kind and text.
    const std::vector<Json> badSpeeds{
        Json::object(),
        Json::parse(R"({"floor": {"percentage": 0.2}, "fixed": {"percentage": 0.4}})"),
        Json::parse(R"({"percentage": 0.2})"),
    };
    for (const Json& speed : badSpeeds) {
        try {
            ModeSpeed::fromJson(speed);
            ADD_FAILURE() << "decoded " << speed.dump();
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
            EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.");
        }
        // The same text comes back when the bad speed sits inside a mode, so the mode decoder
        // passes the payload error through unchanged.
        EXPECT_EQ(decodingErrorText(modeObject({{"speed", speed}})),
                  "Invalid number of keys found, expected one.");
    }
    const std::vector<Json> badSensors{
        Json::object(),
        Json::parse(R"({"source": {"_0": "hottest"}, "sensor": {"id": "TB0T"}})"),
    };
    for (const Json& sensor : badSensors) {
        // controlSensor and displaySensor follow the same one-key rule.
        EXPECT_EQ(decodingErrorText(modeObject({{"controlSensor", sensor}})),
                  "Invalid number of keys found, expected one.");
        EXPECT_EQ(decodingErrorText(modeObject({{"displaySensor", sensor}})),
                  "Invalid number of keys found, expected one.");
    }
}

// ---- CustomMode stored form --------------------------------------------------

TEST(CustomModeJson, RoundTripKeepsEveryField) {
    // One mode sets every optional field; the other leaves displaySensor and drivesMainReadout at
    // their defaults and has a non-ASCII name.
    const std::vector<CustomMode> modes{
        CustomMode(kID, "Studio", "mic.fill", ModeSpeed::fixed(0.35), ModeSensor::sensor("cpu.avg"),
                   ModeSensor::source(ControlSource::gpuAverage), true),
        CustomMode(Uuid::random(), "Ünïcode ✓", "flame.fill", ModeSpeed::floor(0.0),
                   ModeSensor::source(ControlSource::cpuEfficiency)),
    };
    for (const CustomMode& mode : modes) {
        EXPECT_EQ(CustomMode::fromJson(mode.toJson()), mode);
    }
    // The list coding keeps order and every field, and a list with nothing dropped counts as
    // complete.
    const CustomMode::DecodedList decoded = CustomMode::decodeList(CustomMode::encodeList(modes));
    EXPECT_EQ(decoded.modes, modes);
    EXPECT_TRUE(decoded.isComplete());

    const Json written = modes[0].toJson();
    EXPECT_EQ(written["id"], "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(written["displaySensor"], Json::parse(R"({"source": {"_0": "gpuAverage"}})"));
    EXPECT_EQ(written["drivesMainReadout"], true);
    // An empty list encodes as an empty JSON array.
    EXPECT_EQ(CustomMode::encodeList({}), "[]");
}

TEST(CustomModeJson, LegacyFloorPercentageFormIsReadAndRewrittenInTheCurrentForm) {
    // Only the four members of the legacy form are present, and the id is in lower case.
    const Json legacy = Json::parse(R"({"id": "6f9619ff-8b86-d011-b42d-00c04fc964ff", "name": "Old",
                                        "symbolName": "bolt.fill", "floorPercentage": 0.3})");
    // The lower-case id still decodes to kID, the legacy percentage becomes a floor speed, and the
    // missing members take their defaults.
    const CustomMode mode = CustomMode::fromJson(legacy);
    EXPECT_EQ(mode.id(), kID);
    EXPECT_EQ(mode.speed(), ModeSpeed::floor(0.3));
    EXPECT_EQ(mode.controlSensor, ModeSensor::source(ControlSource::hottest));
    EXPECT_FALSE(mode.displaySensor.has_value());
    EXPECT_FALSE(mode.drivesMainReadout);

    // Writing uses only the current form: speed and controlSensor as objects, drivesMainReadout
    // written even when false, displaySensor left out when absent, and no floorPercentage.
    const Json rewritten = mode.toJson();
    EXPECT_EQ(rewritten["speed"], Json::parse(R"({"floor": {"percentage": 0.3}})"));
    EXPECT_EQ(rewritten["controlSensor"], Json::parse(R"({"source": {"_0": "hottest"}})"));
    EXPECT_EQ(rewritten["drivesMainReadout"], false);
    EXPECT_FALSE(rewritten.contains("displaySensor"));
    EXPECT_FALSE(rewritten.contains("floorPercentage"));

    // With both present, "speed" wins.
    Json both = legacy;
    both["speed"] = Json::parse(R"({"fixed": {"percentage": 0.9}})");
    EXPECT_EQ(CustomMode::fromJson(both).speed(), ModeSpeed::fixed(0.9));
}

TEST(CustomModeJson, MalformedObjectsFailWithoutAPartialMode) {
    Json noSpeed = modeObject();
    noSpeed.erase("speed");
    Json noID = modeObject();
    noID.erase("id");
    Json noName = modeObject();
    noName.erase("name");
    Json noSymbol = modeObject();
    noSymbol.erase("symbolName");
    // Each case breaks one rule of the stored form: a required member is missing, a member has the
    // wrong JSON type, an inner member is absent, or a source name is unknown.
    const std::vector<std::pair<std::string, Json>> cases{
        {"neither speed nor floorPercentage", noSpeed},
        {"no id", noID},
        {"no name", noName},
        {"no symbolName", noSymbol},
        {"id not a UUID", modeObject({{"id", "night"}})},
        {"name not a string", modeObject({{"name", 7}})},
        {"symbolName null", modeObject({{"symbolName", nullptr}})},
        {"legacy percentage as text", [&] {
             Json j = noSpeed;
             j["floorPercentage"] = "0.3";
             return j;
         }()},
        {"speed not an object", modeObject({{"speed", 0.3}})},
        {"speed case not an object", modeObject({{"speed", {{"floor", 0.3}}}})},
        {"speed without percentage", modeObject({{"speed", {{"fixed", Json::object()}}}})},
        {"percentage as text", modeObject({{"speed", {{"fixed", {{"percentage", "0.5"}}}}}})},
        {"unknown control source", modeObject({{"controlSensor", {{"source", {{"_0", "hottestSensor"}}}}}})},
        {"control source not a string", modeObject({{"controlSensor", {{"source", {{"_0", 0}}}}}})},
        {"source without _0", modeObject({{"controlSensor", {{"source", Json::object()}}}})},
        {"sensor without id", modeObject({{"displaySensor", {{"sensor", Json::object()}}}})},
        {"sensor id not a string", modeObject({{"displaySensor", {{"sensor", {{"id", 4}}}}}})},
        {"drivesMainReadout as number", modeObject({{"drivesMainReadout", 1}})},
        {"not an object", Json::array()},
    };
    // Each must throw DecodingError; since fromJson yields a mode only on success, nothing partly
    // filled can come out.
    for (const auto& [label, json] : cases) {
        EXPECT_THROW(CustomMode::fromJson(json), DecodingError) << label;
    }
}

TEST(CustomModeJson, OptionalKeysDefault) {
    // A minimal object with only id, name, symbolName and speed gets the hottest source for
    // control, no display sensor and drivesMainReadout false.
    const CustomMode mode = CustomMode::fromJson(modeObject());
    EXPECT_EQ(mode.controlSensor, ModeSensor::source(ControlSource::hottest));
    EXPECT_FALSE(mode.displaySensor.has_value());
    EXPECT_FALSE(mode.drivesMainReadout);
}

TEST(CustomModeJson, NonFiniteSpeedIsNotEncoded) {
    // Clamping leaves NaN in place, so the mode holds a non-finite speed, and encoding the list
    // throws EncodingError instead of writing it.
    const CustomMode mode = makeMode(ModeSpeed::fixed(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_THROW(CustomMode::encodeList({mode}), EncodingError);
}

TEST(CustomModeEquality, ComparesAllSevenFields) {
    // Changing only displaySensor, only drivesMainReadout or only the id makes two modes unequal,
    // while a plain copy is equal.
    const CustomMode base = makeMode(ModeSpeed::floor(0.4));
    CustomMode withDisplay = base;
    withDisplay.displaySensor = ModeSensor::source(ControlSource::hottest);
    EXPECT_NE(base, withDisplay);

    CustomMode other = base;
    EXPECT_EQ(base, other);
    other.drivesMainReadout = true;
    EXPECT_NE(base, other);
    EXPECT_NE(base, CustomMode(Uuid::random(), base.name, base.symbolName, base.speed(), base.controlSensor));
}

// ---- Built-ins ---------------------------------------------------------------

TEST(CustomModeBuiltins, CuratedSymbolsAndTemplates) {
    // The curated symbols must come in exactly this order.
    EXPECT_EQ(CustomMode::curatedSymbolNames(),
              (std::vector<std::string>{"gamecontroller.fill", "mic.fill", "cube.fill", "flame.fill", "bolt.fill",
                                        "moon.fill", "film.fill", "chart.bar.fill"}));

    const std::vector<CustomMode>& templates = CustomMode::templates();
    ASSERT_EQ(templates.size(), 3u);
    EXPECT_EQ(templates[0], CustomMode::gamingTemplate());
    EXPECT_EQ(templates[1], CustomMode::recordingTemplate());
    EXPECT_EQ(templates[2], CustomMode::renderingTemplate());

    // Each expected template reuses the real template's id, since the test cannot know it in
    // advance; every other field must match, and the three ids must differ.
    const CustomMode expected[] = {
        CustomMode(templates[0].id(), "Gaming", "gamecontroller.fill", ModeSpeed::fixed(0.7),
                   ModeSensor::source(ControlSource::gpuAverage)),
        CustomMode(templates[1].id(), "Recording", "mic.fill", ModeSpeed::floor(0.25),
                   ModeSensor::source(ControlSource::hottest)),
        CustomMode(templates[2].id(), "Rendering", "cube.fill", ModeSpeed::floor(0.8),
                   ModeSensor::source(ControlSource::cpuPerformance)),
    };
    std::set<Uuid> ids;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(templates[i], expected[i]);
        ids.insert(templates[i].id());
    }
    EXPECT_EQ(ids.size(), 3u);
}

TEST(CustomModeBuiltins, TemplatesAreMadeOncePerProcessFromAnyThread) {
    // Four threads read templates() at once and record its ids; all must see the same ids in the
    // same order, and the first template must carry gamingTemplate()'s id.
    std::vector<std::vector<Uuid>> seen(4);
    std::vector<std::thread> threads;
    for (auto& ids : seen) {
        threads.emplace_back([&ids] {
            for (const CustomMode& mode : CustomMode::templates()) ids.push_back(mode.id());
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& ids : seen) {
        EXPECT_EQ(ids, seen.front());
    }
    EXPECT_EQ(CustomMode::templates()[0].id(), CustomMode::gamingTemplate().id());
}

// ---- Reading a stored list -----------------------------------------------------

TEST(CustomModeStoredList, OneUnreadableElementCostsOnlyThatElement) {
    const CustomMode first(Uuid::random(), "Quiet desk", "moon.fill", ModeSpeed::floor(0.1),
                           ModeSensor::source(ControlSource::cpuAverage));
    const CustomMode third(Uuid::random(), "Render", "cube.fill", ModeSpeed::fixed(0.9),
                           ModeSensor::sensor("gpu.avg"));
    // The middle element names an unknown source, so it alone should fail to decode.
    Json stored = Json::array({first.toJson(), modeObject({{"controlSensor", {{"source", {{"_0", "npu"}}}}}}),
                               third.toJson()});
    const std::string data = stored.dump();

    ScopedLogCapture capture;
    const CustomMode::DecodedList decoded = CustomMode::decodeList(data);

    // The two good modes survive in order, one element counts as dropped, the data as a whole
    // stays readable, and the list is not complete. One error is logged in the engine category,
    // naming index 1, the bad element's position.
    EXPECT_EQ(decoded.modes, (std::vector<CustomMode>{first, third}));
    EXPECT_EQ(decoded.droppedCount, 1u);
    EXPECT_FALSE(decoded.unreadable);
    EXPECT_FALSE(decoded.isComplete());

    const std::vector<LogRecord> records = capture.sink().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].category, "engine");
    EXPECT_EQ(records[0].level, LogLevel::error);
    EXPECT_NE(records[0].message.find("index 1"), std::string::npos) << records[0].message;
}

TEST(CustomModeStoredList, UnreadableDataYieldsNoModes) {
    // A balanced array nested 100,001 levels deep.
    const std::string deep = "[" + std::string(100'000, '[') + std::string(100'001, ']');
    // Each input is rejected as a whole: empty text, an object instead of an array, truncated
    // JSON, non-JSON, null, an element with a number beyond double range, and the deep nesting.
    // Even the out-of-range number inside one element makes the whole data unreadable rather than
    // dropping that element.
    for (const std::string& data : {std::string(), std::string("{\"id\": 1}"), std::string("[{\"name\": "),
                                    std::string("not json"), std::string("null"),
                                    std::string(R"([{"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "floorPercentage": 1e400}])"),
                                    deep}) {
        ScopedLogCapture capture;
        const CustomMode::DecodedList decoded = CustomMode::decodeList(data);
        // Messages show only the first 40 characters so the deep input stays short; each input
        // must yield no modes, the unreadable flag and exactly one log record.
        EXPECT_TRUE(decoded.modes.empty()) << data.substr(0, 40);
        EXPECT_TRUE(decoded.unreadable) << data.substr(0, 40);
        EXPECT_EQ(capture.sink().records().size(), 1u) << data.substr(0, 40);
    }
    // An empty array is readable and counts as complete.
    const CustomMode::DecodedList empty = CustomMode::decodeList("[]");
    EXPECT_TRUE(empty.modes.empty());
    EXPECT_TRUE(empty.isComplete());
}

}  // namespace
}  // namespace brevanto
