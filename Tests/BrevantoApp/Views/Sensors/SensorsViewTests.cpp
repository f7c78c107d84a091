// The Sensors page over the engine on the simulated Mac, used as a user uses
// it: the stored scope, typing a search, pinning and unpinning from a row's
// menu (the pointer's or the keyboard's), expanding Essentials rows, the focus
// ring on the rows the keyboard reaches, and what shows before discovery.
#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/LoopMachine.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "BrevantoApp/Engine/Tracked.h"
#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Components/DeviceSensorRow.h"
#include "BrevantoApp/Views/Components/SegmentedPicker.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/FocusRingTestSupport.h"
#include "BrevantoApp/Views/Sensors/SensorsView.h"
#include "BrevantoApp/Views/WholeTextTestSupport.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;

class SensorsOnTheMac : public Theme::test::ThemeFixture {
protected:
    void TearDown() override {
        view.reset();
        machine.reset();
        ThemeFixture::TearDown();
    }
    void start(bool withSMC = true) {
        machine = std::make_unique<test::LoopMachine>(withSMC, true);
        machine->startAndSettle();
        run(2s);
    }
    BrevantoEngine& engine() { return *machine->engine; }
    void run(Duration d) {
        for (Duration t{0}; t < d; t += 100ms) {
            machine->advance(100ms);
            QCoreApplication::processEvents();
        }
    }
    SensorsView& open() {
        view = std::make_unique<SensorsView>(engine(), defaults);
        view->resize(720, 900);
        view->show();
        QCoreApplication::processEvents();
        return *view;
    }
    static void settle() { QCoreApplication::processEvents(); }
    std::vector<std::string> groupTitles() const {
        std::vector<std::string> titles;
        for (auto* header : view->groupHeaders()) titles.push_back(header->titleLabel()->text().toStdString());
        return titles;
    }
    SensorRow* rowNamed(const QString& name) const {
        for (SensorRow* row : view->rawRows()) {
            if (row->presentation().name == name) return row;
        }
        return nullptr;
    }

    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::unique_ptr<test::LoopMachine> machine;
    std::unique_ptr<SensorsView> view;
};

