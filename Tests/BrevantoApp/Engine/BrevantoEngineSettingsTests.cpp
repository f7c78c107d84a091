// Settings: how each loads, its stored forms, a relaunch over the settings
// file, and what assignments do besides storing.
#include "EngineTestSupport.h"

#include "BrevantoApp/Theme/AccentChoice.h"
#include "Platform/Foundation/ProcessArguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace brevanto {
namespace {

using Value = UserDefaults::Value;
using Bytes = UserDefaults::Bytes;

// NaN and infinity check that a non-finite stored number is refused and the default used, rather
// than clamped into range.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// text stores characters as a string Value, while dataValue stores the same characters as Bytes.
// The rows use both to show that loaders accept only their one expected kind.
Value text(const char* s) { return Value{std::string(s)}; }
Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
Value dataValue(std::string_view s) { return Value{bytes(s)}; }

// What a loader gives for one stored value (none: nothing stored).
template <class T>
struct LoadRow {
    const char* what;
    // Empty means the key is left unseeded, which exercises the missing-value default.
    std::optional<Value> stored;
    T expected;
};

// Each row gets a fresh RecordingDefaults, so no row sees another's seed. The writeCount check
// asserts that a loader never writes back, even when it clamps or rejects the stored value.
template <class T>
void expectLoads(std::string_view key, T (*load)(const UserDefaults&), const std::vector<LoadRow<T>>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(key) + ": " + row.what);
        test::RecordingDefaults stored;
        if (row.stored) stored.seed(key, *row.stored);
        EXPECT_EQ(load(stored), row.expected);
        EXPECT_EQ(stored.writeCount(), 0u);
    }
}

// Expects a default of 900 and a clamp to [120, 9000], so 50 loads as 120 and 20000 as 9000. An
// int64 that a double holds exactly is accepted. NaN, infinity, text and a Boolean are not
// clamped; they give the default.
TEST(EngineSettingsLoadTest, Numbers) {
    expectLoads<double>("com.brevanto.spoolRate", BrevantoEngine::loadSpoolRate,
                        {{"missing", std::nullopt, 900},
                         {"in range", Value{1500.0}, 1500},
                         {"an exact integer", Value{std::int64_t{1200}}, 1200},
                         {"below", Value{50.0}, 120},
                         {"at the lower bound", Value{120.0}, 120},
                         {"just above the lower bound", Value{120.5}, 120.5},
                         {"at the upper bound", Value{9000.0}, 9000},
                         {"above", Value{20000.0}, 9000},
                         {"NaN", Value{nan}, 900},
                         {"infinite", Value{inf}, 900},
                         {"text", text("1200"), 900},
                         {"a Boolean", Value{true}, 900}});
    // glassFrost clamps to [0, 1] with a default of 0, so -0.2 gives 0 and 1.5 gives 1.
    expectLoads<double>("com.brevanto.glassFrost", BrevantoEngine::loadGlassFrost,
                        {{"missing", std::nullopt, 0},
                         {"below", Value{-0.2}, 0},
                         {"inside", Value{0.4}, 0.4},
                         {"above", Value{1.5}, 1},
                         {"NaN", Value{nan}, 0}});
    // The range is [60, 1800] with a default of 300. -infinity gives 300, not the lower bound 60,
    // because a non-finite value is refused before any clamping.
    expectLoads<double>("com.brevanto.cooldownDuration", BrevantoEngine::loadCooldownDuration,
                        {{"missing", std::nullopt, 300},
                         {"below", Value{10.0}, 60},
                         {"at the upper bound", Value{1800.0}, 1800},
                         {"above", Value{5000.0}, 1800},
                         {"-infinity", Value{-inf}, 300}});
    // A threshold of another kind is the default, never 0 °C; NaN would silence the alert.
    expectLoads<double>("com.brevanto.overheatThreshold", BrevantoEngine::loadOverheatThreshold,
                        {{"missing", std::nullopt, 90},
                         {"not clamped, high", Value{150.0}, 150},
                         {"not clamped, low", Value{-5.0}, -5},
                         {"an integer", Value{std::int64_t{85}}, 85},
                         {"an integer a double cannot hold", Value{std::int64_t{(1LL << 53) + 1}}, 90},
                         {"text", text("85"), 90},
                         {"data", dataValue("85"), 90},
                         {"NaN", Value{nan}, 90}});
}

