/*
 * Builds the wizard's values from a step or a state. Each switch maps one enumerator to a fixed
 * record, and the return after it sends any value outside the enum to the welcome's entry.
 * helperPage starts from the severity colours of the helper state, then sets the status, symbol
 * and action by kind. notificationsPage shows only the button until the user has asked.
 * setLoginItem is the one call with effects: it records either the value asked for or, when the
 * service throws, a failure sentence and the status the service reports back.
 */
#include "BrevantoApp/Views/Wizard/FirstRunWizardPresenter.h"

#include <algorithm>

#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Views/Components/ErrorMessages.h"
#include "BrevantoApp/Views/Components/Presentation.h"
#include "BrevantoApp/Views/Components/SystemColors.h"

namespace brevanto {

using Step = FirstRunWizardPresenter::Step;

FirstRunWizardPresenter::StepInfo FirstRunWizardPresenter::info(Step step) {
    switch (step) {
    case Step::welcome:
        return {"fan.fill", QStringLiteral("Welcome to Brevanto"),
                QStringLiteral("A quick, one-time setup: three short steps, then straight to the dashboard.")};
    case Step::helper:
        return {"bolt.shield.fill", QStringLiteral("Fan-Control Helper"),
                QStringLiteral("Brevanto reads sensors directly, but writing fan speeds needs a small privileged "
                               "helper, approved once in System Settings.")};
    case Step::notifications:
        return {"bell.badge.fill", QStringLiteral("Overheat Alerts"),
                QStringLiteral("Get notified if a sensor group runs hot, even when Brevanto isn't in front.")};
    case Step::loginItem:
        return {"power", QStringLiteral("Launch at Login"),
                QStringLiteral("Have Brevanto start automatically when you log in, so your fan curves are always "
                               "active.")};
    case Step::done:
        return {"checkmark.circle.fill", QStringLiteral("You're All Set"),
                QStringLiteral("You can revisit any of this later from Settings.")};
    }
    // Reached only for a value that matches no case, such as Step(7). The recursive call then ends
    // in the welcome case.
    return info(Step::welcome);
}

FirstRunWizardPresenter::Footer FirstRunWizardPresenter::footer(Step step) {
    switch (step) {
    case Step::welcome: return {false, true, QStringLiteral("Get Started"), false};
    case Step::helper:
    case Step::notifications:
    case Step::loginItem: return {true, true, QStringLiteral("Continue"), false};
    case Step::done: return {false, false, QStringLiteral("Finish"), true};
    }
    // As in info(), any value outside the enum gets the welcome's footer.
    return footer(Step::welcome);
}

// Clamps before adding, so welcome 0 gives 1, loginItem 3 gives done 4, and done 4 gives min(4, 3)
// + 1 = 4, so it stays on done.
Step FirstRunWizardPresenter::next(Step step) { return Step(std::min(int(step), 3) + 1); }

// Welcome 0 gives max(−1, 0) = 0, so it stays on the welcome.
Step FirstRunWizardPresenter::previous(Step step) { return Step(std::max(int(step) - 1, 0)); }

FirstRunWizardPresenter::HelperPage FirstRunWizardPresenter::helperPage(const SMCDriverActor::HelperState& state) {
    using Kind = SMCDriverActor::HelperState::Kind;
    HelperPage page;
    // Both colours are set before the switch, so every kind keeps the severity colours except
    // unavailable, which replaces the symbol colour below.
    page.color = severitySymbolColor(severityTint(state));
    page.textColor = severityTextColor(state);
    switch (state.kind()) {
    case Kind::notRegistered:
        page.status = QStringLiteral("Not installed yet");
        page.symbol = "circle.dashed";
        page.action = HelperPage::Action::install;
        page.actionTitle = QStringLiteral("Install Helper");
        break;
    case Kind::requiresApproval:
        page.status = QStringLiteral("Needs approval in System Settings");
        page.symbol = "exclamationmark.triangle.fill";
        page.action = HelperPage::Action::approve;
        page.actionTitle = QStringLiteral("Open System Settings");
        page.note = QStringLiteral("Approve Brevanto under Login Items & Extensions, then return here.");
        break;
    // Enabled and connected leave the action as none, and the view then hides the body button.
    case Kind::enabled:
        page.status = QStringLiteral("Enabled, connecting\u2026");
        page.symbol = "bolt.badge.checkmark";
        break;
    case Kind::connected:
        page.status = QStringLiteral("Connected");
        page.symbol = "checkmark.seal.fill";
        break;
    case Kind::unavailable:
        page.status = QStringLiteral("Unavailable");
        page.symbol = "xmark.octagon.fill";
        // The same thermal colour is passed as both arguments, so the symbol does not change
        // between the adaptive colour's two variants.
        page.color = Theme::adaptive(Theme::thermalColor(85), Theme::thermalColor(85));
        page.reason = ErrorMessages::helperUnavailableReason(state.reason());
        break;
    }
    return page;
}

FirstRunWizardPresenter::NotificationsPage FirstRunWizardPresenter::notificationsPage(bool requested, bool granted) {
    NotificationsPage page;
    page.showsButton = !requested;
    // Before the user asks, the page has an empty status and no hint, and only the button shows.
    if (!requested) return page;
    if (granted) {
        page.status = QStringLiteral("Notifications enabled");
        page.symbol = "checkmark.circle.fill";
        page.color = Theme::healthyGreen();
        page.textColor = Theme::healthyTextColor();
    } else {
        page.status = QStringLiteral("Notifications not enabled");
        page.symbol = "bell.slash.fill";
        page.color = SystemColor::secondary();
        page.textColor = SystemColor::secondary();
        page.showsHint = true;
    }
    return page;
}

FirstRunWizardPresenter::LoginItemState FirstRunWizardPresenter::setLoginItem(LoginItemService& service, bool enabled,
                                                                              const LoginItemState& before) {
    // Starts from the prior state, so a failure that the service reports keeps nothing stale
    // except what is overwritten below.
    LoginItemState after = before;
    try {
        if (enabled) {
            service.registerItem();
        } else {
            service.unregisterItem();
        }
        after.enabled = enabled;
        after.error.reset();
    } catch (const PlatformError& error) {
        after.error = ErrorMessages::loginItemFailure(error, enabled);
        // After a failure the service is asked again, so the switch shows the real registration
        // rather than the value the user wanted.
        after.enabled = isEnabled(service);
    }
    return after;
}

}  // namespace brevanto