TEST_F(SensorsOnTheMac, EssentialsFirstThenTheStoredScopeAndASearchOverNamesAndKeys) {
    start();
    SensorsView& page = open();
    EXPECT_EQ(page.windowTitle(), "Sensors");
    EXPECT_EQ(page.searchField()->placeholderText(), "Search all sensors");
    EXPECT_EQ(page.titleLabel()->text(), "Essentials");
    const std::size_t readings = engine().deviceSensorsDisplay().size();
    ASSERT_GT(readings, 4u);
    EXPECT_EQ(page.countLabel()->text(),
              QString::number(qulonglong(readings)) + QString::fromUtf8(" key readings \u00B7 \u00B0C"));
    EXPECT_TRUE(page.essentialsList()->isVisible());
    ASSERT_EQ(page.essentialsRows().size(), readings);

    // Rows expand one at a time, each its own.
    auto rows = page.essentialsRows();
    QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(20, 12));
    settle();
    EXPECT_TRUE(rows[0]->isExpanded());
    QTest::mouseClick(rows[2], Qt::LeftButton, {}, QPoint(20, 12));
    settle();
    EXPECT_FALSE(rows[0]->isExpanded());
    EXPECT_TRUE(rows[2]->isExpanded());

    // "All" is the user's choice, stored.
    QTest::mouseClick(page.scopePicker()->segment(1), Qt::LeftButton);
    settle();
    EXPECT_TRUE(defaults->boolean(SensorsView::showAllKey));
    EXPECT_EQ(page.titleLabel()->text(), "All Sensors");
    EXPECT_TRUE(page.rawList()->isVisible());
    const auto groups = SensorsView::rawGroups(engine().allSensors(), {}, "");
    std::size_t listed = 0;
    for (const auto& g : groups) listed += g.sensors.size();
    EXPECT_EQ(page.rawRows().size(), listed);
    EXPECT_EQ(page.countLabel()->text(),
              QString::number(qulonglong(listed)) + " of " + QString::number(qulonglong(engine().allSensors().size())));
    ASSERT_FALSE(groupTitles().empty());
    EXPECT_EQ(groupTitles().front(), "Temperature");

    // Typing searches all sensors, keys too (in lower case), and hides the scope picker.
    const auto& all = engine().allSensors();
    const auto byKey = std::find_if(all.begin(), all.end(), [](const SMCSensor& s) {
        return s.sensorClass != SensorClass::other && s.name.find(s.key) == std::string::npos;
    });
    ASSERT_NE(byKey, all.end());
    const QString key = QString::fromStdString(byKey->key).toLower();
    const QPoint titleAt = page.titleLabel()->mapTo(&page, QPoint());
    const QPoint listAt = page.rawList()->mapTo(&page, QPoint());
    page.searchField()->setFocus();
    QTest::keyClicks(page.searchField(), key);
    settle();
    EXPECT_FALSE(page.scopePicker()->isVisible());
    // The title and the list stay where they were, once the page has laid
    // itself out again.
    for (int turn = 0; turn < 5; ++turn) settle();
    EXPECT_EQ(page.titleLabel()->mapTo(&page, QPoint()), titleAt);
    EXPECT_EQ(page.rawList()->mapTo(&page, QPoint()), listAt);
    EXPECT_EQ(page.titleLabel()->text(), "All Sensors");
    ASSERT_NE(rowNamed(QString::fromStdString(byKey->name)), nullptr);
    for (SensorRow* row : page.rawRows()) {
        const auto it = std::find_if(all.begin(), all.end(), [&](const SMCSensor& s) {
            return QString::fromStdString(s.name) == row->presentation().name;
        });
        ASSERT_NE(it, all.end());
        EXPECT_TRUE(QString::fromStdString(it->key).contains(key, Qt::CaseInsensitive) ||
                    QString::fromStdString(it->name).contains(key, Qt::CaseInsensitive));
    }
    // Nothing found: the no-results view names the query.
    QTest::keyClicks(page.searchField(), "zzz");
    settle();
    EXPECT_TRUE(page.rawRows().empty());
    EXPECT_TRUE(page.noResultsView()->isVisible());
    EXPECT_EQ(page.noResultsView()->titleLabel()->text(),
              QString::fromUtf8("No Results for \u201C") + key + QString::fromUtf8("zzz\u201D"));
    EXPECT_EQ(page.countLabel()->text(), "0 of " + QString::number(qulonglong(engine().allSensors().size())));

    // Clearing the search returns to the stored scope; Essentials again is stored too.
    page.searchField()->selectAll();
    QTest::keyClick(page.searchField(), Qt::Key_Backspace);
    settle();
    EXPECT_FALSE(page.noResultsView()->isVisible());
    EXPECT_TRUE(page.scopePicker()->isVisible());
    EXPECT_EQ(page.titleLabel()->text(), "All Sensors");
    QTest::mouseClick(page.scopePicker()->segment(0), Qt::LeftButton);
    settle();
    EXPECT_FALSE(defaults->boolean(SensorsView::showAllKey));
    EXPECT_EQ(page.titleLabel()->text(), "Essentials");

    // A new page keeps the stored scope but starts without a search or an expanded row.
    QTest::mouseClick(page.scopePicker()->segment(1), Qt::LeftButton);
    QTest::keyClicks(page.searchField(), "fan");
    settle();
    SensorsView& again = open();
    EXPECT_TRUE(again.showAll());
    EXPECT_TRUE(again.query().isEmpty());
    EXPECT_TRUE(again.searchField()->text().isEmpty());
    EXPECT_EQ(again.expandedSensorID(), std::nullopt);
    EXPECT_EQ(again.titleLabel()->text(), "All Sensors");
}

// Scrolled down the whole list, a search whose matches still fill more than
// the list shows them from the first, its group's heading in sight; so does
// each change of the search. The engine's updates leave the place alone.
TEST_F(SensorsOnTheMac, AChangedSearchShowsItsFirstMatch) {
    start();
    SensorsView& page = open();
    page.resize(720, 500);
    QTest::mouseClick(page.scopePicker()->segment(1), Qt::LeftButton);
    settle();
    QScrollBar* scroll = page.rawList()->verticalScrollBar();
    const auto firstInSight = [&] {
        settle();
        const QWidget* viewport = page.rawList()->viewport();
        const std::vector<SensorGroupHeader*> headers = page.groupHeaders();
        const std::vector<SensorRow*> rows = page.rawRows();
        if (headers.empty() || rows.empty()) return false;
        const QRect sight = viewport->rect();
        return sight.contains(QRect(headers.front()->mapTo(viewport, QPoint()), headers.front()->size())) &&
               sight.contains(QRect(rows.front()->mapTo(viewport, QPoint()), rows.front()->size()));
    };
    // Each search still overflows the list.
    for (const char* typed : {"c", "o", "r"}) {
        SCOPED_TRACE(typed);
        scroll->setValue(scroll->maximum());
        ASSERT_GT(scroll->value(), 0);
        page.searchField()->setFocus();
        QTest::keyClicks(page.searchField(), typed);
        settle();
        ASSERT_GT(scroll->maximum(), 0) << page.query().toStdString();
        EXPECT_EQ(scroll->value(), 0);
        EXPECT_TRUE(firstInSight());
    }
    scroll->setValue(scroll->maximum() / 2);
    const int place = scroll->value();
    run(3s);
    EXPECT_EQ(scroll->value(), place) << "the same search, the same place";
}

