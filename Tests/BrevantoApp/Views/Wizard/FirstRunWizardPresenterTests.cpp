// The first-run wizard's flow and pages as tables: each step's symbol, title
// and footer, where each button leads, what the helper and notification pages
// show for each state, and the login-item change with its failure.
#include "BrevantoApp/Views/Wizard/FirstRunWizardPresenter.h"

#include <gtest/gtest.h>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Views/Components/ErrorMessages.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "Simulated/SimulatedLoginItem.h"

namespace brevanto {
namespace {

using P = FirstRunWizardPresenter;
using Step = P::Step;
using HelperState = SMCDriverActor::HelperState;

// Each row pins one step's symbol, title, footer and both neighbours; the loop tags every failure
// with the step's index, so a broken row is named by its number.
TEST(WizardFlow, StepsFootersAndWhereEachButtonLeads) {
    struct Case {
        Step step;
        std::string symbol;
        QString title;
        P::Footer footer;
        Step next, previous;
    };
    // The welcome's previous step is itself and the end's next step is itself, so going back from
    // the first page or forward from the last stays put.
    const Case cases[] = {
        {Step::welcome, "fan.fill", "Welcome to Brevanto", {false, true, "Get Started", false}, Step::helper,
         Step::welcome},
        {Step::helper, "bolt.shield.fill", "Fan-Control Helper", {true, true, "Continue", false}, Step::notifications,
         Step::welcome},
        {Step::notifications, "bell.badge.fill", "Overheat Alerts", {true, true, "Continue", false}, Step::loginItem,
         Step::helper},
        {Step::loginItem, "power", "Launch at Login", {true, true, "Continue", false}, Step::done,
         Step::notifications},
        {Step::done, "checkmark.circle.fill", "You're All Set", {false, false, "Finish", true}, Step::done,
         Step::loginItem},
    };
    // Adding a step to allSteps without a row here fails at once, before any row is checked
    // against a step the table does not know.
    ASSERT_EQ(std::size(cases), P::allSteps.size());
    for (const Case& c : cases) {
        const auto info = P::info(c.step);
        EXPECT_EQ(info.symbol, c.symbol) << int(c.step);
        EXPECT_EQ(info.title, c.title) << int(c.step);
        // Only the welcome's text is compared word for word, after the loop; the other texts must
        // merely be non-empty.
        EXPECT_FALSE(info.text.isEmpty()) << int(c.step);
        EXPECT_EQ(P::footer(c.step), c.footer) << int(c.step);
        EXPECT_EQ(P::next(c.step), c.next) << int(c.step);
        EXPECT_EQ(P::previous(c.step), c.previous) << int(c.step);
    }
    EXPECT_EQ(P::info(Step::welcome).text,
              "A quick, one-time setup: three short steps, then straight to the dashboard.");
}

// One row per helper state, each naming the status line, its symbol, its two colours, which action
// the page offers with the button's title, and whether a note and a reason appear.
TEST(WizardHelperPage, EachHelperStateShowsItsLabelAndAction) {
    using Action = P::HelperPage::Action;
    struct Case {
        HelperState state;
        QString status;
        std::string symbol;
        Theme::AdaptiveColor color, textColor;
        Action action;
        QString actionTitle;
        bool note, reason;
    };
    const Theme::AdaptiveColor& warning = Theme::warningTextColor();
    // The unavailable state's colour is the thermal colour at 85, the same in light and dark.
    const Theme::AdaptiveColor red = Theme::adaptive(Theme::thermalColor(85), Theme::thermalColor(85));
    const Theme::AdaptiveColor accent = Theme::adaptive(Theme::accent(), Theme::accent());
    const Case cases[] = {
        {HelperState::notRegistered(), "Not installed yet", "circle.dashed", SystemColor::secondary(),
         SystemColor::secondary(), Action::install, "Install Helper", false, false},
        {HelperState::requiresApproval(), "Needs approval in System Settings", "exclamationmark.triangle.fill",
         Theme::warningGlyphColor(), warning, Action::approve, "Open System Settings", true, false},
        {HelperState::enabled(), "Enabled, connecting\u2026", "bolt.badge.checkmark", accent, SystemColor::secondary(), Action::none, "",
         false, false},
        {HelperState::connected(), "Connected", "checkmark.seal.fill", Theme::healthyGreen(), Theme::healthyTextColor(),
         Action::none, "", false, false},
        {HelperState::unavailable("cannot open AppleSMC"), "Unavailable", "xmark.octagon.fill", red, warning,
         Action::none, "", false, true},
    };
    // The texts of the note and reason are checked after this loop; the loop checks only whether
    // each is present.
    for (const Case& c : cases) {
        const auto page = P::helperPage(c.state);
        EXPECT_EQ(page.status, c.status);
        EXPECT_EQ(page.symbol, c.symbol) << c.status.toStdString();
        // Only the light half of each colour is compared, so a wrong dark shade would pass this
        // table.
        EXPECT_EQ(page.color.light, c.color.light) << c.status.toStdString();
        EXPECT_EQ(page.textColor.light, c.textColor.light) << c.status.toStdString();
        EXPECT_EQ(page.action, c.action) << c.status.toStdString();
        EXPECT_EQ(page.actionTitle, c.actionTitle) << c.status.toStdString();
        EXPECT_EQ(page.note.has_value(), c.note) << c.status.toStdString();
        EXPECT_EQ(page.reason.has_value(), c.reason) << c.status.toStdString();
    }
    EXPECT_EQ(P::helperPage(HelperState::requiresApproval()).note,
              QString("Approve Brevanto under Login Items & Extensions, then return here."));
    // The reason as a plain sentence; the one the page's own texts name stays as it is.
    const struct {
        const char* reason;
        QString shown;
    } reasons[] = {
        {"cannot open AppleSMC", QString("cannot open AppleSMC")},
        {"register failed: The operation couldn\u2019t be completed. (SMAppServiceErrorDomain error 108.)",
         ErrorMessages::helperRegisterFailed()},
        {"helper handshake failed: Couldn\u2019t communicate with a helper application.",
         ErrorMessages::helperHandshakeFailed()},
        {"<b>something</b> else", ErrorMessages::helperUnavailable()},
    };
    // A short reason is shown as it is; a register or handshake failure is replaced by its own
    // plain sentence; a reason carrying markup becomes the general unavailable sentence.
    for (const auto& r : reasons) {
        EXPECT_EQ(P::helperPage(HelperState::unavailable(r.reason)).reason, r.shown) << r.reason;
    }
}

// As the three calls read, the first argument is whether the system has answered and the second
// whether it granted; the button shows only before an answer, and the hint only after a refusal.
TEST(WizardNotificationsPage, TheButtonUntilAnsweredThenTheAnswer) {
    const auto asking = P::notificationsPage(false, false);
    EXPECT_TRUE(asking.showsButton);
    EXPECT_FALSE(asking.showsHint);
    const auto granted = P::notificationsPage(true, true);
    EXPECT_FALSE(granted.showsButton);
    EXPECT_EQ(granted.status, "Notifications enabled");
    EXPECT_EQ(granted.symbol, "checkmark.circle.fill");
    // Here the colours are compared whole, light and dark, unlike the helper table.
    EXPECT_EQ(granted.color, Theme::healthyGreen());
    EXPECT_EQ(granted.textColor, Theme::healthyTextColor());
    EXPECT_FALSE(granted.showsHint);
    const auto refused = P::notificationsPage(true, false);
    EXPECT_EQ(refused.status, "Notifications not enabled");
    EXPECT_EQ(refused.symbol, "bell.slash.fill");
    EXPECT_EQ(refused.color, SystemColor::secondary());
    EXPECT_TRUE(refused.showsHint);
}

TEST(WizardLoginItem, ASuccessShowsTheNewStateAFailureTheErrorAndTheServicesStatus) {
    sim::SimulatedLoginItem item;
    // A fresh simulated item reports no registration, so the state starts off with no error.
    P::LoginItemState state{P::isEnabled(item), std::nullopt};
    EXPECT_FALSE(state.enabled);

    // setLoginItem takes the current state and returns the next one, which the test keeps for the
    // following call.
    state = P::setLoginItem(item, true, state);
    EXPECT_EQ(state, (P::LoginItemState{true, std::nullopt}));

    // From here every unregister attempt fails until the failure is cleared.
    item.setUnregisterFailure(LoginItemErrors::fileError("\"/x/autostart/a.desktop\" cannot be removed: Permission denied"));
    state = P::setLoginItem(item, false, state);
    // The enabled flag is read back from the item, not copied from the request, so a failed
    // switch-off still reads as on and only the error changes.
    EXPECT_TRUE(state.enabled);  // read back: still registered
    EXPECT_EQ(state.error, ErrorMessages::loginItemOffFailed());

    item.setUnregisterFailure(std::nullopt);
    state = P::setLoginItem(item, false, state);
    EXPECT_EQ(state, (P::LoginItemState{false, std::nullopt}));  // the next success clears the error
    // The failed unregister still counts as a call: one register, then two unregisters, in order.
    EXPECT_EQ(item.calls(), (std::vector<sim::SimulatedLoginItem::Call>{sim::SimulatedLoginItem::Call::registerItem,
                                                                         sim::SimulatedLoginItem::Call::unregisterItem,
                                                                         sim::SimulatedLoginItem::Call::unregisterItem}));
}

}  // namespace
}  // namespace brevanto
