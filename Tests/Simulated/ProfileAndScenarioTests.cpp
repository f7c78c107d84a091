// Machine profiles and scenarios: the shipped files load and hang together,
// bad files are refused with a message that says where and what, and the
// start-up function builds what the environment asks for.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "BrevantoShared/FanKey.h"
#include "Platform/Foundation/Log.h"
#include "Simulated/BuiltInResources.h"
#include "Simulated/SimTestSupport.h"

namespace brevanto::sim::test {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

// The three shipped profiles, walked one by one; the listing test expects profileNames() sorted,
// which is a different order.
const char* kProfiles[] = {"laptop-two-fans", "laptop-fanless", "intel-desktop"};

using brevanto::test::ScopedEnv;

// A host load that always reads 0.5 and counts its samples, so a test can check that the simulated
// CPU load follows the host and that the host was actually sampled.
class FixedHostLoad final : public HostLoadSource {
public:
    std::optional<double> sample() override {
        ++samples;
        return 0.5;
    }
    int samples = 0;
};

TEST(MachineProfiles, ShippedProfilesHangTogether) {
    EXPECT_EQ(profileNames(), (std::vector<std::string>{"intel-desktop", "laptop-fanless", "laptop-two-fans"}));
    for (const char* name : kProfiles) {
        SCOPED_TRACE(name);
        Rig rig(shippedProfile(name));
        const MachineProfile& p = rig.mac->profile();
        // A handle of 0 means the open failed.
        const auto c = rig.open();
        ASSERT_NE(c, 0u);

        // Every readable key answers through the wire with its own size, and
        // decodes when its type is one the codec knows.
        for (const auto& key : p.keys) {
            // The request is built with an empty key and the key code set afterwards; an
            // unreadable key must answer kSMCResultNotReadable, and a readable one result 0 with
            // as many bytes as its declared size.
            SMCParamStruct r = request(SMCCommand::readBytes, "", key.size);
            r.key = key.code;
            const SMCParamStruct answer = rig.call(c, r).second;
            if (!key.readable) {
                EXPECT_EQ(answer.result, kSMCResultNotReadable) << key.name;
                continue;
            }
            ASSERT_EQ(answer.result, 0) << key.name;
            // Types whose valueSize is 0 are skipped: only the codec's sized types are decoded.
            if (key.type.valueSize() != 0) {
                EXPECT_NO_THROW((void)SMCDataCodec::decode(answer.valueBytes(key.size), key.type)) << key.name;
            }
        }
        // The simulated Mac's own count keys must agree with the profile, so a key added to a
        // profile file changes what "#KEY" reports.
        EXPECT_EQ(rig.mac->keyValue("#KEY"), static_cast<double>(p.keys.size()));
        EXPECT_EQ(rig.mac->keyValue(FanKey::fanCount), static_cast<double>(p.fans.size()));

        // Every fan has its five keys, each driven by that fan's own field.
        const std::pair<std::string (*)(int), FanField> fields[] = {{FanKey::current, FanField::current},
                                                                    {FanKey::minimum, FanField::minimum},
                                                                    {FanKey::maximum, FanField::maximum},
                                                                    {FanKey::target, FanField::target},
                                                                    {FanKey::mode, FanField::mode}};
        // Indices past the profile's last fan, up to 9, must have no fan keys at all; for real
        // fans only target and mode are writable, the same rule the profile loader enforces on
        // keys.
        for (int i = 0; i < 10; ++i) {
            for (const auto& [keyOf, field] : fields) {
                const KeySpec* key = p.key(keyOf(i));
                if (i >= static_cast<int>(p.fans.size())) {
                    EXPECT_EQ(key, nullptr) << keyOf(i);
                    continue;
                }
                ASSERT_NE(key, nullptr) << keyOf(i);
                EXPECT_EQ(key->source.kind, ValueSourceKind::fan) << keyOf(i);
                EXPECT_EQ(key->source.fan, i) << keyOf(i);
                EXPECT_EQ(key->source.field, field) << keyOf(i);
                EXPECT_EQ(key->writable, field == FanField::target || field == FanField::mode) << keyOf(i);
            }
        }
        // A fresh machine reads plausibly.
        for (const auto& node : p.nodes) {
            // A fresh machine's every node sits strictly above the profile's ambient and below 60.
            EXPECT_GT(rig.mac->temperature(node.id), p.ambientCelsius) << node.id;
            EXPECT_LT(rig.mac->temperature(node.id), 60) << node.id;
        }
    }
}

TEST(MachineProfiles, EachProfileIsTheMachineItClaims) {
    const MachineProfile laptop = shippedProfile("laptop-two-fans");
    const MachineProfile fanless = shippedProfile("laptop-fanless");
    const MachineProfile desktop = shippedProfile("intel-desktop");

    EXPECT_EQ(laptop.fans.size(), 2u);
    EXPECT_EQ(laptop.key("F0Ac")->type, SMCDataType::flt);
    EXPECT_EQ(laptop.sysctlValue("hw.perflevel0.physicalcpu"), 6);
    EXPECT_EQ(laptop.sysctlValue("hw.perflevel1.physicalcpu"), 4);
    EXPECT_TRUE(laptop.document.at("battery").is_object());
    EXPECT_TRUE(laptop.document.at("hid").is_array());

    EXPECT_TRUE(fanless.fans.empty());
    EXPECT_EQ(fanless.key("FNum")->source.kind, ValueSourceKind::fanCount);
    // sysctlValue yields an empty value for a name the profile lacks, so this checks presence; the
    // desktop's missing perflevel0 proves that case.
    EXPECT_TRUE(fanless.sysctlValue("hw.perflevel1.physicalcpu"));
    EXPECT_TRUE(fanless.document.at("battery").is_object());

    EXPECT_EQ(desktop.fans.size(), 3u);
    EXPECT_FALSE(desktop.sysctlValue("hw.perflevel0.physicalcpu")) << "Intel has no performance levels";
    EXPECT_TRUE(desktop.document.at("battery").is_null());
    for (const auto& key : desktop.keys) {
        if (key.source.kind == ValueSourceKind::thermal) {
            EXPECT_EQ(key.type, SMCDataType::sp78) << key.name;
        }
        if (key.source.kind == ValueSourceKind::fan && key.source.field != FanField::mode) {
            EXPECT_EQ(key.type, SMCDataType::fpe2) << key.name;
        }
        // Every desktop key is checked: none may be named with the "TB" prefix, since its battery
        // section is null.
        EXPECT_FALSE(key.name.starts_with("TB")) << "no battery, no battery sensors";
    }
}

TEST(MachineProfiles, BadProfilesAreRefusedWithWhereAndWhat) {
    const std::string nodes =
        R"("thermal": {"ambient": 20, "nodes": [{"id": "die", "capacity": 10, "conductance": 1}]})";
    // Builds a one-node profile around the given keys, for example profile(k) gives {"name":
    // "bad", "thermal": {...die...}, "keys": [k]}, with `extra` placed before the keys.
    auto profile = [&](const std::string& keys, const std::string& extra = "") {
        return R"({"name": "bad", )" + nodes + extra + R"(, "keys": [)" + keys + "]}";
    };
    // A valid fan 0, added only where the case must fail on something other than a missing fan.
    const std::string fan =
        R"(, "fans": [{"index": 0, "minimum": 0, "maximum": 3000, "automatic": {"node": "die", "curve": [[20, 0]]}}])";
    struct Case {
        std::string text;
        std::string message;
    };
    // The equal temperatures in the curve case show points must rise strictly, not merely not
    // fall; the capacity of 0.1 against the usual 10 is what makes a node too fast for the step.
    const Case cases[] = {
        {"{\"name\": ", "not valid JSON"},
        {profile(R"({"key": "TC0P", "type": "sp78", "size": 2, "source": "thermal", "node": "cpu"})"),
         "keys[0] (TC0P).node: no thermal node \"cpu\""},
        {profile(R"({"key": "TC0P", "type": "sp78", "size": 4, "source": "thermal", "node": "die"})"),
         "keys[0] (TC0P).size: type \"sp78\" is 2 bytes, not 4"},
        {profile(R"({"key": "TC0P", "type": "ch8*", "size": 4, "source": "thermal", "node": "die"})"),
         "a computed value needs a type the codec encodes"},
        {profile(R"({"key": "TC0", "type": "sp78", "size": 2, "source": "thermal", "node": "die"})"),
         "a key is four characters"},
        {profile(R"({"key": "F0Ac", "type": "flt", "size": 4, "source": "fan", "fan": 0, "field": "current"})"),
         "no fan 0 in this profile"},
        {profile(R"({"key": "F0Ac", "type": "flt", "size": 4, "source": "fan", "fan": 0, "field": "speed"})", fan),
         "keys[0] (F0Ac).field: expected"},
        {profile(R"({"key": "TC0P", "type": "sp78", "size": 2, "source": "thermal", "node": "die", "writable": true})"),
         "only constants and a fan's target and mode take writes"},
        {profile(R"({"key": "BNum", "type": "ui8", "size": 1, "source": "constant", "value": 300})"),
         "does not fit the key's type: valueOutOfRange(300.0)"},
        {profile(R"({"key": "RPlt", "type": "ch8*", "size": 8, "source": "constant", "bytes": "6a33"})"),
         "2 bytes given for a key of size 8"},
        {profile(R"({"key": "BNum", "type": "ui8", "size": 1, "source": "constant", "value": 1},
                    {"key": "BNum", "type": "ui8", "size": 1, "source": "constant", "value": 2})"),
         "key \"BNum\" is listed twice"},
        {profile(R"({"key": "BNum", "type": "ui8", "size": 1, "source": "constant", "value": 1, "vaule": 2})"),
         "unknown field \"vaule\""},
        {profile(R"({"key": "BNum", "type": "ui8", "size": 1, "source": "random"})"), "unknown source \"random\""},
        {profile(
             "",
             R"(, "fans": [{"index": 1, "minimum": 0, "maximum": 3000, "automatic": {"node": "die", "curve": [[20, 0]]}}])"),
         "fans are listed in index order from 0"},
        {profile(
             "",
             R"(, "fans": [{"index": 0, "minimum": 0, "maximum": 3000, "automatic": {"node": "die", "curve": [[20, 0], [20, 100]]}}])"),
         "temperatures must rise from point to point"},
        {R"({"name": "bad", "thermal": {"ambient": 20, "nodes": [{"id": "die", "capacity": 0.1, "conductance": 1}]}, "keys": []})",
         "node \"die\" responds faster than the simulation step"},
        {R"({"name": "bad", "thermal": {"ambient": 20, "nodes": [{"id": "die", "capacity": 10, "conductance": 1}, {"id": "lost", "capacity": 10}]}, "keys": []})",
         "node \"lost\" has no heat path to the ambient air"},
        {R"({"name": "bad", "keys": []})", "missing field \"thermal\""},
    };
    // Each case must throw SimulationError naming both the origin passed in and the expected
    // problem; a text that parses counts as a failure, and any other exception type fails the test
    // outright.
    for (const auto& c : cases) {
        try {
            (void)MachineProfile::fromText(c.text, "machine profile bad.json");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const SimulationError& e) {
            EXPECT_THAT(e.what(), HasSubstr("machine profile bad.json")) << c.text;
            EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.text;
        }
    }
}

TEST(MachineProfiles, FileNameAndProfileNameMustAgree) {
    brevanto::test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "machines");
    // kSmallMachine's own name differs from "renamed", so loading by file name must be refused.
    std::ofstream(dir.path() / "machines" / "renamed.json") << test::kSmallMachine;
    try {
        (void)loadProfile("renamed", dir.path());
        FAIL();
    } catch (const SimulationError& e) {
        EXPECT_THAT(e.what(), HasSubstr("does not match the file name \"renamed\""));
    }
    try {
        (void)loadProfile("missing", dir.path());
        FAIL();
    } catch (const SimulationError& e) {
        // A profile that is not found is reported together with the profiles that do exist in that
        // folder.
        EXPECT_THAT(e.what(), HasSubstr("machine profile \"missing\" not found"));
        EXPECT_THAT(e.what(), HasSubstr("profiles: renamed"));
    }
    // A name reaching outside the machines folder is refused too.
    EXPECT_THROW((void)loadProfile("../machines/renamed", dir.path()), SimulationError);
}

