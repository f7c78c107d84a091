// The pure parts of the Modes page, as tables: the sensor options and their
// ids, the row's texts, colours and accessibility, the editor's draft and
// pickers (with a stored sensor that is not listed today), and the page's
// starters and delete question.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "BrevantoApp/Views/Modes/ModeEditorPresenter.h"
#include "BrevantoApp/Views/Modes/ModeRowPresenter.h"
#include "BrevantoApp/Views/Modes/ModeSensorPickerLogic.h"
#include "BrevantoApp/Views/Modes/ModesViewPresenter.h"

namespace brevanto {
namespace {

namespace Logic = ModeSensorPickerLogic;

const Uuid kID = Uuid::fromLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

// Three readings. The last two share the key TB0T, and the first of those has no value. This lets
// the tests check that options are neither de-duplicated nor filtered by value, and that a name
// lookup takes the first match.
std::vector<DeviceSensorReading> readings() {
    return {{"cpu.avg", "CPU Average", "cpu.fill", 61.0},
            {"TB0T", "Battery", "battery.100percent", std::nullopt},
            {"TB0T", "Battery (again)", "battery.100percent", 30.0}};
}

// Every mode built here has `kID` and the same symbol. Only the speed, the sensors and the name
// vary between cases.
CustomMode mode(ModeSpeed speed, ModeSensor control, std::optional<ModeSensor> display = std::nullopt,
                std::string name = "Gaming") {
    return CustomMode(kID, std::move(name), "gamecontroller.fill", speed, std::move(control), std::move(display));
}

// Projects options to their ids in order, so a whole list can be compared at once, order and
// duplicates included.
std::vector<std::string> ids(const std::vector<ModeSensorPickerOption>& options) {
    std::vector<std::string> out;
    for (const auto& o : options) out.push_back(o.id);
    return out;
}

// ---- sensor options ------------------------------------------------------------

TEST(ModeSensorOptions, ControlSourcesFirstThenEveryReadingAsListed) {
    // The five control sources in the order the picker must list them, ahead of any reading.
    const std::vector<std::string> sources = {
        "mode-sensor.source.hottest", "mode-sensor.source.cpuAverage", "mode-sensor.source.cpuPerformance",
        "mode-sensor.source.cpuEfficiency", "mode-sensor.source.gpuAverage"};
    // With no readings, the trigger list holds only the five sources.
    const auto none = Logic::triggerOptions({});
    EXPECT_EQ(ids(none), sources);
    std::vector<std::string> labels;
    for (const auto& o : none) labels.push_back(o.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Hottest Sensor", "CPU Core Average", "CPU Performance",
                                                "CPU Efficiency", "GPU Average"}));
    // Six display options: the "Same as trigger" entry first, then the five sources. That entry
    // carries no sensor.
    const auto display = Logic::displayOptions({});
    ASSERT_EQ(display.size(), 6u);
    EXPECT_EQ(display.front(), (ModeSensorPickerOption{"mode-sensor.same-as-trigger", "Same as trigger", std::nullopt}));

    // Readings are neither filtered nor de-duplicated; a reading without a value is offered too.
    const auto list = readings();
    // With three readings the ids are the five sources followed by one id per reading. The two
    // TB0T readings give two identical ids.
    const auto options = Logic::triggerOptions(list);
    std::vector<std::string> expected = sources;
    expected.insert(expected.end(), {"mode-sensor.sensor.cpu.avg", "mode-sensor.sensor.TB0T", "mode-sensor.sensor.TB0T"});
    EXPECT_EQ(ids(options), expected);
    // Index 5 is cpu.avg and index 6 is the first TB0T reading, so its label is "Battery", not
    // "Battery (again)".
    EXPECT_EQ(options[6].label, "Battery");
    EXPECT_EQ(options[6].sensor, ModeSensor::sensor("TB0T"));
}

