// The Sensors page's pure steps, as tables, under a German locale (a comma
// decimal must never reach a number text): value texts and symbols of the
// rows, the groups of the full list with pins and searches, the count, and
// what the page shows when.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Sensors/SensorRow.h"
#include "BrevantoApp/Views/Sensors/SensorsView.h"
#include "BrevantoApp/Views/GermanLocaleTest.h"

namespace brevanto {
namespace {

using SensorsTables = test::GermanLocaleTest;

SMCSensor sensor(std::string key, std::string name, SensorClass cls = SensorClass::temperature, double value = 50,
                 SensorCategory category = SensorCategory::cpu) {
    return {key, key, std::move(name), category, value, cls, std::string(cls.unit())};
}

std::vector<std::string> names(const std::vector<SMCSensor>& sensors) {
    std::vector<std::string> out;
    for (const auto& s : sensors) out.push_back(s.name);
    return out;
}

std::vector<std::pair<std::string, std::vector<std::string>>> shape(const std::vector<SensorsView::Group>& groups) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const auto& g : groups) out.emplace_back(g.title.toStdString(), names(g.sensors));
    return out;
}

TEST_F(SensorsTables, ValueTextsByClassWithoutTheLocalesDecimalComma) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        SensorClass cls;
        double value;
        bool fahrenheit, precise;
        const char* text;
    };
    const Case cases[] = {
        {SensorClass::temperature, 48.5, false, true, "48.5\u00B0C"},
        {SensorClass::temperature, 48.5, true, false, "119\u00B0F"},
        {SensorClass::power, 3.14159, false, true, "3.14 W"},
        {SensorClass::voltage, 12, false, true, "12.00 V"},
        {SensorClass::current, 0.005, false, true, "0.01 A"},  // as printf rounds the binary value
        {SensorClass::fan, 949.5, false, true, "950 RPM"},
        {SensorClass::fan, -0.4, false, true, "0 RPM"},
        {SensorClass::fan, 9.2e18, false, true, "9200000000000000000 RPM"},
        {SensorClass::fan, 9223372036854775808.0, false, true, "\u2014"},  // beyond 64 bits
        {SensorClass::fan, -1e19, false, true, "\u2014"},
        {SensorClass::other, 1.005, false, true, "1.00"},
        {SensorClass::temperature, nan, false, true, "\u2014"},
        {SensorClass::power, inf, false, true, "\u2014"},
        {SensorClass::fan, -inf, false, true, "\u2014"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls.rawValue()) + " " + std::to_string(c.value));
        EXPECT_EQ(SensorRow::valueText(sensor("K", "n", c.cls, c.value), c.fahrenheit, c.precise),
                  QString::fromUtf8(c.text));
    }
}

TEST_F(SensorsTables, SymbolsHeatAndSpokenLabels) {
    struct Case {
        SensorClass cls;
        SensorCategory category;
        const char* symbol;
    };
    const Case cases[] = {
        {SensorClass::temperature, SensorCategory::cpu, "cpu"},
        {SensorClass::temperature, SensorCategory::gpu, "memorychip"},
        {SensorClass::temperature, SensorCategory::neuralEngine, "brain"},
        {SensorClass::temperature, SensorCategory::memory, "memorychip"},
        {SensorClass::temperature, SensorCategory::battery, "minus.plus.batteryblock"},
        {SensorClass::temperature, SensorCategory::enclosure, "thermometer.medium"},
        {SensorClass::power, SensorCategory::battery, "bolt.fill"},
        {SensorClass::voltage, SensorCategory::cpu, "powerplug.fill"},
        {SensorClass::current, SensorCategory::cpu, "bolt.horizontal.fill"},
        {SensorClass::fan, SensorCategory::enclosure, "fan.fill"},
        {SensorClass::other, SensorCategory::cpu, "dot.scope"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SensorRow::icon(sensor("K", "n", c.cls, 1, c.category)), c.symbol) << c.symbol;
    }

    // 71.9 °C in the primary colour, 72.0 °C in the heat colour, whatever the unit shown.
    const auto cool = SensorRow::present(sensor("TC0P", "CPU Proximity", SensorClass::temperature, 71.9), false, true, true);
    EXPECT_FALSE(cool.hot);
    EXPECT_EQ(cool.valueColor, Theme::primary());
    EXPECT_EQ(cool.iconColor, SystemColor::secondary());
    const auto hot = SensorRow::present(sensor("TC0P", "CPU Proximity", SensorClass::temperature, 72.0), true, true, true);
    EXPECT_TRUE(hot.hot);
    EXPECT_EQ(hot.valueColor, Theme::thermalTextColor(72.0));
    EXPECT_EQ(hot.iconColor, Theme::thermalTextColor(72.0));
    EXPECT_EQ(hot.accessibilityLabel, "CPU Proximity, 161.6\u00B0F, pinned");
    EXPECT_EQ(hot.pinActionText, "Unpin");
    EXPECT_EQ(cool.pinActionText, "Pin");
    // A hot reading of another class is not a temperature.
    EXPECT_FALSE(SensorRow::present(sensor("F0Ac", "Fan", SensorClass::fan, 5000), false, false, true).hot);
    EXPECT_EQ(SensorRow::accessibilityLabelText("CPU Core 1", "61.5\u00B0C", false), "CPU Core 1, 61.5\u00B0C");
}