TEST(Scenarios, BadScenariosAreRefusedWithWhereAndWhat) {
    struct Case {
        std::string text;
        std::string message;
    };
    // Most cases name profile "p", which is no shipped profile, so each is refused for its own
    // listed problem instead.
    const Case cases[] = {
        {R"({"profile": "laptop-two-fans",)", "not valid JSON"},
        {R"([1, 2])", "expected an object"},
        {R"({"description": "x"})", "missing field \"profile\""},
        {R"({"profile": "laptop-two-fans", "laod": "host"})", "unknown field \"laod\""},
        {R"({"profile": "laptop-two-fans", "load": "guest"})", "load: expected \"host\""},
        {R"({"profile": "p", "load": {"points": []}})", "load.points: needs at least one point"},
        {R"({"profile": "p", "load": {"points": [{"at": 0, "cpu": 1.5}]}})",
         "load.points[0].cpu: a load is a fraction from 0 to 1, got 1.5"},
        {R"({"profile": "p", "load": {"points": [{"at": 5, "cpu": 0.1}, {"at": 5, "cpu": 0.2}]}})",
         "load.points[1].at: times must rise"},
        {R"({"profile": "p", "load": {"points": [{"at": -1, "cpu": 0.1}]}})", "cannot be negative"},
        {R"({"profile": "p", "load": {"points": [{"at": 0, "cpu": 0.1}], "repeat": true}})",
         "a repeating load needs a last point after 0 s"},
        {R"({"profile": "p", "events": [{"at": 3, "action": "explode"}]})",
         "events[0].action: unknown action \"explode\""},
        {R"({"profile": "p", "events": [{"at": 3, "action": "stallFan"}]})", "events[0]: missing field \"fan\""},
        {R"({"profile": "p", "events": [{"at": 3, "action": "stallFan", "fan": 12}]})",
         "events[0].fan: expected a whole number from 0 to 9"},
        {R"({"profile": "p", "events": [{"at": 3, "action": "failKey", "key": "Tp1"}]})", "a key is four characters"},
        {R"({"profile": "p", "events": [{"at": 3, "action": "smcAbsent", "fan": 1}]})", "unknown field \"fan\""},
        {R"({"profile": "p", "events": [{"at": 3, "action": "failCalls", "kernelReturn": 0}]})",
         "non-zero kernel return"},
        {R"({"profile": "p", "ambient": 99})", "ambient air from -40 to 60"},
    };
    for (const auto& c : cases) {
        try {
            (void)Scenario::fromText(c.text, "scenario /tmp/x.json");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const SimulationError& e) {
            EXPECT_THAT(e.what(), HasSubstr("scenario /tmp/x.json")) << c.text;
            EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.text;
        }
    }
}