TEST(ModeSensorOptions, LookUpByIdAndName) {
    const auto list = readings();
    const auto trigger = Logic::triggerOptions(list);
    const auto display = Logic::displayOptions(list);
    // "Same as trigger" maps to no sensor in either list. An id for an unlisted key gives nothing.
    // Matching is case-sensitive, so the upper-case source id finds nothing.
    EXPECT_EQ(Logic::sensor("mode-sensor.same-as-trigger", display), std::nullopt);
    EXPECT_EQ(Logic::sensor("mode-sensor.same-as-trigger", trigger), std::nullopt);
    EXPECT_EQ(Logic::sensor("mode-sensor.sensor.Tgone", trigger), std::nullopt);
    EXPECT_EQ(Logic::sensor("MODE-SENSOR.SOURCE.HOTTEST", trigger), std::nullopt);
    EXPECT_EQ(Logic::sensor("mode-sensor.source.gpuAverage", display), ModeSensor::source(ControlSource::gpuAverage));
    EXPECT_EQ(Logic::sensor("mode-sensor.sensor.cpu.avg", display), ModeSensor::sensor("cpu.avg"));

    // Of the two TB0T readings, the name comes from the first. A key absent from the readings
    // falls back to "Sensor". A source is named by its label even with no readings.
    EXPECT_EQ(Logic::sensorName(ModeSensor::sensor("TB0T"), list), "Battery");  // the first of two
    EXPECT_EQ(Logic::sensorName(ModeSensor::sensor("Tgone"), list), "Sensor");
    EXPECT_EQ(Logic::sensorName(ModeSensor::source(ControlSource::cpuEfficiency), {}), "CPU Efficiency");
}

// ---- the row ---------------------------------------------------------------------

TEST(ModeRowPresenter, SpeedAndPercentTexts) {
    // The fraction is shown as a whole percent. 0.125 gives 12.5, shown as 13, and 0.005 gives
    // 0.5, shown as 1, so halves round up. Negative zero prints as "0%", not "-0%".
    const std::vector<std::pair<ModeSpeed, const char*>> cases = {
        {ModeSpeed::floor(0.25), "Min 25%"},  {ModeSpeed::fixed(0.7), "Fixed 70%"},
        {ModeSpeed::floor(0.125), "Min 13%"}, {ModeSpeed::floor(0.0), "Min 0%"},
        {ModeSpeed::fixed(1.0), "Fixed 100%"}, {ModeSpeed::floor(0.005), "Min 1%"},
        {ModeSpeed::floor(-0.0), "Min 0%"},
    };
    for (const auto& [speed, text] : cases) EXPECT_EQ(ModeRowFormatting::speedSubtitle(speed), text) << text;
    // NaN has no percent, so the text is "--%".
    EXPECT_EQ(ModeRowFormatting::percentText(std::nan("")), "--%");
}

// A row is active only when the active id equals the mode's id. No active id, or any other id,
// leaves it inactive.
TEST(ModeRowPresenter, IsActiveOnlyForTheActiveID) {
    const CustomMode m = mode(ModeSpeed::fixed(0.7), ModeSensor::source(ControlSource::hottest));
    EXPECT_TRUE(CustomModesRowLogic::isActive(m, kID));
    EXPECT_FALSE(CustomModesRowLogic::isActive(m, std::nullopt));
    EXPECT_FALSE(CustomModesRowLogic::isActive(m, Uuid::random()));
}

