// Renders the menu-bar panel, in the light and the dark appearance, at its
// real size, to PNG files for review:
//
//   brevanto-panel-shots FOLDER
//
// The engine runs on the simulated laptop with two fans under a manual clock
// (half a minute of a fixed load, so the readings are the same on every run),
// its helper connected, with settings kept in memory and its files in a
// temporary folder. Every state is the engine's, reached as a user or the
// machine reaches it; every picture starts as a panel opened afresh with no
// input yet (no key pressed before it, so no focus ring unless the picture
// presses one). The panel is as tall as it asks to be in its own width.
// Writes, for each appearance:
//   panel-idle-*.png      automatic control, two custom modes listed
//   panel-driving-*.png   a custom mode driving the fans (Balanced on with it);
//                         panel-driving-<scene>-*.png the same over each
//                         backdrop scene (the rows' temperatures in heat)
//   panel-many-modes-*.png fourteen custom modes: the list scrolls within eight rows
//   panel-dragging-*.png  the fixed-speed slider in the middle of a drag
//   panel-cooldown-*.png  a timed cooldown: turbo with its countdown
//   panel-helper-*.png    the helper removed: the status line explains
//   panel-fanless-*.png   a Mac without fans
//   panel-speeds-<profile>-<n>-digits-*.png  two fans, and three, at
//                         four-digit speeds and with one fan stalling
//                         through the hundreds: the hero stands still
//   panel-three-fans-*.png three fans (the hero's caption on two lines), a
//                         custom mode listed (engaged, then ended by a
//                         cooldown), the cooldown running and the helper
//                         gone: everything shows, nothing cut off
//   panel-focus-*.png     the keyboard's focus ring on the temperature button,
//                         then on the fan meters; hero-focus-*.png the hero of
//                         each, three times the size, with one hovered beside
//   hover-<button>-*.png  the hover wash of each hero and footer button, the
//                         hero or the footer three times the size
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTest>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Components/CCSliderTrack.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Panel/BrevantoMenuBarView.h"
#include "BrevantoApp/Views/Panel/PanelCustomModeRows.h"
#include "BrevantoApp/Views/Panel/PanelFooter.h"
#include "BrevantoApp/Views/Panel/PanelHeroSection.h"
#include "BrevantoApp/Views/Panel/PanelModeTabs.h"
#include "BrevantoApp/Views/Panel/PanelSpeedSection.h"
#include "BrevantoApp/Views/Panel/PanelTurboSection.h"
#include "Platform/Appearance.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/UserNotificationCenter.h"
#include "ShotTool.h"

namespace {

using namespace brevanto;
using namespace std::chrono_literals;

const char* kUsage =
    "usage: brevanto-panel-shots FOLDER\n"
    "  Writes the menu-bar panel, idle and driving, light and dark, as PNG files into FOLDER.\n";

struct Machine : shots::ShotMachine {
    explicit Machine(const std::string& profile) : ShotMachine(profile) {
        engine().start();
        mac().setLoad(0.85, 0.6);
        connected();
        run(30s);
    }
};

// The panel as the "Panel Preview" window shows it.
struct Panel {
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    SelectedSection section{defaults};
    std::unique_ptr<BrevantoMenuBarView> view;