TEST(Scenarios, EventsMustFitTheMachine) {
    const MachineProfile fanless = shippedProfile("laptop-fanless");
    const std::shared_ptr<MonotonicClock> clock = std::make_shared<ManualClock>();
    // Parsing alone accepts these scenarios; the checks against the machine happen when
    // SimulatedMac is built from the fanless profile with the scenario.
    auto build = [&](const char* text) {
        const Scenario s = Scenario::fromText(text, "scenario s.json");
        SimulatedMac mac(fanless, clock, &s);
    };
    EXPECT_THAT(
        [&] {
            build(
                R"({"profile": "laptop-fanless", "load": "host", "events": [{"at": 1, "action": "stallFan", "fan": 0}]})");
        },
        ::testing::ThrowsMessage<SimulationError>(HasSubstr("scenario s.json, event at 1.0 s (stallFan): names fan 0, "
                                                            "but machine profile \"laptop-fanless\" has 0 fans")));
    EXPECT_THAT(
        [&] {
            build(
                R"({"profile": "laptop-fanless", "load": "host", "events": [{"at": 1, "action": "failKey", "key": "F0Ac"}]})");
        },
        ::testing::ThrowsMessage<SimulationError>(HasSubstr("names key \"F0Ac\", which machine profile")));
    // A scenario written for another profile is refused even without events, naming both profiles.
    EXPECT_THAT([&] { build(R"({"profile": "laptop-two-fans"})"); },
                ::testing::ThrowsMessage<SimulationError>(
                    HasSubstr("runs machine profile \"laptop-two-fans\", not \"laptop-fanless\"")));
}