TEST(EngineSettingsLoadTest, IntegersAndBooleans) {
    // Expects the range [0, 1439] and a default of 1320. A double is accepted only when it is
    // whole, so 600.0 gives 600 but 600.5 gives the default. The int64 maximum clamps to 1439,
    // while 1e300, which no 64-bit integer holds, gives the default.
    expectLoads<int>("com.brevanto.quietHoursStart", BrevantoEngine::loadQuietHoursStart,
                     {{"missing", std::nullopt, 1320},
                      {"below", Value{std::int64_t{-5}}, 0},
                      {"at the lower bound", Value{std::int64_t{0}}, 0},
                      {"at the upper bound", Value{std::int64_t{1439}}, 1439},
                      {"above", Value{std::int64_t{2000}}, 1439},
                      {"far above", Value{std::numeric_limits<std::int64_t>::max()}, 1439},
                      {"a whole number", Value{600.0}, 600},
                      {"a fraction", Value{600.5}, 1320},
                      {"a number beyond 64 bits", Value{1e300}, 1320},
                      {"NaN", Value{nan}, 1320},
                      {"text", text("600"), 1320}});
    // Shares quietHoursStart's decoding; only its default, 480, differs.
    expectLoads<int>("com.brevanto.quietHoursEnd", BrevantoEngine::loadQuietHoursEnd,
                     {{"missing", std::nullopt, 480}, {"stored", Value{std::int64_t{420}}, 420}});
    // Only a stored Boolean counts. Integer 0, the number 0.0 and the text "false" all leave the
    // default true.
    expectLoads<bool>("com.brevanto.preciseTemperatures", BrevantoEngine::loadPreciseTemperatures,
                      {{"missing", std::nullopt, true},
                       {"false", Value{false}, false},
                       {"an integer is not a Boolean", Value{std::int64_t{0}}, true},
                       {"a number", Value{0.0}, true},
                       {"text", text("false"), true}});
    expectLoads<bool>("com.brevanto.useFahrenheit", BrevantoEngine::loadUseFahrenheit,
                      {{"missing", std::nullopt, false},
                       {"true", Value{true}, true},
                       {"an integer is not a Boolean", Value{std::int64_t{1}}, false}});
    expectLoads<bool>("com.brevanto.hasCompletedFirstRunSetup", BrevantoEngine::loadHasCompletedFirstRunSetup,
                      {{"missing", std::nullopt, false}, {"true", Value{true}, true}});
}

TEST(EngineSettingsLoadTest, RawValuesAndIdentifiers) {
    // Accent choices load from their exact raw text. "Teal" and a number both give the system
    // default.
    expectLoads<Theme::AccentChoice>("com.brevanto.accentChoice", BrevantoEngine::loadAccentChoice,
                                     {{"missing", std::nullopt, Theme::AccentChoice::system},
                                      {"teal", text("teal"), Theme::AccentChoice::teal},
                                      {"case differs", text("Teal"), Theme::AccentChoice::system},
                                      {"a number", Value{2.0}, Theme::AccentChoice::system}});
    // The case-differs row shows that hottest is the default for controlSource.
    expectLoads<ControlSource>("com.brevanto.controlSource", BrevantoEngine::loadControlSource,
                               {{"gpuAverage", text("gpuAverage"), ControlSource::gpuAverage},
                                {"case differs", text("GPUAverage"), ControlSource::hottest}});
    // Unknown text falls back to controlTemperature.
    expectLoads<MenuBarReadout>("com.brevanto.menuBarReadout", BrevantoEngine::loadMenuBarReadout,
                                {{"hottestFan", text("hottestFan"), MenuBarReadout::hottestFan},
                                 {"unknown", text("fans"), MenuBarReadout::controlTemperature}});
    // The right characters stored as data are not text, so the default control is used.
    expectLoads<MenuBarTempSource>("com.brevanto.menuBarTempSource", BrevantoEngine::loadMenuBarTempSource,
                                   {{"cpuAverage", text("cpuAverage"), MenuBarTempSource::cpuAverage},
                                    {"as data", dataValue("cpuAverage"), MenuBarTempSource::control}});
    // The identifier is accepted as text in upper or lower case, and only in the hyphenated form
    // without braces. Braces, no hyphens or the data form give no identifier.
    const Uuid id = Uuid::fromLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    expectLoads<std::optional<Uuid>>(
        "com.brevanto.activeCustomModeID", BrevantoEngine::loadActiveCustomModeID,
        {{"missing", std::nullopt, std::nullopt},
         {"upper case", text("6F9619FF-8B86-D011-B42D-00C04FC964FF"), id},
         {"lower case", text("6f9619ff-8b86-d011-b42d-00c04fc964ff"), id},
         {"braced", text("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"), std::nullopt},
         {"no hyphens", text("6F9619FF8B86D011B42D00C04FC964FF"), std::nullopt},
         {"as data", dataValue("6F9619FF-8B86-D011-B42D-00C04FC964FF"), std::nullopt}});
}

