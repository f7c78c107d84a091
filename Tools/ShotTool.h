#pragma once
// What the screenshot tools share: the output folder named on their command
// line, the palette a dark desktop gives the ordinary controls, holding a
// control down as a user's press does, writing a
// picture with its path printed, and the engine with its control loop on the
// simulated Mac under manual clocks, its settings in memory and its files in
// a temporary folder (nothing of the user's is read or written).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Motion.h"
#include "Platform/Appearance.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Simulated/SimulatedHelperDaemon.h"
#include "Simulated/SimulatedNotificationCenter.h"
#include "Simulated/SimulatedObservers.h"
#include "Simulated/SimulatedStartup.h"
#include "Simulated/SimulatedSystemControls.h"
#include "Platform/SystemControls.h"
#include "Platform/Appearance.h"
#include "Platform/UserNotificationCenter.h"
#include "BrevantoApp/Theme/Motion.h"

namespace brevanto::shots {

// The one argument, a folder, made if missing; none after saying why, with
// `exitCode` set (0 for --help).
inline std::optional<QString> outputFolder(const char* tool, const char* usage, int& exitCode) {
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2 || args[1].startsWith('-')) {
        std::cerr << usage;
        exitCode = args.size() == 2 && (args[1] == "-h" || args[1] == "--help") ? 0 : 2;
        return std::nullopt;
    }
    if (!QDir().mkpath(args[1])) {
        std::cerr << tool << ": cannot create " << args[1].toStdString() << "\n";
        exitCode = 1;
        return std::nullopt;
    }
    return args[1];
}

// The desktop's own controls (buttons, fields, pickers) as a dark desktop draws them.
inline QPalette darkDesktopPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(40, 40, 44));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(30, 30, 34));
    p.setColor(QPalette::AlternateBase, QColor(44, 44, 48));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(62, 62, 68));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 110));
    p.setColor(QPalette::Highlight, QColor(10, 132, 255));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // Disabled controls dim their text, as a dark desktop's do.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, QColor(255, 255, 255, 90));
    }
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(36, 36, 40));
    return p;
}

// The appearance a picture is taken in, with the palette a desktop of that
// appearance gives its own controls; both are put back when it ends.
class AppearanceScope {
public:
    explicit AppearanceScope(bool dark) : desktop_(QApplication::palette()) {
        appearance::installAppearance(std::make_shared<appearance::SettableAppearance>(dark));
        if (dark) QApplication::setPalette(darkDesktopPalette());
    }
    ~AppearanceScope() {
        QApplication::setPalette(desktop_);
        appearance::installAppearance(nullptr);
    }
    AppearanceScope(const AppearanceScope&) = delete;
    AppearanceScope& operator=(const AppearanceScope&) = delete;

private:
    QPalette desktop_;
};

// Runs `render` in the light and then the dark appearance (the desktop's own
// controls following) under a manual animation clock, and restores the
// process's settings after; the exit code: 1 when a render failed or threw.
inline int renderBothAppearances(const char* tool, const std::function<bool(bool dark)>& render) {
    Theme::setAnimationClock(std::make_shared<ManualClock>());
    bool ok = true;
    for (const bool dark : {false, true}) {
        const AppearanceScope scope(dark);
        try {
            ok &= render(dark);
        } catch (const std::exception& e) {
            std::cerr << tool << ": " << e.what() << "\n";
            ok = false;
            break;
        }
    }
    Theme::setAnimationClock(nullptr);
    return ok ? 0 : 1;
}

// The body of a screenshot tool's main(), after its QApplication is made:
// reads the folder argument, then runs `render(dark, folder)` for the light
// and then the dark appearance; answers the exit code.
inline int renderBothAppearances(const char* tool, const char* usage,
                                 const std::function<bool(bool dark, const QString& folder)>& render) {
    int exitCode = 0;
    const std::optional<QString> folder = outputFolder(tool, usage, exitCode);
    if (!folder) return exitCode;
    setMainBundleIdentifier("com.brevanto.app");
    return renderBothAppearances(tool, [&](bool dark) { return render(dark, *folder); });
}