TEST(Scenarios, ShippedScenariosRunTheirTimeline) {
    // Every shipped scenario must run 400 simulated seconds on its own profile without throwing.
    for (const auto& name : scenarioNames()) {
        SCOPED_TRACE(name);
        const Scenario s = loadScenario(name);
        Rig rig(shippedProfile(s.profile), &s);
        rig.mac->advanceSeconds(400);
    }

    // The faults scenario, step by step, as the application's client sees it.
    ScopedLogCapture logs;
    const Scenario s = loadScenario("smc-faults");
    Rig rig(shippedProfile(s.profile), &s);
    EXPECT_EQ(rig.mac->ambient(), 27);
    // In smc-faults the SMC cannot be opened at 0 s; after 20 s it can, and the event is logged.
    EXPECT_EQ(rig.open(), 0u) << "held by another program at 0 s";
    rig.mac->advanceSeconds(20);
    const auto c = rig.open();
    ASSERT_NE(c, 0u) << "released at 20 s";
    EXPECT_TRUE(logs.sink().contains("scenario event at 20.0 s: smcPresent"));
    // The expected value is linear interpolation: 0.15 + (0.9 − 0.15) × 20 / 30 = 0.65 at 20 s.
    EXPECT_NEAR(rig.mac->cpuLoad(), 0.15 + (0.9 - 0.15) * 20 / 30, 1e-9);
    rig.mac->advanceSeconds(20);
    // At 40 s the read of Tp01 fails with result 0x85; by 50 s it succeeds again.
    EXPECT_EQ(rig.call(c, request(SMCCommand::readBytes, "Tp01", 4)).second.result, 0x85);
    rig.mac->advanceSeconds(10);
    EXPECT_EQ(rig.call(c, request(SMCCommand::readBytes, "Tp01", 4)).second.result, 0);
    // Fan 1 is still turning at 50 s and stalled by 60 s.
    EXPECT_FALSE(rig.mac->fan(1).stalled);
    rig.mac->advanceSeconds(10);
    EXPECT_TRUE(rig.mac->fan(1).stalled);
}

