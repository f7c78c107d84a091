/*
 * Builds a StatusItemController on a LoopMachine's engine, with each global hook it reads replaced
 * by a test one: the animation clock, the accessibility settings and the status-item factory. The
 * constructor installs those hooks. It also wires a SceneEnvironment whose openWindow and
 * activateApplication callbacks only record into opened and activations, so tests read those
 * members to see what the controller asked for. attach() hands that environment to the controller,
 * and tests then drive it through publish() and advance().
 */
#pragma once
// The status item on the real engine over the simulated Mac, offscreen: the
// desktop's status item (no tray on a test bus, so the floating strip), a
// manual animation clock and settable accessibility options.
#include "BrevantoApp/Engine/LoopMachine.h"

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/StatusItem/StatusItemController.h"
#include "Platform/AccessibilitySettings.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Linux/DesktopStatusItem.h"

namespace brevanto::test {

struct StatusItemRig {
    StatusItemRig() : machine(true, true) {
        Theme::setAnimationClock(animation);
        accessibility::installAccessibilitySettings(options);
        statusbar::installFactory([] { return std::make_unique<DesktopStatusItem>(); });
        environment.engine = machine.engine.get();
        environment.selectedSection = &selectedSection;
        environment.openWindow = [this](std::string_view id) { opened.push_back(std::string(id)); };
        environment.activateApplication = [this] { ++activations; };
    }
    ~StatusItemRig() {
        // The controller is destroyed before the hooks are cleared, so it never runs against a
        // removed factory, settings object or clock.
        controller.reset();
        statusbar::installFactory(nullptr);
        accessibility::installAccessibilitySettings(nullptr);
        Theme::setAnimationClock(nullptr);
    }

    void attach() {
        // The second callback records a distinct entry, so tests can tell the bridge's open
        // request from one made through the environment.
        controller->attach(environment, [this] { opened.push_back("main (bridge)"); });
    }
    BrevantoEngine& engine() { return *machine.engine; }
    // The downcast holds only because the factory installed in the constructor makes
    // DesktopStatusItem objects.
    DesktopStatusItem& item() { return static_cast<DesktopStatusItem&>(*controller->presenter()); }
    void publish(const MenuBarLabelState& state) { engine().menuBarLabelModel().update(state); }
    void advance(Duration d) { animation->advance(d); }

    LoopMachine machine;
    // The clock starts at a fixed instant, 100 seconds in, so every run sees the same times.
    std::shared_ptr<ManualClock> animation = std::make_shared<ManualClock>(Instant{std::chrono::seconds(100)});
    std::shared_ptr<accessibility::SettableAccessibilitySettings> options =
        std::make_shared<accessibility::SettableAccessibilitySettings>();
    std::shared_ptr<InMemoryUserDefaults> viewDefaults = std::make_shared<InMemoryUserDefaults>();
    SelectedSection selectedSection{viewDefaults};
    SceneEnvironment environment;
    std::vector<std::string> opened;
    int activations = 0;
    std::unique_ptr<StatusItemController> controller = std::make_unique<StatusItemController>();
};

}  // namespace brevanto::test
