// The first-run wizard over the engine on the simulated Mac: Return walks it
// from the welcome to the end and the first run is then done; Skip, Escape
// and any other close end it too; pages come in from the trailing edge (a
// cross-fade under Reduce Motion); the helper page asks afresh on each
// arrival and acts through the engine; the notification page asks the system
// once (not at all under another identity, and an answer after the wizard
// closed is dropped); the login switch shows what the login item did.
#include "BrevantoApp/Views/Components/SimulatedMacViewSupport.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <optional>
#include <vector>

#include "BrevantoApp/Engine/Tracked.h"
#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Views/Components/AccessibilityHidden.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/ErrorMessages.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/ThemedSwitch.h"
#include "BrevantoApp/Views/Wizard/FirstRunWizardView.h"
#include "BrevantoApp/Views/Wizard/GlassCapsuleButton.h"
#include "BrevantoApp/Views/Wizard/PageIndicator.h"
#include "BrevantoApp/Views/Wizard/PageTransitionHost.h"
#include "BrevantoApp/Views/Wizard/SymbolLabel.h"
#include "BrevantoApp/Views/Wizard/WizardIcon.h"
#include "BrevantoShared/HelperConstants.h"
#include "Simulated/SimulatedLoginItem.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using Step = FirstRunWizardView::Step;
using HelperState = SMCDriverActor::HelperState;
constexpr std::string_view kFlag = "com.brevanto.hasCompletedFirstRunSetup";

class WizardOnTheMac : public test::SimulatedMacView {
protected:
    void SetUp() override {
        SimulatedMacView::SetUp();
        previousIdentifier = mainBundleIdentifier();
    }
    void TearDown() override {
        setMainBundleIdentifier(previousIdentifier);
        SimulatedMacView::TearDown();
    }
    std::unique_ptr<FirstRunWizardView> makeWizard() {
        auto wizard = std::make_unique<FirstRunWizardView>(engine(), loginItem, machine->center);
        wizard->open();
        return wizard;
    }
    // Lets a page change (and the engine's answers) finish.
    void settle(FirstRunWizardView& wizard) {
        QCoreApplication::processEvents();
        animate(1s);
        wizard.tick();
        QCoreApplication::processEvents();
    }
    bool stored() const { return machine->defaults->hasValue(kFlag) && machine->defaults->boolean(kFlag); }

    std::shared_ptr<sim::SimulatedLoginItem> loginItem = std::make_shared<sim::SimulatedLoginItem>();
    std::optional<std::string> previousIdentifier;
};

TEST_F(WizardOnTheMac, ReturnWalksFromTheWelcomeToTheEndAndTheFirstRunIsDone) {
    ASSERT_FALSE(engine().hasCompletedFirstRunSetup());
    auto wizard = makeWizard();
    EXPECT_EQ(wizard->size(), QSize(460, 420));
    EXPECT_EQ(wizard->step(), Step::welcome);
    EXPECT_EQ(wizard->titleLabel()->text(), "Welcome to Brevanto");
    EXPECT_EQ(wizard->icon()->symbol(), "fan.fill");
    EXPECT_EQ(wizard->pageIndicator()->current(), 0);
    EXPECT_FALSE(wizard->backButton()->isVisible());
    EXPECT_TRUE(wizard->skipButton()->isVisible());
    EXPECT_EQ(wizard->primaryButton()->text(), "Get Started");

    const struct {
        Step step;
        QString title, primary;
        bool back, skip;
    } walk[] = {
        {Step::helper, "Fan-Control Helper", "Continue", true, true},
        {Step::notifications, "Overheat Alerts", "Continue", true, true},
        {Step::loginItem, "Launch at Login", "Continue", true, true},
        {Step::done, "You're All Set", "Finish", false, false},
    };
    for (const auto& expected : walk) {
        QTest::keyClick(wizard.get(), Qt::Key_Return);
        settle(*wizard);
        EXPECT_EQ(wizard->step(), expected.step);
        EXPECT_EQ(wizard->titleLabel()->text(), expected.title);
        EXPECT_EQ(wizard->primaryButton()->text(), expected.primary);
        EXPECT_TRUE(wizard->primaryButton()->isDefault());
        EXPECT_EQ(wizard->backButton()->isVisible(), expected.back);
        EXPECT_EQ(wizard->skipButton()->isVisible(), expected.skip);
        EXPECT_EQ(wizard->pageIndicator()->current(), int(expected.step));
        EXPECT_TRUE(wizard->isVisible());
    }
    EXPECT_FALSE(engine().hasCompletedFirstRunSetup());
    QTest::keyClick(wizard.get(), Qt::Key_Return);  // Finish
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_TRUE(engine().hasCompletedFirstRunSetup());
    EXPECT_TRUE(stored());
}