TEST_F(SensorsTables, GroupsPinnedFirstThenByClassEachByName) {
    const std::vector<SMCSensor> all{
        sensor("TC1C", "CPU Core 2"),
        sensor("TC0C", "CPU Core 10"),
        sensor("TB0T", "battery", SensorClass::temperature, 30, SensorCategory::battery),
        sensor("TB1T", "Battery", SensorClass::temperature, 31, SensorCategory::battery),
        sensor("TC2C", "CPU"),
        sensor("PSTR", "System Power", SensorClass::power, 12),
        sensor("VD0R", "DC In", SensorClass::voltage, 20),
        sensor("ID0R", "DC In Current", SensorClass::current, 2),
        sensor("F0Ac", "Left Fan", SensorClass::fan, 2400),
        sensor("MSTX", "Mystery", SensorClass::other, 1),
        sensor("TX9Z", "CPU"),  // an equal name keeps the engine's order
    };
    using Shape = std::vector<std::pair<std::string, std::vector<std::string>>>;
    // Nothing pinned: the classes in order, names by code point (so "Battery",
    // "CPU", "battery"; "Core 10" before "Core 2"); other sensors are not listed.
    EXPECT_EQ(shape(SensorsView::rawGroups(all, {}, "")),
              (Shape{{"Temperature", {"Battery", "CPU", "CPU", "CPU Core 10", "CPU Core 2", "battery"}},
                     {"Power", {"System Power"}},
                     {"Voltage", {"DC In"}},
                     {"Current", {"DC In Current"}},
                     {"Fans", {"Left Fan"}}}));
    const auto twins = SensorsView::rawGroups(all, {}, "")[0].sensors;
    EXPECT_EQ(twins[1].key, "TC2C");
    EXPECT_EQ(twins[2].key, "TX9Z");

    // Pinned sensors lead, once; a pinned other sensor shows; a pin with no sensor shows nothing.
    EXPECT_EQ(shape(SensorsView::rawGroups(all, {"MSTX", "F0Ac", "TB0T", "GONE"}, "")),
              (Shape{{"Pinned", {"Left Fan", "Mystery", "battery"}},
                     {"Temperature", {"Battery", "CPU", "CPU", "CPU Core 10", "CPU Core 2"}},
                     {"Power", {"System Power"}},
                     {"Voltage", {"DC In"}},
                     {"Current", {"DC In Current"}}}));

    // A search matches names and keys, in any case, as plain text.
    EXPECT_EQ(shape(SensorsView::rawGroups(all, {}, "tc0")), (Shape{{"Temperature", {"CPU Core 10"}}}));
    EXPECT_EQ(shape(SensorsView::rawGroups(all, {}, "  cpu core ")),
              (Shape{{"Temperature", {"CPU Core 10", "CPU Core 2"}}}));
    // A pinned sensor the search does not match is not shown at all.
    EXPECT_EQ(shape(SensorsView::rawGroups(all, {"F0Ac"}, "dc in")),
              (Shape{{"Voltage", {"DC In"}}, {"Current", {"DC In Current"}}}));
    // Pattern characters are only characters.
    EXPECT_TRUE(SensorsView::rawGroups(all, {}, ".*").empty());
    EXPECT_TRUE(SensorsView::rawGroups(all, {}, "CPU (").empty());
    EXPECT_EQ(shape(SensorsView::rawGroups({sensor("X", "Fan (rear)", SensorClass::fan)}, {}, "(REAR")),
              (Shape{{"Fans", {"Fan (rear)"}}}));

    EXPECT_EQ(names(SensorsView::unpinned(all, {all[1], all[8]})).size(), all.size() - 2);
}

