#include "BrevantoApp/App/BrevantoMain.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Components/AccessiblePopups.h"
#include "BrevantoApp/Views/Components/ClickingButtons.h"
#include "BrevantoApp/Views/Components/CloseCommand.h"
#include "BrevantoApp/Views/Components/ConfirmationSheet.h"
#include "BrevantoApp/Views/Components/FloatingWindowConfigurator.h"
#include "BrevantoApp/Views/Components/OwnedDialog.h"
#include "BrevantoApp/Views/Components/FocusedButtonReturn.h"
#include "BrevantoApp/Views/Components/PlainWindow.h"
#include "BrevantoApp/Views/MainWindow/BrevantoMainView.h"
#include "BrevantoApp/Views/MainWindow/MainViewContent.h"
#include "BrevantoApp/Views/Settings/SettingsView.h"
#include "BrevantoApp/Views/StatusItem/StatusItemRenderer.h"
#include "BrevantoApp/Views/StatusItem/StatusPopover.h"
#include "BrevantoShared/FanProfile.h"
#include "Platform/ApplicationActivation.h"
#include "Platform/Concurrency/ThreadContext.h"
#include "Platform/Foundation/ProcessArguments.h"

namespace brevanto {
namespace {

QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

BrevantoMain::BrevantoMain() : BrevantoMain(Options{}) {}

BrevantoMain::BrevantoMain(Options options) {
    BREVANTO_ASSERT_MAIN_THREAD();
    // (1) the driver, which opens the SMC at once; (2) the engine with the
    // system's automatic control and that driver; (3) the state objects; (4)
    // the delegate; (5) the open-window action; (6) the stored section.
    exit_ = options.exit ? std::move(options.exit) : [](int code) { QCoreApplication::exit(code); };
    driver_ = options.driver ? std::move(options.driver) : std::make_shared<SMCDriverActor>();
    std::shared_ptr<UserDefaults> viewDefaults = options.viewDefaults ? options.viewDefaults
                                                 : options.engineEnvironment.defaults
                                                     ? options.engineEnvironment.defaults
                                                     : UserDefaults::standardShared();
    engine_ = std::make_unique<BrevantoEngine>(FanProfile::appleAuto(), driver_, std::move(options.engineEnvironment));
    updater_ = std::make_unique<UpdaterViewModel>();
    statusItemController_ = std::make_unique<StatusItemController>();
    statusItemController_->setPanelContentFactory(panelFactory_);
    delegate_ = std::make_unique<AppDelegate>();
    selectedSection_ = std::make_unique<SelectedSection>(std::move(viewDefaults), "dashboard");

    environment_.engine = engine_.get();
    environment_.updater = updater_.get();
    environment_.selectedSection = selectedSection_.get();
    environment_.openWindow = [this](std::string_view id) { openWindow(id); };
    environment_.activateApplication = [this] { activate(); };
    environment_.terminateApplication = [this] { terminate(); };

    if (QGuiApplication* application = qGuiApp) {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        application->setApplicationName(QStringLiteral("Brevanto"));
        application->setApplicationDisplayName(QStringLiteral("Brevanto"));
        // One typeface for everything, the desktop's own controls included;
        // set before any of the application's widgets (the menus) exist.
        Theme::applyApplicationFont();
        // The panel and the status item's menu are popups, which a screen
        // reader reaches only through an application that lists them.
        accessibility::includeListedPopups();
        // Every button's accessible press and toggle are a click, and Return
        // presses the focused button.
        accessibility::clickButtonsOnAccessibleActions();
        pressFocusedButtonOnReturn();
        // The fan, in the accent blue, for the title bars and the taskbar.
        QGuiApplication::setWindowIcon(StatusItemRenderer::trayIcon(0, QColor(0, 122, 255)));
    }
    // The settings form is the Settings window's content and the main window's Settings page.
    settingsFactory_ = &SettingsView::make;
    pageFactories_[MainViewSection::settings] = &SettingsView::make;
    orderlyQuit_ = new OrderlyQuit(*engine_, [this] { finishTermination(); }, this);
    connect(delegate_.get(), &AppDelegate::terminationRequested, this, &BrevantoMain::terminate);
    // The first-run setup, a sheet that brings the main window forward with
    // it, comes up after the preview; once it ends, the preview is brought
    // forward again (the main window keeps the keyboard), after the sheet
    // has gone.
    engine_->hasCompletedFirstRunSetup.onChange(this, [this] {
        if (!engine_->hasCompletedFirstRunSetup()) return;
        QMetaObject::invokeMethod(this, [this] {
            if (previewWindow_ && previewWindow_->isVisible()) previewWindow_->raise();
        }, Qt::QueuedConnection);
    });
    buildCommands();

    // The views of this build: the main view with its pages; the Settings
    // page shows the settings form once there is one.
    mainContentFactory_ = [this](const SceneEnvironment& environment, const PageFactories& pages, QWidget* parent) {
        BrevantoMainView::Options options;
        options.pages = pages;
        options.dashboard = dashboardSlots_;
        options.firstRun = firstRunFactory_;
        if (settingsFactory_ && !options.pages.contains(MainViewSection::settings)) {
            options.pages[MainViewSection::settings] = settingsFactory_;
        }
        return new BrevantoMainView(environment, std::move(options), parent);
    };
    // The main window's pages, Dashboard cards and first-run setup of this build.
    BrevantoMainView::Options content = mainViewContent();
    pageFactories_.merge(content.pages);
    dashboardSlots_ = std::move(content.dashboard);
    firstRunFactory_ = std::move(content.firstRun);
}

BrevantoMain::~BrevantoMain() {
    setCommandsForEveryDialog({});
    delete mainWindow_.data();
    delete settingsWindow_.data();
    delete previewWindow_.data();
    delete statusMenu_;
    // The views go before the engine they read; then the engine, then the
    // driver, before the backends they talk to go.
    statusItemController_.reset();
    releaseEngineThenDriver(engine_, driver_);
}

void BrevantoMain::setPanelContentFactory(PanelContentFactory factory) {
    panelFactory_ = std::move(factory);
    statusItemController_->setPanelContentFactory(panelFactory_);
}

void BrevantoMain::buildCommands() {
    if (updater_->canCheckForUpdates()) {
        checkForUpdates_ = new QAction(QStringLiteral("Check for Updates\u2026"), this);
        connect(checkForUpdates_, &QAction::triggered, this, [this] {
            if (updater_->canCheckForUpdates()) updater_->checkForUpdates();
        });
    }
    about_ = new QAction(QStringLiteral("About Brevanto"), this);
    connect(about_, &QAction::triggered, this, [this] {
        // The theme's own sheet, as every other question and notice of the app.
        auto* box = ConfirmationSheet::about(*engine_, mainWindow_);
        openOwnedDialog(*box);
    });
    settings_ = new QAction(QStringLiteral("Settings\u2026"), this);
    settings_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings_->setShortcutContext(Qt::ApplicationShortcut);
    connect(settings_, &QAction::triggered, this, [this] { openWindow(WindowID::settings); });
    // The desktop's Close command, in whichever of the windows has the
    // keyboard; a sheet in front answers it itself (as Cancel).
    closeWindow_ = new QAction(QStringLiteral("Close Window"), this);
    closeWindow_->setShortcuts(closeCommandKeys());
    closeWindow_->setShortcutContext(Qt::WindowShortcut);
    connect(closeWindow_, &QAction::triggered, this, &BrevantoMain::closeActiveWindow);
    quit_ = new QAction(QStringLiteral("Quit Brevanto"), this);
    quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit_->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit_, &QAction::triggered, this, &BrevantoMain::terminate);
    // Ctrl+Q also from a sheet or dialog, which blocks its window's shortcuts.
    setCommandsForEveryDialog({quit_});

