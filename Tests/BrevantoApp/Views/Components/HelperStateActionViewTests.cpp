// The helper-state actions: what each state offers and which action its
// button starts, and the install and approval flows against the simulated
// helper and its service management.
#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/EngineTestSupport.h"
#include "Simulated/HelperSimTestSupport.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QTest>

#include "BrevantoApp/Engine/Tracked.h"
#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/CCActivityIndicator.h"
#include "BrevantoApp/Views/Components/HelperStateActionView.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "Platform/ServiceManagement.h"
#include "Platform/XPC.h"

namespace brevanto {
namespace {

using HelperState = SMCDriverActor::HelperState;

// A helper state the test sets, and a count of the actions asked for.
class SettableHelperState final : public HelperStateActions {
public:
    HelperState helperState() const override { return state; }
    // Forwards the fake's changed signal to the receiver's slot and returns the connection to the
    // caller. Only set() emits it, so assigning state directly before a view is built notifies
    // nothing.
    QMetaObject::Connection onHelperStateChange(const QObject* receiver, std::function<void()> slot) const override {
        return QObject::connect(&signal, &FieldSignal::changed, receiver, std::move(slot));
    }
    // The three actions only count presses and never change the state. A test can then check that
    // pressing alone leaves the view as it was until set() publishes.
    void installHelper() override { ++installs; }
    void openHelperApproval() override { ++approvals; }
    void refreshHelperState() override { ++refreshes; }

    // Replaces the state first, then emits. A connected view sees the new value whenever it reads,
    // but it reads only on a later event-loop turn, hence settle() after each set().
    void set(HelperState next) {
        state = std::move(next);
        emit signal.changed();
    }

