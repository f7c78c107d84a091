// The main window from the keyboard, by real key presses on the window: Tab
// goes from the sidebar to the page's own controls and then to the toolbar,
// never stopping on a page's scroll area; the page scrolls to show what Tab
// reaches; and assistive technologies hear of one focused node only, the one
// with the focus.
#include "MainWindowTestSupport.h"

#include <QScrollArea>
#include <QScrollBar>

#include <functional>
#include <vector>

#include "BrevantoApp/Engine/Tracked.h"
#include "BrevantoApp/Views/Components/FanFlowMeter.h"
#include "BrevantoApp/Views/Components/RevealBox.h"
#include "BrevantoApp/Views/Components/SearchField.h"
#include "BrevantoApp/Views/Dashboard/DashboardFanModule.h"
#include "BrevantoApp/Views/Dashboard/DashboardPage.h"
#include "BrevantoApp/Views/Dashboard/DustCycleControl.h"
#include "BrevantoApp/Views/Dashboard/FanControlMode.h"
#include "BrevantoApp/Views/MainWindow/MainSidebar.h"
#include "BrevantoApp/Views/MainWindow/MainToolbar.h"
#include "BrevantoApp/Views/Modes/PlainTextButton.h"
#include "BrevantoApp/Views/Modes/SymbolButton.h"
#include "BrevantoApp/Views/TabOrderTestSupport.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;

class KeyboardFocusTest : public test::MainWindowView {
protected:
    BrevantoMainView* openActive(QSize size = {1100, 760}) {
        open(pagesOfThisBuild(), size);
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return view.get();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(view->windowHandle(), k, modifiers);
        settle();
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    SidebarSectionList* sidebar() const { return view->sidebar()->sectionList(); }
    // A click on the section's row in the sidebar: the page shows, the sidebar has the focus.
    void clickSection(MainViewSection section) {
        const QRect row = sidebar()->visualItemRect(sidebar()->sectionItem(section));
        QTest::mouseClick(sidebar()->viewport(), Qt::LeftButton, {}, row.center());
        settle();
        ASSERT_EQ(view->shownSection(), section);
        ASSERT_EQ(focused(), sidebar());
    }
    // The Tab stops after the sidebar, up to the sidebar again.
    std::vector<QWidget*> tabStopsAfterSidebar() {
        std::vector<QWidget*> stops;
        for (int i = 0; i < 400; ++i) {
            key(Qt::Key_Tab);
            if (focused() == sidebar() || focused() == nullptr) return stops;
            stops.push_back(focused());
        }
        ADD_FAILURE() << "Tab never came back to the sidebar";
        return stops;
    }
    bool ownedByPage(QWidget* w) const {
        return view->pageContainer()->isAncestorOf(w) || w == view->toolbar()->searchField();
    }
    // Every node of the window's accessibility tree that reports the focus.
    std::vector<QAccessibleInterface*> focusedNodes() const {
        std::vector<QAccessibleInterface*> found;
        const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            if (node == nullptr) return;
            if (node->state().focused) found.push_back(node);
            for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
        };
        walk(a11y(view.get()));
        return found;
    }
};

TEST_F(KeyboardFocusTest, TabGoesFromTheSidebarToThePagesControlsThenToTurbo) {
    start();
    openActive({820, 620});
    for (const MainViewSection section :
         {MainViewSection::sensors, MainViewSection::power, MainViewSection::modes, MainViewSection::dashboard}) {
        SCOPED_TRACE(std::string(section.rawValue()));
        clickSection(section);
        const std::vector<QWidget*> stops = tabStopsAfterSidebar();
        ASSERT_GE(stops.size(), 2u);
        EXPECT_TRUE(ownedByPage(stops.front())) << "first: " << qPrintable(a11y(stops.front())->text(QAccessible::Name));
        EXPECT_EQ(stops.back(), view->toolbar()->turboButton()) << "the toolbar after the page";
        for (QWidget* stop : stops) {
            EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(stop), nullptr) << "a scroll area is no stop";
            EXPECT_FALSE(a11y(stop)->text(QAccessible::Name).isEmpty()) << stop->metaObject()->className();
            if (stop != stops.back()) {
                EXPECT_TRUE(ownedByPage(stop)) << stop->metaObject()->className();
            }
        }
        // Shift-Tab from the sidebar goes the other way round, to Turbo.
        key(Qt::Key_Backtab);
        EXPECT_EQ(focused(), view->toolbar()->turboButton());
    }
    // The Sensors page's search field, in the toolbar, is the page's first stop.
    clickSection(MainViewSection::sensors);
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), view->toolbar()->searchField());
}

