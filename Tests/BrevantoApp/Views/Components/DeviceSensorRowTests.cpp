// The device-sensor row: what it shows for a reading (value, heat colour,
// chevron, graph tint and range, spoken label and hint), and, over the engine
// on the simulated Mac, how it expands and collapses, how its graph follows
// the sensor's history, and how a sensor that stops answering shows.
#include "SimulatedMacViewSupport.h"

#include <QAccessible>
#include <QTest>

#include <limits>
#include <set>

#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Views/Components/DeviceSensorRow.h"
#include "BrevantoApp/Views/Components/MiniGraph.h"
#include "BrevantoApp/Views/Components/RevealBox.h"
#include "BrevantoApp/Views/Components/ShrinkingLabel.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoShared/TemperatureFormat.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using Role = DeviceSensorRow::ValueRole;

DeviceSensorReading reading(std::optional<double> value, std::string name = "SSD") {
    return {"TH0x", std::move(name), "internaldrive.fill", value};
}

TEST(DeviceSensorRowPresentation, WhatAReadingShows) {
    const std::vector<double> history{40, 52.25, 47};
    struct Case {
        const char* name;
        std::optional<double> value;
        bool expanded, tappable, hovering, fahrenheit, precise;
        std::vector<double> history;
        QString valueText;
        Role role;
        double chevronDegrees, chevronOpacity;
        double graphCelsius;  // the graph's tint, as a temperature
        QString minText, maxText;
        QString label, hint;
    };
    const Case cases[] = {
        {"no value", std::nullopt, false, true, false, false, true, {}, "\u2014", Role::none, 0, 0.35, 0, "", "",
         "SSD, no reading", "Double tap to expand history"},
        {"no value, expanded: the last sample tints", std::nullopt, true, true, false, false, true, history,
         "\u2014", Role::none, 90, 0.8, 47, "min 40.0\u00B0C", "max 52.2\u00B0C", "SSD, no reading",
         "Double tap to collapse history"},
        {"no value and no history: the colour of 0 \u00B0C", std::nullopt, true, true, false, false, true, {},
         "\u2014", Role::none, 90, 0.8, 0, "", "", "SSD, no reading", "Double tap to collapse history"},
        {"a value that is not a number is none", std::numeric_limits<double>::quiet_NaN(), false, false, false,
         false, true, {}, "\u2014", Role::none, 0, 0.35, 0, "", "", "SSD, no reading", ""},
        {"exactly 72 \u00B0C is hot", 72.0, false, true, false, false, true, {}, "72.0", Role::heat, 0, 0.35, 72,
         "", "", "SSD, 72.0\u00B0C", "Double tap to expand history"},
        {"just below is primary", 71.99, false, true, true, false, true, {}, "72.0", Role::primary, 0, 0.8, 71.99,
         "", "", "SSD, 72.0\u00B0C", "Double tap to expand history"},
        {"Fahrenheit keeps the Celsius test", 72.0, false, true, false, true, true, {}, "161.6", Role::heat, 0,
         0.35, 72, "", "", "SSD, 161.6\u00B0F", "Double tap to expand history"},
        {"whole degrees in the row, unit in the label", 45.46, true, true, false, false, false, history, "45",
         Role::primary, 90, 0.8, 45.46, "min 40\u00B0C", "max 52\u00B0C", "SSD, 45\u00B0C",
         "Double tap to collapse history"},
        {"a plain row: no chevron, no hover, no hint", 50.0, false, false, true, false, true, {}, "50.0",
         Role::primary, 0, 0.35, 50, "", "", "SSD, 50.0\u00B0C", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = DeviceSensorRow::present(reading(c.value), c.expanded, c.tappable, c.hovering, c.fahrenheit,
                                                c.precise, c.history);
        EXPECT_EQ(p.name, "SSD");
        EXPECT_EQ(p.valueText, c.valueText);
        EXPECT_EQ(p.valueRole, c.role);
        const Theme::AdaptiveColor expectedColor = c.role == Role::heat      ? Theme::thermalTextColor(*c.value)
                                                   : c.role == Role::primary ? Theme::primary()
                                                                             : SystemColor::tertiary();
        EXPECT_EQ(p.valueColor, expectedColor);
        EXPECT_EQ(p.showsChevron, c.tappable);
        EXPECT_EQ(p.isButton, c.tappable);
        EXPECT_EQ(p.chevronDegrees, c.chevronDegrees);
        EXPECT_EQ(p.chevronOpacity, c.chevronOpacity);
        EXPECT_EQ(p.showsGraph, c.expanded);
        if (c.expanded) {
            EXPECT_EQ(p.graphTint, Theme::thermalColor(c.graphCelsius));
        }
        EXPECT_EQ(p.showsRange, !c.minText.isEmpty());
        EXPECT_EQ(p.minText, c.minText);
        EXPECT_EQ(p.maxText, c.maxText);
        EXPECT_EQ(p.accessibilityLabel, c.label);
        EXPECT_EQ(p.accessibilityHint, c.hint);
    }
}

class RowOnTheMac : public test::SimulatedMacView {
protected:
    const DeviceSensorReading& shown(const std::string& id) {
        for (const DeviceSensorReading& r : engine().deviceSensorsDisplay()) {
            if (r.id == id) return r;
        }
        ADD_FAILURE() << "no row " << id;
        static const DeviceSensorReading none;
        return none;
    }
    // A row as the dashboard builds it: it keeps the expanded ids, a tap
    // toggles one, and the row follows the engine's display list.
    DeviceSensorRow* makeRow(const std::string& id, bool tappable = true) {
        DeviceSensorRow::TapAction tap;
        if (tappable) {
            tap = [this, id] {
                if (!expanded.erase(id)) expanded.insert(id);
                rows.at(id)->setExpanded(expanded.contains(id));
            };
        }
        auto* row = new DeviceSensorRow(engine(), shown(id), false, tap);
        rows[id] = row;
        engine().deviceSensorsDisplay.onChange(row, [this, row, id] { row->setReading(shown(id)); });
        row->resize(360, row->sizeHint().height());
        row->show();
        return row;
    }
    void TearDown() override {
        for (auto& [id, row] : rows) delete row;
        rows.clear();
        SimulatedMacView::TearDown();
    }
    QAccessibleInterface* a11y(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

    std::set<std::string> expanded;
    std::map<std::string, DeviceSensorRow*> rows;
};

TEST_F(RowOnTheMac, ExpandsCollapsesAndItsGraphFollowsTheHistory) {
    DeviceSensorRow* row = makeRow("TH0x");
    ASSERT_TRUE(row->reading().value.has_value());
    const auto valueText = [&] {
        return QString::fromStdString(TemperatureFormat::value(*row->reading().value, engine().useFahrenheit(),
                                                               engine().preciseTemperatures()));
    };
    EXPECT_EQ(row->valueLabel()->text(), valueText());
    EXPECT_EQ(row->graph(), nullptr);
    EXPECT_FALSE(row->graphBox()->isVisible());
    EXPECT_EQ(a11y(row)->role(), QAccessible::Button);
    EXPECT_EQ(a11y(row)->childCount(), 0);
    EXPECT_EQ(a11y(row)->text(QAccessible::Description), "Double tap to expand history");
    const int collapsedHeight = row->sizeHint().height();

    // At rest the chevron is drawn in the faint symbol colour itself (3:1 on
    // glass), not faded below it; pointing at the row brightens it to the
    // primary colour at the active opacity.
    EXPECT_EQ(row->chevron()->ink(), SystemColor::tertiaryGlyph().resolve(row));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->isHovering());
    animate(1s);
    EXPECT_NEAR(row->chevron()->opacity(), 0.8, 1e-6);
    EXPECT_EQ(row->chevron()->ink(), Theme::withOpacity(Theme::primary().resolve(row), 0.8));

    // A click expands: a fresh graph of the sensor's history, the range under it.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 12));
    ASSERT_TRUE(row->isExpanded());
    ASSERT_NE(row->graph(), nullptr);
    EXPECT_EQ(row->graph()->samples(), engine().history("TH0x"));
    EXPECT_GE(row->graph()->samples().size(), 2u);
    EXPECT_TRUE(row->minLabel()->text().startsWith("min "));
    EXPECT_TRUE(row->maxLabel()->text().startsWith("max "));
    EXPECT_EQ(a11y(row)->text(QAccessible::Description), "Double tap to collapse history");
    animate(1s);
    row->graphBox()->tick();
    row->chevron()->tick();
    EXPECT_EQ(row->graphBox()->progress(), 1);
    EXPECT_NEAR(row->chevron()->angle(), 90, 1e-6);
    EXPECT_GT(row->sizeHint().height(), collapsedHeight + DeviceSensorRow::graphHeight);

    // The graph follows the history as the loop records it; the value follows the reading.
    const std::size_t before = engine().history("TH0x").size();
    run(3s);
    EXPECT_GT(engine().history("TH0x").size(), before);
    EXPECT_EQ(row->graph()->samples(), engine().history("TH0x"));
    EXPECT_EQ(row->valueLabel()->text(), valueText());
    EXPECT_EQ(a11y(row)->text(QAccessible::Name),
              "SSD, " + QString::fromStdString(TemperatureFormat::display(*row->reading().value, false, true)));

    // The display unit reaches the row and its range at once.
    engine().useFahrenheit.assign(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(row->valueLabel()->text(), valueText());
    EXPECT_TRUE(row->maxLabel()->text().endsWith("\u00B0F"));

    // Another click collapses: the graph fades out, then goes away.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_FALSE(row->isExpanded());
    EXPECT_NE(row->graph(), nullptr);
    animate(1s);
    row->graphBox()->tick();
    EXPECT_EQ(row->graph(), nullptr);
    EXPECT_FALSE(row->graphBox()->isVisible());
    EXPECT_EQ(row->sizeHint().height(), collapsedHeight);

    // From the keyboard, Space taps the row too.
    QTest::keyClick(row, Qt::Key_Space);
    EXPECT_TRUE(row->isExpanded());
}

TEST_F(RowOnTheMac, APlainRowShowsNoChevronAndIgnoresClicks) {
    DeviceSensorRow* row = makeRow("TH0x", false);
    EXPECT_EQ(row->chevron(), nullptr);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(row, &enter);
    EXPECT_FALSE(row->isHovering());
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_FALSE(row->isExpanded());
    EXPECT_EQ(a11y(row)->role(), QAccessible::StaticText);
    EXPECT_EQ(a11y(row)->text(QAccessible::Description), "");
    EXPECT_TRUE(a11y(row)->actionInterface() == nullptr || a11y(row)->actionInterface()->actionNames().isEmpty());
}

TEST_F(RowOnTheMac, ASensorThatStopsAnsweringShowsNoValueAndAStillGraph) {
    DeviceSensorRow* row = makeRow("TH0x");
    row->setExpanded(true);
    expanded.insert("TH0x");
    run(2s);
    const std::vector<double> past = engine().history("TH0x");
    ASSERT_GE(past.size(), 2u);

    // The drive's sensor stops answering; after a while it has no value.
    machine->mac->failKey("TH0x");
    run(6s);
    ASSERT_FALSE(row->reading().value.has_value());
    EXPECT_EQ(row->valueLabel()->text(), "\u2014");
    EXPECT_EQ(row->valueLabel()->color(), SystemColor::tertiary());
    EXPECT_EQ(a11y(row)->text(QAccessible::Name), "SSD, no reading");
    // The graph keeps the past readings, standing still: nothing scrolls or
    // eases as if a reading were live, and no frames run.
    ASSERT_NE(row->graph(), nullptr);
    EXPECT_EQ(row->graph()->samples(), engine().history("TH0x"));
    EXPECT_TRUE(row->graph()->isStill());
    EXPECT_FALSE(row->graph()->isTicking());
    ASSERT_TRUE(row->graph()->lastFrame().has_value());
    EXPECT_EQ(row->graph()->lastFrame()->progress, 0);
    EXPECT_EQ(row->graph()->lastFrame()->newest, engine().history("TH0x").back());
    EXPECT_EQ(row->presentation().graphTint, Theme::thermalColor(engine().history("TH0x").back()));

    // When it answers again the row is live again.
    machine->mac->restoreKey("TH0x");
    run(2s);
    ASSERT_TRUE(row->reading().value.has_value());
    EXPECT_NE(row->valueLabel()->text(), "\u2014");
    EXPECT_FALSE(row->graph()->isStill());
}

}  // namespace
}  // namespace brevanto