TEST(ModeRowPresenter, TemperatureTextColourAndHint) {
    // One row scenario. `values` maps the stub's keys to readings, `precise` asks for one decimal,
    // and the last four fields are the expected sensor name, temperature text, tone and spoken
    // hint.
    struct Case {
        const char* name;
        CustomMode mode;
        std::map<std::string, double> values;  // by sensor name as the engine would answer
        bool fahrenheit, precise;
        QString sensor, temperature;
        ModeTone tone;
        QString hint;
    };
    const auto gpu = ModeSensor::source(ControlSource::gpuAverage);
    const auto cpu = ModeSensor::sensor("cpu.avg");
    // 65.04 precise gives "65.0°C". With no reading, or a NaN reading, the text is an em dash.
    // 72°C turns the tone thermal while 71.9 stays secondary. In Fahrenheit, 72°C gives 72×9/5+32
    // = 161.6°F, still thermal. When a display sensor is set, its name and value replace the
    // control sensor's.
    const Case cases[] = {
        {"value", mode(ModeSpeed::fixed(0.7), gpu), {{"gpu", 65.04}}, false, true, "GPU Average", "65.0\u00B0C",
         ModeTone::secondary, "Fixed 70%. GPU Average, 65.0\u00B0C."},
        {"no value", mode(ModeSpeed::floor(0.25), ModeSensor::sensor("Tgone")), {}, false, true, "Sensor",
         "\u2014", ModeTone::secondary, "Min 25%. Sensor, \u2014."},
        {"at 72", mode(ModeSpeed::fixed(0.7), gpu), {{"gpu", 72.0}}, false, false, "GPU Average", "72\u00B0C",
         ModeTone::thermal, "Fixed 70%. GPU Average, 72\u00B0C."},
        {"just under", mode(ModeSpeed::fixed(0.7), gpu), {{"gpu", 71.9}}, false, true, "GPU Average", "71.9\u00B0C",
         ModeTone::secondary, "Fixed 70%. GPU Average, 71.9\u00B0C."},
        {"fahrenheit", mode(ModeSpeed::fixed(0.7), gpu), {{"gpu", 72.0}}, true, true, "GPU Average",
         "161.6\u00B0F", ModeTone::thermal, "Fixed 70%. GPU Average, 161.6\u00B0F."},
        {"display sensor wins", mode(ModeSpeed::floor(0.8), gpu, cpu), {{"gpu", 90.0}, {"cpu", 50.0}}, false, true,
         "CPU Average", "50.0\u00B0C", ModeTone::secondary, "Min 80%. CPU Average, 50.0\u00B0C."},
        {"not a number", mode(ModeSpeed::fixed(0.7), gpu), {{"gpu", std::nan("")}}, false, true, "GPU Average",
         "\u2014", ModeTone::secondary, "Fixed 70%. GPU Average, \u2014."},
    };
    const auto list = readings();
    for (const Case& c : cases) {
        const auto temperature = [&](const ModeSensor& s) -> std::optional<double> {
            const std::string key = s.controlSource() ? "gpu" : (s.sensorID() == "cpu.avg" ? "cpu" : "none");
            const auto found = c.values.find(key);
            return found != c.values.end() ? std::optional<double>(found->second) : std::nullopt;
        };
        // Fields not named here keep their defaults, so `isActive` and `canEngage` are left as the
        // presenter's input type sets them.
        const ModeRowState s = ModeRowPresenter::present(
            {.mode = c.mode, .temperature = temperature, .deviceSensors = list, .fahrenheit = c.fahrenheit,
             .precise = c.precise});
        EXPECT_EQ(s.sensorName, c.sensor) << c.name;
        EXPECT_EQ(s.temperatureText, c.temperature) << c.name;
        EXPECT_EQ(s.temperatureTone, c.tone) << c.name;
        EXPECT_EQ(s.accessibleHint, c.hint) << c.name;
    }
}

TEST(ModeRowPresenter, ActiveAndInertRows) {
    const CustomMode m = mode(ModeSpeed::fixed(0.7), ModeSensor::source(ControlSource::hottest), std::nullopt,
                              "<b>Loud</b> & fast");
    // An active row takes the accent chip tone and reads "On". Its engage control stays enabled at
    // full opacity with no tooltip.
    const ModeRowState active = ModeRowPresenter::present({.mode = m, .isActive = true});
    EXPECT_EQ(active.chipTone, ModeTone::accent);
    EXPECT_TRUE(active.isActive);
    EXPECT_EQ(active.accessibleValue, "On");
    EXPECT_EQ(active.accessibleName, "<b>Loud</b> & fast");
    EXPECT_EQ(active.editAccessibleName, "Edit <b>Loud</b> & fast");
    EXPECT_EQ(active.deleteAccessibleName, "Delete <b>Loud</b> & fast");
    EXPECT_TRUE(active.engageEnabled);
    EXPECT_EQ(active.engageOpacity, 1.0);
    EXPECT_TRUE(active.engageToolTip.isEmpty());

    // A mode that cannot engage gets a disabled control at 0.4 opacity. The reason becomes the
    // tooltip, with markup escaped.
    const ModeRowState inert = ModeRowPresenter::present(
        {.mode = m, .canEngage = false, .inertReason = QStringLiteral("This Mac has no <controllable> fans.")});
    EXPECT_EQ(inert.chipTone, ModeTone::secondary);
    EXPECT_EQ(inert.accessibleValue, "Off");
    EXPECT_FALSE(inert.engageEnabled);
    EXPECT_EQ(inert.engageOpacity, 0.4);
    EXPECT_EQ(inert.engageToolTip, "This Mac has no &lt;controllable&gt; fans.");
}

// ---- the editor ---------------------------------------------------------------------

