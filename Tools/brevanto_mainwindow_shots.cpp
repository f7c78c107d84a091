// Renders the main window, in the light and the dark appearance, to PNG files
// for review:
//
//   brevanto-mainwindow-shots FOLDER
//
// The engine runs on the simulated laptop with two fans under a manual clock
// (half a minute of a fixed load, so the readings are the same on every run),
// its helper connected, settings in memory, files in a temporary folder. The
// window is drawn at its default size (1100 × 760 points of content). Every
// picture starts from a clean input state (no key pressed yet, so no focus
// ring unless the picture presses keys itself), and its state is staged
// through the engine on the simulated Mac: a stalled fan, the overheat
// forecast of a machine heating up, the SMC held by another program, a
// search typed into the field a click focused. Writes, for each appearance:
//   window-<scene>-*.png     the Dashboard over each backdrop scene
//   window-manual-*.png      manual control (the fans' sliders) with a fan
//                            stalled: its health badge
//   window-turbo-*.png       Turbo on, the forecast urgent
//   window-fahrenheit-*.png  the Dashboard in °F; window-radar-*.png the
//                            weather card's airflow radar, picked by a click
//   window-countdown-*.png   a dust cycle counting down
//   dust-sheet-*.png         the dust cycle's sheet; dust-refused-*.png the
//                            same while manual control refuses a start
//   window-modes-*.png       the Modes section; window-power-*.png Power
//   window-sensors-*.png     the Sensors section, its search in the toolbar;
//                            -search a search, -none one that finds nothing,
//                            -all-empty "All" with nothing to list
//   replace-question-*.png   the Power export's question before replacing
//   window-narrow-*.png      the window at its smallest; window-wide-*.png at
//                            1800 points (the page centred at 1180)
//   window-fanless-*.png     the laptop without fans
//   window-smc-held-*.png    the SMC held by another program with TG Pro
//                            running: no readings, the notice
//   window-keyboard-*.png    a window too low for the Dashboard, Tab pressed
//                            from the sidebar to "All Sensors": the page has
//                            scrolled to it; -sidebar Shift-Tab back to the
//                            sidebar, its focus on the shown section's row
#include <QAccessible>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Components/FanFlowMeter.h"
#include "BrevantoApp/Views/Dashboard/DashboardFanModule.h"
#include "BrevantoApp/Views/Dashboard/DashboardHost.h"
#include "BrevantoApp/Views/Dashboard/DashboardPage.h"
#include "BrevantoApp/Views/Dashboard/DustCycleSheet.h"
#include "BrevantoApp/Views/MainViewSection.h"
#include "BrevantoApp/Views/MainWindow/BrevantoMainView.h"
#include "BrevantoApp/Views/MainWindow/MainSidebar.h"
#include "BrevantoApp/Views/MainWindow/MainToolbar.h"
#include "BrevantoApp/Views/MainWindow/MainViewContent.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/SearchField.h"
#include "BrevantoApp/Views/Components/SegmentedPicker.h"
#include "BrevantoApp/Views/Components/ConfirmationSheet.h"
#include "BrevantoApp/Views/Power/PowerAnalyticsView.h"
#include "BrevantoApp/Views/Sensors/SensorsView.h"
#include "BrevantoApp/Views/Weather/WeatherHeroView.h"
#include "BrevantoApp/Views/Weather/WeatherPageToggle.h"
#include "Platform/Appearance.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/UserDefaults.h"
#include "ShotTool.h"

namespace {

using namespace brevanto;
using namespace std::chrono_literals;

const char* kUsage =
    "usage: brevanto-mainwindow-shots FOLDER\n"
    "  Writes the main window, light and dark, as PNG files into FOLDER.\n";

constexpr QSize kWindowSize(1100, 760);

struct Machine : shots::ShotMachine {
    explicit Machine(const std::string& profile) : ShotMachine(profile) {
        engine().start();
        connected();
        mac().setLoad(0.85, 0.6);
        run(30s);
    }
};

void settle() { shots::pumpUntil([] { return false; }, 60); }

// Lets every animation come to rest, frame by frame, as the timers would.
void settleMotion(QWidget* root) {
    auto clock = std::static_pointer_cast<ManualClock>(Theme::animationClock());
    for (int frame = 0; frame < 40; ++frame) {
        clock->advance(50ms);
        settle();
    }
    root->update();
    settle();
}

struct Window {
    std::shared_ptr<UserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    SelectedSection selection{defaults, "Dashboard"};
    std::unique_ptr<BrevantoMainView> view;