TEST_F(WizardOnTheMac, SkipEscapeAndAnyCloseEndTheFirstRun) {
    {
        auto wizard = makeWizard();
        QTest::mouseClick(wizard->skipButton(), Qt::LeftButton);
        EXPECT_FALSE(wizard->isVisible());
        EXPECT_TRUE(engine().hasCompletedFirstRunSetup());
        EXPECT_TRUE(stored());
    }
    engine().hasCompletedFirstRunSetup.assign(false);
    {
        auto wizard = makeWizard();
        QTest::keyClick(wizard.get(), Qt::Key_Return);
        settle(*wizard);
        QTest::keyClick(wizard.get(), Qt::Key_Escape);
        EXPECT_FALSE(wizard->isVisible());
        EXPECT_TRUE(engine().hasCompletedFirstRunSetup());
    }
    engine().hasCompletedFirstRunSetup.assign(false);
    {
        auto wizard = makeWizard();
        wizard->close();  // the window's own close
        EXPECT_TRUE(engine().hasCompletedFirstRunSetup());
    }
    // A wizard made again starts on the welcome.
    EXPECT_EQ(makeWizard()->step(), Step::welcome);
}

TEST_F(WizardOnTheMac, PagesEnterFromTheTrailingEdgeBothWaysAndCrossFadeUnderReduceMotion) {
    auto wizard = makeWizard();
    PageTransitionHost* host = wizard->pageHost();
    QTest::mouseClick(wizard->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(host->isMoving());
    animate(120ms);
    host->tick();
    EXPECT_GT(host->page()->x(), 0);  // the helper page on its way in from the trailing side
    settle(*wizard);
    EXPECT_EQ(host->page()->x(), 0);

    QTest::mouseClick(wizard->backButton(), Qt::LeftButton);
    EXPECT_EQ(wizard->step(), Step::welcome);
    animate(120ms);
    host->tick();
    EXPECT_GT(host->page()->x(), 0);  // going back, the welcome enters from the same side
    settle(*wizard);

    accessibility_->setReduceMotion(true);
    QTest::mouseClick(wizard->primaryButton(), Qt::LeftButton);
    animate(60ms);
    host->tick();
    EXPECT_TRUE(host->isMoving());
    EXPECT_EQ(host->page()->x(), 0);  // only a cross-fade
    animate(100ms);
    host->tick();
    EXPECT_FALSE(host->isMoving());  // in 0.15 s
}

TEST_F(WizardOnTheMac, TheBackdropGivesWayToTheCardColourUnderReduceTransparency) {
    auto wizard = makeWizard();
    auto* backdrop = wizard->findChild<AmbientBackdrop*>();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_TRUE(backdrop->isVisible());
    accessibility_->setReduceTransparency(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(backdrop->isVisible());
    // The icon and the dots are not read; titles, texts and buttons are.
    EXPECT_TRUE(isHiddenFromAccessibility(wizard->icon()));
    EXPECT_TRUE(isHiddenFromAccessibility(wizard->pageIndicator()));
    EXPECT_FALSE(isHiddenFromAccessibility(wizard->titleLabel()));
}

TEST_F(WizardOnTheMac, TheHelperPageAsksOnEachArrivalAndActsThroughTheEngine) {
    auto wizard = makeWizard();
    const auto before = engine().helperStateGeneration();
    wizard->goForward();
    EXPECT_EQ(engine().helperStateGeneration(), before + 1);  // a fresh refresh
    ASSERT_TRUE(test::pumpUntil([&] {
        QCoreApplication::processEvents();
        return wizard->statusLabel() && wizard->statusLabel()->text() == "Connected";
    }));
    EXPECT_FALSE(wizard->bodyButton()->isVisible());
    // The status line reads as the text it shows, not as a layout container.
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(wizard->statusLabel());
    EXPECT_EQ(status->role(), QAccessible::StaticText);
    EXPECT_EQ(status->text(QAccessible::Name), "Connected");

    // The system now wants the helper approved: leaving and coming back asks
    // again (the earlier attempt, overtaken, can no longer publish).
    machine->helper.serviceManagement->setStatus(HelperConstants::daemonPlistName(),
                                                 SMAppServiceStatus::requiresApproval);
    const auto generation = engine().helperStateGeneration();
    wizard->goForward();
    wizard->goBack();
    EXPECT_EQ(engine().helperStateGeneration(), generation + 1);
    ASSERT_TRUE(test::pumpUntil([&] {
        QCoreApplication::processEvents();
        return wizard->statusLabel()->text() == "Needs approval in System Settings";
    }));
    ASSERT_TRUE(wizard->bodyButton()->isVisible());
    EXPECT_EQ(wizard->bodyButton()->text(), "Open System Settings");
    EXPECT_TRUE(wizard->noteLabel()->isVisible());
    EXPECT_FALSE(wizard->bodyButton()->autoDefault());  // Return still continues
    QTest::mouseClick(wizard->bodyButton(), Qt::LeftButton);
    EXPECT_TRUE(test::pumpUntil([&] { return machine->helper.serviceManagement->loginItemsOpenCount() == 1; }));

    TrackedTestAccess::assign(engine().helperState, HelperState::unavailable("cannot open AppleSMC"));
    QCoreApplication::processEvents();
    EXPECT_EQ(wizard->statusLabel()->text(), "Unavailable");
    EXPECT_FALSE(wizard->bodyButton()->isVisible());
    EXPECT_EQ(wizard->noteLabel()->text(), "cannot open AppleSMC");
    EXPECT_EQ(wizard->noteLabel()->textFormat(), Qt::PlainText);

}

// The plain orange fades into light glass: the approval warning's words are
// drawn in the warning text colour, its symbol in the warning symbol orange,
// and an unavailable helper's words in the warning text colour too.
TEST_F(WizardOnTheMac, HelperWarningsAreDrawnInTheWarningColours) {
    machine->helper.serviceManagement->setStatus(HelperConstants::daemonPlistName(),
                                                 SMAppServiceStatus::requiresApproval);
    auto wizard = makeWizard();
    wizard->goForward();
    settle(*wizard);
    ASSERT_TRUE(test::pumpUntil([&] {
        QCoreApplication::processEvents();
        return wizard->statusLabel() && wizard->statusLabel()->text() == "Needs approval in System Settings";
    }));
    SymbolLabel* status = wizard->statusLabel();
    const int side = status->height();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance_->setDark(dark);
        const QImage image = status->grab().toImage();
        const QRect symbol(0, 0, side, status->height());
        const QRect words(side + SymbolLabel::spacing, 0, status->width(), status->height());
        EXPECT_TRUE(Theme::test::inkNear(Theme::test::dominantInk(image, words),
                                         Theme::warningTextColor().resolve(dark)));
        EXPECT_TRUE(Theme::test::inkNear(Theme::test::dominantInk(image, symbol),
                                         Theme::warningGlyphColor().resolve(dark)));
    }
    appearance_->setDark(false);

    TrackedTestAccess::assign(engine().helperState, HelperState::unavailable("cannot open AppleSMC"));
    QCoreApplication::processEvents();
    ASSERT_EQ(status->text(), "Unavailable");
    const QImage image = status->grab().toImage();
    EXPECT_TRUE(Theme::test::inkNear(
        Theme::test::dominantInk(image, QRect(side + SymbolLabel::spacing, 0, status->width(), status->height())),
        Theme::warningTextColor().light));
    EXPECT_EQ(wizard->noteLabel()->color(), Theme::warningTextColor());
}

TEST_F(WizardOnTheMac, NotificationsAreAskedForOnlyUnderTheApplicationsOwnIdentity) {
    setMainBundleIdentifier(std::string("org.example.other"));
    auto wizard = makeWizard();
    wizard->goForward();
    wizard->goForward();
    settle(*wizard);
    ASSERT_EQ(wizard->step(), Step::notifications);
    EXPECT_EQ(wizard->bodyButton()->text(), "Enable Notifications");
    EXPECT_TRUE(wizard->thresholdsLabel()->isVisible());
    EXPECT_EQ(wizard->thresholdsLabel()->text(),
              QString::fromUtf8("Set per-sensor-group thresholds anytime in Settings \u2192 Alerts."));
    QTest::mouseClick(wizard->bodyButton(), Qt::LeftButton);
    EXPECT_FALSE(wizard->bodyButton()->isVisible());
    EXPECT_EQ(wizard->statusLabel()->text(), "Notifications not enabled");
    EXPECT_TRUE(wizard->noteLabel()->isVisible());
    EXPECT_TRUE(machine->center->authorizationRequests().empty());

    setMainBundleIdentifier(std::string("com.brevanto.app"));
    auto second = makeWizard();
    second->goForward();
    second->goForward();
    QTest::mouseClick(second->bodyButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return second->notificationsRequested(); }));
    EXPECT_TRUE(second->notificationsGranted());
    EXPECT_EQ(second->statusLabel()->text(), "Notifications enabled");
    EXPECT_FALSE(second->noteLabel()->isVisible());
    EXPECT_TRUE(second->thresholdsLabel()->isVisible());
    NotificationAuthorizationOptions alertAndSound;
    alertAndSound.alert = true;
    alertAndSound.sound = true;
    ASSERT_EQ(machine->center->authorizationRequests().size(), 1u);
    EXPECT_EQ(machine->center->authorizationRequests().front(), alertAndSound);
    // Back to the page: the answer, not the button.
    second->goForward();
    second->goBack();
    EXPECT_EQ(second->statusLabel()->text(), "Notifications enabled");
    EXPECT_FALSE(second->bodyButton()->isVisible());
}