TEST_F(SensorsOnTheMac, PinningFromARowsMenuMovesItIntoPinnedAndBack) {
    start();
    defaults->setBoolean(SensorsView::showAllKey, true);
    SensorsView& page = open();
    ASSERT_FALSE(page.rawRows().empty());
    SensorRow* row = page.rawRows().back();
    const QString name = row->presentation().name;
    EXPECT_FALSE(row->presentation().pinned);

    // The row's menu offers "Pin"; choosing it pins the sensor's key and stores the set.
    row->openPinMenu(row->mapToGlobal(QPoint(10, 10)));
    auto* menu = row->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Pin");
    menu->actions()[0]->trigger();
    menu->close();
    settle();
    ASSERT_EQ(engine().pinnedSensorKeys().size(), 1u);
    EXPECT_TRUE(machine->defaults->hasValue("com.brevanto.pinnedSensorKeys"));
    ASSERT_EQ(groupTitles().front(), "Pinned");
    SensorRow* pinned = rowNamed(name);
    ASSERT_NE(pinned, nullptr);
    EXPECT_TRUE(pinned->presentation().pinned);
    EXPECT_EQ(page.rawRows().front(), pinned);
    auto* a11y = QAccessible::queryAccessibleInterface(pinned);
    EXPECT_TRUE(a11y->text(QAccessible::Name).endsWith(", pinned"));
    // The count lists each sensor once.
    std::size_t listed = 0;
    for (const auto& g : page.presentation().groups) listed += g.sensors.size();
    EXPECT_EQ(page.rawRows().size(), listed);

    // A search the pinned sensor does not match hides it everywhere.
    page.setQuery("zz-no-such");
    settle();
    EXPECT_EQ(rowNamed(name), nullptr);
    page.setQuery("");
    settle();

    // Unpinned again through the row's action, as assistive technologies reach it.
    pinned = rowNamed(name);
    ASSERT_NE(pinned, nullptr);
    a11y = QAccessible::queryAccessibleInterface(pinned);
    ASSERT_NE(a11y->actionInterface(), nullptr);
    EXPECT_EQ(a11y->actionInterface()->actionNames(), QStringList{"Unpin"});
    a11y->actionInterface()->doAction("Unpin");
    settle();
    EXPECT_TRUE(engine().pinnedSensorKeys().empty());
    EXPECT_NE(groupTitles().front(), "Pinned");
    EXPECT_FALSE(rowNamed(name)->presentation().pinned);
}