    explicit Window(BrevantoEngine& engine, QSize size = kWindowSize) {
        engine.hasCompletedFirstRunSetup.assign(true);
        SceneEnvironment environment;
        environment.engine = &engine;
        environment.selectedSection = &selection;
        BrevantoMainView::Options options = mainViewContent();
        view = std::make_unique<BrevantoMainView>(environment, std::move(options));
        view->resize(size);
        view->show();
        // The window in front, as the user sees it: a click in it focuses.
        view->activateWindow();
        shots::pumpUntil([this] { return view->isActiveWindow(); }, 2000);
        settleMotion(view.get());
    }
    QImage grab() {
        settleMotion(view.get());
        return view->grab().toImage();
    }
    DashboardFanModule* fans() const {
        auto* page = qobject_cast<DashboardPage*>(view->page());
        return page ? page->fanModule() : nullptr;
    }
};

// A click at the middle of `target`, through its window as the mouse gives
// it (so it also focuses what a click focuses).
void click(QWidget* target) {
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    settle();
}

// Presses `key` on the focused widget, as the keyboard would.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    if (QWidget* focused = QApplication::focusWidget()) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(focused, &event);
    }
    settle();
}

// Types `text` as keys would, into the focused widget.
void type(const QString& text) {
    if (QWidget* focused = QApplication::focusWidget()) QTest::keyClicks(focused, text);
    settle();
}

// Writes the picture; the next one starts from a clean input state, as at
// launch: no key pressed yet, so no focus ring left from this one's keys.
bool save(const QImage& image, const QString& folder, const QString& name) {
    const bool saved = shots::save(image, folder, name, "brevanto-mainwindow-shots");
    FocusRing::forgetInput();
    settle();
    return saved;
}

// Runs the engine until `done()` holds, for at most `limit` of its time.
bool runUntil(shots::ShotMachine& machine, const std::function<bool()>& done, std::chrono::seconds limit = 120s) {
    for (auto t = 0s; t < limit && !done(); t += 1s) machine.run(1s);
    return done();
}