TEST(ModeEditorPresenter, ANewModeOpensWithTheDefaults) {
    // Each fresh draft gets a new id, unlike any other draft's or any template's, and is not in
    // editing mode.
    const ModeEditorDraft draft = ModeEditorDraft::seeded(std::nullopt);
    EXPECT_FALSE(draft.isEditing);
    EXPECT_NE(draft.id, ModeEditorDraft::seeded(std::nullopt).id);
    for (const CustomMode& t : CustomMode::templates()) EXPECT_NE(draft.id, t.id());
    const auto list = readings();
    // A fresh draft selects the first of eight swatches and starts as a 50% minimum. Save is off
    // for it. Swatch names read the symbol with dots as spaces, while the tooltip keeps the
    // symbol. There are 8 trigger items (5 sources + 3 readings) and 9 display items (the extra
    // "Same as trigger").
    const ModeEditorState s = ModeEditorPresenter::present(draft, list);
    EXPECT_EQ(s.title, "New Mode");
    EXPECT_FALSE(s.saveEnabled);
    ASSERT_EQ(s.swatches.size(), 8u);
    EXPECT_TRUE(s.swatches[0].selected);
    EXPECT_EQ(s.swatches[0].accessibleName, "gamecontroller fill");
    EXPECT_EQ(s.swatches[7].accessibleName, "chart bar fill");
    EXPECT_EQ(s.swatches[7].toolTip, "chart.bar.fill");
    EXPECT_EQ(s.speedStyleIndex, 0);
    EXPECT_EQ(s.speedWord, "Minimum");
    EXPECT_EQ(s.percentText, "50%");
    EXPECT_EQ(s.sliderAccessibleName, "Minimum speed");
    EXPECT_EQ(s.speedCaption, "Fans never drop below this. They still speed up if your Mac gets hot.");
    EXPECT_EQ(s.triggerItems[std::size_t(s.triggerIndex)].label, "Hottest Sensor");
    EXPECT_EQ(s.displayItems[std::size_t(s.displayIndex)].label, "Same as trigger");
    EXPECT_EQ(s.triggerItems.size(), 8u);
    EXPECT_EQ(s.displayItems.size(), 9u);
    EXPECT_FALSE(draft.drivesMainReadout);
}

TEST(ModeEditorPresenter, EditingKeepsEveryFieldAndTheID) {
    // The symbol is outside the curated set, so no swatch is selected. Fixed 0.125 shows as "13%".
    // The display sensor equals the control sensor but was set explicitly, so the display picker
    // selects its own item rather than "Same as trigger".
    const CustomMode seed(kID, "Render", "not.a.curated.symbol", ModeSpeed::fixed(0.125),
                          ModeSensor::sensor("cpu.avg"), ModeSensor::sensor("cpu.avg"), true);
    ModeEditorDraft draft = ModeEditorDraft::seeded(seed);
    const auto list = readings();
    const ModeEditorState s = ModeEditorPresenter::present(draft, list);
    EXPECT_EQ(s.title, "Edit Mode");
    EXPECT_TRUE(s.saveEnabled);
    for (const auto& swatch : s.swatches) EXPECT_FALSE(swatch.selected) << swatch.symbolName;
    EXPECT_EQ(s.speedWord, "Fixed");
    EXPECT_EQ(s.percentText, "13%");
    EXPECT_EQ(s.sliderAccessibleName, "Fixed speed");
    EXPECT_EQ(s.speedCaption, "Fans hold this speed. They still rise if your Mac overheats.");
    // The display sensor chosen explicitly, though it is the trigger too.
    EXPECT_EQ(s.displayItems[std::size_t(s.displayIndex)].optionID, "mode-sensor.sensor.cpu.avg");
    // Editing without changes gives back a mode equal to the seed, id and every field included.
    EXPECT_EQ(draft.finished(), seed);

    // Switching the style keeps the percentage.
    draft.isFixedSpeed = false;
    // Only the style changes. The 0.125 fraction carries over to the minimum speed.
    EXPECT_EQ(draft.finished().speed(), ModeSpeed::floor(0.125));
}