    int key = Qt::Key_1;
    for (const MainViewSection section : MainViewSection::allCases()) {
        auto* action = new QAction(qstring(section.rawValue()), this);
        action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(key++)));
        action->setShortcutContext(Qt::ApplicationShortcut);
        // Only the setting: the window, open or not, follows it.
        connect(action, &QAction::triggered, this, [this, section] { selectedSection_->select(section); });
        sectionShortcuts_[section] = action;
    }

    statusMenu_ = new QMenu;
    accessibility::listPopupInApplication(*statusMenu_);
    QAction* open = statusMenu_->addAction(QStringLiteral("Open Brevanto"));
    connect(open, &QAction::triggered, this, [this] {
        openWindow(WindowID::main);
        activate();
    });
    statusMenu_->addAction(settings_);
    statusMenu_->addSeparator();
    statusMenu_->addAction(quit_);
    statusItemController_->setContextMenu(statusMenu_);
}

QAction* BrevantoMain::sectionShortcut(MainViewSection section) const {
    const auto found = sectionShortcuts_.find(section);
    return found == sectionShortcuts_.end() ? nullptr : found->second;
}

void BrevantoMain::installMenus(QMainWindow& window) {
    QMenu* application = window.menuBar()->addMenu(QStringLiteral("&Brevanto"));
    application->addAction(about_);
    if (checkForUpdates_) application->addAction(checkForUpdates_);
    application->addSeparator();
    application->addAction(settings_);
    application->addSeparator();
    application->addAction(closeWindow_);
    application->addAction(quit_);
    QMenu* view = window.menuBar()->addMenu(QStringLiteral("&View"));
    for (const MainViewSection section : MainViewSection::allCases()) view->addAction(sectionShortcuts_.at(section));
}