bool render(bool dark, const QString& folder) {
    const QString suffix = dark ? "-dark.png" : "-light.png";
    bool ok = true;
    FocusRing::forgetInput();
    {
        Machine machine("laptop-two-fans");
        BrevantoEngine& engine = machine.engine();
        engine.selectPreset(FanPreset::auto_);
        machine.run(3s);
        Window window(engine);
        for (const BackdropScene scene : BackdropScene::allCases()) {
            engine.backdropScene.assign(scene);
            ok &= save(window.grab(), folder, "window-" + QString::fromStdString(std::string(scene.rawValue())) + suffix);
        }
        engine.backdropScene.assign(BackdropScene::aurora);

        // Manual control with its sliders while the right fan stands still:
        // the engine's health monitor warns of it. Then the fan turns again
        // and Turbo is on, the machine still heating towards its threshold.
        engine.enterManualControl();
        machine.mac().setFanStalled(1, true);
        if (!runUntil(machine, [&] { return engine.fanHealthWarnings().contains(1); })) {
            std::cerr << "brevanto-mainwindow-shots: the stalled fan was not reported\n";
            ok = false;
        }
        ok &= save(window.grab(), folder, "window-manual" + suffix);
        machine.mac().setFanStalled(1, false);
        runUntil(machine, [&] { return engine.fanHealthWarnings().empty(); });
        engine.engageTurbo();
        machine.run(2s);
        ok &= save(window.grab(), folder, "window-turbo" + suffix);
        engine.disengageTurbo();
        engine.selectPreset(FanPreset::quiet);

        // The Dashboard in Fahrenheit, then the weather card's radar, picked
        // by a click on its toggle (and the forecast picked back after).
        engine.useFahrenheit.assign(true);
        machine.run(3s);
        ok &= save(window.grab(), folder, "window-fahrenheit" + suffix);
        engine.useFahrenheit.assign(false);
        if (auto* toggle = window.view->findChild<WeatherPageToggle*>()) {
            click(toggle);
            ok &= save(window.grab(), folder, "window-radar" + suffix);
            click(toggle);
        }

        // The dust cycle: its sheet, refused under manual control, and its countdown.
        if (DashboardFanModule* fans = window.fans()) {
            fans->presentDustCycleSheet();
            settleMotion(window.view.get());
            if (DustCycleSheet* sheet = fans->dustCycleSheet()) {
                ok &= save(sheet->grab().toImage(), folder, "dust-sheet" + suffix);
                engine.enterManualControl();
                settleMotion(sheet);
                ok &= save(sheet->grab().toImage(), folder, "dust-refused" + suffix);
                sheet->reject();
            }
            engine.selectPreset(FanPreset::quiet);
            settle();
            engine.startDustCycle();
            machine.run(3s);
            ok &= save(window.grab(), folder, "window-countdown" + suffix);
            engine.cancelDustCycle();
            machine.run(2s);
        }

        window.selection.select(MainViewSection::modes);
        ok &= save(window.grab(), folder, "window-modes" + suffix);
        window.selection.select(MainViewSection::power);
        machine.run(5s);
        ok &= save(window.grab(), folder, "window-power" + suffix);

        // The Sensors page with its search field in the toolbar: empty, a
        // search, a search that finds nothing; then the replace question of
        // the Power export over the window.
        window.selection.select(MainViewSection::sensors);
        ok &= save(window.grab(), folder, "window-sensors" + suffix);
        if (SearchField* field = window.view->toolbar()->searchField()) {
            click(field);
            type("core");
            ok &= save(window.grab(), folder, "window-sensors-search" + suffix);
            click(field);
            type("zzz");
            ok &= save(window.grab(), folder, "window-sensors-none" + suffix);
            click(field->clearButton());
        }
        {
            auto* question = PowerAnalyticsView::makeReplaceQuestion(
                window.view.get(), QFileInfo(QStringLiteral("/home/user/Documents/brevanto-power-history.csv")));
            question->show();
            settleMotion(question);
            ok &= save(question->grab().toImage(), folder, "replace-question" + suffix);
            delete question;
        }
        window.selection.select(MainViewSection::dashboard);
        window.view->resize(820, 620);
        ok &= save(window.grab(), folder, "window-narrow" + suffix);
        window.view->resize(1800, 760);
        ok &= save(window.grab(), folder, "window-wide" + suffix);
    }
    {
        // "All" chosen on a Mac whose discovery found nothing of a listed
        // class: the page says there are no results.
        Machine machine("laptop-two-fans");
        BrevantoEngine& engine = machine.engine();
        Window window(engine);
        window.selection.select(MainViewSection::sensors);
        settle();
        TrackedTestAccess::assign(engine.allSensors, std::vector<SMCSensor>{});
        if (auto* page = qobject_cast<SensorsView*>(window.view->page())) page->scopePicker()->segment(1)->click();
        ok &= save(window.grab(), folder, "window-sensors-all-empty" + suffix);
    }
    {
        // From the keyboard: the sidebar focused as by a click, Tab through
        // the Dashboard to "All Sensors", then Shift-Tab back to the sidebar.
        Machine machine("laptop-two-fans");
        Window window(machine.engine(), QSize(820, 620));
        QWidget* sidebar = window.view->sidebar()->sectionList();
        sidebar->setFocus(Qt::MouseFocusReason);
        const auto focusedName = [] {
            QWidget* focused = QApplication::focusWidget();
            QAccessibleInterface* node = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
            return node ? node->text(QAccessible::Name) : QString();
        };
        for (int i = 0; i < 40 && focusedName() != QStringLiteral("All Sensors"); ++i) press(Qt::Key_Tab);
        ok &= save(window.grab(), folder, "window-keyboard" + suffix);
        for (int i = 0; i < 40 && QApplication::focusWidget() != sidebar; ++i) press(Qt::Key_Backtab, Qt::ShiftModifier);
        ok &= save(window.grab(), folder, "window-keyboard-sidebar" + suffix);
    }
    {
        Machine machine("laptop-fanless");
        Window window(machine.engine());
        ok &= save(window.grab(), folder, "window-fanless" + suffix);
    }
    {
        // The SMC held by another program from the start, with TG Pro
        // running: the engine finds it closed, no fans and no readings, and
        // the window names the program that holds it.
        // The simulated Mac's SMC-faults scenario: another program holds
        // the SMC for its first 20 seconds.
        shots::ShotMachine machine("laptop-two-fans", std::string("smc-faults"));
        machine.workspace().launch(std::string("com.tunabellysoftware.TGPro"), "TG Pro");
        machine.engine().start();
        machine.run(5s);
        Window window(machine.engine());
        machine.run(2s);
        ok &= save(window.grab(), folder, "window-smc-held" + suffix);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::applyApplicationFont();  // as the application does at launch
    // The views' own settings (the weather card's page, the Sensors scope) in
    // memory too: nothing of the user's is read or written.
    UserDefaults::installStandard(std::make_shared<InMemoryUserDefaults>());
    int exitCode = 0;
    const std::optional<QString> folder = shots::outputFolder("brevanto-mainwindow-shots", kUsage, exitCode);
    if (!folder) return exitCode;
    setMainBundleIdentifier("com.brevanto.app");
    Theme::setAnimationClock(std::make_shared<ManualClock>());
    const QPalette desktop = QApplication::palette();
    bool ok = true;
    for (const bool dark : {false, true}) {
        appearance::installAppearance(std::make_shared<appearance::SettableAppearance>(dark));
        QApplication::setPalette(dark ? shots::darkDesktopPalette() : desktop);
        try {
            ok &= render(dark, *folder);
        } catch (const std::exception& e) {
            std::cerr << "brevanto-mainwindow-shots: " << e.what() << "\n";
            return 1;
        }
    }
    QApplication::setPalette(desktop);
    appearance::installAppearance(nullptr);
    Theme::setAnimationClock(nullptr);
    return ok ? 0 : 1;
}