// The program carries its profiles and scenarios inside it, so it starts from
// any folder; the built-in copies are those of the source tree.
TEST(Startup, BuiltInProfilesAndScenariosAreTheShippedFiles) {
    ScopedEnv noUserFolder(kResourcesVariable, nullptr);
    const auto source = brevanto::test::resourcesDir();
    // The built-in lists must equal what the source tree's folders hold, so a file added there
    // without rebuilding the resources fails here.
    EXPECT_EQ(BuiltIn::profileNames(), profileNames(source));
    std::vector<std::string> scenarioFiles;
    for (const auto& entry : std::filesystem::directory_iterator(source / "scenarios")) {
        if (entry.path().extension() == ".json") scenarioFiles.push_back(entry.path().stem().string());
    }
    // Directory order is unspecified, so the stems are sorted before comparing with the built-in
    // scenario names.
    std::sort(scenarioFiles.begin(), scenarioFiles.end());
    EXPECT_EQ(BuiltIn::scenarioNames(), scenarioFiles);
    for (const auto& name : BuiltIn::profileNames()) {
        EXPECT_EQ(BuiltIn::profileText(name), brevanto::test::readText(source / "machines" / (name + ".json"))) << name;
    }
    for (const auto& name : scenarioFiles) {
        EXPECT_EQ(BuiltIn::scenarioText(name), brevanto::test::readText(source / "scenarios" / (name + ".json")))
            << name;
    }
    // Built-in lookups give nothing for a name that steps out of its folder or for an empty name.
    EXPECT_FALSE(BuiltIn::profileText("../scenarios/smc-faults"));
    EXPECT_FALSE(BuiltIn::profileText(""));
    EXPECT_EQ(loadScenario("smc-faults").origin, "scenario smc-faults (built in)");
}

