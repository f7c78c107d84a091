// The main window's content as a user meets it: the sidebar and its status
// footer, the stored section followed live, the pages in their frames, the
// window's visibility reported to the engine, and the first-run sheet.
#include "MainWindowTestSupport.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>

#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Theme/EnvironmentValues.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Dashboard/DashboardPage.h"
#include "BrevantoApp/Views/MainWindow/MainSidebar.h"
#include "BrevantoApp/Views/MainWindow/MainViewPresenter.h"
#include "BrevantoApp/Views/MainWindow/PageTransition.h"
#include "BrevantoApp/Views/MainWindow/WindowVisibilityObserver.h"
#include "BrevantoApp/Views/Power/PowerAnalyticsView.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using HelperState = SMCDriverActor::HelperState;

TEST(MainViewPresenterTest, TheFooterOverTheSMCAndHelperStates) {
    struct Case {
        bool smc;
        HelperState helper;
        const char* text;
        bool green;
    };
    const Case cases[] = {
        {true, HelperState::connected(), "Fan control active", true},
        {true, HelperState::requiresApproval(), "Connecting\u2026", false},
        {true, HelperState::notRegistered(), "Connecting\u2026", false},
        {true, HelperState::enabled(), "Connecting\u2026", false},
        {true, HelperState::unavailable("helper handshake failed: x"), "Connecting\u2026", false},
        {false, HelperState::connected(), "Sensors unavailable", false},
        {false, HelperState::notRegistered(), "Sensors unavailable", false},
    };
    for (const Case& c : cases) {
        const SidebarFooterState footer = MainViewPresenter::sidebarFooter(c.smc, c.helper);
        EXPECT_EQ(footer.text, c.text);
        EXPECT_EQ(footer.dot, c.green ? Theme::healthyGreen() : Theme::warningOrange()) << c.text;
    }
}

class MainViewShellTest : public test::MainWindowView {};

TEST_F(MainViewShellTest, TheFooterFollowsTheHelper) {
    start(false);
    open();
    SidebarFooter* footer = view->sidebar()->footer();
    EXPECT_EQ(footer->label()->text(), "Connecting\u2026") << "the SMC is open, the helper is not connected";
    EXPECT_EQ(footer->state().dot, Theme::warningOrange());
    view.reset();
    selection.reset();
    machine.reset();

    start(true);
    open();
    footer = view->sidebar()->footer();
    EXPECT_EQ(footer->label()->text(), "Fan control active");
    EXPECT_EQ(footer->state().dot, Theme::healthyGreen());
    EXPECT_EQ(a11y(footer)->text(QAccessible::Name), "Fan control active");
}

// Whoever writes "selectedSection", the page follows; the sidebar writes the
// lower-case id, and a cleared selection stores "dashboard".
TEST_F(MainViewShellTest, TheStoredSectionIsFollowedLive) {
    start();
    open();
    EXPECT_EQ(view->shownSection(), MainViewSection::dashboard) << "nothing stored yet";
    EXPECT_NE(qobject_cast<DashboardPage*>(view->page()), nullptr);
    SidebarSectionList* list = view->sidebar()->sectionList();
    EXPECT_TRUE(list->sectionItem(MainViewSection::dashboard)->isSelected());

    struct Case {
        const char* stored;
        MainViewSection shown;
    };
    for (const Case c : {Case{"power", MainViewSection::power}, Case{"Sensors", MainViewSection::sensors},
                         Case{"SENSORS", MainViewSection::dashboard}, Case{"modes", MainViewSection::modes},
                         Case{" settings", MainViewSection::dashboard}, Case{"settings", MainViewSection::settings}}) {
        machine->defaults->setString("selectedSection", c.stored);
        settle();
        EXPECT_EQ(view->shownSection(), c.shown) << c.stored;
        EXPECT_TRUE(list->sectionItem(c.shown)->isSelected()) << c.stored;
    }

    // A click on a row stores its id.
    const QRect sensors = list->visualItemRect(list->sectionItem(MainViewSection::sensors));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, sensors.center());
    settle();
    EXPECT_EQ(machine->defaults->string("selectedSection"), "sensors");
    EXPECT_EQ(view->shownSection(), MainViewSection::sensors);
    // The arrow keys move through the sections.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    settle();
    EXPECT_EQ(machine->defaults->string("selectedSection"), "power");
    // Clearing the selection stores "dashboard".
    const QRect power = list->visualItemRect(list->sectionItem(MainViewSection::power));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, power.center());
    settle();
    EXPECT_EQ(machine->defaults->string("selectedSection"), "dashboard");
    EXPECT_EQ(view->shownSection(), MainViewSection::dashboard);
    EXPECT_TRUE(list->sectionItem(MainViewSection::dashboard)->isSelected());

    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    EXPECT_EQ(rows, QStringList({"Dashboard", "Sensors", "Power", "Modes", "Settings"}));
}