    explicit Panel(BrevantoEngine& engine) {
        // As at launch: no key pressed in an earlier picture puts a ring on this one.
        FocusRing::forgetInput();
        SceneEnvironment environment;
        environment.engine = &engine;
        environment.selectedSection = &section;
        environment.openWindow = [](std::string_view) {};
        environment.activateApplication = [] {};
        environment.terminateApplication = [] {};
        view = std::make_unique<BrevantoMenuBarView>(environment, std::nullopt);
        view->show();
        settle();
    }
    // The queued refreshes, then every transition run to its end.
    void settle() {
        shots::pumpUntil([] { return false; }, 40);
        std::static_pointer_cast<ManualClock>(Theme::animationClock())->advance(2s);
        view->refreshAll();
        view->modeTabs()->tick();
        for (PanelCustomModeRow* row : view->customModes()->rows()) row->tick();
        view->turbo()->turboButton()->tick();
        shots::pumpUntil([] { return false; }, 40);
        view->adjustSize();
    }
    QImage grab() { return view->grab().toImage(); }
};

bool save(const QImage& image, const QString& folder, const QString& name) {
    return shots::save(image, folder, name, "brevanto-panel-shots");
}

// `area` of `image`, three times the size, pixel for pixel.
QImage enlarged(const QImage& image, const QRect& area) {
    return image.copy(area).scaled(area.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The pointer coming onto `button`, or leaving it.
void hover(QWidget* button, bool inside) {
    if (inside) {
        const QPointF at(button->width() / 2.0, button->height() / 2.0);
        QEnterEvent enter(at, at, button->mapToGlobal(at));
        QCoreApplication::sendEvent(button, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave);
    }
}

bool render(bool dark, const QString& folder) {
    const QString suffix = dark ? "-dark.png" : "-light.png";
    bool ok = true;
    {
        Machine machine("laptop-two-fans");
        BrevantoEngine& engine = machine.engine();
        engine.addCustomMode(CustomMode(Uuid::random(), "Gaming", "gamecontroller.fill", ModeSpeed::floor(0.35),
                                        ModeSensor::source(ControlSource::cpuPerformance)));
        engine.addCustomMode(CustomMode(Uuid::random(), "Night render with the lid closed", "moon.fill",
                                        ModeSpeed::fixed(0.7), ModeSensor::source(ControlSource::hottest)));
        machine.run(2s);
        {
            Panel panel(engine);
            ok &= save(panel.grab(), folder, "panel-idle" + suffix);
        }
        engine.selectCustomMode(engine.customModes()[0].id());
        machine.run(10s);
        {
            Panel panel(engine);
            ok &= save(panel.grab(), folder, "panel-driving" + suffix);
        }
        for (const BackdropScene scene : BackdropScene::allCases()) {
            engine.backdropScene.assign(scene);
            Panel panel(engine);
            ok &= save(panel.grab(), folder, "panel-driving-" + QString::fromUtf8(scene.rawValue()) + suffix);
        }
        engine.backdropScene.assign(BackdropScene::aurora);
        {
            // Half way through a drag: the readout and the track preview the
            // speed. The release locks it, as it does for the user.
            Panel panel(engine);
            CCSliderTrack* slider = panel.view->speed()->slider();
            const QPoint at(int(slider->width() * 0.62), slider->height() / 2);
            QTest::mousePress(slider, Qt::LeftButton, {}, at);
            panel.settle();
            ok &= save(panel.grab(), folder, "panel-dragging" + suffix);
            QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
            panel.settle();
        }
        engine.cooldownDuration.assign(300);
        engine.startCooldown();
        machine.run(13s);
        {
            Panel panel(engine);
            ok &= save(panel.grab(), folder, "panel-cooldown" + suffix);
        }
        engine.cancelCooldown();
        engine.uninstallHelper();
        machine.run(3s);
        {
            Panel panel(engine);
            ok &= save(panel.grab(), folder, "panel-helper" + suffix);
        }
    }
    {
        // The focus ring from the keyboard on each hero button, and the hover
        // wash of the temperature button to compare, the hero enlarged.
        Machine machine("laptop-two-fans");
        BrevantoEngine& engine = machine.engine();
        Panel panel(engine);
        panel.view->activateWindow();
        shots::pumpUntil([&] { return panel.view->isActiveWindow(); }, 2000);
        PanelHeroSection* hero = panel.view->hero();
        const auto heroShot = [&] { return enlarged(panel.grab(), hero->geometry()); };
        // (The window's activation gave the first button the focus, which
        // draws no ring: Tab moves it on to the meters, the keyboard in use.)
        QTest::keyClick(panel.view->windowHandle(), Qt::Key_Tab);
        hover(hero->temperatureButton(), true);
        panel.settle();
        ok &= save(panel.grab(), folder, "panel-focus-meters" + suffix);
        ok &= save(heroShot(), folder, "hero-focus-meters" + suffix);
        hover(hero->temperatureButton(), false);
        QTest::keyClick(panel.view->windowHandle(), Qt::Key_Backtab);
        panel.settle();
        ok &= save(panel.grab(), folder, "panel-focus-temperature" + suffix);
        ok &= save(heroShot(), folder, "hero-focus-temperature" + suffix);
    }
    {
        // The hover wash of each button that has one, the pointer on it alone.
        Machine machine("laptop-two-fans");
        Panel panel(machine.engine());
        PanelHeroSection* hero = panel.view->hero();
        PanelFooter* footer = panel.view->footer();
        struct Target {
            const char* name;
            QWidget* button;
            QWidget* area;
        };
        for (const Target& t : {Target{"temperature", hero->temperatureButton(), hero},
                                Target{"meters", hero->metersButton(), hero},
                                Target{"open", footer->openButton(), footer},
                                Target{"settings", footer->settingsButton(), footer},
                                Target{"quit", footer->quitButton(), footer}}) {
            hover(t.button, true);
            panel.settle();
            ok &= save(enlarged(panel.grab(), t.area->geometry()), folder, QStringLiteral("hover-") + t.name + suffix);
            hover(t.button, false);
            panel.settle();
        }
    }
    {
        // Three fans: the hero's caption on two lines; a custom mode engaged,
        // then a cooldown running, with the helper gone.
        Machine machine("intel-desktop");
        BrevantoEngine& engine = machine.engine();
        engine.addCustomMode(CustomMode(Uuid::random(), "Render", "moon.fill", ModeSpeed::fixed(0.7),
                                        ModeSensor::source(ControlSource::hottest)));
        engine.selectCustomMode(engine.customModes()[0].id());
        machine.run(5s);
        engine.startCooldown();
        engine.uninstallHelper();
        machine.run(3s);
        Panel panel(engine);
        ok &= save(panel.grab(), folder, "panel-three-fans" + suffix);
    }
    {
        // More modes than the list shows at once: it scrolls within eight rows.
        Machine machine("laptop-two-fans");
        BrevantoEngine& engine = machine.engine();
        for (int i = 1; i <= 14; ++i)
            engine.addCustomMode(CustomMode(Uuid::random(), "Mode " + std::to_string(i), "fan.fill",
                                            ModeSpeed::floor(0.3), ModeSensor::source(ControlSource::hottest)));
        machine.run(2s);
        Panel panel(engine);
        ok &= save(panel.grab(), folder, "panel-many-modes" + suffix);
    }
    for (const std::string profile : {"laptop-two-fans", "intel-desktop"}) {
        // Every fan in the thousands, then the first stalling: its speed in the hundreds.
        Machine machine(profile);
        machine.mac().setLoad(1.0, 1.0);
        machine.run(40s);
        const QString name = "panel-speeds-" + QString::fromStdString(profile);
        {
            Panel panel(machine.engine());
            ok &= save(panel.grab(), folder, name + "-4-digits" + suffix);
        }
        machine.mac().setFanStalled(0, true);
        for (int tenth = 0; tenth < 100; ++tenth) {
            const auto fans = machine.engine().fans();
            if (!fans.empty() && fans.begin()->second.currentRPM < 1000) break;
            machine.run(100ms);
        }
        Panel panel(machine.engine());
        ok &= save(panel.grab(), folder, name + "-3-digits" + suffix);
    }
    {
        Machine machine("laptop-fanless");
        Panel panel(machine.engine());
        ok &= save(panel.grab(), folder, "panel-fanless" + suffix);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::applyApplicationFont();  // as the application does at launch
    int exitCode = 0;
    const std::optional<QString> folder = shots::outputFolder("brevanto-panel-shots", kUsage, exitCode);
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
            std::cerr << "brevanto-panel-shots: " << e.what() << "\n";
            return 1;
        }
    }
    QApplication::setPalette(desktop);
    appearance::installAppearance(nullptr);
    Theme::setAnimationClock(nullptr);
    return ok ? 0 : 1;
}