void BrevantoMain::addCommands(QWidget& window) {
    window.addAction(settings_);
    window.addAction(closeWindow_);
    window.addAction(quit_);
    for (const auto& [section, action] : sectionShortcuts_) window.addAction(action);
}

void BrevantoMain::launch() {
    delegate_->applicationDidFinishLaunching();
    openWindow(WindowID::main);
}

void BrevantoMain::openWindow(std::string_view windowID) {
    BREVANTO_ASSERT_MAIN_THREAD();
    if (terminating_) return;
    if (windowID == WindowID::main) {
        if (!mainWindow_) {
            QWidget* content = mainContentFactory_(environment_, pageFactories_, nullptr);
            mainWindow_ = new MainWindow(content);
            installMenus(*mainWindow_);
            mainWindow_->addAction(closeWindow_);
            connect(mainWindow_, &MainWindow::contentFirstShown, this, &BrevantoMain::runStartupTask);
        }
        mainWindow_->show();
        mainWindow_->raise();
        if (mainWindow_->isMinimized()) mainWindow_->showNormal();
    } else if (windowID == WindowID::settings) {
        if (!settingsWindow_) {
            settingsWindow_ = new PlainWindow;
            settingsWindow_->setAttribute(Qt::WA_DeleteOnClose);
            settingsWindow_->setWindowTitle(QStringLiteral("Settings"));
            settingsWindow_->setObjectName(QStringLiteral("settings"));
            auto* layout = new QVBoxLayout(settingsWindow_);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(settingsFactory_(environment_, settingsWindow_));
            // Centred over the main window when it is open, else on the screen.
            QRect frame(QPoint(), settingsWindow_->size());
            if (mainWindow_ && mainWindow_->isVisible()) {
                frame.moveCenter(mainWindow_->geometry().center());
            } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
                frame.moveCenter(screen->availableGeometry().center());
            }
            settingsWindow_->move(frame.topLeft());
            addCommands(*settingsWindow_);
        }
        settingsWindow_->show();
        settingsWindow_->raise();
        settingsWindow_->activateWindow();
    } else if (windowID == WindowID::panelPreview) {
        if (!previewWindow_) {
            previewWindow_ = new PlainWindow;
            previewWindow_->setAttribute(Qt::WA_DeleteOnClose);
            previewWindow_->setWindowTitle(QStringLiteral("Panel Preview"));
            previewWindow_->setObjectName(QStringLiteral("panel-preview"));
            // As the popover: one paint a frame for the hero's roll, the glyphs and new readings.
            Theme::paceWithFrameClock(previewWindow_);
            auto* layout = new QVBoxLayout(previewWindow_);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSizeConstraint(QLayout::SetFixedSize);
            layout->addWidget(panelFactory_(environment_, std::nullopt, previewWindow_));
            addCommands(*previewWindow_);
            // It floats as the main and Settings windows do: at the ordinary
            // level it would open, and stay, under the floating main window.
            new FloatingWindowConfigurator(previewWindow_);
            placePreviewWindow();
        }
        // In front of the main window: a window mapped before it, as while
        // the main window is still on its way to the screen, stays under it.
        QWindow* main = mainWindow_ && mainWindow_->isVisible() ? mainWindow_->windowHandle() : nullptr;
        if (main != nullptr && !main->isExposed()) {
            if (previewWaitsFor_ != main) {
                if (previewWaitsFor_) previewWaitsFor_->removeEventFilter(this);
                previewWaitsFor_ = main;
                main->installEventFilter(this);
            }
            return;
        }
        previewWindow_->show();
        previewWindow_->raise();
        previewWindow_->activateWindow();
    }
}

