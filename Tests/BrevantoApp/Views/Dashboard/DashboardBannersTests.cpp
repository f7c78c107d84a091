// The Dashboard's banners over the real engine: the helper banner's words,
// colour and step for every helper state with the SMC open and closed, the
// states the simulated Mac and its helper reach by themselves, and the
// overheat banner, whose dismissal leaves the alerts manager as it was.
#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/LoopMachine.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>

#include "BrevantoApp/Engine/Tracked.h"
#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/CCModuleCard.h"
#include "BrevantoApp/Views/Components/CCSpinningSymbol.h"
#include "BrevantoApp/Views/Components/CrossFadeLabel.h"
#include "BrevantoApp/Views/Components/HelperStateActionView.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Dashboard/HelperBanner.h"
#include "BrevantoApp/Views/Dashboard/OverheatAlertBanner.h"
#include "BrevantoShared/HelperConstants.h"
#include "Platform/XPC.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using HelperState = SMCDriverActor::HelperState;

class BannersOnTheMac : public Theme::test::ThemeFixture {
protected:
    void TearDown() override {
        page.reset();
        machine.reset();
        ThemeFixture::TearDown();
    }
    void make(bool withSMC, bool withHelper, const std::function<void(sim::SimulatedHelperOptions&)>& options = {}) {
        machine = std::make_unique<test::LoopMachine>(withSMC, withHelper, "laptop-two-fans", options);
    }
    BrevantoEngine& engine() { return *machine->engine; }
    void run(Duration d) {
        for (Duration t{0}; t < d; t += 100ms) {
            machine->advance(100ms);
            QCoreApplication::processEvents();
        }
    }
    // `widget` on a page above a label, shown.
    template <class W>
    W* show(W* widget) {
        page = std::make_unique<QWidget>();
        page->resize(640, 400);
        auto* column = new QVBoxLayout(page.get());
        column->addWidget(widget);
        column->addStretch(1);
        page->show();
        QCoreApplication::processEvents();
        return widget;
    }
    void settle() { QCoreApplication::processEvents(); }
    void animate(Duration d) { clock_->advance(d); }

    std::unique_ptr<test::LoopMachine> machine;
    std::unique_ptr<QWidget> page;
};

TEST_F(BannersOnTheMac, TheHelperBannerForEveryStateWithTheSMCOpenAndClosed) {
    make(true, false);
    auto* banner = show(new HelperBanner(engine()));
    HelperStateActionView* actions = banner->actions();
    struct Case {
        const char* name;
        HelperState state;
        bool smc;
        bool shown;
        const char* title;
        bool install, approve, connecting;
    };
    const Case cases[] = {
        {"not registered", HelperState::notRegistered(), true, true, "Fan control needs the helper installed", true,
         false, false},
        {"requires approval", HelperState::requiresApproval(), true, true, "Fan control needs approval", false, true,
         false},
        {"enabled", HelperState::enabled(), true, true, "Connecting to the fan-control helper\u2026", false, false,
         true},
        {"a failed registration", HelperState::unavailable("register failed: denied"), true, true,
         "Fan-control helper unavailable: register failed: denied", true, false, false},
        {"connected", HelperState::connected(), true, false, "Fan control active", false, false, false},
        {"the SMC closed", HelperState::unavailable("cannot open AppleSMC"), false, true,
         "SMC unavailable: cannot open AppleSMC", true, false, false},
        {"not registered, SMC closed", HelperState::notRegistered(), false, true, "SMC unavailable", true, false,
         false},
        {"requires approval, SMC closed", HelperState::requiresApproval(), false, true, "SMC unavailable", false,
         true, false},
        {"enabled, SMC closed", HelperState::enabled(), false, true, "SMC unavailable", false, false, true},
        {"connected, SMC closed", HelperState::connected(), false, false, "Fan control active", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackedTestAccess::assign(engine().helperState, c.state);
        TrackedTestAccess::assign(engine().smcAvailable, c.smc);
        settle();
        EXPECT_EQ(banner->isVisible(), c.shown);
        EXPECT_EQ(banner->presentation().title, c.title);
        EXPECT_EQ(banner->presentation().tint, helperStatusWording(c.state, c.smc).tint);
        EXPECT_EQ(banner->symbol()->systemName(), "lock.shield.fill");
        // A banner on its way out says nothing new (the sidebar tells the state).
        if (!c.shown) continue;
        EXPECT_EQ(banner->titleLabel()->text(), c.title);
        EXPECT_EQ(banner->subtitleLabel()->text(), helperStatusWording(c.state, c.smc).subtitle);
        EXPECT_EQ(actions->installButton()->isVisible(), c.install);
        EXPECT_EQ(actions->approveButton()->isVisible(), c.approve);
        EXPECT_EQ(actions->connectingRow()->isVisible(), c.connecting);
        EXPECT_EQ(actions->connectingCaption(), nullptr);  // no "Connecting…" beside the spinner
        if (c.install) {
            EXPECT_TRUE(actions->installButton()->isProminent());
        }
    }
}

// Without the SMC the banner says so and still offers the install, as for
// any unavailable helper; pressing it asks the engine again, which finds the
// SMC still closed.
TEST_F(BannersOnTheMac, WithoutTheSMCTheBannerSaysSoAndStillOffersTheInstall) {
    make(false, true);
    machine->startAndSettle();
    ASSERT_TRUE(test::pumpUntil([&] { return engine().helperState() == HelperState::unavailable("cannot open AppleSMC"); }));
    auto* banner = show(new HelperBanner(engine()));
    EXPECT_FALSE(engine().smcAvailable());
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->titleLabel()->text(), "SMC unavailable: cannot open AppleSMC");
    EXPECT_EQ(banner->subtitleLabel()->text(), "Readings and fan control are both unavailable.");
    EXPECT_TRUE(banner->actionArea()->isVisible());
    CCActionButton* install = banner->actions()->installButton();
    ASSERT_TRUE(install->isVisible());
    EXPECT_EQ(install->text(), "Install fan-control helper");
    EXPECT_TRUE(install->isProminent());
    const auto generation = engine().helperStateGeneration();
    QTest::mouseClick(install, Qt::LeftButton);
    EXPECT_EQ(engine().helperStateGeneration(), generation + 1);
    run(1s);
    EXPECT_EQ(engine().helperState(), HelperState::unavailable("cannot open AppleSMC"));
    EXPECT_EQ(banner->titleLabel()->text(), "SMC unavailable: cannot open AppleSMC");
    EXPECT_TRUE(install->isVisible());
}