TEST_F(WizardOnTheMac, AnAnswerAfterTheWizardClosedIsDropped) {
    setMainBundleIdentifier(std::string("com.brevanto.app"));
    machine->center->holdAnswers();
    auto wizard = makeWizard();
    wizard->goForward();
    wizard->goForward();
    wizard->requestNotifications();
    ASSERT_TRUE(test::pumpUntil([&] { return machine->center->authorizationRequests().size() == 1; }));
    wizard->reject();  // closed while the system asks, and gone
    EXPECT_TRUE(engine().hasCompletedFirstRunSetup());
    wizard.reset();
    machine->center->releaseAnswers();
    test::pumpBriefly();  // the answer finds no wizard and is dropped
}

TEST_F(WizardOnTheMac, TheLoginSwitchShowsWhatTheLoginItemDid) {
    loginItem->setStatus(LoginItemStatus::enabled);
    auto wizard = makeWizard();  // the switch starts from the status at creation
    loginItem->setStatus(LoginItemStatus::notRegistered);
    for (int i = 0; i < 3; ++i) wizard->goForward();
    settle(*wizard);
    ASSERT_EQ(wizard->step(), Step::loginItem);
    ThemedSwitch* toggle = wizard->loginSwitch();
    EXPECT_EQ(toggle->text(), "Start at login");
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_FALSE(wizard->errorLabel()->isVisible());

    QTest::mouseClick(toggle, Qt::LeftButton);  // off
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(loginItem->calls().back(), sim::SimulatedLoginItem::Call::unregisterItem);

    loginItem->setRegisterFailure(LoginItemErrors::fileError("\"/x/autostart\" cannot be created: Permission denied"));
    QTest::mouseClick(toggle, Qt::LeftButton);  // on, but it fails
    EXPECT_FALSE(toggle->isChecked());          // set back to what the service reports
    EXPECT_FALSE(wizard->loginItemEnabled());
    ASSERT_TRUE(wizard->errorLabel()->isVisible());
    EXPECT_EQ(wizard->errorLabel()->text(), ErrorMessages::loginItemOnFailed());

    // Leaving and returning keeps the switch and the error.
    wizard->goBack();
    wizard->goForward();
    EXPECT_FALSE(wizard->loginSwitch()->isChecked());
    EXPECT_TRUE(wizard->errorLabel()->isVisible());

    loginItem->setRegisterFailure(std::nullopt);
    QTest::mouseClick(wizard->loginSwitch(), Qt::LeftButton);
    EXPECT_TRUE(wizard->loginSwitch()->isChecked());
    EXPECT_EQ(loginItem->status(), LoginItemStatus::enabled);
    EXPECT_FALSE(wizard->errorLabel()->isVisible());
}