    // Defaults to notRegistered. The counters start at zero for each new instance.
    HelperState state = HelperState::notRegistered();
    FieldSignal signal;
    int installs = 0;
    int approvals = 0;
    int refreshes = 0;
};

class HelperActions : public Theme::test::ThemeFixture {
protected:
    // Lets the queued refresh run.
    static void settle() { QCoreApplication::processEvents(); }
};

// Each row gives a state, which of the install button, approve button and connecting row show, and
// the counts after clicking every visible button. For example, "enabled" shows only the connecting
// row, so only Refresh is clicked: refreshes 1, the others 0.
TEST_F(HelperActions, EachStateOffersItsStepAndItsAction) {
    struct Case {
        const char* name;
        HelperState state;
        bool install, approve, connecting;
        int installs, approvals, refreshes;  // after pressing the button offered
    };
    const Case cases[] = {
        {"not registered", HelperState::notRegistered(), true, false, false, 1, 0, 0},
        {"unavailable", HelperState::unavailable("cannot open AppleSMC"), true, false, false, 1, 0, 0},
        {"requires approval", HelperState::requiresApproval(), false, true, false, 0, 1, 0},
        {"enabled", HelperState::enabled(), false, false, true, 0, 0, 1},
        {"connected", HelperState::connected(), false, false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh fake per case, so the counts never carry over between rows.
        auto actions = std::make_shared<SettableHelperState>();
        // Set before the view exists and without emitting, so the view must take the state at
        // construction.
        actions->state = c.state;
        QWidget page;
        auto* layout = new QHBoxLayout(&page);
        auto* view = new HelperStateActionView(actions, true, true, &page);
        layout->addWidget(view);
        // Shown so that isVisible reflects the view's own choices; every child of a hidden page
        // reports false.
        page.show();
        EXPECT_EQ(view->installButton()->isVisible(), c.install) << c.name;
        EXPECT_EQ(view->approveButton()->isVisible(), c.approve) << c.name;
        EXPECT_EQ(view->connectingRow()->isVisible(), c.connecting) << c.name;
        // Connected hides the whole view, not just its buttons.
        EXPECT_EQ(view->isVisible(), c.state.kind() != HelperState::Kind::connected) << c.name;
        // The casts give the list one element type. Refresh counts as visible only while its
        // connecting row is shown.
        for (QPushButton* button : {static_cast<QPushButton*>(view->installButton()),
                                    static_cast<QPushButton*>(view->approveButton()),
                                    static_cast<QPushButton*>(view->refreshButton())}) {
            if (button->isVisible()) QTest::mouseClick(button, Qt::LeftButton);
        }
        EXPECT_EQ(actions->installs, c.installs) << c.name;
        EXPECT_EQ(actions->approvals, c.approvals) << c.name;
        EXPECT_EQ(actions->refreshes, c.refreshes) << c.name;
        // Pressing changes nothing by itself: the state stays until published.
        settle();
        // After the queued work has run, the approve button is still as it was, because the fake's
        // actions publish no state.
        EXPECT_EQ(view->approveButton()->isVisible(), c.approve) << c.name;
    }
}

TEST_F(HelperActions, TextsStylesAndTheConnectingRow) {
    auto actions = std::make_shared<SettableHelperState>();
    // Both flags on, against both off below; texts are checked on one view, styles and the caption
    // row on both.
    HelperStateActionView prominent(actions, true, true);
    HelperStateActionView plain(actions, false, false);
    EXPECT_EQ(prominent.installButton()->text(), QStringLiteral("Install fan-control helper"));
    EXPECT_EQ(prominent.approveButton()->text(), QStringLiteral("Approve in System Settings"));
    EXPECT_EQ(prominent.refreshButton()->text(), QStringLiteral("Refresh"));
    EXPECT_TRUE(prominent.installButton()->isProminent());
    EXPECT_TRUE(prominent.approveButton()->isProminent());
    // Refresh stays plain even when the flags ask for prominent buttons.
    EXPECT_FALSE(prominent.refreshButton()->isProminent());  // never prominent
    EXPECT_FALSE(plain.installButton()->isProminent());
    EXPECT_FALSE(plain.approveButton()->isProminent());

    ASSERT_NE(prominent.connectingCaption(), nullptr);
    EXPECT_EQ(prominent.connectingCaption()->text(), QString::fromUtf8("Connecting\u2026"));
    // The static_cast relies on the row's layout being a QHBoxLayout; the item reads below depend
    // on that.
    const auto* withCaption = static_cast<QHBoxLayout*>(prominent.connectingRow()->layout());
    EXPECT_EQ(withCaption->spacing(), HelperStateActionView::spacingWithCaption);
    // Indicator, caption, flexible space, Refresh.
    ASSERT_EQ(withCaption->count(), 4);
    // Slot 1, between the indicator and the spacer, holds the caption.
    EXPECT_EQ(withCaption->itemAt(0)->widget(), prominent.progressIndicator());
    EXPECT_NE(withCaption->itemAt(2)->spacerItem(), nullptr);
    EXPECT_EQ(withCaption->itemAt(3)->widget(), prominent.refreshButton());

    EXPECT_EQ(plain.connectingCaption(), nullptr);
    const auto* without = static_cast<QHBoxLayout*>(plain.connectingRow()->layout());
    EXPECT_EQ(without->spacing(), HelperStateActionView::spacingWithoutCaption);
    // Two items only: the row without a caption is shorter than the four-item row above.
    EXPECT_EQ(without->count(), 2);
}

TEST_F(HelperActions, ConnectedTakesNoRoomAndAChangeIsReadOnceOnTheNextTurn) {
    auto actions = std::make_shared<SettableHelperState>();
    actions->state = HelperState::connected();
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* above = new QLabel(QStringLiteral("above"));
    // Built without a parent; addWidget below reparents it into the page.
    auto* view = new HelperStateActionView(actions, false, false);
    auto* below = new QLabel(QStringLiteral("below"));
    column->addWidget(above);
    column->addWidget(view);
    column->addWidget(below);
    page.show();
    EXPECT_FALSE(view->isVisible());
    // The gap between the labels while the hidden view sits between them. geometry().bottom() is y
    // + height − 1, so the value is one more than the pixel spacing; only equality is compared
    // later.
    const int gapWhileConnected = below->y() - above->geometry().bottom();

    // set() emits synchronously, yet the view is still hidden right after it.
    actions->set(HelperState::enabled());
    EXPECT_FALSE(view->isVisible());  // read on the next turn, not inside the signal
    // Two changes before one settle: the view reads only the latest, requiresApproval, so
    // enabled's connecting row never appears.
    actions->set(HelperState::requiresApproval());
    settle();
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->approveButton()->isVisible());
    EXPECT_FALSE(view->connectingRow()->isVisible());

    actions->set(HelperState::connected());
    settle();
    EXPECT_FALSE(view->isVisible());
    // Forces the column to lay out now, so the label positions reflect the hidden view before they
    // are compared.
    page.layout()->activate();
    EXPECT_EQ(below->y() - above->geometry().bottom(), gapWhileConnected);

    // A view its page hid stays hidden whatever the state.
    actions->set(HelperState::notRegistered());
    settle();
    EXPECT_TRUE(view->isVisible());
    // Hidden from outside: the connected-then-notRegistered round trip below would otherwise have
    // shown it again.
    view->hide();
    actions->set(HelperState::connected());
    settle();
    actions->set(HelperState::notRegistered());
    settle();
    EXPECT_FALSE(view->isVisible());
}

// ---- against the simulated helper -------------------------------------------------------

// An engine whose driver talks to the simulated helper and its service
// management, installed as the process's backends while the world lives.
class SimulatedHelperWorld {
public:
    SimulatedHelperWorld(sim::SimulatedHelperOptions options, bool withSMC)
        : helper(sim::SimulatedHelper::start(fans, clock, std::move(options))) {
        helper.install();
        test::EngineRig::Options rigOptions;
        rigOptions.withSMC = withSMC;
        rig = std::make_unique<test::EngineRig>(rigOptions);
    }
    ~SimulatedHelperWorld() {
        // The engine goes first; its tasks still under way hold the driver,
        // whose SMC connection must close before the rig's SMC goes.
        rig->engine.reset();
        // Waits until the rig holds the only reference to the driver, meaning every engine task
        // has released it. A timeout fails the expectation, but teardown carries on.
        EXPECT_TRUE(test::pumpUntil([this] { return rig->driver.use_count() == 1; }));
        // Rig before uninstall, the reverse of construction.
        rig.reset();
        sim::SimulatedHelper::uninstall();
    }