TEST_F(BannersOnTheMac, AHelperThatFailsItsHandshakeIsAHelperProblemWithReadingsLive) {
    make(true, true, [](sim::SimulatedHelperOptions& options) {
        options.identity = CodeSigningIdentity{true, "com.example.impostor", HelperConstants::teamID()};
    });
    machine->startAndSettle();
    ASSERT_TRUE(test::pumpUntil([&] { return engine().helperState().kind() == HelperState::Kind::unavailable; }));
    run(1s);
    auto* banner = show(new HelperBanner(engine()));
    ASSERT_TRUE(engine().smcAvailable());
    const QString reason = QString::fromStdString(engine().helperState().reason());
    EXPECT_TRUE(reason.startsWith("helper handshake failed: ")) << reason.toStdString();
    EXPECT_EQ(banner->titleLabel()->text(), "Fan-control helper unavailable: " + reason);
    EXPECT_EQ(banner->subtitleLabel()->text(), "Readings are live. Fan control is unavailable.");
    EXPECT_TRUE(banner->actions()->installButton()->isVisible());
}

TEST_F(BannersOnTheMac, InstallingFromTheBannerConnectsAndTheBannerStepsAside) {
    make(true, true, [](sim::SimulatedHelperOptions& options) {
        options.initialStatus = SMAppServiceStatus::notRegistered;
    });
    machine->startAndSettle();
    ASSERT_TRUE(test::pumpUntil([&] { return engine().helperState() == HelperState::notRegistered(); }));
    auto* banner = show(new HelperBanner(engine()));
    EXPECT_EQ(banner->titleLabel()->text(), "Fan control needs the helper installed");
    ASSERT_TRUE(banner->actions()->installButton()->isVisible());
    QTest::mouseClick(banner->actions()->installButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return engine().helperState().isConnected(); }))
        << int(engine().helperState().kind()) << " " << engine().helperState().reason();
    settle();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(machine->helper.serviceManagement->registerCount(), 1);
}

// ---- the overheat banner -------------------------------------------------------------

QPushButton* buttonNamed(QWidget* root, const QString& name) {
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->accessibleName() == name) return button;
    }
    return nullptr;
}