// Shift+F10, as the Menu key does, opens a focused row's pin menu under the
// row, and Return on its entry pins the sensor. The menu closed, the row
// keeps the ring the keyboard gave it; a row a right click focused, its menu
// closed by a click, has none.
TEST_F(SensorsOnTheMac, ShiftF10OrTheMenuKeyOpensARowsMenuAndTheRowKeepsItsRing) {
    start();
    defaults->setBoolean(SensorsView::showAllKey, true);
    SensorsView& page = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    ASSERT_GE(page.rawRows().size(), 4u);
    SensorRow* row = page.rawRows().at(1);
    const QImage plain = test::renderOn(*row, test::ringGround(false));
    row->setFocus(Qt::TabFocusReason);
    const auto openMenu = [&](SensorRow* on, Qt::Key key, Qt::KeyboardModifiers modifiers) -> QMenu* {
        QTest::keyClick(on, key, modifiers);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        return menu;
    };
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}, {"Menu", Qt::Key_Menu, Qt::NoModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        QMenu* menu = openMenu(row, k.key, k.modifiers);
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().front()->text(), "Pin");
        // Under the row, wherever the pointer is.
        EXPECT_NEAR(menu->geometry().top(), row->mapToGlobal(QPoint(0, row->height())).y(), 2);
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        ASSERT_TRUE(row->hasFocus());
        EXPECT_TRUE(test::ringShows(row));
        const QImage ringed = test::renderOn(*row, test::ringGround(false));
        EXPECT_GE(test::weakestColumn(plain, ringed, 8, row->width() - 9, {0, 1}), 3.0);
    }
    // F10 alone is no menu key.
    EXPECT_EQ(openMenu(row, Qt::Key_F10, Qt::NoModifier), nullptr);

    const QString name = row->presentation().name;
    QMenu* menu = openMenu(row, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    settle();
    ASSERT_EQ(engine().pinnedSensorKeys().size(), 1u);
    ASSERT_NE(rowNamed(name), nullptr);
    EXPECT_TRUE(rowNamed(name)->presentation().pinned);

    SensorRow* clicked = page.rawRows().at(3);
    // A right click: its press focuses the row, which the window then asks for its menu.
    const QPoint at(20, clicked->height() / 2);
    QTest::mouseClick(clicked, Qt::RightButton, {}, at);
    QContextMenuEvent ask(QContextMenuEvent::Mouse, at, clicked->mapToGlobal(at));
    QCoreApplication::sendEvent(clicked, &ask);
    ASSERT_TRUE(clicked->hasFocus());
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(-10, menu->height() / 2));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_TRUE(clicked->hasFocus());
    EXPECT_FALSE(test::ringShows(clicked));
}

// Every row the keyboard reaches wears the focus ring: each Essentials row
// in turn with Tab, and the full list's rows with the arrow keys.
TEST_F(SensorsOnTheMac, EveryRowTheKeyboardReachesWearsTheRing) {
    start();
    SensorsView& page = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    const std::vector<DeviceSensorRow*> essentials = page.essentialsRows();
    ASSERT_GT(essentials.size(), 4u);
    std::vector<QImage> plain;
    for (DeviceSensorRow* row : essentials) plain.push_back(test::renderOn(*row, test::ringGround(false)));
    page.scopePicker()->segment(1)->setFocus(Qt::OtherFocusReason);
    std::size_t reached = 0;
    for (int presses = 0; presses < 60 && reached < essentials.size(); ++presses) {
        QTest::keyClick(page.windowHandle(), Qt::Key_Tab);
        settle();
        const auto at = std::find(essentials.begin(), essentials.end(), QApplication::focusWidget());
        if (at == essentials.end()) continue;
        ++reached;
        SCOPED_TRACE((*at)->reading().id);
        EXPECT_TRUE(test::ringShows(*at));
        const QImage ringed = test::renderOn(**at, test::ringGround(false));
        EXPECT_GE(test::weakestColumn(plain[std::size_t(at - essentials.begin())], ringed,
                                      int(DeviceSensorRow::cornerRadius) + 2, (*at)->width() - 3 -
                                      int(DeviceSensorRow::cornerRadius), {0, 1}),
                  3.0);
    }
    EXPECT_EQ(reached, essentials.size()) << "Tab reaches every row";

    QTest::mouseClick(page.scopePicker()->segment(1), Qt::LeftButton);
    settle();
    ASSERT_GE(page.rawRows().size(), 3u);
    page.rawRows().front()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 3; ++i) {
        auto* row = qobject_cast<SensorRow*>(QApplication::focusWidget());
        ASSERT_NE(row, nullptr);
        QTest::keyClick(row, Qt::Key_Down);
        settle();
        auto* next = qobject_cast<SensorRow*>(QApplication::focusWidget());
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next, row);
        EXPECT_TRUE(test::ringShows(next)) << i;
    }
}