// Tab walks the Dashboard in reading order, top to bottom and leading to
// trailing, in every state of the fan control, and Shift+Tab walks the same
// stops backwards. The window shows before the engine starts, as at launch:
// the gauges with their Manual sliders, the sensor rows and (later still) the
// heat-source rows are all made after the page.
TEST_F(KeyboardFocusTest, TabFollowsTheDashboardsReadingOrderInEveryFanControlState) {
    prepare();
    openActive({1100, 760});
    startLoop();
    TrackedTestAccess::assign(engine().heatSources,
                              std::vector<HeatSource>{{"Mail", 0.5, 30, 0}, {"Xcode", 0.3, 20, 0}});
    settle();
    auto* page = qobject_cast<DashboardPage*>(view->page());
    ASSERT_NE(page, nullptr);
    DashboardFanModule* fans = page->fanModule();

    struct State {
        const char* name;
        std::function<void()> enter;
        std::vector<QWidget*> expected;  // among the stops
    };
    const std::vector<State> states = {
        {"Automatic", [&] { FanControlMode::select(engine(), FanMode::automatic); },
         {fans->dustCycleControl()->dustButton(), fans->basedOnPicker()}},
        {"Quiet", [&] { FanControlMode::select(engine(), FanMode::silent); }, {fans->basedOnPicker()}},
        {"Balanced", [&] { FanControlMode::select(engine(), FanMode::balanced); }, {fans->basedOnPicker()}},
        {"Max", [&] { FanControlMode::select(engine(), FanMode::max); }, {fans->basedOnPicker()}},
        {"Manual", [&] { FanControlMode::select(engine(), FanMode::manual); },
         {fans->basedOnPicker(), fans->gauge(0)->slider(), fans->gauge(1)->slider()}},
        {"a dust cycle", [&] {
             FanControlMode::select(engine(), FanMode::balanced);
             engine().startDustCycle();
         },
         {fans->dustCycleControl()->cancelButton(), fans->basedOnPicker()}},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        state.enter();
        run(std::chrono::seconds(1));
        // The sliders slide in or out to the end.
        animate(std::chrono::seconds(2));
        for (const int fan : {0, 1}) fans->gauge(fan)->sliderBox()->tick();
        settle();

        clickSection(MainViewSection::dashboard);
        const std::vector<QWidget*> forward = test::walkFocus(view.get(), true);

        ASSERT_GE(forward.size(), 2u);
        EXPECT_EQ(forward.back(), view->toolbar()->turboButton());
        EXPECT_EQ(test::readingOrderBreak(forward, page), "");
        for (QWidget* control : state.expected) {
            EXPECT_NE(std::find(forward.begin(), forward.end(), control), forward.end()) << test::describeControl(control);
        }
        const auto reached = [&](const QString& name) {
            return std::any_of(forward.begin(), forward.end(),
                               [&](QWidget* w) { return a11y(w)->text(QAccessible::Name).startsWith(name); });
        };
        EXPECT_TRUE(reached("Mail")) << "the heat sources";
        EXPECT_TRUE(reached("All Sensors"));

        // Shift+Tab from the sidebar: the same stops, backwards.
        ASSERT_EQ(focused(), sidebar());
        std::vector<QWidget*> backward = test::walkFocus(view.get(), false);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, forward);
    }
}

// The other pages read in order too: Sensors (after its search field in the
// toolbar), Power, and Modes with rows made as modes arrive. One case a page:
// a walk both ways is long under ThreadSanitizer.
class KeyboardFocusPageTest : public KeyboardFocusTest,
                              public ::testing::WithParamInterface<MainViewSection::Value> {};

TEST_P(KeyboardFocusPageTest, TabFollowsThePagesReadingOrder) {
    start();
    openActive({1100, 760});
    for (const CustomMode& mode : CustomMode::templates()) engine().addCustomMode(mode);
    settle();
    clickSection(GetParam());
    const std::vector<QWidget*> forward = test::walkFocus(view.get(), true);
    ASSERT_GE(forward.size(), 2u);
    EXPECT_EQ(forward.back(), view->toolbar()->turboButton());
    EXPECT_EQ(test::readingOrderBreak(forward, view->page()), "");
    std::vector<QWidget*> backward = test::walkFocus(view.get(), false);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);
}

INSTANTIATE_TEST_SUITE_P(EveryOtherPage, KeyboardFocusPageTest,
                         ::testing::Values(MainViewSection::sensors, MainViewSection::power, MainViewSection::modes),
                         [](const ::testing::TestParamInfo<MainViewSection::Value>& info) {
                             return std::string(MainViewSection(info.param).rawValue());
                         });

// Controls a page makes after it is shown (here the row of a mode added
// meanwhile) are stops of the page, before the toolbar.
TEST_F(KeyboardFocusTest, ControlsAddedToAPageLaterComeBeforeTheToolbar) {
    start();
    openActive();
    clickSection(MainViewSection::modes);
    engine().addCustomMode(CustomMode(Uuid::random(), "Late Night", "moon.fill", ModeSpeed::floor(0.3),
                                      ModeSensor::source(ControlSource::hottest)));
    settle();
    clickSection(MainViewSection::modes);
    const std::vector<QWidget*> stops = tabStopsAfterSidebar();
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(stops.back(), view->toolbar()->turboButton());
    const auto late = std::find_if(stops.begin(), stops.end(), [&](QWidget* w) {
        return a11y(w)->text(QAccessible::Name).contains("Late Night");
    });
    ASSERT_NE(late, stops.end()) << "the new row's controls are reached";
    EXPECT_TRUE(ownedByPage(*late));
}