TEST_F(SensorsTables, TheCountAndWhatThePageShows) {
    const std::vector<SMCSensor> all{sensor("TC0C", "CPU Core 1"), sensor("PSTR", "System Power", SensorClass::power),
                                     sensor("MSTX", "Mystery", SensorClass::other)};
    const std::set<std::string> pins;
    SensorsView::Inputs in;
    in.hasDiscoveredSensors = true;
    in.smcAvailable = true;
    in.deviceReadingCount = 14;
    in.allSensors = &all;
    in.pinned = &pins;

    auto p = SensorsView::present(in);
    EXPECT_EQ(p.title, "Essentials");
    EXPECT_EQ(p.countText, "14 key readings \u00B7 \u00B0C");
    EXPECT_EQ(p.content, SensorsView::Content::essentials);
    EXPECT_TRUE(p.showsScopePicker);
    EXPECT_FALSE(p.showsNoResults);

    in.fahrenheit = true;
    in.deviceReadingCount = 0;
    EXPECT_EQ(SensorsView::present(in).countText, "0 key readings \u00B7 \u00B0F");

    in.showAll = true;
    p = SensorsView::present(in);
    EXPECT_EQ(p.title, "All Sensors");
    EXPECT_EQ(p.countText, "2 of 3");  // the other sensor is counted only among all
    EXPECT_EQ(p.content, SensorsView::Content::allSensors);

    // A search shows all sensors whatever the scope, without the picker.
    in.showAll = false;
    in.query = "core";
    p = SensorsView::present(in);
    EXPECT_EQ(p.title, "All Sensors");
    EXPECT_EQ(p.countText, "1 of 3");
    EXPECT_FALSE(p.showsScopePicker);
    // Only spaces: no search.
    in.query = " \t ";
    EXPECT_EQ(SensorsView::present(in).title, "Essentials");
    EXPECT_TRUE(SensorsView::present(in).showsScopePicker);

    // Nothing found: the no-results view, naming the query as typed.
    in.query = " zz<i>";
    p = SensorsView::present(in);
    EXPECT_TRUE(p.groups.empty());
    EXPECT_EQ(p.countText, "0 of 3");
    EXPECT_TRUE(p.showsNoResults);
    EXPECT_EQ(p.noResultsTitle, "No Results for \u201C zz<i>\u201D");
    // An All scope with nothing to list says so too, naming no search.
    const std::vector<SMCSensor> onlyOther{sensor("MSTX", "Mystery", SensorClass::other)};
    in.allSensors = &onlyOther;
    in.query.clear();
    in.showAll = true;
    p = SensorsView::present(in);
    EXPECT_TRUE(p.groups.empty());
    EXPECT_TRUE(p.showsNoResults);
    EXPECT_EQ(p.noResultsTitle, "No Results");
    // Essentials never does, whatever the full list holds.
    in.showAll = false;
    EXPECT_FALSE(SensorsView::present(in).showsNoResults);
    in.showAll = true;

    // Before discovery, the reason by whether the SMC is open; the header stays.
    in.hasDiscoveredSensors = false;
    p = SensorsView::present(in);
    EXPECT_EQ(p.content, SensorsView::Content::notDiscovered);
    EXPECT_EQ(p.emptyTitle, "No sensors discovered");
    EXPECT_EQ(p.emptyDescription, "Discovery hasn't finished yet.");
    EXPECT_EQ(p.title, "All Sensors");
    in.smcAvailable = false;
    EXPECT_EQ(SensorsView::present(in).emptyDescription, "Couldn't open the SMC.");
}

}  // namespace
}  // namespace brevanto