// Every login-item failure the switch can meet: one plain sentence under it,
// never the error's domain, code or path, which go to the log.
TEST_F(WizardOnTheMac, ALoginItemFailureShowsAPlainSentenceAndLogsTheDetails) {
    using ErrorMessages::loginItemOffFailed, ErrorMessages::loginItemOnFailed;
    using ErrorMessages::loginItemUnavailableOff, ErrorMessages::loginItemUnavailableOn;
    struct Case {
        const char* name;
        bool turnOn;
        PlatformError error;
        QString sentence;
        std::vector<std::string> details;  // in the log, not on the screen
    };
    const Case cases[] = {
        {"an autostart folder that cannot be made", true,
         LoginItemErrors::fileError("\"/home/u/.config/autostart\" cannot be created: Permission denied"),
         loginItemOnFailed(), {"/home/u/.config/autostart", "Permission denied", "BrevantoLoginItemErrorDomain error 2"}},
        {"an entry that cannot be removed", false,
         LoginItemErrors::fileError("\"/home/u/.config/autostart/com.brevanto.app.desktop\" cannot be removed: "
                                    "Read-only file system"),
         loginItemOffFailed(), {"/home/u/.config/autostart/com.brevanto.app.desktop", "BrevantoLoginItemErrorDomain error 2"}},
        {"no login items on this system, turning on", true, LoginItemErrors::unavailable(), loginItemUnavailableOn(),
         {"BrevantoLoginItemErrorDomain error 1"}},
        {"no login items on this system, turning off", false, LoginItemErrors::unavailable(),
         loginItemUnavailableOff(), {"BrevantoLoginItemErrorDomain error 1"}},
        {"an error with only the platform's generic description", true, PlatformError("NSPOSIXErrorDomain", 13),
         loginItemOnFailed(), {"NSPOSIXErrorDomain error 13"}},
    };
    auto wizard = makeWizard();
    for (int i = 0; i < 3; ++i) wizard->goForward();
    settle(*wizard);
    ASSERT_EQ(wizard->step(), Step::loginItem);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Start from the other side so the click asks for the change.
        loginItem->setRegisterFailure(std::nullopt);
        loginItem->setUnregisterFailure(std::nullopt);
        wizard->setLoginItem(!c.turnOn);
        ASSERT_FALSE(wizard->errorLabel()->isVisible());
        (c.turnOn ? loginItem->setRegisterFailure(c.error) : loginItem->setUnregisterFailure(c.error));
        ScopedLogCapture log;
        QTest::mouseClick(wizard->loginSwitch(), Qt::LeftButton);
        EXPECT_EQ(wizard->loginSwitch()->isChecked(), !c.turnOn);
        ASSERT_TRUE(wizard->errorLabel()->isVisible());
        const QString shown = wizard->errorLabel()->text();
        EXPECT_EQ(shown, c.sentence);
        EXPECT_FALSE(shown.contains('/'));
        for (const std::string& detail : c.details) {
            EXPECT_FALSE(shown.contains(QString::fromStdString(detail))) << detail;
            EXPECT_TRUE(log.sink().contains(detail)) << detail;
        }
        const auto messages = log.sink().messages();
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                [](const std::string& m) { return m.find("login item") != std::string::npos; }),
                  1);  // logged once
    }
}