// A folder of the user's own comes first: it adds profiles and scenarios and
// stands in for a built-in one of the same name.
TEST(Startup, TheUserFolderComesBeforeTheBuiltInOnes) {
    brevanto::test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "machines");
    std::filesystem::create_directories(dir.path() / "scenarios");
    std::string small = test::kSmallMachine;
    // Replaces the seven characters of the quoted name "small" with "tiny", so the profile's name
    // matches its new file name.
    small.replace(small.find("\"small\""), 7, "\"tiny\"");
    brevanto::test::writeText(dir.path() / "machines" / "tiny.json", small);
    brevanto::test::writeText(dir.path() / "scenarios" / "smc-faults.json",
                              R"({"profile": "tiny", "description": "mine"})");
    ScopedEnv env(kResourcesVariable, dir.path().c_str());
    // The user's profile joins the built-in ones in one sorted list.
    EXPECT_EQ(profileNames(), (std::vector<std::string>{"intel-desktop", "laptop-fanless", "laptop-two-fans", "tiny"}));
    EXPECT_EQ(loadProfile("tiny").name, "tiny");
    // A name the user folder lacks still comes from the built-in copy, as its origin shows.
    EXPECT_EQ(loadProfile("laptop-fanless").origin, "machine profile laptop-fanless (built in)");
    // The user's smc-faults replaces the built-in one, while stress-cycle, which the folder lacks,
    // still loads the built-in copy.
    EXPECT_EQ(loadScenario("smc-faults").description, "mine");
    EXPECT_EQ(loadScenario("stress-cycle").profile, "laptop-two-fans");
}