TEST(ModeEditorPresenter, NamesAreTrimmedAndBlankNamesCannotBeSaved) {
    ModeEditorDraft draft = ModeEditorDraft::seeded(std::nullopt);
    // Empty, space-only, and mixed newline/tab/no-break-space names all fail `canSave`. Whitespace
    // of every shown kind counts as blank.
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral(" \n\t\u00A0 ")}) {
        draft.name = blank;
        EXPECT_FALSE(draft.canSave()) << blank.toStdString();
    }
    // Leading and trailing whitespace, the newline included, is trimmed from the saved name.
    draft.name = QStringLiteral("  Late night\n");
    EXPECT_TRUE(draft.canSave());
    EXPECT_EQ(draft.finished().name, "Late night");
    // The draft keeps 1.4, but the finished mode's speed is clamped to 1.0.
    draft.percentage = 1.4;  // the mode clamps
    EXPECT_EQ(draft.finished().speed(), ModeSpeed::floor(1.0));
}

TEST(ModeEditorPresenter, PickingSensors) {
    ModeEditorDraft draft = ModeEditorDraft::seeded(std::nullopt);
    const auto list = readings();
    ModeEditorPresenter::pickTrigger(draft, "mode-sensor.sensor.cpu.avg", list);
    EXPECT_EQ(draft.controlSensor, ModeSensor::sensor("cpu.avg"));
    // "Same as trigger" maps to no sensor, so as a trigger pick it is ignored and the control
    // sensor stays cpu.avg.
    ModeEditorPresenter::pickTrigger(draft, "mode-sensor.same-as-trigger", list);  // stands for nothing
    EXPECT_EQ(draft.controlSensor, ModeSensor::sensor("cpu.avg"));
    ModeEditorPresenter::pickDisplay(draft, "mode-sensor.sensor.cpu.avg", list);
    EXPECT_EQ(draft.displaySensorChoice, ModeSensor::sensor("cpu.avg"));
    // As a display pick, "Same as trigger" clears the explicit choice, so the finished mode has no
    // display sensor.
    ModeEditorPresenter::pickDisplay(draft, "mode-sensor.same-as-trigger", list);
    EXPECT_EQ(draft.displaySensorChoice, std::nullopt);
    EXPECT_EQ(draft.finished().displaySensor, std::nullopt);
}

// A stored sensor that is not listed today keeps an item of its own, shown as
// chosen, until the user picks another: the picker shows what Save writes.
TEST(ModeEditorPresenter, AStoredSensorNotListedTodayStaysChosen) {
    // Both stored sensors are keys that none of the readings carry.
    const CustomMode seed(kID, "Old", "moon.fill", ModeSpeed::floor(0.3), ModeSensor::sensor("Tgone"),
                          ModeSensor::sensor("Tlost"));
    ModeEditorDraft draft = ModeEditorDraft::seeded(seed);
    const auto list = readings();
    ModeEditorState s = ModeEditorPresenter::present(draft, list);
    // The unlisted trigger gets one extra item appended after the eight listed ones, marked
    // unavailable and selected. The listed eight all stay available.
    ASSERT_EQ(s.triggerItems.size(), 9u);
    EXPECT_EQ(s.triggerIndex, 8);
    EXPECT_EQ(s.triggerItems[8],
              (ModeSensorPickerItem{"mode-sensor.sensor.Tgone", QStringLiteral("Tgone (unavailable)"), false}));
    EXPECT_EQ(s.displayItems[std::size_t(s.displayIndex)].label, "Tlost (unavailable)");
    for (std::size_t i = 0; i < 8; ++i) EXPECT_TRUE(s.triggerItems[i].available);

    // Choosing the item shown again, or renaming, keeps both.
    ModeEditorPresenter::pickTrigger(draft, "mode-sensor.sensor.Tgone", list);
    ModeEditorPresenter::pickDisplay(draft, "mode-sensor.sensor.Tlost", list);
    draft.name = QStringLiteral("Older");
    EXPECT_EQ(draft.finished().controlSensor, ModeSensor::sensor("Tgone"));
    EXPECT_EQ(draft.finished().displaySensor, ModeSensor::sensor("Tlost"));

    // Another pick replaces it, and its item goes.
    ModeEditorPresenter::pickTrigger(draft, "mode-sensor.source.cpuAverage", list);
    s = ModeEditorPresenter::present(draft, list);
    EXPECT_EQ(s.triggerItems.size(), 8u);
    EXPECT_EQ(s.triggerItems[std::size_t(s.triggerIndex)].label, "CPU Core Average");
    EXPECT_EQ(draft.finished().controlSensor, ModeSensor::source(ControlSource::cpuAverage));
}