// The frames of the pages: the Dashboard and Power scroll in an area as wide
// as the detail column, the others are placed as they are; the page is at
// most 1180 points wide, centred.
TEST_F(MainViewShellTest, PagesSitInTheirFramesAtMost1180PointsWide) {
    start();
    BrevantoMainView::Options options = pagesOfThisBuild();
    options.pages[MainViewSection::sensors] = [](const SceneEnvironment&, QWidget* parent) {
        auto* page = new QWidget(parent);
        page->setAccessibleName("Sensors page");
        return page;
    };
    open(std::move(options), {1700, 800});
    EXPECT_NE(view->pageScrollArea(), nullptr);
    EXPECT_EQ(view->pageScrollArea()->widget(), view->page());
    const QRect detail = view->detailColumn()->rect();
    EXPECT_EQ(view->pageContainer()->width(), detail.width()) << "the scroll area spans the column";
    const QRect page(view->page()->mapTo(view->detailColumn(), QPoint(0, 0)), view->page()->size());
    EXPECT_EQ(page.width(), BrevantoMainView::pageMaximumWidth);
    const QScrollBar* bar = view->pageScrollArea()->verticalScrollBar();
    const int right = detail.width() - (bar->isVisible() ? bar->width() : 0);
    EXPECT_LE(std::abs(page.left() - (right - page.right() - 1)), 1) << "centred";

    selection->select(MainViewSection::sensors);
    settle();
    EXPECT_EQ(view->page()->accessibleName(), "Sensors page");
    EXPECT_EQ(view->pageScrollArea(), nullptr) << "the Sensors page scrolls by itself";
    EXPECT_EQ(view->pageContainer(), view->page());
    EXPECT_EQ(view->page()->width(), BrevantoMainView::pageMaximumWidth);

    selection->select(MainViewSection::power);
    settle();
    ASSERT_NE(view->pageScrollArea(), nullptr);
    EXPECT_NE(qobject_cast<PowerAnalyticsView*>(view->page()), nullptr);
    EXPECT_EQ(view->page()->geometry().topLeft(), QPoint(24, 24));

    EXPECT_GE(view->detailColumn()->minimumWidth(), 560);
    EXPECT_GE(view->detailColumn()->minimumHeight(), 560);
}

// A change of page fades the old one out and brings the new one in, on the
// manual clock; with Reduce Motion it takes 0.15 s.
TEST_F(MainViewShellTest, AChangeOfPageRunsItsTransition) {
    start();
    open();
    selection->select(MainViewSection::modes);
    settle();
    PageTransition* transition = view->pageTransition();
    EXPECT_TRUE(transition->isRunning());
    EXPECT_TRUE(transition->isVisible());
    EXPECT_TRUE(view->page()->isVisible()) << "the new page is live from the start";
    animate(700ms);
    transition->tick();
    EXPECT_FALSE(transition->isRunning());
    EXPECT_FALSE(transition->isVisible());
    EXPECT_EQ(view->pageContainer()->graphicsEffect(), nullptr);

    accessibility_->setReduceMotion(true);
    selection->select(MainViewSection::dashboard);
    settle();
    animate(140ms);
    EXPECT_TRUE(transition->isRunning());
    animate(20ms);
    transition->tick();
    EXPECT_FALSE(transition->isRunning());
}