// In a window too low for the Dashboard, Tab brings each control it reaches
// into sight, from the sidebar as well as within the page; the keys a focused
// control leaves alone scroll the page.
TEST_F(KeyboardFocusTest, ThePageScrollsToShowWhatTabReaches) {
    start();
    openActive({820, 620});
    QScrollArea* area = view->pageScrollArea();
    ASSERT_NE(area, nullptr);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const auto inSight = [&](QWidget* w) {
        const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
        return area->viewport()->rect().contains(r);
    };

    // Scrolled to the end with the wheel, then from the sidebar into the page.
    bar->setValue(bar->maximum());
    clickSection(MainViewSection::dashboard);
    key(Qt::Key_Tab);
    ASSERT_TRUE(ownedByPage(focused()));
    EXPECT_TRUE(inSight(focused())) << qPrintable(a11y(focused())->text(QAccessible::Name));
    EXPECT_LT(bar->value(), bar->maximum());

    // Through the whole page, each stop in sight.
    int stops = 0;
    bool scrolledDown = false;
    for (; stops < 200 && focused() != view->toolbar()->turboButton(); ++stops) {
        EXPECT_TRUE(inSight(focused())) << qPrintable(a11y(focused())->text(QAccessible::Name));
        const int was = bar->value();
        key(Qt::Key_Tab);
        scrolledDown = scrolledDown || bar->value() > was;
    }
    EXPECT_TRUE(scrolledDown) << "the page followed the focus down";

    // Page Up and Down, on a control that leaves them alone, scroll the page.
    key(Qt::Key_Backtab);
    ASSERT_TRUE(ownedByPage(focused()));
    const int was = bar->value();
    key(Qt::Key_PageUp);
    EXPECT_LT(bar->value(), was);
    key(Qt::Key_PageDown);
    EXPECT_GT(bar->value(), bar->minimum());
}

// Only the node with the focus reports it: once Tab leaves the sidebar,
// neither the list nor any of its rows claims it, while the shown section's
// row stays selected. Back in the list, the focus is on that row again and
// the arrow keys go on from there.
TEST_F(KeyboardFocusTest, OnlyTheFocusedNodeReportsTheFocus) {
    start();
    openActive();
    clickSection(MainViewSection::power);
    key(Qt::Key_Tab);
    QWidget* control = focused();
    ASSERT_TRUE(ownedByPage(control));

    QAccessibleInterface* list = a11y(sidebar());
    EXPECT_FALSE(list->state().focused);
    ASSERT_EQ(list->childCount(), 5);
    for (int row = 0; row < list->childCount(); ++row) {
        const QAccessibleInterface* item = list->child(row);
        EXPECT_FALSE(item->state().focused) << qPrintable(item->text(QAccessible::Name));
        EXPECT_EQ(bool(item->state().selected), item->text(QAccessible::Name) == "Power")
            << qPrintable(item->text(QAccessible::Name));
    }
    const std::vector<QAccessibleInterface*> nodes = focusedNodes();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes.front()->object(), control);

    // Back to the sidebar: its row of the shown section has the focus.
    key(Qt::Key_Backtab);
    ASSERT_EQ(focused(), sidebar());
    const QAccessibleInterface* power = list->child(int(MainViewSection::power));
    EXPECT_TRUE(power->state().focused);
    for (QAccessibleInterface* node : focusedNodes()) {
        EXPECT_TRUE(node == list || node == power) << qPrintable(node->text(QAccessible::Name));
    }
    key(Qt::Key_Down);
    EXPECT_EQ(view->shownSection(), MainViewSection::modes);
}

// The sidebar shows where the keyboard's focus is: back in the list by
// Shift-Tab, the shown section's row wears the focus ring, and only that row;
// the list taking the focus from a click draws none.
TEST_F(KeyboardFocusTest, TheSidebarRowWearsTheRingWhenTheKeyboardBringsTheFocus) {
    start();
    openActive();
    // The window's opening gave the list the focus: Tab takes it away, so the click gives it back.
    key(Qt::Key_Tab);
    ASSERT_NE(focused(), sidebar());
    clickSection(MainViewSection::sensors);
    const QImage clicked = sidebar()->grab().toImage();
    key(Qt::Key_Tab);
    const QImage away = sidebar()->grab().toImage();
    EXPECT_EQ(clicked, away) << "a click shows no ring";

    key(Qt::Key_Backtab);
    ASSERT_EQ(focused(), sidebar());
    const QImage back = sidebar()->grab().toImage();
    const QRect row = sidebar()->visualItemRect(sidebar()->sectionItem(MainViewSection::sensors))
                          .translated(sidebar()->viewport()->geometry().topLeft());
    QRect changed;
    for (int y = 0; y < back.height(); ++y) {
        for (int x = 0; x < back.width(); ++x) {
            if (back.pixel(x, y) != away.pixel(x, y)) changed |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(changed.isEmpty()) << "the ring is drawn";
    EXPECT_TRUE(row.contains(changed)) << "on the Sensors row only";
}

}  // namespace
}  // namespace brevanto
