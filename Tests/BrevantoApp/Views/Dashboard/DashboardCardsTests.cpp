// The Dashboard's sensor and heat-source cards over the engine on the
// simulated Mac, used as a user uses them: rows that expand one at a time,
// the All Sensors link, the Live and Today periods, the Quit that asks an
// application to quit only when it is the same application, and the focus
// ring on every row Tab reaches.
#include "DashboardTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

#include "BrevantoApp/Engine/Tracked.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Components/DeviceSensorRow.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/SegmentedPicker.h"
#include "BrevantoApp/Views/Components/SensorIconChip.h"
#include "BrevantoApp/Views/Components/ShrinkingLabel.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Dashboard/DashboardSensorCard.h"
#include "BrevantoApp/Views/Dashboard/HeatSourceRow.h"
#include "BrevantoApp/Views/Dashboard/HeatSourcesCard.h"
#include "BrevantoApp/Views/FocusRingTestSupport.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::DashboardOnTheMac;

std::vector<std::string> rowIDs(const DashboardSensorCard& card) {
    std::vector<std::string> ids;
    for (const DeviceSensorRow* row : card.rows()) ids.push_back(row->reading().id);
    return ids;
}

TEST_F(DashboardOnTheMac, TheSensorCardExpandsOneRowAtATimeAndLinksToTheSensorsPage) {
    start();
    DashboardViewState state;
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    SelectedSection section(defaults);
    QWidget& page = showPage();
    auto* layout = new QVBoxLayout(&page);
    auto* card = new DashboardSensorCard(engine(), state, section);
    layout->addWidget(card);
    layout->addStretch(1);
    page.show();
    QCoreApplication::processEvents();

    // The machine's readings in the card's order, with a divider between rows.
    const auto expected = DashboardSensorCard::dashboardSensorReadings(engine().deviceSensorsDisplay());
    ASSERT_GE(expected.size(), 4u);
    std::vector<std::string> expectedIDs;
    for (const auto& r : expected) expectedIDs.push_back(r.id);
    EXPECT_EQ(rowIDs(*card), expectedIDs);
    EXPECT_EQ(card->dividerCount(), expected.size() - 1);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->titleLabel()->text(), "Sensors");

    // A click expands a row; a click on another moves the expansion; a click
    // on the expanded one collapses it.
    const auto rows = card->rows();
    QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(20, 12));
    QCoreApplication::processEvents();
    EXPECT_EQ(state.expandedSensorID(), rows[0]->reading().id);
    EXPECT_TRUE(rows[0]->isExpanded());
    QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(20, 12));
    QCoreApplication::processEvents();
    EXPECT_FALSE(rows[0]->isExpanded());
    EXPECT_TRUE(rows[1]->isExpanded());
    QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(20, 12));
    QCoreApplication::processEvents();
    EXPECT_FALSE(rows[1]->isExpanded());
    EXPECT_EQ(state.expandedSensorID(), std::nullopt);

    // "All Sensors" writes the Sensors page's id, and nothing else.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(card->allSensorsLink())->text(QAccessible::Name), "All Sensors");
    QTest::mouseClick(card->allSensorsLink(), Qt::LeftButton);
    const auto stored = defaults->snapshot();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(defaults->string(SelectedSection::key), "sensors");
    EXPECT_EQ(section.section(), MainViewSection::sensors);
}