// Presses the left button on `target` at `at` (widget coordinates) and keeps it held.
inline void press(QWidget* target, QPointF at) {
    QMouseEvent event(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Writes `image` as `folder`/`name` and prints its path; false after saying why not.
inline bool save(const QImage& image, const QString& folder, const QString& name, const char* tool) {
    const QString file = QDir(folder).filePath(name);
    if (!image.save(file)) {
        std::cerr << tool << ": cannot write " << file.toStdString() << "\n";
        return false;
    }
    std::cout << file.toStdString() << "\n";
    return true;
}

// Turns the event loop until `done()` holds or `ms` of real time have passed.
inline bool pumpUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The engine and its control loop on the simulated Mac `profile`, on manual
// clocks, with the helper daemon running and approved; with `scenario`, the
// simulated Mac plays that named scenario (its own profile) from the start.
// Not started: call engine().start().
class ShotMachine {
public:
    explicit ShotMachine(const std::string& profile = std::string(sim::kDefaultProfileName),
                         const std::optional<std::string>& scenario = std::nullopt) {
        if (scenario) {
            qputenv(sim::kScenarioVariable, QByteArray::fromStdString(*scenario));
        } else {
            qunsetenv(sim::kScenarioVariable);
        }
        start_ = sim::startSimulatedMac(clocks_.clocks().continuous, profile);
        qunsetenv(sim::kScenarioVariable);
        observers_ = sim::installSimulatedObservers(start_.mac, nullptr);
        sim::SimulatedSystemControls::install(start_.mac);
        sim::SimulatedHelperOptions helperOptions;
        helperOptions.initialStatus = SMAppServiceStatus::enabled;
        helper_ = sim::SimulatedHelper::start(std::make_shared<sim::SimulatedMacFans>(start_.mac),
                                              clocks_.clocks().continuous, helperOptions);
        helper_.install();
        driver_ = std::make_shared<SMCDriverActor>();
        BrevantoEngine::Environment environment;
        environment.clocks = clocks_.clocks();
        environment.defaults = std::make_shared<InMemoryUserDefaults>();
        environment.heatDirectory = std::filesystem::path(folder_.filePath("heat").toStdString());
        environment.almanacDirectory = std::filesystem::path(folder_.filePath("almanac").toStdString());
        environment.temporaryDirectory = std::filesystem::path(folder_.filePath("tmp").toStdString());
        environment.notificationCenter = notifications_;
        engine_ = std::make_unique<BrevantoEngine>(FanProfile::appleAuto(), driver_, environment);
    }
    ~ShotMachine() {
        engine_.reset();
        pumpUntil([] { return false; }, 100);
        driver_.reset();
        pumpUntil([] { return false; }, 100);
        helper_ = {};
        sim::SimulatedHelper::uninstall();
        sim::SimulatedObservers::uninstall();
        sysctl::installSystemControls(nullptr);
    }
    ShotMachine(const ShotMachine&) = delete;
    ShotMachine& operator=(const ShotMachine&) = delete;

    BrevantoEngine& engine() { return *engine_; }
    sim::SimulatedMac& mac() { return *start_.mac; }
    sim::SimulatedWorkspace& workspace() { return *observers_.workspace; }
    // The helper daemon and its registration, to stage the helper's states
    // and faults as the system gives them.
    sim::SimulatedHelper& helper() { return helper_; }
    // The notification centre the engine asks for permission and posts to.
    SimulatedNotificationCenter& notifications() { return *notifications_; }
    bool connected() { return pumpUntil([this] { return engine_->helperState().isConnected(); }); }
    // Passes of the loop for `d`, a tenth of a second at a time.
    void run(Duration d) {
        for (Duration t{0}; t < d; t += std::chrono::milliseconds(100)) {
            clocks_.advance(std::chrono::milliseconds(100));
            pumpUntil([this] { return clocks_.continuous().waiterCount() > 0; }, 2000);
        }
    }

private:
    ManualClocks clocks_;
    QTemporaryDir folder_;
    sim::SimulatedMacStart start_;
    sim::SimulatedObservers observers_;
    sim::SimulatedHelper helper_;
    std::shared_ptr<SMCDriverActor> driver_;
    std::shared_ptr<SimulatedNotificationCenter> notifications_ = std::make_shared<SimulatedNotificationCenter>();
    std::unique_ptr<BrevantoEngine> engine_;
};

}  // namespace brevanto::shots