// The helper page's reason for an unavailable helper, reached through the
// simulated helper's faults: a refused registration and an enabled daemon
// that is not running. The engine keeps the details; the page says what to do.
TEST_F(WizardOnTheMac, AnUnavailableHelperIsExplainedInAPlainSentence) {
    auto& serviceManagement = *machine->helper.serviceManagement;
    const std::string plist = HelperConstants::daemonPlistName();
    serviceManagement.setStatus(plist, SMAppServiceStatus::notRegistered);
    serviceManagement.setRegistrationFailure(ServiceManagementErrors::operationNotPermitted());
    ScopedLogCapture log;
    auto wizard = makeWizard();
    wizard->goForward();
    ASSERT_TRUE(test::pumpUntil([&] {
        QCoreApplication::processEvents();
        return wizard->statusLabel() && wizard->statusLabel()->text() == "Not installed yet";
    }));
    // The daemon is not running, so the handshake failed on the way here;
    // the log says so once, with the error's domain and code.
    EXPECT_TRUE(log.sink().contains("helper handshake failed: Couldn\u2019t communicate with a helper application. "
                                    "(NSCocoaErrorDomain error 4099)"))
        << ::testing::PrintToString(log.sink().messages());
    QTest::mouseClick(wizard->bodyButton(), Qt::LeftButton);  // "Install Helper"
    ASSERT_TRUE(test::pumpUntil([&] {
        QCoreApplication::processEvents();
        return wizard->statusLabel()->text() == "Unavailable";
    }));
    EXPECT_EQ(engine().helperState().reason(), "register failed: Operation not permitted");
    EXPECT_EQ(wizard->noteLabel()->text(), ErrorMessages::helperRegisterFailed());
    EXPECT_TRUE(
        log.sink().contains("SMAppService register failed: Operation not permitted (SMAppServiceErrorDomain error 1)"));

    // Registered and enabled, but the daemon is not running: the handshake
    // fails, and the engine keeps the platform's description.
    serviceManagement.setRegistrationFailure(std::nullopt);
    serviceManagement.setStatus(plist, SMAppServiceStatus::enabled);
    machine->helper.daemon->setLoaded(false);
    wizard->goForward();
    wizard->goBack();
    ASSERT_TRUE(test::pumpUntil([&] {
        QCoreApplication::processEvents();
        return engine().helperState().reason().starts_with("helper handshake failed: ");
    })) << engine().helperState().reason();
    QCoreApplication::processEvents();
    EXPECT_EQ(wizard->statusLabel()->text(), "Unavailable");
    EXPECT_EQ(wizard->noteLabel()->text(), ErrorMessages::helperHandshakeFailed());
}