// Offscreen windows are always exposed; the simulated window services cover
// and uncover the window as another window or workspace would.
TEST_F(MainViewShellTest, TheWindowsVisibilityReachesTheEngine) {
    start();
    open();
    QWindow* window = view->windowHandle();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(engine().mainWindowVisible());
    EXPECT_EQ(view->visibilityObserver()->observedWindow(), window);
    EXPECT_EQ(windows->occlusionObserverCount(), 1u);

    windows->setCovered(*window, true);
    settle();
    EXPECT_FALSE(engine().mainWindowVisible());
    windows->setCovered(*window, false);
    settle();
    EXPECT_TRUE(engine().mainWindowVisible());

    view->showMinimized();
    settle();
    EXPECT_FALSE(engine().mainWindowVisible());
    view->showNormal();
    settle();
    EXPECT_TRUE(engine().mainWindowVisible());
    EXPECT_EQ(windows->occlusionObserverCount(), 1u) << "one registration, however often it showed";

    // Covered when the content goes: the flag returns to true.
    windows->setCovered(*window, true);
    settle();
    ASSERT_FALSE(engine().mainWindowVisible());
    view.reset();
    settle();
    EXPECT_TRUE(engine().mainWindowVisible());
    EXPECT_EQ(windows->occlusionObserverCount(), 0u);
}

TEST_F(MainViewShellTest, TheBackdropIsTheEnginesSceneAndFollowsIt) {
    start();
    open();
    EXPECT_EQ(view->backdrop()->explicitScene(), engine().backdropScene());
    engine().backdropScene.assign(BackdropScene::nebula);
    settle();
    EXPECT_EQ(view->backdrop()->scene(), BackdropScene::nebula);
    EXPECT_EQ(Theme::EnvironmentValues::backdropScene(view->sidebar()), BackdropScene::nebula);
}

// The first-run sheet: shown over the window until the setup is done; however
// it is dismissed, the flag is stored and the next window shows none.
TEST_F(MainViewShellTest, TheFirstRunSheetShowsUntilDismissedOnce) {
    start();
    ASSERT_FALSE(engine().hasCompletedFirstRunSetup());
    std::function<void()> dismiss;
    BrevantoMainView::Options options = pagesOfThisBuild();
    options.firstRun = [&dismiss](const SceneEnvironment&, std::function<void()> close, QWidget* parent) {
        dismiss = std::move(close);
        auto* content = new QWidget(parent);
        content->setMinimumSize(400, 300);
        return content;
    };
    const BrevantoMainView::Options kept = options;
    open(options);
    ASSERT_NE(view->firstRunSheet(), nullptr);
    EXPECT_TRUE(view->firstRunSheet()->isVisible());
    EXPECT_EQ(view->firstRunSheet()->windowModality(), Qt::WindowModal);
    // Dismissed by the system (Escape), not finished: the flag is stored all the same.
    QTest::keyClick(view->firstRunSheet(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(view->firstRunSheet(), nullptr);
    EXPECT_TRUE(engine().hasCompletedFirstRunSetup());
    EXPECT_TRUE(machine->defaults->boolean("com.brevanto.hasCompletedFirstRunSetup"));

    open(kept);
    EXPECT_EQ(view->firstRunSheet(), nullptr) << "never again";
    // Reset: shown again; the wizard's own dismiss closes it.
    engine().hasCompletedFirstRunSetup.assign(false);
    settle();
    ASSERT_NE(view->firstRunSheet(), nullptr);
    dismiss();
    settle();
    EXPECT_EQ(view->firstRunSheet(), nullptr);
    EXPECT_TRUE(engine().hasCompletedFirstRunSetup());
}

}  // namespace
}  // namespace brevanto