// A "--backdrop=" launch argument overrides the stored scene. The argument must match exactly;
// "Nebula" is ignored and the stored winter is used.
TEST(EngineSettingsLoadTest, TheBackdropLaunchArgumentWins) {
    test::RecordingDefaults stored;
    stored.seed("com.brevanto.backdropScene", text("winter"));
    EXPECT_EQ(BrevantoEngine::loadBackdropScene(stored), BackdropScene::winter);
    {
        // Replaces the process arguments for this block only, so the next block and later tests
        // see their own arguments.
        ScopedProcessArguments arguments({"/bin/brevanto", "--backdrop=nebula"});
        EXPECT_EQ(BrevantoEngine::loadBackdropScene(stored), BackdropScene::nebula);
    }
    {
        ScopedProcessArguments arguments({"/bin/brevanto", "--backdrop=Nebula"});
        EXPECT_EQ(BrevantoEngine::loadBackdropScene(stored), BackdropScene::winter);
    }
    // Consulting the arguments writes nothing to the store.
    EXPECT_EQ(stored.writeCount(), 0u);
    test::RecordingDefaults unknown;
    unknown.seed("com.brevanto.backdropScene", text("Aurora"));
    // Stored text "Aurora" is expected to load as aurora.
    EXPECT_EQ(BrevantoEngine::loadBackdropScene(unknown), BackdropScene::aurora);
}

// ---- structured forms ------------------------------------------------------------------

TEST(EngineSettingsStructuredTest, PowerCapsFromHandWrittenArrays) {
    using Caps = BrevantoEngine::PresetPowerCaps;
    const auto& defaults = BrevantoEngine::defaultPresetPowerCaps();
    // Copies the defaults and replaces only the quiet entry, which is what a successful merge
    // should produce.
    auto withQuiet = [&](Caps quiet) {
        auto caps = defaults;
        caps[FanPreset::quiet] = quiet;
        return caps;
    };
    // The stored form is data holding a JSON array that alternates a preset name with an object
    // carrying "ac" and "battery". Good pairs merge over the defaults, extra members are ignored
    // and a later duplicate wins. Any bad pair (missing member, odd length, unknown preset), an
    // object instead of an array, non-JSON or a text value rejects the whole value, with no
    // partial merge.
    expectLoads<BrevantoEngine::PresetPowerCapsMap>(
        "com.brevanto.presetPowerCaps", BrevantoEngine::loadPresetPowerCaps,
        {{"missing", std::nullopt, defaults},
         {"only quiet, merged over the defaults", dataValue(R"(["quiet",{"ac":0.5,"battery":0.25}])"),
          withQuiet({0.5, 0.25})},
         {"other members are ignored", dataValue(R"(["quiet",{"battery":0.25,"note":"x","ac":0.5}])"),
          withQuiet({0.5, 0.25})},
         {"a later pair wins", dataValue(R"(["quiet",{"ac":0.5,"battery":0.25},"quiet",{"ac":0.4,"battery":0.2}])"),
          withQuiet({0.4, 0.2})},
         {"no battery member", dataValue(R"(["quiet",{"ac":0.5}])"), defaults},
         {"odd length", dataValue(R"(["quiet",{"ac":0.5,"battery":0.25},"max"])"), defaults},
         {"unknown preset", dataValue(R"(["quiet",{"ac":0.5,"battery":0.25},"turbo",{"ac":1,"battery":1}])"), defaults},
         {"an object, not an array", dataValue(R"({"quiet":{"ac":0.5,"battery":0.25}})"), defaults},
         {"not JSON", dataValue("quiet=0.5"), defaults},
         {"text, not data", text(R"(["quiet",{"ac":0.5,"battery":0.25}])"), defaults}});
}

TEST(EngineSettingsStructuredTest, AlertRulesFromHandWrittenArrays) {
    const auto& defaults = BrevantoEngine::defaultAlertRules();
    auto gpuBoosted = defaults;
    // The three fields of an alert rule are written positionally; the JSON rows below name them
    // enabled, thresholdCelsius and autoBoost.
    gpuBoosted[SensorCategory::gpu] = {true, 80, true};
    // As with the caps, one unknown category or a rule missing autoBoost rejects the whole stored
    // value, so the defaults stay.
    expectLoads<BrevantoEngine::AlertRuleMap>(
        "com.brevanto.alertRules", BrevantoEngine::loadAlertRules,
        {{"missing", std::nullopt, defaults},
         {"one category", dataValue(R"(["gpu",{"enabled":true,"thresholdCelsius":80,"autoBoost":true}])"), gpuBoosted},
         {"unknown category", dataValue(R"(["gpu",{"enabled":true,"thresholdCelsius":80,"autoBoost":true},"disk",)"
                                   R"({"enabled":true,"thresholdCelsius":50,"autoBoost":false}])"),
          defaults},
         {"a rule without autoBoost", dataValue(R"(["gpu",{"enabled":true,"thresholdCelsius":80}])"), defaults}});
}