// Out-of-range numbers, numbers beyond a double and nesting deeper than any
// real file: each is refused with the file and what is wrong, none escapes as
// another exception or overflows the stack.
TEST(Startup, BadNumbersAndDeepNestingAreRefusedClearly) {
    const std::string base = std::string(test::kSmallMachine);
    // Replaces the first occurrence of `from` in kSmallMachine; the EXPECT_NE flags a fragment the
    // base text no longer contains.
    auto profileWith = [&](const std::string& from, const std::string& to) {
        std::string text = base;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // A million opening brackets followed by a million closing ones; the parser must give up at
    // 256 levels instead of recursing through them all.
    const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } profiles[] = {
        {"ambient beyond a double", profileWith("\"ambient\": 20", "\"ambient\": 1e400"),
         "not valid JSON: number overflow parsing '1e400'"},
        {"ambient of 1e308", profileWith("\"ambient\": 20", "\"ambient\": 1e308"),
         "thermal.ambient: expected a number from -40.0 to 60.0, got 1e+308"},
        {"load of 1e308 W", profileWith("\"loadWatts\": 40", "\"loadWatts\": 1e308"),
         "loadWatts: expected a number from 0.0 to 10000.0, got 1e+308"},
        {"fan maximum of 1e308 RPM", profileWith("\"maximum\": 5000", "\"maximum\": 1e308"),
         "fans[0].maximum: expected a number from 0.0 to 100000.0"},
        {"nested a million levels", profileWith("\"sysctl\": {", "\"deep\": " + deep + ", \"sysctl\": {"),
         "nested deeper than 256 levels"},
    };
    // Each text must throw SimulationError carrying both the file origin and the expected message.
    for (const auto& c : profiles) {
        EXPECT_THAT([&] { (void)MachineProfile::fromText(c.text, "machine profile /x/small.json"); },
                    ::testing::ThrowsMessage<SimulationError>(
                        AllOf(HasSubstr("machine profile /x/small.json"), HasSubstr(c.message))))
            << c.name;
    }
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } scenarios[] = {
        {"ambient beyond a double", R"({"profile": "p", "ambient": 1e999})", "number overflow parsing '1e999'"},
        {"ambient of 1e308", R"({"profile": "p", "ambient": 1e308})", "ambient: ambient air from -40 to 60"},
        {"event far beyond the run", R"({"profile": "p", "events": [{"at": 1e308, "action": "smcAbsent"}]})",
         "events[0].at: times are at most 10000000.0 s from the start"},
        {"load point far beyond the run", R"({"profile": "p", "load": {"points": [{"at": 1e300, "cpu": 0.5}]}})",
         "load.points[0].at: times are at most"},
        {"nested a million levels", R"({"profile": "p", "description": )" + deep + "}", "nested deeper than 256 levels"},
        {"nested ten thousand levels", std::string(10'000, '{'), "nested deeper than 256 levels"},
    };
    for (const auto& c : scenarios) {
        EXPECT_THAT([&] { (void)Scenario::fromText(c.text, "scenario /x/s.json"); },
                    ::testing::ThrowsMessage<SimulationError>(AllOf(HasSubstr("scenario /x/s.json"), HasSubstr(c.message))))
            << c.name;
    }
}

TEST(Startup, AScenarioPathThatIsNoFileSaysWhatItIs) {
    brevanto::test::TempDir dir;
    // Creates a named pipe; opening a FIFO for reading blocks until a writer appears, so start-up
    // must refuse it by its file type.
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.json").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {dir.path().string(), "scenario " + dir.path().string() + ": is a folder, not a file"},
        {"/dev/null", "scenario /dev/null: is not a regular file (a device, pipe or socket)"},
        {(dir.path() / "pipe.json").string(), "is not a regular file (a device, pipe or socket)"},
        {(dir.path() / "absent.json").string(), "absent.json: no such file"},
    };
    // Each path is set as the scenario variable in turn, and start-up must throw naming what the
    // path is.
    for (const auto& c : cases) {
        ScopedEnv env(kScenarioVariable, c.path.c_str());
        EXPECT_THAT([] { startSimulatedMac(std::make_shared<ManualClock>()); },
                    ::testing::ThrowsMessage<SimulationError>(HasSubstr(c.message)))
            << c.path;
    }
}

// Sections read later by other parts of the simulated Mac (or by none yet)
// are checked at start: a typo fails at once, naming the file and the key.
TEST(Startup, EverySectionIsCheckedAtStart) {
    brevanto::test::TempDir dir;
    const auto file = dir.path() / "typo.json";
    // The head ends with a comma, so each section plus a closing brace completes the object; the
    // same file is rewritten for every case.
    const std::string head = R"({"profile": "laptop-two-fans", "load": {"points": [{"at": 0, "cpu": 0.2}]}, )";
    const struct {
        const char* section;
        const char* message;
    } cases[] = {
        {R"("workspace": {"runing": []})", "workspace: unknown field \"runing\""},
        {R"("audio": {"events": [{"at": 1, "action": "microphoneStrat"}]})",
         "audio.events[0].action: unknown action \"microphoneStrat\""},
        {R"("power": {"lidClsoed": true})", "power: unknown field \"lidClsoed\""},
        {R"("hid": {"events": [{"at": 1, "action": "setCelsius", "service": 0, "celsius": 1e308}]})",
         "hid.events[0].celsius: expected a number from -273.15 to 1000.0"},
        {R"("power": {"events": [{"at": 1, "action": "setBatteryProperty", "key": "Voltage", "value": 1e300}]})",
         "power.events[0].value: expected a number from"},
        {R"("helper": {"versoin": "1.0"})", "scenario member \"helper.versoin\": unknown option"},
        {R"("helper": {"latency": 1e308})", "\"helper.latency\": expected seconds from 0 to 3600.0"},
    };
    for (const auto& c : cases) {
        brevanto::test::writeText(file, head + c.section + "}");
        ScopedEnv env(kScenarioVariable, file.c_str());
        EXPECT_THAT([] { startSimulatedMac(std::make_shared<ManualClock>()); },
                    ::testing::ThrowsMessage<SimulationError>(
                        AllOf(HasSubstr("scenario " + file.string()), HasSubstr(c.message))))
            << c.section;
    }
    // A profile's own sections are checked too, naming its file.
    std::filesystem::create_directories(dir.path() / "machines");
    std::string profile = brevanto::test::readText(brevanto::test::resourcesDir() / "machines" / "laptop-fanless.json");
    // Inserts a misspelled battery field right after the twelve characters of "\"battery\": {" in
    // a copy of the shipped fanless profile.
    profile.replace(profile.find("\"battery\": {"), 12, "\"battery\": {\"voltgae\": 1, ");
    brevanto::test::writeText(dir.path() / "machines" / "laptop-fanless.json", profile);
    ScopedEnv resources(kResourcesVariable, dir.path().c_str());
    ScopedEnv noScenario(kScenarioVariable, nullptr);
    // With no scenario, asking for the profile by name loads the user folder's copy, and the error
    // must name that file.
    EXPECT_THAT([] { startSimulatedMac(std::make_shared<ManualClock>(), "laptop-fanless"); },
                ::testing::ThrowsMessage<SimulationError>(
                    AllOf(HasSubstr("machine profile " + (dir.path() / "machines" / "laptop-fanless.json").string()),
                          HasSubstr("battery: unknown field \"voltgae\""))));
    // Resets the IOKit backend to none, since start-up installs its own as the global one.
    iokit::installServices(nullptr);
}

TEST(Startup, EnvironmentPicksTheScenarioOrTheDefault) {
    ScopedLogCapture logs;
    {
        ScopedEnv env(kScenarioVariable, nullptr);
        auto host = std::make_shared<FixedHostLoad>();
        SimulatedMacOptions options;
        options.hostLoad = host;
        // Without a scenario, start-up runs the default profile, installs its IOKit backend
        // globally, and takes its load from the given host source.
        auto start = startSimulatedMac(std::make_shared<ManualClock>(), std::nullopt, options);
        EXPECT_EQ(start.mac->profile().name, kDefaultProfileName);
        EXPECT_FALSE(start.scenario);
        EXPECT_EQ(&iokit::services(), start.iokit.get()) << "installed as the IOKit backend";
        EXPECT_NE(iokit::services().getMatchingService("AppleSMC"), 0u);
        start.mac->advanceSeconds(1);
        // After one simulated second the load is the host's 0.5, and the host was sampled at least
        // twice.
        EXPECT_NEAR(start.mac->cpuLoad(), 0.5, 1e-12) << "the load follows the host";
        EXPECT_GE(host->samples, 2);

        // A profile asked for by name is used when no scenario is set.
        auto desktop = startSimulatedMac(std::make_shared<ManualClock>(), "intel-desktop", options);
        EXPECT_EQ(desktop.mac->profile().name, "intel-desktop");
    }
    {
        // The scenario variable also takes a shipped scenario's name; desktop-render runs
        // intel-desktop with a load of 0.85 at 100 s.
        ScopedEnv env(kScenarioVariable, "desktop-render");
        auto start = startSimulatedMac(std::make_shared<ManualClock>());
        EXPECT_EQ(start.mac->profile().name, "intel-desktop");
        ASSERT_TRUE(start.scenario);
        start.mac->advanceSeconds(100);
        EXPECT_NEAR(start.mac->cpuLoad(), 0.85, 1e-9);
        // Asking for a profile other than the one the scenario runs is refused.
        EXPECT_THROW(startSimulatedMac(std::make_shared<ManualClock>(), "laptop-fanless"), SimulationError);
    }
    brevanto::test::TempDir dir;
    const auto bad = dir.path() / "bad.json";
    std::ofstream(bad) << R"({"profile": "laptop-two-fans", "events": [{"at": 1, "action": "melt"}]})";
    {
        // A file path in the variable is parsed, and its errors name that path and the bad event.
        ScopedEnv env(kScenarioVariable, bad.c_str());
        EXPECT_THAT([] { startSimulatedMac(std::make_shared<ManualClock>()); },
                    ::testing::ThrowsMessage<SimulationError>(
                        HasSubstr("scenario " + bad.string() + ", events[0].action: unknown action \"melt\"")));
    }
    {
        // An unknown name is refused with a message saying the variable takes a path or a name,
        // followed by the scenario names that exist.
        ScopedEnv env(kScenarioVariable, "no-such-scenario");
        EXPECT_THAT([] { startSimulatedMac(std::make_shared<ManualClock>()); },
                    ::testing::ThrowsMessage<SimulationError>(HasSubstr(
                        "scenario \"no-such-scenario\" not found (BREVANTO_SIM_SCENARIO takes a file path or the "
                        "name of a scenario: battery-meeting-build, desktop-render,")));
    }
    // Resets the global IOKit backend these starts installed.
    iokit::installServices(nullptr);
}

}  // namespace
}  // namespace brevanto::sim::test