TEST_F(SensorsOnTheMac, BeforeDiscoveryThePageSaysWhy) {
    // The moment between the SMC opening and discovery finishing is too short
    // to catch on the running machine: the engine is told so directly.
    machine = std::make_unique<test::LoopMachine>(true, false);
    TrackedTestAccess::assign(engine().smcAvailable, true);
    SensorsView& page = open();
    EXPECT_EQ(page.titleLabel()->text(), "Essentials");
    EXPECT_TRUE(page.emptyView()->isVisible());
    EXPECT_EQ(page.emptyView()->titleLabel()->text(), "No sensors discovered");
    EXPECT_EQ(page.emptyView()->descriptionLabel()->text(), "Discovery hasn't finished yet.");
    view.reset();

    // Without the SMC nothing is ever discovered.
    start(false);
    ASSERT_FALSE(engine().smcAvailable());
    SensorsView& closed = open();
    EXPECT_TRUE(closed.emptyView()->isVisible());
    EXPECT_EQ(closed.emptyView()->descriptionLabel()->text(), "Couldn't open the SMC.");
    EXPECT_TRUE(closed.scopePicker()->isVisible());
}

// A search that finds nothing is quoted whole in the no-results title, also a
// long word without spaces: it breaks inside the word, every character shows
// and nothing runs past the page.
TEST_F(SensorsOnTheMac, ALongSearchWithoutSpacesShowsWholeInTheNoResultsTitle) {
    start();
    SensorsView& page = open();
    const QString query = QStringLiteral("nosuchsensorwithaverylongnamewithoutanyspacesoranybreaksatall") +
                          QStringLiteral("whatsoeverfromstarttoend1234567890");
    page.searchField()->setFocus();
    QTest::keyClicks(page.searchField(), query);
    settle();
    ASSERT_TRUE(page.noResultsView()->isVisible());
    ThemedLabel* title = page.noResultsView()->titleLabel();
    ASSERT_EQ(title->text(), QString::fromUtf8("No Results for \u201C") + query + QString::fromUtf8("\u201D"));
    ASSERT_GT(QFontMetricsF(title->font()).horizontalAdvance(query), title->width()) << "longer than a line";
    EXPECT_GE(title->height(), title->heightForWidth(title->width())) << "every line shows";
    const QRect onView(title->mapTo(page.noResultsView(), QPoint()), title->size());
    EXPECT_TRUE(page.noResultsView()->rect().contains(onView)) << "inside the page";
    EXPECT_NEAR(test::drawnShareOfText(*title), 1.0, 0.03) << "every glyph drawn";
}

// "All" chosen with nothing of a listed class discovered: the page says
// there are no results rather than showing an empty plate.
TEST_F(SensorsOnTheMac, AllWithNothingToListSaysSo) {
    machine = std::make_unique<test::LoopMachine>(true, false);
    TrackedTestAccess::assign(engine().smcAvailable, true);
    TrackedTestAccess::assign(engine().hasDiscoveredSensors, true);
    const SMCSensor mystery{"MSTX", "MSTX", "Mystery", SensorCategory::cpu, 1.5, SensorClass::other, ""};
    TrackedTestAccess::assign(engine().allSensors, std::vector<SMCSensor>{mystery});
    SensorsView& page = open();
    QTest::mouseClick(page.scopePicker()->segment(1), Qt::LeftButton);
    settle();
    EXPECT_EQ(page.titleLabel()->text(), "All Sensors");
    EXPECT_TRUE(page.rawRows().empty());
    EXPECT_TRUE(page.noResultsView()->isVisible());
    EXPECT_EQ(page.noResultsView()->titleLabel()->text(), "No Results");
    EXPECT_EQ(page.noResultsView()->descriptionLabel()->text(), "Check the spelling or try a new search.");
    EXPECT_EQ(page.countLabel()->text(), "0 of 1");
    // Back in Essentials the message goes.
    QTest::mouseClick(page.scopePicker()->segment(0), Qt::LeftButton);
    settle();
    EXPECT_FALSE(page.noResultsView()->isVisible());
}

TEST_F(SensorsOnTheMac, AHiddenPageDoesNoWorkAndCatchesUpWhenShown) {
    start();
    defaults->setBoolean(SensorsView::showAllKey, true);
    SensorsView& page = open();
    ASSERT_FALSE(page.rawRows().empty());
    SensorRow* row = page.rawRows().front();
    const SensorsView::Presentation shown = page.presentation();
    page.hide();
    engine().useFahrenheit.assign(true);
    run(2s);
    EXPECT_EQ(page.presentation(), shown);  // nothing read while hidden
    page.show();
    settle();
    EXPECT_NE(page.presentation(), shown);
    ASSERT_EQ(groupTitles().front(), "Temperature");
    EXPECT_TRUE(row->presentation().valueText.endsWith("\u00B0F"));
}

}  // namespace
}  // namespace brevanto
