#pragma once
// The application's one settings form, shown as the Settings window's content
// and as the main window's Settings page. Its sections, in order: General
// (with the appearance), Fan Behavior, Power, Quiet Hours, Alerts, Menu Bar,
// Fan-Control Helper, Updates (only while update checks are possible), Last
// Error (only while the engine holds an error text) and the untitled Restore
// Defaults section. It sits on its own backdrop of the engine's scene, hands
// the engine's backdrop scene and glass frost down to its glass, tints its
// controls with the accent colour and floats its window. At least 420 × 520.
//
// It changes only the engine's settings and actions, the application's login
// item, the taskbar policy and the update model's flag and check, each from
// a user's action. Opening it writes nothing: it reads the engine, the login
// item's status and the update model, and shows them as they are (a value
// outside a control's range included). It refreshes once per event-loop turn
// after anything it shows changes, only while shown (a hidden form catches up
// when shown again), under signal blockers, and never moves a slider the user
// is dragging.
//
// Embedding: `new SettingsView(engine, updater, parent)` where the form goes,
// e.g. the main window's Settings page; SettingsView::make() is the same as a
// content factory over the scene environment (BrevantoMain's settings factory
// and page factory shape). The engine and the model must outlive the form.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/SceneEnvironment.h"
#include "BrevantoApp/Views/Settings/SettingsPresenter.h"
#include "Platform/LoginItemService.h"

class QScrollArea;

namespace brevanto {

class AlertsSection;
class AmbientBackdrop;
class BrevantoEngine;
class CCActionButton;
class FanBehaviorSection;
class GeneralSection;
class HelperSection;
class LastErrorSection;
class MenuBarSection;
class PowerSection;
class QuietHoursSection;
class UpdaterViewModel;
class UpdatesSection;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize minimumFormSize{420, 520};
    // The column of sections is at most this wide, centred in a wider form.
    static constexpr int maximumColumnWidth = 620;
    static constexpr int outerPadding = 20;
    static constexpr int sectionSpacing = 16;

    SettingsView(BrevantoEngine& engine, UpdaterViewModel& updater, QWidget* parent = nullptr);
    // With the login item of one's choice (tests); the one above takes the process's.
    SettingsView(BrevantoEngine& engine, UpdaterViewModel& updater, std::shared_ptr<LoginItemService> loginItem,
                 QWidget* parent = nullptr);
    ~SettingsView() override;

    // The form over the environment's engine and update model, as a child of `parent`.
    static QWidget* make(const SceneEnvironment& environment, QWidget* parent);

    const SettingsViewState& state() const { return state_; }
    // Reads the engine, the login item and the update model and shows them now.
    void refresh();

    // "Start at login": registers or removes the login item, keeps a plain
    // sentence about the failure when that fails (the error's details go to
    // the log; none when it succeeds), then shows the status the system
    // reports afterwards.
    void setLoginItem(bool enabled);
    const std::optional<QString>& loginItemError() const { return loginItemError_; }

    // The parts, for tests and the screenshot tool.
    AmbientBackdrop* backdrop() const { return backdrop_; }
    QScrollArea* scrollArea() const { return scroll_; }
    GeneralSection* generalSection() const { return general_; }
    FanBehaviorSection* fanBehaviorSection() const { return fanBehavior_; }
    PowerSection* powerSection() const { return power_; }
    QuietHoursSection* quietHoursSection() const { return quietHours_; }
    AlertsSection* alertsSection() const { return alerts_; }
    MenuBarSection* menuBarSection() const { return menuBar_; }
    HelperSection* helperSection() const { return helper_; }
    UpdatesSection* updatesSection() const { return updates_; }
    LastErrorSection* lastErrorSection() const { return lastError_; }
    QWidget* restoreDefaultsSection() const { return restoreSection_; }
    CCActionButton* restoreDefaultsButton() const { return restore_; }
    // The sections in the form's order (hidden ones included).
    std::vector<QWidget*> sections() const;

    // Room for a few sections at a time; a window opens at this size.
    QSize sizeHint() const override { return {560, 720}; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshIfShown();
    void applyTint();

    BrevantoEngine& engine_;
    UpdaterViewModel& updater_;
    std::shared_ptr<LoginItemService> loginItem_;
    std::optional<QString> loginItemError_;
    SettingsViewState state_;
    bool refreshed_ = false;
    bool stale_ = false;
    CoalescedRefresh refreshLater_{this, [this] { refreshIfShown(); }};

    AmbientBackdrop* backdrop_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    GeneralSection* general_ = nullptr;
    FanBehaviorSection* fanBehavior_ = nullptr;
    PowerSection* power_ = nullptr;
    QuietHoursSection* quietHours_ = nullptr;
    AlertsSection* alerts_ = nullptr;
    MenuBarSection* menuBar_ = nullptr;
    HelperSection* helper_ = nullptr;
    UpdatesSection* updates_ = nullptr;
    LastErrorSection* lastError_ = nullptr;
    QWidget* restoreSection_ = nullptr;
    CCActionButton* restore_ = nullptr;
};

}  // namespace brevanto