bool BrevantoMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == previewWaitsFor_ && event->type() == QEvent::Expose && previewWaitsFor_->isExposed()) {
        previewWaitsFor_->removeEventFilter(this);
        previewWaitsFor_.clear();
        // After the main window's own handling of the expose.
        QMetaObject::invokeMethod(this, [this] { openWindow(WindowID::panelPreview); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void BrevantoMain::placePreviewWindow() {
    // Where the status item's panel opens: under the strip at the top
    // trailing corner of the screen, or at that corner itself (where a tray's
    // item sits is known only from a click on it). So it stands clear of the
    // main window's centre, where that window's sheets open.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect available = screen->availableGeometry();
    QRect anchor(available.right(), available.top(), 1, 1);
    if (const statusbar::StatusPresenter* item = statusItemController_->presenter();
        item != nullptr && item->kind() == statusbar::StatusPresenter::Kind::strip && item->anchor().isValid()) {
        anchor = item->anchor();
    }
    previewWindow_->adjustSize();
    previewWindow_->move(StatusPopover::placement(previewWindow_->size(), anchor, available).topLeft());
}

void BrevantoMain::closeActiveWindow() {
    // Only a window of ours, and only the one in front: closing the main
    // window leaves the program running with its status item.
    QWidget* active = QApplication::activeWindow();
    for (QWidget* window : {static_cast<QWidget*>(mainWindow_.data()), settingsWindow_.data(), previewWindow_.data()}) {
        if (window != nullptr && window == active) {
            window->close();
            return;
        }
    }
}

void BrevantoMain::activate() {
    if (mainWindow_ && mainWindow_->windowHandle()) {
        activation::applicationActivation()->activate(*mainWindow_->windowHandle());
    }
}

void BrevantoMain::runStartupTask() {
    ++startupTaskRuns_;
    // 1. The engine starts once; later runs do nothing here.
    engine_->start();
    // 2. The taskbar policy, applied again on every run.
    activation::applicationActivation()->setActivationPolicy(engine_->showDockIcon()
                                                                 ? activation::ActivationPolicy::regular
                                                                 : activation::ActivationPolicy::accessory);
    // 3. The status item, built on the first run only.
    statusItemController_->attach(environment_, [this] { openWindow(WindowID::main); });
    // 4. The panel preview, when the launch asks for it.
    const std::vector<std::string> arguments = processArguments();
    if (std::find(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(), "--preview-panel") !=
        arguments.end()) {
        openWindow(WindowID::panelPreview);
    }
}

void BrevantoMain::terminate() {
    BREVANTO_ASSERT_MAIN_THREAD();
    if (terminating_) return;
    terminating_ = true;
    if (delegate_->applicationShouldTerminate() == AppDelegate::TerminateReply::now) {
        finishTermination();
        return;
    }
    // Every writer stops, then the fans go back to the system (bounded), as
    // the terminal view quits too.
    orderlyQuit_->request();
}

void BrevantoMain::finishTermination() {
    delegate_->applicationWillTerminate();
    // Windows close without running their close handlers' work again.
    for (QWidget* window : {static_cast<QWidget*>(mainWindow_.data()), settingsWindow_.data(), previewWindow_.data()}) {
        if (window) window->hide();
    }
    emit terminated();
    exit_(0);
}

}  // namespace brevanto
