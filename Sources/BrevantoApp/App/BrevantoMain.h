#pragma once
// The application object: it makes the long-lived objects of the process in
// order (the driver with its SMC connection, the engine with the system's
// automatic control and that driver, the update-check model, the status-item
// controller, the delegate, the stored section), owns the three windows by
// their ids ("main", the Settings window, "panel-preview"), runs the start-up
// task each time a main window's content first shows (start the engine, apply
// the taskbar policy, attach the status item, open the panel preview when
// asked), and holds the commands: "Check for Updates…" (only with a valid
// feed), Settings…, Close Window (Ctrl+W: the active window; a sheet's own
// Ctrl+W cancels it), Quit, and the section shortcuts Ctrl+1 to Ctrl+5.
//
// The "Panel Preview" window floats like the main and Settings windows (at
// the ordinary level it would stay under the floating main window) and opens
// in front, where the status item's panel opens: at the top trailing corner of
// the screen, clear of the main window's centred sheets.
//
// Closing every window does not quit: the process lives on with its status
// item. Quitting goes through `terminate()`: the fans are handed back first.
//
// Plug points for the views: the main window's content (BrevantoMainView
// unless replaced), one page per section (the Modes page is set), the
// settings form (SettingsView::make: the Settings window and page), the Dashboard's cards from other views, the first-run setup
// and the panel (the menu-bar panel) are each made by a factory set here before `launch()`; a page,
// card or form not set shows a plain placeholder naming it (no first-run
// setup: no sheet).
#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "BrevantoApp/App/AppDelegate.h"
#include "BrevantoApp/App/SceneWindows.h"
#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Engine/OrderlyQuit.h"
#include "BrevantoApp/Engine/UpdaterViewModel.h"
#include "BrevantoApp/Views/Dashboard/DashboardPage.h"
#include "BrevantoApp/Views/MainViewSection.h"
#include "BrevantoApp/Views/MainWindow/FirstRunSheet.h"
#include "BrevantoApp/Views/Panel/BrevantoMenuBarView.h"
#include "BrevantoApp/Views/SceneEnvironment.h"
#include "BrevantoApp/Views/StatusItem/PanelContent.h"
#include "BrevantoApp/Views/StatusItem/StatusItemController.h"

namespace brevanto {

class BrevantoMain final : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The driver the engine owns; none: a new one over the process's AppleSMC.
        std::shared_ptr<SMCDriverActor> driver;
        // What the engine runs against; empty members take the process's own.
        BrevantoEngine::Environment engineEnvironment;
        // Where "selectedSection" is kept; none: the engine's store.
        std::shared_ptr<UserDefaults> viewDefaults;
        // Ends the event loop with a code; none: QCoreApplication::exit.
        std::function<void(int)> exit;
    };

    BrevantoMain();
    explicit BrevantoMain(Options options);
    ~BrevantoMain() override;
    BrevantoMain(const BrevantoMain&) = delete;
    BrevantoMain& operator=(const BrevantoMain&) = delete;

    // ---- plug points (set before launch) -------------------------------------------
    void setMainContentFactory(MainContentFactory factory) { mainContentFactory_ = std::move(factory); }
    void setPageFactory(MainViewSection section, PageFactory factory) { pageFactories_[section] = std::move(factory); }
    void setSettingsContentFactory(SettingsContentFactory factory) { settingsFactory_ = std::move(factory); }
    // The Dashboard's cards made by other views (the weather card, the banners,
    // the heat sources, the sensor list); an empty slot shows a plain card.
    DashboardSlots& dashboardSlots() { return dashboardSlots_; }
    // The first-run setup shown as a sheet over the main window until it is
    // done once; none: no sheet.
    void setFirstRunContentFactory(FirstRunContentFactory factory) { firstRunFactory_ = std::move(factory); }
    void setPanelContentFactory(PanelContentFactory factory);

    // ---- life ------------------------------------------------------------------------
    // The delegate's launch work, then the main window opens.
    void launch();
    // Opens (or brings forward) the window with that id: "main", "settings", "panel-preview".
    void openWindow(std::string_view windowID);
    // Brings the application and its main window (when open) forward.
    void activate();
    // The orderly quit, once: the delegate is asked, every writer stops and
    // the fans are handed back (bounded, see OrderlyQuit), the delegate's end
    // runs, then the event loop ends with 0. A termination signal asks the same.
    void terminate();
    bool isTerminating() const { return terminating_; }

    // ---- read back -------------------------------------------------------------------
    BrevantoEngine& engine() { return *engine_; }
    UpdaterViewModel& updater() { return *updater_; }
    StatusItemController& statusItemController() { return *statusItemController_; }
    AppDelegate& delegate() { return *delegate_; }
    SelectedSection& selectedSection() { return *selectedSection_; }
    const SceneEnvironment& environment() const { return environment_; }
    MainWindow* mainWindow() const { return mainWindow_; }
    QWidget* settingsWindow() const { return settingsWindow_; }
    QWidget* previewWindow() const { return previewWindow_; }
    // How many times the start-up task ran.
    int startupTaskRuns() const { return startupTaskRuns_; }

    // The commands, as the menus show them.
    QAction* checkForUpdatesAction() const { return checkForUpdates_; }
    QAction* settingsAction() const { return settings_; }
    QAction* closeWindowAction() const { return closeWindow_; }
    QAction* quitAction() const { return quit_; }
    QAction* sectionShortcut(MainViewSection section) const;
    QMenu* statusItemMenu() const { return statusMenu_; }

signals:
    // The quit's last step ran; the event loop ends next.
    void terminated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runStartupTask();
    void buildCommands();
    void installMenus(QMainWindow& window);
    void addCommands(QWidget& window);
    void closeActiveWindow();
    void placePreviewWindow();
    void finishTermination();

    // In the order they are made.
    std::shared_ptr<SMCDriverActor> driver_;
    std::unique_ptr<BrevantoEngine> engine_;
    std::unique_ptr<UpdaterViewModel> updater_;
    std::unique_ptr<StatusItemController> statusItemController_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<SelectedSection> selectedSection_;
    SceneEnvironment environment_;

    MainContentFactory mainContentFactory_;
    PageFactories pageFactories_;
    SettingsContentFactory settingsFactory_;
    DashboardSlots dashboardSlots_;
    FirstRunContentFactory firstRunFactory_;
    PanelContentFactory panelFactory_ = makeMenuBarPanel;

    QPointer<MainWindow> mainWindow_;
    QPointer<QWidget> settingsWindow_;
    QPointer<QWidget> previewWindow_;
    // The main window the preview waits for to come on screen before it shows.
    QPointer<QWindow> previewWaitsFor_;

    QAction* checkForUpdates_ = nullptr;
    QAction* settings_ = nullptr;
    QAction* closeWindow_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* about_ = nullptr;
    std::map<MainViewSection::Value, QAction*> sectionShortcuts_;
    QMenu* statusMenu_ = nullptr;

    std::function<void(int)> exit_;
    OrderlyQuit* orderlyQuit_ = nullptr;
    int startupTaskRuns_ = 0;
    bool terminating_ = false;
};

}  // namespace brevanto