    // Two dereferences: the unique_ptr, then the rig, which yields the engine.
    BrevantoEngine& engine() { return **rig; }
    HelperState state() { return engine().helperState(); }

    // Waits until the engine publishes `expected`, then lets the views read it.
    bool publishes(const HelperState& expected) {
        const bool reached = test::pumpUntil([&] { return state() == expected; });
        // Runs any queued view update even when pumpUntil timed out, so the view's visibility
        // matches what was published.
        QCoreApplication::processEvents();
        return reached;
    }
    // Asks for the state as the control paths do.
    bool refreshTo(const HelperState& expected) {
        engine().refreshHelperState();
        return publishes(expected);
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<test::RecordingFans> fans = std::make_shared<test::RecordingFans>();
    sim::SimulatedHelper helper;
    std::unique_ptr<test::EngineRig> rig;
};

TEST_F(HelperActions, InstallThenApproveThenConnectAgainstTheSimulatedHelper) {
    sim::SimulatedHelperOptions options;
    options.approvalRequired = true;
    options.initialStatus = SMAppServiceStatus::notRegistered;
    // Approval is required and nothing is registered, so install is expected to lead to
    // requiresApproval rather than connected.
    SimulatedHelperWorld world(options, true);
    HelperStateActionView view(world.engine(), true, true);
    view.show();
    // The first refresh must publish notRegistered before the button check means anything.
    ASSERT_TRUE(world.refreshTo(HelperState::notRegistered()));
    EXPECT_TRUE(view.installButton()->isVisible());

    QTest::mouseClick(view.installButton(), Qt::LeftButton);
    ASSERT_TRUE(world.publishes(HelperState::requiresApproval()));
    // Exactly one registration for one click.
    EXPECT_EQ(world.helper.serviceManagement->registerCount(), 1);
    EXPECT_TRUE(view.approveButton()->isVisible());
    EXPECT_FALSE(view.installButton()->isVisible());

    // Approving opens the Login Items settings (where the user approves) and
    // publishes nothing: the state is learnt by a later refresh.
    const auto generation = world.engine().helperStateGeneration();
    // The generation was read before the click, so an unchanged value below proves nothing was
    // published, not even the same state again.
    QTest::mouseClick(view.approveButton(), Qt::LeftButton);
    // Pumped for, since the click alone need not have opened the settings yet.
    ASSERT_TRUE(test::pumpUntil([&] { return world.helper.serviceManagement->loginItemsOpenCount() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(world.state(), HelperState::requiresApproval());
    EXPECT_EQ(world.engine().helperStateGeneration(), generation);
    EXPECT_TRUE(view.approveButton()->isVisible());

    // The next refresh reaches connected, and the view hides itself.
    ASSERT_TRUE(world.refreshTo(HelperState::connected()));
    EXPECT_FALSE(view.isVisible());
}

TEST_F(HelperActions, WithoutTheSMCTheHelperIsUnavailableAndInstallRegisters) {
    sim::SimulatedHelperOptions options;
    options.initialStatus = SMAppServiceStatus::notRegistered;
    // Built without the SMC, so the refresh publishes unavailable with the SMC reason, and install
    // is still offered.
    SimulatedHelperWorld world(options, false);
    HelperStateActionView view(world.engine(), false, false);
    view.show();
    ASSERT_TRUE(world.refreshTo(HelperState::unavailable("cannot open AppleSMC")));
    EXPECT_TRUE(view.installButton()->isVisible());
    QTest::mouseClick(view.installButton(), Qt::LeftButton);
    // Registration is awaited by pumping rather than checked right after the click.
    EXPECT_TRUE(test::pumpUntil([&] { return world.helper.serviceManagement->registerCount() == 1; }));
}

TEST_F(HelperActions, AnEnabledHelperConnectsAndTheViewStepsAside) {
    sim::SimulatedHelperOptions options;
    options.initialStatus = SMAppServiceStatus::enabled;
    SimulatedHelperWorld world(options, true);
    HelperStateActionView view(world.engine(), false, true);
    view.show();
    // The service starts enabled, but until a refresh publishes, the view still offers install.
    EXPECT_TRUE(view.installButton()->isVisible());  // nothing known yet
    ASSERT_TRUE(world.refreshTo(HelperState::connected()));
    EXPECT_FALSE(view.isVisible());
}

}  // namespace
}  // namespace brevanto
