// Competing fan utilities: the fixed table and its order, and the main
// window's re-check while the SMC is held by another program (a scenario of
// the simulated Mac), on manual clocks.
#include "MainWindowTestSupport.h"

#include <atomic>

#include "BrevantoApp/Views/Dashboard/DashboardFanModule.h"
#include "BrevantoApp/Views/Dashboard/DashboardHost.h"
#include "BrevantoApp/Views/Dashboard/DashboardPage.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/MainWindow/CompetingFanControllers.h"
#include "BrevantoApp/Views/MainWindow/MainSidebar.h"
#include "Platform/Workspace.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;

TEST(CompetingFanControllersTest, TheFirstRowOfTheTableWins) {
    using Set = std::set<std::string>;
    struct Case {
        Set running;
        std::optional<std::string_view> name;
    };
    const Case cases[] = {
        {{"com.bjango.istatmenus6", "com.tunabellysoftware.TGPro"}, "TG Pro"},
        {{"com.crystalidea.macsfancontrol", "com.tunabellysoftware.TGPro"}, "Macs Fan Control"},
        {{"com.bjango.istatmenus"}, "iStat Menus"},
        {{"com.bjango.istatmenus6"}, "iStat Menus"},
        {{"com.tunabellysoftware.tgpro"}, std::nullopt},
        {{"com.apple.finder"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(competingFanControllerName(c.running), c.name);
}

// Counts the looks at the running applications.
class CountingWorkspace final : public workspace::Workspace {
public:
    explicit CountingWorkspace(std::shared_ptr<workspace::Workspace> inner) : inner_(std::move(inner)) {}
    std::vector<workspace::RunningApplication> runningApplications() override {
        ++checks;
        return inner_->runningApplications();
    }
    workspace::ObserverToken addObserver(std::string_view name, workspace::NotificationHandler handler) override {
        return inner_->addObserver(name, std::move(handler));
    }
    void removeObserver(workspace::ObserverToken token) override { inner_->removeObserver(token); }
    std::atomic<int> checks{0};

private:
    std::shared_ptr<workspace::Workspace> inner_;
};

class CompetingFanControllersViewTest : public test::MainWindowView {
protected:
    // TG Pro holds the SMC from the start; it lets go at 30 s.
    void startHeld() {
        start(true, "laptop-two-fans",
              R"(, "events": [{"at": 0, "action": "smcHeldByAnotherProgram"}, {"at": 30, "action": "smcPresent"}],
                 "workspace": {"running": [{"bundleID": "com.apple.finder", "name": "Finder"},
                                           {"bundleID": "com.tunabellysoftware.TGPro", "name": "TG Pro"}]})");
        counting = std::make_shared<CountingWorkspace>(machine->parts.workspace);
        workspace::installWorkspace(counting);
    }
    void TearDown() override {
        workspace::installWorkspace(nullptr);
        MainWindowView::TearDown();
    }
    // The re-check clock and the engine's, moved on together a second at a time.
    void seconds(int n) {
        for (int i = 0; i < n; ++i) {
            recheckClock->advance(1s);
            run(1s);
        }
    }
    std::shared_ptr<CountingWorkspace> counting;
};

TEST_F(CompetingFanControllersViewTest, WhileTheSMCIsHeldTheNameIsCheckedEveryFiveSeconds) {
    startHeld();
    ASSERT_FALSE(engine().smcAvailable());
    open();
    CompetingFanControllerMonitor& monitor = view->competingFanControllers();
    EXPECT_EQ(counting->checks, 1) << "one check as the content appears";
    EXPECT_EQ(monitor.name(), "TG Pro");
    EXPECT_TRUE(monitor.isRechecking());
    EXPECT_EQ(view->sidebar()->footer()->label()->text(), "Sensors unavailable");

    // The Dashboard's fans card names it.
    auto* page = qobject_cast<DashboardPage*>(view->page());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->fanModule()->emptyStateDescription()->text(),
              "Couldn't open the SMC. TG Pro is running and may be holding it. Sensors reconnect automatically once "
              "it quits.");

    seconds(4);
    EXPECT_EQ(counting->checks, 1);
    seconds(1);
    EXPECT_EQ(counting->checks, 2);
    seconds(5);
    EXPECT_EQ(counting->checks, 3);

    // The competitor quits; the next check clears the name.
    machine->parts.workspace->terminateApplication("com.tunabellysoftware.TGPro");
    seconds(5);
    EXPECT_EQ(counting->checks, 4);
    EXPECT_EQ(monitor.name(), std::nullopt);
    EXPECT_EQ(page->fanModule()->emptyStateDescription()->text(), "Couldn't open the SMC. Retrying automatically.");

    // The SMC comes back (the engine reopens it): one check, and the loop ends.
    // The reopen runs off the main thread: on a slow machine it may finish a
    // little after the clock has passed its moment, so each step also waits
    // a moment for it in real time.
    for (int i = 0; i < 40 && !engine().smcAvailable(); ++i) {
        seconds(1);
        test::pumpUntil([&] { return engine().smcAvailable(); }, 100);
    }
    ASSERT_TRUE(engine().smcAvailable());
    settle();
    const int atRecovery = counting->checks;
    EXPECT_FALSE(monitor.isRechecking());
    EXPECT_EQ(recheckClock->waiterCount(), 0u);
    seconds(12);
    EXPECT_EQ(counting->checks, atRecovery) << "nothing runs while the SMC is open";
    ASSERT_TRUE(test::pumpUntil([&] { return engine().helperState().isConnected(); }));
    settle();
    EXPECT_EQ(view->sidebar()->footer()->label()->text(), "Fan control active");
    EXPECT_FALSE(page->fanModule()->emptyState()->isVisible()) << "the gauges are back";
}

TEST_F(CompetingFanControllersViewTest, LosingTheSMCChecksAtOnceAndClosingTheWindowStopsTheChecks) {
    start();
    counting = std::make_shared<CountingWorkspace>(machine->parts.workspace);
    workspace::installWorkspace(counting);
    open();
    EXPECT_EQ(counting->checks, 1);
    EXPECT_FALSE(view->competingFanControllers().isRechecking()) << "the SMC is open: no loop";
    seconds(6);
    EXPECT_EQ(counting->checks, 1);

    // An open connection is never lost on the simulated Mac: the flag is set
    // as the engine would set it (the loop stays parked meanwhile).
    TrackedTestAccess::assign(engine().smcAvailable, false);
    settle();
    EXPECT_EQ(counting->checks, 2) << "the change triggers a check";
    EXPECT_TRUE(view->competingFanControllers().isRechecking());
    recheckClock->advance(5s);
    settle();
    EXPECT_EQ(counting->checks, 3);

    view.reset();  // the window closes
    settle();
    EXPECT_EQ(recheckClock->waiterCount(), 0u);
    recheckClock->advance(10s);
    settle();
    EXPECT_EQ(counting->checks, 3);
}

}  // namespace
}  // namespace brevanto