TEST(EngineSettingsStructuredTest, WrittenFormsReadBack) {
    test::EngineRig rig;
    BrevantoEngine& engine = *rig;
    auto caps = engine.presetPowerCaps();
    caps[FanPreset::auto_] = {0.9, 0.6};
    engine.presetPowerCaps.assign(caps);
    const Json stored =
        Json::parse(std::get<Bytes>(*rig.recording().writesTo("com.brevanto.presetPowerCaps").back()));
    ASSERT_TRUE(stored.is_array());
    // Six elements means three name/object pairs, one for each stored preset.
    ASSERT_EQ(stored.size(), 6u);
    // Steps two at a time, so i is always a preset name and i + 1 its cap object.
    for (std::size_t i = 0; i < stored.size(); i += 2) {
        EXPECT_TRUE(stored[i].is_string());
        EXPECT_TRUE(stored[i + 1].contains("ac") && stored[i + 1].contains("battery"));
    }
    // The written form must load back equal through the same loader used at start.
    EXPECT_EQ(BrevantoEngine::loadPresetPowerCaps(*rig.defaults), caps);

    // Caps that cannot be encoded are not written; the stored ones stay.
    caps[FanPreset::max] = {nan, 1.0};
    engine.presetPowerCaps.assign(caps);
    // The NaN cap cannot be encoded, so the assignment adds no write and the first written value
    // stays the latest on disk.
    EXPECT_EQ(rig.recording().writesTo("com.brevanto.presetPowerCaps").size(), 1u);

    auto rules = engine.alertRules();
    rules[SensorCategory::battery] = {true, 40, false};
    engine.alertRules.assign(rules);
    EXPECT_EQ(BrevantoEngine::loadAlertRules(*rig.defaults), rules);

    const Uuid id = Uuid::random();
    engine.activeCustomModeID.assign(id);
    // An identifier is stored as its toString() text, which the loader accepts.
    EXPECT_EQ(rig.defaults->string("com.brevanto.activeCustomModeID"), id.toString());
    engine.activeCustomModeID.assign(std::nullopt);
    // Assigning nullopt removes the key instead of storing an empty value.
    EXPECT_FALSE(rig.defaults->hasValue("com.brevanto.activeCustomModeID"));
}

// ---- a relaunch over the settings file -----------------------------------------------

TEST(EngineSettingsRelaunchTest, EveryPersistedSettingSurvivesARelaunch) {
    // Uses a real JSON file so the second engine reads exactly what the first one wrote.
    test::TempDir folder;
    const auto file = folder.path() / "preferences.json";
    test::EngineRig rig({.defaults = std::make_shared<JsonFileUserDefaults>(file)});
    BrevantoEngine& first = *rig;

    auto rules = BrevantoEngine::defaultAlertRules();
    rules[SensorCategory::cpu] = {true, 88.5, true};
    auto caps = BrevantoEngine::defaultPresetPowerCaps();
    caps[FanPreset::quiet] = {0.45, 0.3};
    const CustomMode mode(Uuid::random(), "Render", "film", ModeSpeed::fixed(0.6),
                          ModeSensor::source(ControlSource::cpuAverage), ModeSensor::sensor("cpu.avg"), true);

    // Every setting gets a non-default value, so a setting that silently failed to persist would
    // read back as its default and fail below.
    first.autoSwitchOnBattery.assign(false);
    first.acousticAlpha.assign(0.8);
    first.spoolRate.assign(2500.0);
    first.glassFrost.assign(0.4);
    first.backdropScene.assign(BackdropScene::abyss);
    first.controlSource.assign(ControlSource::cpuPerformance);
    first.useFahrenheit.assign(true);
    first.preciseTemperatures.assign(false);
    first.accentChoice.assign(Theme::AccentChoice::violet);
    first.menuBarReadout.assign(MenuBarReadout::hottestSensor);
    first.showDockIcon.assign(false);
    first.menuBarTempSource.assign(MenuBarTempSource::gpuAverage);
    first.menuBarIconAnimated.assign(false);
    first.hasCompletedFirstRunSetup.assign(true);
    first.overheatThreshold.assign(82.5);
    first.fanHealthWarningsEnabled.assign(false);
    first.preSpoolEnabled.assign(true);
    first.alertRules.assign(rules);
    first.presetPowerCaps.assign(caps);
    first.customModes.assign({mode});
    first.activeCustomModeID.assign(mode.id());
    first.quietHoursEnabled.assign(true);
    first.quietHoursStart.assign(1380);
    first.quietHoursEnd.assign(420);
    first.meetingQuietEnabled.assign(true);
    first.cooldownDuration.assign(600.0);

    // The first run quits in order (its pending settings reach the file) before the second reads it.
    rig.defaults->flush();
    // The new engine reads through a fresh JsonFileUserDefaults over the same file, not through
    // the first run's in-memory store.
    auto second = rig.relaunch(std::make_shared<JsonFileUserDefaults>(file));
    EXPECT_TRUE(second->autoSwitchOnBattery());  // not stored
    EXPECT_EQ(second->acousticAlpha(), 0.35);     // not stored
    // spoolRate 2500 lies inside [120, 9000], so the relaunch keeps it unclamped.
    EXPECT_EQ(second->spoolRate(), 2500);
    EXPECT_EQ(second->glassFrost(), 0.4);
    EXPECT_EQ(second->backdropScene(), BackdropScene::abyss);
    EXPECT_EQ(second->controlSource(), ControlSource::cpuPerformance);
    EXPECT_TRUE(second->useFahrenheit());
    EXPECT_FALSE(second->preciseTemperatures());
    EXPECT_EQ(second->accentChoice(), Theme::AccentChoice::violet);
    EXPECT_EQ(second->menuBarReadout(), MenuBarReadout::hottestSensor);
    EXPECT_FALSE(second->showDockIcon());
    EXPECT_EQ(second->menuBarTempSource(), MenuBarTempSource::gpuAverage);
    EXPECT_FALSE(second->menuBarIconAnimated());
    EXPECT_TRUE(second->hasCompletedFirstRunSetup());
    EXPECT_EQ(second->overheatThreshold(), 82.5);
    EXPECT_FALSE(second->fanHealthWarningsEnabled());
    EXPECT_TRUE(second->preSpoolEnabled());
    EXPECT_EQ(second->alertRules(), rules);
    EXPECT_EQ(second->presetPowerCaps(), caps);
    EXPECT_EQ(second->customModes(), std::vector<CustomMode>{mode});
    EXPECT_EQ(second->activeCustomModeID(), mode.id());
    EXPECT_TRUE(second->quietHoursEnabled());
    EXPECT_EQ(second->quietHoursStart(), 1380);
    EXPECT_EQ(second->quietHoursEnd(), 420);
    EXPECT_TRUE(second->meetingQuietEnabled());
    EXPECT_EQ(second->cooldownDuration(), 600);
    // Assigning accentChoice sets the process-wide theme accent, as a later test shows. It is
    // reset here so other tests do not start with violet.
    Theme::setCurrentAccentChoice(Theme::AccentChoice::system);
}