// ---- the page -------------------------------------------------------------------------

TEST(ModesViewPresenter, StartersFromTheTemplates) {
    // What each starter card should show, in the order of `CustomMode::templates()`.
    struct Expected {
        const char* name;
        const char* speed;
        const char* hint;
    };
    // The hints are compared verbatim, including "a 80".
    const Expected expected[] = {
        {"Gaming", "70% fixed", "Adds a custom mode named Gaming with a 70 percent fixed"},
        {"Recording", "25% minimum", "Adds a custom mode named Recording with a 25 percent minimum"},
        {"Rendering", "80% minimum", "Adds a custom mode named Rendering with a 80 percent minimum"},
    };
    const auto& templates = CustomMode::templates();
    ASSERT_EQ(templates.size(), 3u);
    for (std::size_t i = 0; i < templates.size(); ++i) {
        // The accessible name is "Start from " followed by the template's name, and the symbol is
        // taken from the template.
        const ModeStarterState s = ModesViewPresenter::starter(templates[i]);
        EXPECT_EQ(s.name, expected[i].name);
        EXPECT_EQ(s.speedText, expected[i].speed);
        EXPECT_EQ(s.accessibleName, QStringLiteral("Start from ") + expected[i].name);
        EXPECT_EQ(s.accessibleHint, expected[i].hint);
        EXPECT_EQ(s.symbolName, templates[i].symbolName);

        // Each call gives a new id, unlike the template's and any earlier call's. Every other
        // field is copied from the template.
        const CustomMode made = ModesViewPresenter::modeFromTemplate(templates[i]);
        EXPECT_NE(made.id(), templates[i].id());
        EXPECT_NE(made.id(), ModesViewPresenter::modeFromTemplate(templates[i]).id());
        EXPECT_EQ(made, CustomMode(made.id(), templates[i].name, templates[i].symbolName, templates[i].speed(),
                                   templates[i].controlSensor, templates[i].displaySensor,
                                   templates[i].drivesMainReadout));
    }
}

TEST(ModesViewPresenter, RowsNoticeAndDeleteQuestion) {
    // The first mode has `kID`, so it is the active one. The second has a random id.
    const std::vector<CustomMode> modes = {
        mode(ModeSpeed::fixed(0.7), ModeSensor::source(ControlSource::hottest)),
        CustomMode(Uuid::random(), "Quiet", "moon.fill", ModeSpeed::floor(0.2),
                   ModeSensor::source(ControlSource::hottest))};
    // With and without fans: the fanless notice shows only when there are none. Rows stay listed
    // but cannot engage, and carry the reason as a tooltip.
    for (const bool hasFans : {true, false}) {
        const ModesViewState s =
            ModesViewPresenter::present({.modes = modes, .activeCustomModeID = kID, .hasFans = hasFans});
        EXPECT_EQ(s.showsFanlessNotice, !hasFans);
        ASSERT_EQ(s.rows.size(), 2u);
        EXPECT_FALSE(s.showsEmptyState());
        EXPECT_TRUE(s.rows[0].isActive);
        EXPECT_FALSE(s.rows[1].isActive);
        for (const ModeRowState& row : s.rows) {
            EXPECT_EQ(row.engageEnabled, hasFans);
            EXPECT_EQ(row.engageToolTip, hasFans ? QString() : QStringLiteral("This Mac has no controllable fans."));
        }
    }
    // With no modes the page shows its empty state.
    EXPECT_TRUE(ModesViewPresenter::present({.hasFans = true}).showsEmptyState());

    // The delete question quotes the name in curly quotes. With no mode it quotes nothing.
    EXPECT_EQ(ModesViewPresenter::deleteMessage(modes[0]),
              QStringLiteral("\u201CGaming\u201D will be removed. This can't be undone."));
    EXPECT_EQ(ModesViewPresenter::deleteMessage(std::nullopt),
              QStringLiteral("\u201C\u201D will be removed. This can't be undone."));
    // A new-mode target has the id "new". An edit target uses the mode's id text, so the two never
    // compare equal.
    EXPECT_EQ(ModeEditorTarget::makeNew().id(), "new");
    EXPECT_EQ(ModeEditorTarget::edit(modes[0]).id(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_NE(ModeEditorTarget::edit(modes[0]), ModeEditorTarget::makeNew());
}

}  // namespace
}  // namespace brevanto