TEST_F(BannersOnTheMac, TheOverheatBannerHoldsTheLatestUndeliveredAlertUntilDismissed) {
    make(true, false);
    AlertsManager& alerts = engine().alerts();
    auto* banner = show(new OverheatAlertBanner(alerts));
    EXPECT_FALSE(banner->isVisible());

    // Not running as the application itself: the alert lands in the banner.
    alerts.update(true, "CPU <b>Die</b>", 95.4);
    settle();
    ASSERT_EQ(alerts.inAppAlert(), std::string("CPU <b>Die</b> is running hot at 95\u00B0C"));
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->messageLabel()->text(), "CPU <b>Die</b> is running hot at 95\u00B0C");
    // Plain text: the markup-like name is shown and spoken as it is.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(banner->messageLabel())->text(QAccessible::Name),
              "CPU <b>Die</b> is running hot at 95\u00B0C");
    animate(2s);
    banner->tick();
    EXPECT_EQ(banner->progress(), 1);

    // A later alert replaces the text in the same banner.
    alerts.updateRule("group.gpu", true, "Brevanto: GPU Hot", "GPU Cluster 1 is running hot at 96\u00B0C");
    settle();
    EXPECT_EQ(banner->messageLabel()->text(), "GPU Cluster 1 is running hot at 96\u00B0C");
    EXPECT_TRUE(banner->isVisible());

    // Dismissed by its spoken name: the text goes, and the banner after its fade.
    QPushButton* dismiss = buttonNamed(banner, "Dismiss overheat alert");
    ASSERT_NE(dismiss, nullptr);
    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_EQ(alerts.inAppAlert(), std::nullopt);
    settle();
    EXPECT_EQ(banner->messageLabel()->text(), "GPU Cluster 1 is running hot at 96\u00B0C");  // while it fades
    animate(2s);
    banner->tick();
    EXPECT_FALSE(banner->isVisible());

    // Nothing else in the manager changed: held conditions stay held, and a
    // new edge within the minute is still dropped.
    EXPECT_TRUE(alerts.authorizationRequested());
    alerts.update(true, "CPU Die", 97);
    alerts.updateRule("group.gpu", true, "Brevanto: GPU Hot", "again");
    alerts.update(false, "CPU Die", 60);
    alerts.update(true, "CPU Die", 97);
    settle();
    EXPECT_EQ(alerts.inAppAlert(), std::nullopt);
    EXPECT_FALSE(banner->isVisible());
    // After the minute the next edge shows again.
    alerts.update(false, "CPU Die", 60);
    machine->clocks.advance(61s);
    alerts.update(true, "CPU Die", 97);
    settle();
    EXPECT_EQ(alerts.inAppAlert(), std::string("CPU Die is running hot at 97\u00B0C"));
    EXPECT_TRUE(banner->isVisible());
}

// A new message in the banner on screen cross-fades with the old one while
// the card's height follows, on the bouncy spring, or in 0.15 s under Reduce
// Motion; a message arriving with the banner appears with it.
TEST_F(BannersOnTheMac, ANewMessageInTheShownBannerCrossFadesAsTheCardResizes) {
    make(true, false);
    AlertsManager& alerts = engine().alerts();
    auto* banner = show(new OverheatAlertBanner(alerts));
    CrossFadeLabel* message = banner->messageLabel();
    const QString longText = QString("Left Fan is commanded to spin but isn't. ").repeated(10);
    // A frame, and the layouts around the card catching up with it.
    const auto frame = [&] {
        message->tick();
        for (int i = 0; i < 4; ++i) settle();
    };
    alerts.setInAppAlert(longText.toStdString());
    settle();
    EXPECT_FALSE(message->isAnimating());
    animate(2s);
    banner->tick();
    frame();
    const int tall = banner->height();

    alerts.setInAppAlert("Hot");
    settle();
    EXPECT_EQ(message->text(), "Hot");
    ASSERT_TRUE(message->isAnimating());
    EXPECT_EQ(message->previousText(), longText);
    animate(150ms);
    frame();
    EXPECT_GT(message->progress(), 0.2);
    EXPECT_LT(message->progress(), 1);
    const int midway = banner->height();
    EXPECT_LT(midway, tall);
    // Still on its way after the Reduce Motion ease would have ended, settled after the spring.
    animate(150ms);
    EXPECT_TRUE(message->isAnimating());
    animate(durationFromSeconds(Theme::bouncy.settlingDuration()));
    frame();
    EXPECT_FALSE(message->isAnimating());
    EXPECT_LT(banner->height(), midway);
    EXPECT_EQ(banner->progress(), 1);

    // Under Reduce Motion the same change takes the short ease.
    accessibility_->setReduceMotion(true);
    alerts.setInAppAlert(longText.toStdString());
    settle();
    ASSERT_TRUE(message->isAnimating());
    animate(75ms);
    EXPECT_GT(message->progress(), 0.2);
    EXPECT_LT(message->progress(), 0.8);
    animate(80ms);
    frame();
    EXPECT_FALSE(message->isAnimating());
    EXPECT_EQ(banner->height(), tall);
}

TEST_F(BannersOnTheMac, UnderReduceMotionTheOverheatBannerFadesWithoutSliding) {
    make(true, false);
    AlertsManager& alerts = engine().alerts();
    auto* banner = show(new OverheatAlertBanner(alerts));
    accessibility_->setReduceMotion(true);
    alerts.setInAppAlert("Hot");
    settle();
    animate(75ms);
    banner->tick();
    EXPECT_GT(banner->progress(), 0);
    EXPECT_LT(banner->progress(), 1);
    EXPECT_EQ(banner->card()->y(), 0);
    animate(80ms);
    banner->tick();
    EXPECT_EQ(banner->progress(), 1);

    // With motion the card moves in from the top edge.
    accessibility_->setReduceMotion(false);
    alerts.dismissInAppAlert();
    settle();
    animate(2s);
    banner->tick();
    ASSERT_FALSE(banner->isVisible());
    alerts.setInAppAlert("Hot again");
    settle();
    animate(60ms);
    banner->tick();
    EXPECT_LT(banner->card()->y(), 0);
}

}  // namespace
}  // namespace brevanto