// A notification request that fails is a refusal on the page, with no error
// text; its details go to the log.
TEST_F(WizardOnTheMac, AFailedNotificationRequestIsARefusalAndLogsTheDetails) {
    setMainBundleIdentifier(std::string("com.brevanto.app"));
    machine->center->setAnswer(SimulatedNotificationCenter::Answer::fail,
                               PlatformError("UNErrorDomain", 1, "Notifications are not allowed for this application"));
    auto wizard = makeWizard();
    wizard->goForward();
    wizard->goForward();
    ScopedLogCapture log;
    QTest::mouseClick(wizard->bodyButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return wizard->notificationsRequested(); }));
    EXPECT_FALSE(wizard->notificationsGranted());
    EXPECT_EQ(wizard->statusLabel()->text(), "Notifications not enabled");
    EXPECT_TRUE(wizard->noteLabel()->isVisible());
    EXPECT_TRUE(log.sink().contains("notification authorization request failed: Notifications are not allowed for "
                                    "this application (UNErrorDomain error 1)"));
}

// Return and Enter as a keyboard gives them, to the window and so first to
// the focused control: a body button that goes away once clicked hands the
// focus to the primary button (not to "Back"), and Return or Enter press the
// primary button unless another button has the focus, which they press.
TEST_F(WizardOnTheMac, ReturnPressesThePrimaryButtonUnlessAnotherButtonHasTheFocus) {
    setMainBundleIdentifier(std::string("com.brevanto.app"));
    machine->helper.serviceManagement->setStatus(HelperConstants::daemonPlistName(),
                                                 SMAppServiceStatus::notRegistered);
    auto wizard = makeWizard();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard.get()));
    wizard->activateWindow();
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(wizard->windowHandle(), key, modifiers);
        settle(*wizard);
    };
    press(Qt::Key_Return);
    ASSERT_EQ(wizard->step(), Step::helper);
    ASSERT_TRUE(test::pumpUntil([&] {
        QCoreApplication::processEvents();
        return wizard->bodyButton()->isVisible() && wizard->bodyButton()->text() == "Install Helper";
    }));
    QTest::mouseClick(wizard->bodyButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] {
        QCoreApplication::processEvents();
        return wizard->statusLabel()->text() == "Connected";
    }));
    EXPECT_FALSE(wizard->bodyButton()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), wizard->primaryButton());
    press(Qt::Key_Return);
    ASSERT_EQ(wizard->step(), Step::notifications);

    QTest::mouseClick(wizard->bodyButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return wizard->notificationsRequested(); }));
    EXPECT_FALSE(wizard->bodyButton()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), wizard->primaryButton());
    press(Qt::Key_Return);
    ASSERT_EQ(wizard->step(), Step::loginItem);

    // A focused button is the one Return presses: "Back" goes back. From the
    // login switch (no button) the keypad's Enter still continues, and Space
    // presses what has the focus.
    wizard->backButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(wizard->step(), Step::notifications);
    press(Qt::Key_Return);
    ASSERT_EQ(wizard->step(), Step::loginItem);
    wizard->loginSwitch()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(wizard->step(), Step::done);
    press(Qt::Key_Space);  // the focus is on "Finish" now
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_TRUE(engine().hasCompletedFirstRunSetup());
}