// A stored value that a start clamps or ignores gets one log line naming its
// key and what was done; values taken as they are, and missing ones, say nothing.
TEST(EngineSettingsRefusedTest, EachRefusedValueGetsOneLineAtStart) {
    struct Row {
        const char* property;
        Value stored;
        std::string line;  // empty: taken as stored
    };
    // Builds the exact line for a value refused outright, whose setting then takes its default.
    const auto ignored = [](std::string_view property, std::string_view why) {
        return "Setting com.brevanto." + std::string(property) + " ignored: the stored value " + std::string(why) +
               "; the default is used";
    };
    // Builds the line for a clamped value. Double settings print with a decimal ("50.0", and
    // "5000.0" even though cooldownDuration was seeded as an int64), while integer settings print
    // without one ("-5").
    const auto clampedTo = [](std::string_view property, std::string_view stored, std::string_view used) {
        return "Setting com.brevanto." + std::string(property) + ": the stored " + std::string(stored) +
               " is out of range; " + std::string(used) + " is used";
    };
    // glassFrost 0.4 and preSpoolEnabled true are valid, so they add no expected line. They show
    // that accepted values stay silent.
    const std::vector<Row> rows{
        {"spoolRate", Value{50.0}, clampedTo("spoolRate", "50.0", "120.0")},
        {"glassFrost", Value{0.4}, ""},
        {"cooldownDuration", Value{std::int64_t{5000}}, clampedTo("cooldownDuration", "5000.0", "1800.0")},
        {"quietHoursStart", Value{std::int64_t{-5}}, clampedTo("quietHoursStart", "-5", "0")},
        {"quietHoursEnd", Value{12.5}, ignored("quietHoursEnd", "is not a whole number")},
        {"overheatThreshold", Value{nan}, ignored("overheatThreshold", "is not a finite number")},
        {"useFahrenheit", text("yes"), ignored("useFahrenheit", "is not a Boolean")},
        {"preSpoolEnabled", Value{true}, ""},
        {"accentChoice", text("Teal"), ignored("accentChoice", "names no known choice")},
        {"menuBarReadout", Value{2.0}, ignored("menuBarReadout", "is not text")},
        {"alertRules", text("[]"), ignored("alertRules", "is not data")},
        {"presetPowerCaps", dataValue(R"(["turbo",{"ac":1,"battery":1}])"),
         ignored("presetPowerCaps", "does not decode")},
        {"customModes", Value{true}, ignored("customModes", "is not data")},
        {"activeCustomModeID", text("not an id"), ignored("activeCustomModeID", "is not an identifier")},
    };
    test::EngineRig rig;
    // A separate store is seeded before relaunch, so only the second start reads these values.
    auto stored = std::make_shared<test::RecordingDefaults>();
    std::vector<std::string> expected;
    for (const Row& row : rows) {
        // settingsKey prefixes the property name with "com.brevanto.", the same prefix the
        // expected lines use.
        stored->seed(BrevantoEngine::settingsKey(row.property), row.stored);
        if (!row.line.empty()) expected.push_back(row.line);
    }
    // Keeps only lines starting with "Setting " and sorts them, because the test checks which
    // lines appear, not their order.
    const auto settingLines = [&] {
        std::vector<std::string> lines;
        for (const std::string& message : rig.logs.sink().messages()) {
            if (message.starts_with("Setting ")) lines.push_back(message);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    std::sort(expected.begin(), expected.end());

    // Drops whatever the rig's own start logged, so only lines from the relaunch are compared.
    rig.logs.sink().clear();
    auto engine = rig.relaunch(stored);
    EXPECT_EQ(settingLines(), expected);
    // The stored 50 was clamped to 120 at start, and quietHoursEnd's 12.5 was refused in favour of
    // the default.
    EXPECT_EQ(engine->spoolRate(), 120);
    EXPECT_EQ(engine->quietHoursEnd(), BrevantoEngine::defaultQuietHoursEnd);

    // Nothing is written back, and the running engine does not say it again.
    EXPECT_EQ(stored->writeCount(), 0u);
    // A later out-of-range assignment is not judged again, so the set of "Setting " lines stays
    // the same.
    engine->spoolRate.assign(50.0);
    EXPECT_EQ(settingLines(), expected);
}

// ---- what assignments do -----------------------------------------------------------------

TEST(EngineSettingsAssignTest, EqualValuesAreWrittenButNotAnnounced) {
    // Assigning a value equal to the current one still writes it once but sends no will/did
    // notifications.
    test::EngineRig rig;
    BrevantoEngine& engine = *rig;
    test::NotificationLog log(engine);
    engine.spoolRate.assign(900.0);
    engine.showDockIcon.assign(true);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(rig.recording().writesTo("com.brevanto.spoolRate"), (std::vector<std::optional<Value>>{Value{900.0}}));
    EXPECT_EQ(rig.recording().writesTo("com.brevanto.showDockIcon"), (std::vector<std::optional<Value>>{Value{true}}));

    // No clamp on assignment: the next launch clamps.
    engine.spoolRate.assign(50.0);
    engine.quietHoursStart.assign(2000);
    // The running engine keeps 50 and the store holds 50 and 2000. Only the next load clamps them.
    EXPECT_EQ(engine.spoolRate(), 50);
    EXPECT_EQ(rig.defaults->number("com.brevanto.spoolRate"), 50);
    EXPECT_EQ(rig.defaults->integer("com.brevanto.quietHoursStart"), 2000);
    EXPECT_EQ(log.events, (std::vector<std::string>{"will spoolRate", "did spoolRate", "will quietHoursStart",
                                                    "did quietHoursStart"}));
}

// Assigning an out-of-range or non-finite value triggers a nested assignment of the clamped value,
// which gives the will, will, did, did order. The store sees a single write of the kept value, for
// example 1.5 → 1.0 and NaN → 0.0.
TEST(EngineSettingsAssignTest, GlassFrostClampsThroughANestedAssignment) {
    struct Row {
        const char* what;
        double assigned;
        double kept;
    };
    for (const Row& row : {Row{"above", 1.5, 1.0}, Row{"below", -0.2, 0.0}, Row{"NaN", nan, 0.0},
                           Row{"infinite", inf, 0.0}}) {
        SCOPED_TRACE(row.what);
        test::EngineRig rig;
        test::NotificationLog log(*rig);
        rig->glassFrost.assign(row.assigned);
        EXPECT_EQ(rig->glassFrost(), row.kept);
        EXPECT_EQ(log.events, (std::vector<std::string>{"will glassFrost", "will glassFrost", "did glassFrost",
                                                        "did glassFrost"}));
        EXPECT_EQ(rig.recording().writesTo("com.brevanto.glassFrost"),
                  (std::vector<std::optional<Value>>{Value{row.kept}}));
    }
}

TEST(EngineSettingsAssignTest, OverheatThresholdRejudgesTheLastSample) {
    test::EngineRig rig;
    BrevantoEngine& engine = *rig;
    // Sets the last hottest sample to 80 so the threshold can be judged without new readings. At
    // 80 it counts as overheating, so the comparison includes equality; 85 clears it.
    TrackedTestAccess::assign(engine.lastMaxTempSample, 80.0);
    engine.overheatThreshold.assign(75.0);
    EXPECT_TRUE(engine.isOverheating());
    engine.overheatThreshold.assign(80.0);
    EXPECT_TRUE(engine.isOverheating());
    engine.overheatThreshold.assign(85.0);
    EXPECT_FALSE(engine.isOverheating());
}

// The assignment updates Theme's current accent as well as the store, where system is kept as
// "system".
TEST(EngineSettingsAssignTest, AccentChoiceReachesTheTheme) {
    test::EngineRig rig;
    rig->accentChoice.assign(Theme::AccentChoice::indigo);
    EXPECT_EQ(Theme::currentAccentChoice(), Theme::AccentChoice::indigo);
    rig->accentChoice.assign(Theme::AccentChoice::system);
    EXPECT_EQ(Theme::currentAccentChoice(), Theme::AccentChoice::system);
    EXPECT_EQ(rig.defaults->string("com.brevanto.accentChoice"), "system");
}

TEST(EngineSettingsAssignTest, LabelSettingsRepublishTheLabel) {
    test::EngineRig rig;
    int published = 0;
    QObject receiver;
    // Subscribing delivers the current state immediately, which is the first of the three counted
    // deliveries.
    rig->menuBarLabelModel().subscribe(&receiver, [&](const MenuBarLabelState&) { ++published; });
    rig->menuBarIconAnimated.assign(false);
    // The second false is equal to the stored value, so it publishes nothing.
    rig->menuBarIconAnimated.assign(false);
    rig->menuBarReadout.assign(MenuBarReadout::hottestFan);
    EXPECT_EQ(published, 3);  // the current state, then two changes
    EXPECT_EQ(rig->menuBarLabelModel().state(),
              (MenuBarLabelState{MenuBarReadout::hottestFan, "--", "--", "--", 0, false}));
}

// Turning warnings off forgets every fan's judgement and clears the warnings;
// a fan that fails again once they are back on raises its notice again.
TEST(EngineSettingsAssignTest, FanHealthWarningsOffClearAndRearm) {
    test::EngineRig rig;
    BrevantoEngine& engine = *rig;
    // Fan 0's alert key is "fanhealth." followed by the index.
    const std::string key = BrevantoEngine::fanHealthAlertKey(0);
    EXPECT_EQ(key, "fanhealth.0");
    // Raising the rule shows the in-app alert the test later expects to reappear.
    engine.alerts().updateRule(key, true, "Brevanto: Fan May Have Failed", "Left Fan isn't spinning.");
    ASSERT_TRUE(engine.alerts().inAppAlert());
    // Seeds a stalled warning for fan 0, so turning warnings off has something to clear.
    TrackedTestAccess::assign(engine.fanHealthWarnings,
                              std::map<int, FanHealthMonitor::Warning>{{0, FanHealthMonitor::Warning::stalled}});

    test::NotificationLog log(engine);
    // Off clears the warning map. It announces one fanHealth change and one fanHealthWarnings
    // change.
    engine.fanHealthWarningsEnabled.assign(false);
    EXPECT_TRUE(engine.fanHealthWarnings().empty());
    EXPECT_EQ(log.count("fanHealth"), 1);
    EXPECT_EQ(log.count("fanHealthWarnings"), 1);

    engine.fanHealthWarningsEnabled.assign(true);
    engine.alerts().dismissInAppAlert();
    // The test clock moves on 61 seconds before the rule fires again, and the alert is expected to
    // show. A dismissed, re-enabled rule can therefore alert again.
    rig.clocks.advance(std::chrono::seconds(61));
    engine.alerts().updateRule(key, true, "Brevanto: Fan May Have Failed", "Left Fan isn't spinning.");
    EXPECT_TRUE(engine.alerts().inAppAlert());

    // Off again with no warning: a fresh monitor, the (empty) warnings left alone.
    log.clear();
    engine.fanHealthWarningsEnabled.assign(false);
    EXPECT_EQ(log.count("fanHealth"), 1);
    // With the warnings already empty, only the fresh monitor is announced; the warnings
    // themselves are left unchanged.
    EXPECT_EQ(log.count("fanHealthWarnings"), 0);
}

TEST(EngineSettingsAssignTest, PowerCapsReapplyTheActivePreset) {
    test::EngineRig rig;
    BrevantoEngine& engine = *rig;
    // Gives the highest fraction on the curve, which is the cap that the preset ended up with.
    auto maxFraction = [](const FanProfile& profile) {
        double highest = 0;
        for (const auto& point : profile.curvePoints) highest = std::max(highest, point.rpmPercentage);
        return highest;
    };

    // No preset: the caps are stored and nothing is applied.
    engine.presetPowerCaps.assign(engine.presetPowerCaps());
    // With no active preset, the stored caps are not applied and the profile stays appleAuto.
    EXPECT_EQ(engine.activeProfile(), FanProfile::appleAuto());

    // Equal caps re-apply the preset as well.
    engine.activePreset.assign(FanPreset::quiet);
    // Reassigning equal caps still reapplies the active quiet preset. Its curve is expected to top
    // out at 0.55.
    engine.presetPowerCaps.assign(engine.presetPowerCaps());
    ASSERT_TRUE(engine.activeProfile());
    EXPECT_EQ(engine.activeProfile()->id, FanProfile::silentStealth().id);
    EXPECT_DOUBLE_EQ(maxFraction(*engine.activeProfile()), 0.55);

    // On battery, the second number of a cap pair applies, so {0.6, 0.3} caps the curve at 0.3.
    TrackedTestAccess::modify(engine.powerTelemetry, [](PowerTelemetry& t) { t.source = PowerSource::battery; });
    auto caps = engine.presetPowerCaps();
    caps[FanPreset::quiet] = {0.6, 0.3};
    engine.presetPowerCaps.assign(caps);
    EXPECT_DOUBLE_EQ(maxFraction(*engine.activeProfile()), 0.3);

    // A constant-speed preset is never capped.
    engine.activePreset.assign(FanPreset::max);
    // The max preset is applied as maxThermalBlast unchanged, whatever the caps.
    engine.presetPowerCaps.assign(caps);
    EXPECT_EQ(engine.activeProfile(), FanProfile::maxThermalBlast());
}

// ---- custom modes that could not all be read -------------------------------------------

TEST(EngineSettingsCustomModesTest, AnUnreadableEntryIsKeptAsideBeforeTheNextSave) {
    const CustomMode readable(Uuid::random(), "Quiet Work", "leaf", ModeSpeed::floor(0.2),
                              ModeSensor::source(ControlSource::hottest));
    // The stored list holds one valid mode and one entry whose id cannot be parsed.
    const std::string storedList =
        "[" + JsonCoding::dump(readable.toJson()) + R"(,{"id":"not-an-id","name":"Broken"}])";
    auto store = std::make_shared<test::RecordingDefaults>();
    store->seed("com.brevanto.customModes", dataValue(storedList));
    test::EngineRig rig({.defaults = store});
    BrevantoEngine& engine = *rig;
    // Loading keeps the readable mode and drops the other, and writes no backup yet.
    EXPECT_EQ(engine.customModes(), std::vector<CustomMode>{readable});
    EXPECT_FALSE(store->hasValue(BrevantoEngine::customModesBackupKey));  // loading writes nothing

    // The first save after a lossy load copies the original stored bytes to the backup key before
    // overwriting the list, and logs where they went.
    engine.customModes.modify([](auto& modes) { modes[0].name = "Focus"; });
    EXPECT_EQ(store->data(BrevantoEngine::customModesBackupKey), bytes(storedList));
    EXPECT_TRUE(rig.logs.sink().contains("kept under com.brevanto.customModes.backup"));
    EXPECT_EQ(BrevantoEngine::loadCustomModes(*store).at(0).name, "Focus");

    // Once kept, later saves leave the copy alone and make no other.
    engine.customModes.assign({});
    // Once the copy exists, later saves neither rewrite it nor add another.
    EXPECT_EQ(store->writesTo(BrevantoEngine::customModesBackupKey).size(), 1u);
    EXPECT_EQ(store->data(BrevantoEngine::customModesBackupKey), bytes(storedList));
}

TEST(EngineSettingsCustomModesTest, AnEarlierCopyIsNeverReplaced) {
    auto store = std::make_shared<test::RecordingDefaults>();
    store->seed(BrevantoEngine::customModesBackupKey, dataValue("[older]"));
    store->seed("com.brevanto.customModes", dataValue("[{\"name\":\"Broken\"}]"));
    test::EngineRig rig({.defaults = store});
    EXPECT_TRUE(rig->customModes().empty());
    rig->customModes.assign({});
    // An existing backup is never overwritten. The new copy goes under the backup key with ".2"
    // appended.
    EXPECT_EQ(store->data(BrevantoEngine::customModesBackupKey), bytes("[older]"));
    EXPECT_EQ(store->data(std::string(BrevantoEngine::customModesBackupKey) + ".2"),
              bytes("[{\"name\":\"Broken\"}]"));
}

TEST(EngineSettingsCustomModesTest, AWholeReadableEntryIsNotCopied) {
    test::EngineRig rig;
    rig->customModes.assign({CustomMode(Uuid::random(), "A", "leaf", ModeSpeed::floor(0.3),
                                        ModeSensor::source(ControlSource::hottest))});
    rig->customModes.assign({});
    // A fully readable list leaves no backup, and each assignment writes the list once.
    EXPECT_FALSE(rig.defaults->hasValue(BrevantoEngine::customModesBackupKey));
    EXPECT_EQ(rig.recording().writesTo("com.brevanto.customModes").size(), 2u);
}

}  // namespace
}  // namespace brevanto