TEST_F(DashboardOnTheMac, AnExpandedRowThatLeavesComesBackExpandedAndNoReadingsMeanNoCard) {
    start();
    DashboardViewState state;
    SelectedSection section(std::make_shared<InMemoryUserDefaults>());
    QWidget& page = showPage();
    auto* layout = new QVBoxLayout(&page);
    auto* card = new DashboardSensorCard(engine(), state, section);
    layout->addWidget(card);
    page.show();
    state.toggleSensorExpansion("TB0T");
    QCoreApplication::processEvents();
    const std::vector<DeviceSensorReading> full = engine().deviceSensorsDisplay();

    // The battery's reading leaves the engine's list: its row goes, the
    // expansion stays remembered.
    std::vector<DeviceSensorReading> without;
    std::copy_if(full.begin(), full.end(), std::back_inserter(without),
                 [](const DeviceSensorReading& r) { return r.id != "TB0T"; });
    TrackedTestAccess::assign(engine().deviceSensorsDisplay, without);
    QCoreApplication::processEvents();
    const auto ids = rowIDs(*card);
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "TB0T"), ids.end());
    EXPECT_EQ(card->dividerCount(), ids.size() - 1);
    EXPECT_EQ(state.expandedSensorID(), "TB0T");
    TrackedTestAccess::assign(engine().deviceSensorsDisplay, full);
    QCoreApplication::processEvents();
    const auto back = card->rows();
    const auto battery = std::find_if(back.begin(), back.end(), [](auto* r) { return r->reading().id == "TB0T"; });
    ASSERT_NE(battery, back.end());
    EXPECT_TRUE((*battery)->isExpanded());

    // Only rows the card never shows: no card at all, and it takes no room.
    TrackedTestAccess::assign(engine().deviceSensorsDisplay,
                              std::vector<DeviceSensorReading>{{"cpu.generic", "CPU", "cpu.fill", 50.0},
                                                               {"TW0P", "Wireless", "wifi", 40.0}});
    QCoreApplication::processEvents();
    EXPECT_FALSE(card->isVisible());
    EXPECT_TRUE(card->rows().empty());
    TrackedTestAccess::assign(engine().deviceSensorsDisplay, full);
    QCoreApplication::processEvents();
    EXPECT_TRUE(card->isVisible());
}

// ---- heat sources ---------------------------------------------------------------------

class HeatSourcesOnTheMac : public DashboardOnTheMac {
protected:
    // An application in the workspace and its process in the table.
    std::int32_t launch(std::optional<std::string> bundleID, const std::string& name, const std::string& path,
                        workspace::ActivationPolicy policy = workspace::ActivationPolicy::regular) {
        auto app = sim::SimulatedWorkspace::described(std::move(bundleID), name);
        app.activationPolicy = policy;
        const auto pid = static_cast<std::int32_t>(workspace().launch(app, true));
        table->launch(pid, path);
        return pid;
    }
    void burn(std::int32_t pid, double seconds) {
        table->addCPUTime(pid, std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9)));
    }
    HeatSourceRow* rowNamed(HeatSourcesCard& card, const std::string& name) {
        for (HeatSourceRow* row : card.rows()) {
            if (row->source().name == name) return row;
        }
        return nullptr;
    }
    static void hover(QWidget* w) {
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(w, &enter);
        QCoreApplication::processEvents();
    }
};

