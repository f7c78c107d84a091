#pragma once
// The first-run wizard's flow and pages as plain values: the five steps with
// their symbols, titles and texts, the footer of each step, where each button
// leads, what the helper, notification and login-item pages show for a state,
// and the login-item change itself. Pure apart from setLoginItem, which calls
// the login-item service it is given.
#include <QString>

#include <array>
#include <optional>
#include <string>

#include "BrevantoApp/Engine/SMCDriverActor.h"
#include "BrevantoApp/Theme/Palette.h"
#include "Platform/LoginItemService.h"

namespace brevanto {

class FirstRunWizardPresenter {
public:
    enum class Step { welcome = 0, helper = 1, notifications = 2, loginItem = 3, done = 4 };
    static constexpr std::array<Step, 5> allSteps{Step::welcome, Step::helper, Step::notifications, Step::loginItem,
                                                  Step::done};

    struct StepInfo {
        std::string symbol;
        QString title;
        QString text;
        bool operator==(const StepInfo&) const = default;
    };

    // What the footer holds on a step: "Back" on the leading side, then
    // "Skip Setup" and the primary button ("Get Started", "Continue", "Finish").
    struct Footer {
        bool showsBack = false;
        bool showsSkip = false;
        QString primary;
        bool primaryFinishes = false;  // the primary ends the first run rather than moving on
        bool operator==(const Footer&) const = default;
    };

    struct HelperPage {
        enum class Action { none, install, approve };
        QString status;
        std::string symbol;
        Theme::AdaptiveColor color;      // the symbol's
        Theme::AdaptiveColor textColor;  // the status text's
        Action action = Action::none;
        QString actionTitle;
        std::optional<QString> note;    // under the approve button
        std::optional<QString> reason;  // the unavailable helper's reason, as a plain sentence
        bool operator==(const HelperPage&) const = default;
    };

    struct NotificationsPage {
        bool showsButton = true;  // "Enable Notifications" until answered
        QString status;
        std::string symbol;
        Theme::AdaptiveColor color;      // the symbol's
        Theme::AdaptiveColor textColor;  // the status text's
        bool showsHint = false;
        bool operator==(const NotificationsPage&) const = default;
    };

    struct LoginItemState {
        bool enabled = false;
        std::optional<QString> error;
        bool operator==(const LoginItemState&) const = default;
    };

    static StepInfo info(Step step);
    static Footer footer(Step step);
    // "Get Started" / "Continue": one step on, never past the last.
    static Step next(Step step);
    // "Back": one step back, never before the first.
    static Step previous(Step step);

    static HelperPage helperPage(const SMCDriverActor::HelperState& state);
    static NotificationsPage notificationsPage(bool requested, bool granted);
    static QString notificationsButton() { return QStringLiteral("Enable Notifications"); }
    static QString notificationsHint() {
        return QStringLiteral("You can turn these on later in System Settings \u203A Notifications.");
    }
    static QString thresholdsLine() {
        return QStringLiteral("Set per-sensor-group thresholds anytime in Settings \u2192 Alerts.");
    }
    static QString loginItemSwitch() { return QStringLiteral("Start at login"); }

    // The login item's status as the switch shows it.
    static bool isEnabled(LoginItemService& service) { return service.status() == LoginItemStatus::enabled; }
    // Registers (or unregisters) the login item: on success the switch shows
    // `enabled` and the error goes; on failure a plain sentence shows (the
    // error's details go to the log) and the switch reads the service's
    // status back.
    static LoginItemState setLoginItem(LoginItemService& service, bool enabled, const LoginItemState& before);
};

}  // namespace brevanto
