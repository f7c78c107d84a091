#pragma once
// The first-run wizard: a 460 × 420 sheet shown over the main window until
// setup is done. Five pages in a fixed order: a welcome, the fan-control
// helper, overheat notifications, launch at login, and a closing page. Any
// page can be passed without acting on it. "Skip Setup", "Finish", Escape or
// closing the sheet in any other way end the first run: the engine's
// `hasCompletedFirstRunSetup` becomes true (and is stored at once).
//
//   the icon on a glass disc, the page (title, text, body) moving in from the
//   trailing edge, the page dots, a rule, and the footer: "Back" | "Skip
//   Setup" and the primary button ("Get Started", "Continue", "Finish"),
//   which Return activates unless another button has the focus (Return
//   presses the focused button)
//
// A page's body is built anew on every arrival: the helper page asks the
// engine for the helper's state each time and shows it live (with Install or
// Open System Settings); the notification page asks the system once for alert
// and sound permission and shows the answer (an answer arriving after the
// wizard closed is dropped); the login page's switch registers or removes the
// login item through the login-item service and shows any error beneath.
// What the user did takes effect at once and stays after the wizard closes.
// Nothing of the wizard's own state is stored: it always opens on the welcome.
//
// Open it with open(); its `finished` tells the host it closed.
#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/ThemedSwitch.h"
#include "BrevantoApp/Views/Wizard/FirstRunWizardPresenter.h"
#include "BrevantoApp/Views/Wizard/SymbolLabel.h"
#include "Platform/LoginItemService.h"
#include "Platform/UserNotificationCenter.h"

class QLabel;
class QPushButton;

namespace brevanto {

class AmbientBackdrop;
class GlassCapsuleButton;
class PageIndicator;
class PageTransitionHost;
class WizardIcon;

class FirstRunWizardView : public QDialog {
    Q_OBJECT
public:
    using Step = FirstRunWizardPresenter::Step;
    static constexpr int sheetWidth = 460;
    static constexpr int sheetHeight = 420;
    static constexpr int pagePadding = 28;
    static constexpr int pageSpacing = 18;
    static constexpr int bodySpacing = 12;
    static constexpr int loginColumnWidth = 260;
    static constexpr int indicatorBottom = 14;
    // The footer's margins, from the sheet's edges and the rule to the
    // buttons' faces, and the gap between "Skip Setup" and the primary button.
    static constexpr int footerPadding = 16;
    static constexpr int footerSpacing = 8;

    // Over the engine, which must outlive the wizard; the login item and the
    // notification centre default to the process's own.
    explicit FirstRunWizardView(BrevantoEngine& engine,
                                std::shared_ptr<LoginItemService> loginItem = loginitem::backend(),
                                std::shared_ptr<UserNotificationCenter> notifications = currentNotificationCenter(),
                                QWidget* parent = nullptr);

    Step step() const { return step_; }
    bool loginItemEnabled() const { return loginItem_.enabled; }
    const std::optional<QString>& loginItemError() const { return loginItem_.error; }
    bool notificationsRequested() const { return notificationsRequested_; }
    bool notificationsGranted() const { return notificationsGranted_; }

    // The footer actions, as the buttons do.
    void goBack();
    void goForward();
    // Ends the first run and closes the sheet.
    void finishSetup();
    void requestNotifications();
    void setLoginItem(bool enabled);

    // The parts, for tests and the screenshot tool.
    WizardIcon* icon() const { return icon_; }
    PageIndicator* pageIndicator() const { return indicator_; }
    PageTransitionHost* pageHost() const { return host_; }
    GlassCapsuleButton* backButton() const { return back_; }
    GlassCapsuleButton* skipButton() const { return skip_; }
    CCActionButton* primaryButton() const { return primary_; }
    // The current page's parts; none when the page has no such part.
    ThemedLabel* titleLabel() const { return title_; }
    ThemedLabel* textLabel() const { return text_; }
    SymbolLabel* statusLabel() const { return status_; }
    CCActionButton* bodyButton() const { return bodyButton_; }
    ThemedLabel* noteLabel() const { return note_; }
    ThemedLabel* thresholdsLabel() const { return thresholds_; }
    ThemedSwitch* loginSwitch() const { return switch_; }
    ThemedLabel* errorLabel() const { return error_; }
    bool isMoving() const;
    void tick();

public slots:
    // Any close ends the first run.
    void done(int result) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showStep(Step step, bool animated);
    QWidget* buildPage(Step step);
    QWidget* buildHelperBody();
    QWidget* buildNotificationsBody();
    QWidget* buildLoginItemBody();
    void refreshBody();
    void applyReduceTransparency();

    BrevantoEngine& engine_;
    std::shared_ptr<LoginItemService> loginItemService_;
    std::shared_ptr<UserNotificationCenter> notifications_;
    Step step_ = Step::welcome;
    FirstRunWizardPresenter::LoginItemState loginItem_;
    bool notificationsRequested_ = false;
    bool notificationsGranted_ = false;
    CoalescedRefresh bodyRefresh_;

    AmbientBackdrop* backdrop_;
    QWidget* content_;
    WizardIcon* icon_;
    PageTransitionHost* host_;
    PageIndicator* indicator_;
    GlassCapsuleButton* back_;
    GlassCapsuleButton* skip_;
    CCActionButton* primary_;

    QPointer<ThemedLabel> title_;
    QPointer<ThemedLabel> text_;
    QPointer<SymbolLabel> status_;
    QPointer<CCActionButton> bodyButton_;
    QPointer<ThemedLabel> note_;
    QPointer<ThemedLabel> thresholds_;
    QPointer<ThemedSwitch> switch_;
    QPointer<ThemedLabel> error_;
};

}  // namespace brevanto
