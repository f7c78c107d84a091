#pragma once
// The application object on the real engine over the simulated Mac with its
// helper daemon, offscreen, under manual clocks: the desktop's status item
// and taskbar policy, private folders and settings (the views' own too), and
// an exit that only records its code.
#include "BrevantoApp/Engine/LoopMachine.h"

#include "BrevantoApp/App/BrevantoMain.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "Platform/ApplicationActivation.h"
#include "Platform/Linux/DesktopActivation.h"
#include "Platform/Linux/DesktopStatusItem.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

#include "BrevantoApp/Views/MainWindow/BrevantoMainView.h"
#include "BrevantoApp/Views/Wizard/FirstRunWizardView.h"

namespace brevanto::test {

// The item titled `text` in one of the window's menus; none when no menu has it.
inline QAction* menuItem(QMainWindow& window, const QString& text) {
    for (QAction* menu : window.menuBar()->actions()) {
        if (menu->menu() == nullptr) continue;
        for (QAction* item : menu->menu()->actions()) {
            if (item->text() == text) return item;
        }
    }
    return nullptr;
}

// Keys go to the window that has the keyboard, and within it first to the
// focused control, as a keyboard delivers them.
inline void press(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window.windowHandle(), key, modifiers);
    pumpBriefly(3);
}

// Offscreen nothing hands a window the keyboard as a window manager does.
inline void activate(QWidget& window) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(pumpUntil([&] { return QApplication::activeWindow() == &window; }));
}

// The first-run setup sheet of a launched application once it shows, and
// its wizard; both none when it never shows.
struct SetupSheet {
    QWidget* sheet = nullptr;
    FirstRunWizardView* wizard = nullptr;

    // Lets the wizard's step transition run to its end.
    void settle() const {
        std::static_pointer_cast<ManualClock>(Theme::animationClock())->advance(std::chrono::seconds(1));
        wizard->tick();
        pumpBriefly(3);
    }
};

inline SetupSheet shownSetupSheet(QMainWindow& window) {
    auto* view = qobject_cast<BrevantoMainView*>(window.centralWidget());
    if (view == nullptr || !pumpUntil([&] { return view->firstRunSheet() && view->firstRunSheet()->isVisible(); })) {
        return {};
    }
    return {view->firstRunSheet(), view->firstRunSheet()->findChild<FirstRunWizardView*>()};
}

struct AppRig {
    AppRig() : parts(sim::SimulatedObservers::make(mac, &script)) {
        parts.install();
        installProcessInfoSource(std::make_shared<CountingProcesses>());
        sim::SimulatedHelperOptions helperOptions;
        helperOptions.initialStatus = SMAppServiceStatus::enabled;
        helper = sim::SimulatedHelper::start(std::make_shared<sim::SimulatedMacFans>(mac), clocks.clocks().continuous,
                                             helperOptions);
        helper.install();
        Theme::setAnimationClock(std::make_shared<ManualClock>());
        // A program just launched: nothing typed or clicked yet.
        FocusRing::forgetInput();
        statusbar::installFactory([] { return std::make_unique<DesktopStatusItem>(); });
        activation::installApplicationActivation(activationBackend);

        SMCDriverActor::Environment driverEnvironment;
        driverEnvironment.registerExitHook = [](void (*)()) {};
        driverEnvironment.continuousClock = std::make_shared<SystemContinuousClock>();
        BrevantoMain::Options options;
        options.driver = std::make_shared<SMCDriverActor>(
            [io = iokit] { return std::make_shared<SMCKernelBridge>(std::make_unique<OwningSimulatedTransport>(io)); },
            driverEnvironment);
        options.engineEnvironment.clocks = clocks.clocks();
        options.engineEnvironment.defaults = defaults;
        options.engineEnvironment.heatDirectory = folder.path() / "heat";
        options.engineEnvironment.almanacDirectory = folder.path() / "almanac";
        options.engineEnvironment.notificationCenter = center;
        options.exit = [this](int code) { exitCodes.push_back(code); };
        app = std::make_unique<BrevantoMain>(std::move(options));
        app->delegate().setRunMarkerPath(folder.path() / "support" / "run.marker");
    }
    ~AppRig() {
        app.reset();
        pumpBriefly();
        statusbar::installFactory(nullptr);
        activation::installApplicationActivation(nullptr);
        Theme::setAnimationClock(nullptr);
        helper = {};
        sim::SimulatedHelper::uninstall();
        sim::SimulatedObservers::uninstall();
        installProcessInfoSource(nullptr);
    }

    std::size_t restores() const {
        return helper.daemon->messagesReceived(BrevantoXPCProtocol::restoreAutomaticControlSelector);
    }

    // The views' own settings (the Sensors page's scope, the weather card's
    // page) in a store of the test's, never the user's preferences file,
    // where one test's choice would become the next one's start.
    ScopedStandardUserDefaults viewSettings;
    ScopedLogCapture logs;
    ManualClocks clocks;
    sim::Scenario script = sim::Scenario::fromText(
        R"({"profile": "laptop-two-fans", "load": {"points": [{"at": 0, "cpu": 0.3}]}})", "scenario app");
    std::shared_ptr<sim::SimulatedMac> mac = std::make_shared<sim::SimulatedMac>(
        sim::test::shippedProfile("laptop-two-fans"), clocks.clocks().continuous, &script);
    std::shared_ptr<sim::SimulatedIOKit> iokit = std::make_shared<sim::SimulatedIOKit>(mac);
    sim::SimulatedObservers parts;
    sim::SimulatedHelper helper;
    TempDir folder;
    std::shared_ptr<RecordingDefaults> defaults = std::make_shared<RecordingDefaults>();
    std::shared_ptr<SimulatedNotificationCenter> center = std::make_shared<SimulatedNotificationCenter>();
    std::shared_ptr<DesktopActivation> activationBackend = std::make_shared<DesktopActivation>();
    std::vector<int> exitCodes;
    std::unique_ptr<BrevantoMain> app;
};

}  // namespace brevanto::test