TEST_F(HeatSourcesOnTheMac, LiveAndTodayListTheHeaviestApplicationsWithTheirIconsAndShares) {
    const auto mail = launch("com.apple.mail", "Mail", "/Applications/Mail.app/Contents/MacOS/Mail");
    // The browser's helper is listed before the browser itself.
    table->launch(9001, "/Applications/Browser.app/Contents/Frameworks/Browser Helper (Renderer)");
    const auto browser = launch("org.example.browser", "Browser", "/Applications/Browser.app/Contents/MacOS/Browser");
    table->launch(9002, "/usr/sbin/backupd");
    std::vector<std::int32_t> small;
    for (int i = 0; i < 5; ++i) {
        small.push_back(9100 + i);
        table->launch(9100 + i, "/usr/bin/tool" + std::to_string(i));
    }

    DashboardViewState state;
    QWidget& page = showPage();
    auto* layout = new QVBoxLayout(&page);
    auto* card = new HeatSourcesCard(engine(), state);
    layout->addWidget(card);
    layout->addStretch(1);
    page.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(card->titleLabel()->text(), "Heat Sources");
    // Nothing sampled yet: the idle words, and the day's when Today is picked.
    EXPECT_TRUE(card->rows().empty());
    EXPECT_TRUE(card->emptyView()->isVisible());
    EXPECT_EQ(card->emptyTitle()->text(), "Nothing hot right now");
    EXPECT_EQ(card->emptySubtitle()->text(), "CPU usage is idle.");
    QTest::mouseClick(card->periodPicker()->segment(1), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(state.heatSourceMode(), HeatSourceMode::today);
    EXPECT_EQ(card->emptyTitle()->text(), "No activity recorded today");
    EXPECT_EQ(card->emptySubtitle()->text(), "No app has used the CPU today yet.");
    QTest::mouseClick(card->periodPicker()->segment(0), Qt::LeftButton);

    start();
    burn(9001, 4);
    burn(browser, 2);
    burn(mail, 3);
    burn(9002, 1.5);
    for (const auto pid : small) burn(pid, 0.1);
    run(5s);
    ASSERT_EQ(engine().heatSources().size(), 8u);

    // Five rows, the heaviest first, each share as the engine counted it.
    const auto rows = card->rows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(card->dividerCount(), 4u);
    EXPECT_FALSE(card->emptyView()->isVisible());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->source(), engine().heatSources()[i]);
        EXPECT_EQ(rows[i]->percentLabel()->text(), HeatSourceRow::percentText(engine().heatSources()[i].cpuShare));
    }
    EXPECT_EQ(rows[0]->source().name, "Browser");
    EXPECT_EQ(rows[0]->nameLabel()->text(), "Browser");
    EXPECT_EQ(rows[0]->percentLabel()->text(), "55%");
    // The browser's row is its main process: the application's icon, not the chip.
    EXPECT_EQ(rows[0]->source().pid, browser);
    EXPECT_TRUE(rows[0]->appIcon()->isVisible());
    EXPECT_FALSE(rows[0]->chip()->isVisible());
    // A process that is no application shows the CPU chip.
    HeatSourceRow* backup = rowNamed(*card, "backupd");
    ASSERT_NE(backup, nullptr);
    EXPECT_TRUE(backup->chip()->isVisible());
    EXPECT_EQ(backup->chip()->symbol(), "cpu");
    auto* a11y = QAccessible::queryAccessibleInterface(rows[0]);
    EXPECT_EQ(a11y->text(QAccessible::Name), "Browser, 55%");

    // Today holds the day's totals, the same here after one pass.
    QTest::mouseClick(card->periodPicker()->segment(1), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(card->rows().size(), 5u);
    EXPECT_EQ(card->rows()[0]->source(), engine().dailyHeatSources()[0]);

    // A later pass moves the bars; a row keeps its hover while its share changes.
    QTest::mouseClick(card->periodPicker()->segment(0), Qt::LeftButton);
    QCoreApplication::processEvents();
    HeatSourceRow* mailRow = rowNamed(*card, "Mail");
    ASSERT_NE(mailRow, nullptr);
    hover(mailRow);
    const double before = mailRow->shareBar()->target();
    burn(mail, 8);
    burn(9001, 1);
    run(5s);
    ASSERT_EQ(rowNamed(*card, "Mail"), mailRow);
    EXPECT_TRUE(mailRow->isHovering());
    EXPECT_GT(mailRow->shareBar()->target(), before);
    EXPECT_TRUE(mailRow->shareBar()->isAnimating());
    animate(2s);
    EXPECT_DOUBLE_EQ(mailRow->shareBar()->shownFraction(), mailRow->shareBar()->target());
}