// Where the footer's buttons lie, in the window's coordinates: the faces the
// user sees (a primary button keeps a margin around its face for the ring).
QRect footerFace(const QWidget* button) {
    QRectF face = QRectF(button->rect());
    if (const auto* action = qobject_cast<const CCActionButton*>(button)) face = action->faceRect();
    return face.translated(button->mapTo(button->window(), QPoint(0, 0))).toAlignedRect();
}

// The footer as a user sees it on every page, each page with its fullest
// body (the approval note, an unavailable helper's sentence, the refused
// notifications with their hint, the login error): the buttons' faces sit on
// the footer's 16-point margins, share one height and one centre line, with
// "Skip Setup" one even gap before the primary button; the dots and the rule
// stay put from page to page; and no page runs into the dots below it, each
// of its texts as tall as its lines (whole, and over no blank line).
TEST_F(WizardOnTheMac, TheFooterSitsOnItsMarginsOnEveryPageAndNoPageRunsIntoIt) {
    setMainBundleIdentifier(std::string("org.example.other"));  // notifications refused at once
    auto& serviceManagement = *machine->helper.serviceManagement;
    serviceManagement.setStatus(HelperConstants::daemonPlistName(), SMAppServiceStatus::requiresApproval);
    loginItem->setRegisterFailure(
        LoginItemErrors::fileError("\"/home/u/.config/autostart\" cannot be created: Permission denied"));
    auto wizard = makeWizard();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard.get()));
    const int margin = FirstRunWizardView::footerPadding;
    std::optional<QRect> indicatorAt;
    const auto check = [&](const char* page) {
        SCOPED_TRACE(page);
        settle(*wizard);
        std::vector<QRect> faces;
        for (QWidget* button : std::initializer_list<QWidget*>{wizard->backButton(), wizard->skipButton(),
                                                              wizard->primaryButton()}) {
            if (button->isVisible()) faces.push_back(footerFace(button));
        }
        ASSERT_FALSE(faces.empty());
        const QRect primary = footerFace(wizard->primaryButton());
        EXPECT_EQ(wizard->width() - 1 - primary.right(), margin);
        if (wizard->backButton()->isVisible()) {
            EXPECT_EQ(footerFace(wizard->backButton()).left(), margin);
        }
        if (wizard->skipButton()->isVisible()) {
            EXPECT_EQ(primary.left() - 1 - footerFace(wizard->skipButton()).right(),
                      FirstRunWizardView::footerSpacing);
        }
        for (const QRect& face : faces) {
            EXPECT_EQ(face.height(), primary.height());
            EXPECT_EQ(face.center().y(), primary.center().y());
            EXPECT_EQ(wizard->height() - 1 - face.bottom(), margin);
        }
        const QRect indicator(wizard->pageIndicator()->mapTo(wizard.get(), QPoint(0, 0)),
                              wizard->pageIndicator()->size());
        if (indicatorAt) {
            EXPECT_EQ(indicator, *indicatorAt);
        }
        indicatorAt = indicator;
        EXPECT_LT(indicator.bottom() + FirstRunWizardView::indicatorBottom, faces.front().top() - margin);
        // The page ends above the dots, and each text has the lines it needs.
        QWidget* host = wizard->pageHost();
        for (QWidget* part : host->findChildren<QWidget*>()) {
            if (!part->isVisibleTo(host)) continue;
            const QRect at(part->mapTo(wizard.get(), QPoint(0, 0)), part->size());
            EXPECT_LE(at.bottom(), host->mapTo(wizard.get(), QPoint(0, host->height())).y());
            EXPECT_LT(at.bottom(), indicator.top()) << part->metaObject()->className();
            if (auto* label = qobject_cast<QLabel*>(part); label && label->wordWrap()) {
                EXPECT_EQ(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
            }
        }
    };
    check("welcome");
    wizard->goForward();
    ASSERT_TRUE(test::pumpUntil([&] {
        QCoreApplication::processEvents();
        return wizard->statusLabel() && wizard->statusLabel()->text() == "Needs approval in System Settings";
    }));
    check("helper, needing approval");
    serviceManagement.setStatus(HelperConstants::daemonPlistName(), SMAppServiceStatus::notRegistered);
    serviceManagement.setRegistrationFailure(ServiceManagementErrors::operationNotPermitted());
    engine().installHelper();
    ASSERT_TRUE(test::pumpUntil([&] {
        QCoreApplication::processEvents();
        return wizard->statusLabel()->text() == "Unavailable";
    }));
    check("helper, unavailable");
    wizard->goForward();
    QTest::mouseClick(wizard->bodyButton(), Qt::LeftButton);
    ASSERT_TRUE(wizard->noteLabel()->isVisibleTo(wizard.get()));
    check("notifications, refused");
    wizard->goForward();
    QTest::mouseClick(wizard->loginSwitch(), Qt::LeftButton);
    ASSERT_TRUE(wizard->loginItemError().has_value());
    check("login item, refused");
    wizard->goForward();
    check("done");
}

}  // namespace
}  // namespace brevanto