TEST_F(HeatSourcesOnTheMac, QuitAsksOnlyTheSameOrdinaryApplicationAndNeverForces) {
    const auto mail = launch("com.apple.mail", "Mail", "/Applications/Mail.app/Contents/MacOS/Mail");
    const auto agent = launch("com.example.sync", "Sync", "/Applications/Sync.app/Contents/MacOS/Sync",
                              workspace::ActivationPolicy::accessory);
    DashboardViewState state;
    QWidget& page = showPage();
    auto* layout = new QVBoxLayout(&page);
    auto* card = new HeatSourcesCard(engine(), state);
    layout->addWidget(card);
    page.show();
    start();
    burn(mail, 3);
    burn(agent, 1);
    run(5s);
    HeatSourceRow* mailRow = rowNamed(*card, "Mail");
    HeatSourceRow* agentRow = rowNamed(*card, "Sync");
    ASSERT_NE(mailRow, nullptr);
    ASSERT_NE(agentRow, nullptr);

    // Only pointing shows Quit, and only for an ordinary application.
    EXPECT_FALSE(mailRow->quitButton()->isVisible());
    hover(agentRow);
    EXPECT_FALSE(agentRow->quitButton()->isVisible());
    hover(mailRow);
    ASSERT_TRUE(mailRow->quitButton()->isVisible());
    auto* a11y = QAccessible::queryAccessibleInterface(mailRow);
    ASSERT_EQ(a11y->childCount(), 1);
    EXPECT_EQ(a11y->child(0)->text(QAccessible::Name), "Quit Mail");
    EXPECT_EQ(mailRow->quitButton()->plainText(), "Quit");

    // The polite request reaches Mail, which quits as an application does.
    QTest::mouseClick(mailRow->quitButton(), Qt::LeftButton);
    EXPECT_EQ(workspace().quitRequests(), (std::vector<std::int64_t>{mail}));
    EXPECT_FALSE(workspace().runningApplication(mail).has_value());
    // Its row stays until the next pass, now without a Quit to offer.
    QCoreApplication::processEvents();
    EXPECT_FALSE(mailRow->quitButton()->isVisible());

    // A process id that now belongs to another application: nothing is asked.
    const auto editor = static_cast<std::int32_t>(workspace().launch("com.example.editor", "Editor"));
    HeatSourceRow stale(HeatSource{"Edit", 0.3, 1, editor}, machine->parts.workspace);
    stale.show();
    hover(&stale);
    ASSERT_TRUE(stale.quitButton()->isVisible());  // an ordinary application runs under the pid
    QTest::mouseClick(stale.quitButton(), Qt::LeftButton);
    EXPECT_EQ(workspace().quitRequests(), (std::vector<std::int64_t>{mail}));
    EXPECT_TRUE(workspace().runningApplication(editor).has_value());
    EXPECT_FALSE(HeatSourceRow::quit(HeatSource{"Editor", 0.3, 1, 0}, workspace()));
}

// Tab goes through the heat-source rows (each with its Quit while the
// keyboard is in it) and the sensor rows, and each row it reaches wears the
// focus ring, solid and 3:1 on the glass along its top edge.
TEST_F(HeatSourcesOnTheMac, EveryRowTabReachesWearsTheRing) {
    const auto mail = launch("com.apple.mail", "Mail", "/Applications/Mail.app/Contents/MacOS/Mail");
    table->launch(9002, "/usr/sbin/backupd");
    DashboardViewState state;
    SelectedSection section(std::make_shared<InMemoryUserDefaults>());
    QWidget& page = showPage();
    auto* layout = new QVBoxLayout(&page);
    auto* heat = new HeatSourcesCard(engine(), state);
    auto* sensors = new DashboardSensorCard(engine(), state, section);
    layout->addWidget(heat);
    layout->addWidget(sensors);
    layout->addStretch(1);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    start();
    burn(mail, 3);
    burn(9002, 1.5);
    run(5s);
    std::vector<QWidget*> rows;
    for (QWidget* row : heat->rows()) rows.push_back(row);
    for (QWidget* row : sensors->rows()) rows.push_back(row);
    ASSERT_GE(rows.size(), 6u);

    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance_->setDark(dark);
        heat->periodPicker()->segment(1)->setFocus(Qt::OtherFocusReason);
        std::vector<QImage> plain;
        for (QWidget* row : rows) plain.push_back(test::renderOn(*row, test::ringGround(dark)));
        std::size_t reached = 0;
        for (int presses = 0; presses < 30 && reached < rows.size(); ++presses) {
            QTest::keyClick(page.windowHandle(), Qt::Key_Tab);
            QCoreApplication::processEvents();
            const auto at = std::find(rows.begin(), rows.end(), QApplication::focusWidget());
            if (at == rows.end()) continue;
            QWidget* row = *at;
            SCOPED_TRACE(QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name).toStdString());
            ++reached;
            const FocusRing* ring = FocusRing::of(row);
            ASSERT_NE(ring, nullptr);
            EXPECT_TRUE(ring->shows());
            const QImage ringed = test::renderOn(*row, test::ringGround(dark));
            const int corner = 10;
            EXPECT_GE(test::weakestColumn(plain[std::size_t(at - rows.begin())], ringed, corner,
                                          row->width() - 1 - corner, {0, 1}),
                      3.0);
        }
        EXPECT_EQ(reached, rows.size()) << "Tab reaches every row";
    }
}

}  // namespace
}  // namespace brevanto
