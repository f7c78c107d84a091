// Every accessible action does what a click does, in every window of the
// application as a screen reader or voice control reaches it: each button's
// Press or Toggle (switches, check boxes, segments, swatches, mode rows,
// Turbo, the cards' links, the panel's controls, the sheets' buttons) clicks
// it, so the view hears the click it acts on; and what the action changes is
// what the engine and the stored settings then hold, as after a click.
#include "AppTestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDialog>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>

#include "BrevantoApp/Views/Components/ConfirmationSheet.h"
#include "BrevantoApp/Views/Components/ThemedSwitch.h"
#include "BrevantoApp/Views/Dashboard/DashboardFanModule.h"
#include "BrevantoApp/Views/Dashboard/DashboardPage.h"
#include "BrevantoApp/Views/Dashboard/DustCycleSheet.h"
#include "BrevantoApp/Views/MainWindow/BrevantoMainView.h"
#include "BrevantoApp/Views/Modes/ModeEditorSheet.h"
#include "BrevantoApp/Views/Modes/ModesView.h"
#include "BrevantoApp/Views/Sensors/SensorsView.h"
#include "BrevantoApp/Views/StatusItem/StatusPopover.h"
#include "BrevantoApp/Views/Wizard/FirstRunWizardView.h"
#include "BrevantoShared/HelperConstants.h"
#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/BackdropScene.h"
#include "Platform/Foundation/ProcessArguments.h"
#include "Platform/LoginItemService.h"
#include "Simulated/SimulatedLoginItem.h"
#include "Platform/Linux/DesktopStatusItem.h"

namespace brevanto {
namespace {

// The nodes under `node` that show, depth first.
void collectShownNodes(QAccessibleInterface* node, std::vector<QAccessibleInterface*>& nodes) {
    if (node == nullptr || node->state().invisible) return;
    nodes.push_back(node);
    for (int i = 0; i < node->childCount(); ++i) collectShownNodes(node->child(i), nodes);
}

// The action a screen reader's "activate" or voice control's "click" does: Press, else Toggle.
QString clickAction(QAccessibleInterface* node) {
    QAccessibleActionInterface* actions = node->actionInterface();
    if (actions == nullptr) return {};
    const QStringList names = actions->actionNames();
    for (const QString& name : {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()}) {
        if (names.contains(name)) return name;
    }
    return {};
}

struct Actionable {
    QString name;
    QAccessible::Role role;
};

// The buttons of `window` a click acts on, by name and role.
std::vector<Actionable> actionableButtons(QWidget& window) {
    std::vector<QAccessibleInterface*> nodes;
    collectShownNodes(QAccessible::queryAccessibleInterface(&window), nodes);
    std::vector<Actionable> found;
    for (QAccessibleInterface* node : nodes) {
        if (qobject_cast<QAbstractButton*>(node->object()) == nullptr || clickAction(node).isEmpty()) continue;
        found.push_back({node->text(QAccessible::Name), node->role()});
    }
    return found;
}

QAccessibleInterface* findButton(QWidget& window, const Actionable& wanted) {
    std::vector<QAccessibleInterface*> nodes;
    collectShownNodes(QAccessible::queryAccessibleInterface(&window), nodes);
    for (QAccessibleInterface* node : nodes) {
        if (qobject_cast<QAbstractButton*>(node->object()) != nullptr && node->role() == wanted.role &&
            node->text(QAccessible::Name) == wanted.name && !clickAction(node).isEmpty()) {
            return node;
        }
    }
    return nullptr;
}

// Does `node`'s click action and tells whether it clicked its button once;
// the node's state after it, while the button is still there.
std::optional<QAccessible::State> expectActionClicks(QAccessibleInterface* node, const std::string& where) {
    QPointer<QAbstractButton> button = qobject_cast<QAbstractButton*>(node->object());
    const QString name = node->text(QAccessible::Name);
    const QString action = clickAction(node);
    QSignalSpy clicks(button.data(), &QAbstractButton::clicked);
    node->actionInterface()->doAction(action);
    test::pumpBriefly(3);
    std::optional<QAccessible::State> after;
    if (button) after = node->state();
    EXPECT_EQ(clicks.count(), 1) << where << ": " << action.toStdString() << " on \"" << name.toStdString() << "\"";
    return after;
}

// Closes every sheet and dialog the last action opened.
void closeDialogs() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) dialog->reject();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::pumpBriefly(3);
}

// Each button of the window that `window()` gives (made anew or brought back
// by `restore` before each, with every button it first had), acted on as a
// screen reader does, clicks it.
//
// With `reopen` (which closes the window and opens it again), each switch,
// check box, segment or swatch shows, in the window opened again from what
// the engine holds, the state the action left it in: the action changed the
// setting, not only the control.
void expectEveryButtonClicks(const std::function<QWidget*()>& window, const std::function<void()>& restore,
                             const std::function<void()>& reopen, const std::string& where) {
    restore();
    QWidget* first = window();
    ASSERT_NE(first, nullptr) << where;
    const std::vector<Actionable> buttons = actionableButtons(*first);
    EXPECT_FALSE(buttons.empty()) << where;
    for (const Actionable& button : buttons) {
        // Quitting ends the run: its click is the same command as Ctrl+Q's (FocusStaysTests).
        if (button.name.startsWith(QStringLiteral("Quit"))) continue;
        restore();
        QWidget* shown = window();
        ASSERT_NE(shown, nullptr) << where;
        QAccessibleInterface* node = findButton(*shown, button);
        // The window brought back has every button it had: one an earlier
        // action put away for good would go untested.
        if (node == nullptr) {
            ADD_FAILURE() << where << ": \"" << button.name.toStdString() << "\" is not there after the restore";
            continue;
        }
        const std::optional<QAccessible::State> after = expectActionClicks(node, where);
        closeDialogs();
        if (!reopen || !after || !(after->checkable || after->selectable)) continue;
        const QAccessible::State state = *after;
        reopen();
        restore();
        QAccessibleInterface* again = findButton(*window(), button);
        ASSERT_NE(again, nullptr) << where << ": \"" << button.name.toStdString() << "\" opened again";
        EXPECT_EQ(again->state().checked, state.checked) << where << ": \"" << button.name.toStdString() << "\"";
        EXPECT_EQ(again->state().selected, state.selected) << where << ": \"" << button.name.toStdString() << "\"";
    }
}

// A login item the switches can register, for the duration of a test.
struct LoginItemBackend {
    LoginItemBackend() { loginitem::installBackend(item); }
    ~LoginItemBackend() { loginitem::installBackend(nullptr); }
    std::shared_ptr<sim::SimulatedLoginItem> item = std::make_shared<sim::SimulatedLoginItem>();
};

struct LaunchedApp {
    LaunchedApp() {
        rig.app->engine().hasCompletedFirstRunSetup.assign(true);
        rig.app->engine().addCustomMode(CustomMode::templates().front());
        rig.app->launch();
        main = rig.app->mainWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
        EXPECT_TRUE(test::pumpUntil([&] { return rig.app->engine().helperState().isConnected(); }));
        EXPECT_TRUE(test::pumpUntil([&] { return !rig.app->engine().deviceSensorsDisplay().empty(); }));
    }

    void showSection(MainViewSection section) {
        if (rig.app->mainWindow() == nullptr) rig.app->openWindow(WindowID::main);
        main = rig.app->mainWindow();
        rig.app->selectedSection().select(section);
        test::pumpBriefly(5);
    }
    QWidget* settings() {
        if (rig.app->settingsWindow() == nullptr || !rig.app->settingsWindow()->isVisible()) {
            rig.app->openWindow(WindowID::settings);
            test::pumpBriefly(5);
        }
        return rig.app->settingsWindow();
    }
    void reopenSettings() {
        if (QWidget* window = rig.app->settingsWindow()) window->close();
        EXPECT_TRUE(test::pumpUntil([&] { return rig.app->settingsWindow() == nullptr; }));
        settings();
    }
    QWidget* panel() {
        StatusItemController& item = rig.app->statusItemController();
        if (item.popover() == nullptr || !item.popover()->isVisible()) {
            // As a user opens it, a moment after it closed.
            std::static_pointer_cast<ManualClock>(Theme::animationClock())->advance(std::chrono::seconds(1));
            item.togglePopover();
        }
        test::pumpBriefly(3);
        return item.popover();
    }

    ScopedProcessArguments arguments{{"brevanto"}};
    LoginItemBackend loginItem;
    test::AppRig rig;
    QPointer<MainWindow> main;
};

// A window of the application, or a page or sheet of the main window: what
// shows it (again, after an action put it away) and what it is then.
struct Surface {
    std::string name;
    std::function<QWidget*(LaunchedApp&)> show;
    // Closes it and shows it afresh from what the engine holds; none: not checked.
    std::function<void(LaunchedApp&)> reopen;
};

// Named in the test's name and messages.
void PrintTo(const Surface& surface, std::ostream* out) { *out << surface.name; }

Surface mainWindowOn(MainViewSection section) {
    return {"the main window on " + std::string(section.rawValue()), [section](LaunchedApp& app) -> QWidget* {
                app.showSection(section);
                return app.main;
            }, {}};
}

// A sheet of the main window, opened by `open` and found by `find`.
Surface sheetOf(std::string name, std::function<void(LaunchedApp&)> open, std::function<QWidget*(LaunchedApp&)> find) {
    return {std::move(name), [open, find](LaunchedApp& app) -> QWidget* {
                // A deleted mode comes back for the next sheet.
                if (app.rig.app->engine().customModes().empty()) {
                    app.rig.app->engine().addCustomMode(CustomMode::templates().front());
                }
                if (QWidget* shown = find(app); shown == nullptr || !shown->isVisible()) open(app);
                test::pumpBriefly(3);
                return find(app);
            }, {}};
}

ModesView* modesPage(LaunchedApp& app) {
    app.showSection(MainViewSection::modes);
    return app.main->findChild<ModesView*>();
}

DashboardFanModule* fanModule(LaunchedApp& app) {
    app.showSection(MainViewSection::dashboard);
    auto* dashboard = app.main->findChild<DashboardPage*>();
    return dashboard ? dashboard->fanModule() : nullptr;
}

class EveryButtonTest : public ::testing::TestWithParam<Surface> {};

// Every button of every window, done through its accessible action, clicks
// it: the main window on each page, the Settings window (where each switch,
// segment and swatch shows, in the window opened again, what the action
// left), the status item's panel and the main window's sheets.
TEST_P(EveryButtonTest, ItsPressOrToggleIsAClick) {
    LaunchedApp app;
    const Surface& surface = GetParam();
    std::function<void()> reopen;
    if (surface.reopen) reopen = [&] { surface.reopen(app); };
    QWidget* shown = nullptr;
    expectEveryButtonClicks([&] { return shown; }, [&] { shown = surface.show(app); }, reopen, surface.name);
}

INSTANTIATE_TEST_SUITE_P(
    AccessibleActionsTest, EveryButtonTest,
    ::testing::Values(
        mainWindowOn(MainViewSection::dashboard), mainWindowOn(MainViewSection::sensors),
        mainWindowOn(MainViewSection::power), mainWindowOn(MainViewSection::modes),
        mainWindowOn(MainViewSection::settings),
        Surface{"the Settings window", [](LaunchedApp& app) { return app.settings(); },
                [](LaunchedApp& app) { app.reopenSettings(); }},
        Surface{"the panel", [](LaunchedApp& app) { return app.panel(); }, {}},
        sheetOf(
            "About", [](LaunchedApp& app) { test::menuItem(*app.main, "About Brevanto")->trigger(); },
            [](LaunchedApp& app) -> QWidget* { return app.main->findChild<ConfirmationSheet*>(); }),
        sheetOf(
            "the dust cycle sheet", [](LaunchedApp& app) { fanModule(app)->presentDustCycleSheet(); },
            [](LaunchedApp& app) -> QWidget* { return fanModule(app)->dustCycleSheet(); }),
        sheetOf(
            "the mode editor",
            [](LaunchedApp& app) { modesPage(app)->presentEditor(app.rig.app->engine().customModes().front()); },
            [](LaunchedApp& app) -> QWidget* { return modesPage(app)->editor(); }),
        sheetOf(
            "the delete question",
            [](LaunchedApp& app) { modesPage(app)->askToDelete(app.rig.app->engine().customModes().front()); },
            [](LaunchedApp& app) -> QWidget* { return modesPage(app)->deleteConfirmation(); })),
    [](const ::testing::TestParamInfo<Surface>& info) {
        std::string name;
        bool upper = true;
        for (const char c : info.param.name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                upper = true;
                continue;
            }
            name += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        }
        return name;
    });

// The first shown node of `window` named `name` that a click action acts on.
QAccessibleInterface* actionableNamed(QWidget* window, const QString& name) {
    if (window == nullptr) return nullptr;
    std::vector<QAccessibleInterface*> nodes;
    collectShownNodes(QAccessible::queryAccessibleInterface(window), nodes);
    for (QAccessibleInterface* node : nodes) {
        if (node->text(QAccessible::Name) == name && !clickAction(node).isEmpty()) return node;
    }
    return nullptr;
}

// What each action changes is what the engine and the stored settings then
// hold, as after a click: a switch's setting (and the switch shows it when
// its window opens again, the Dashboard in the new unit), a swatch's accent or
// scene, a segment's choice, a mode row's mode, Turbo, a card's link, the
// panel's tabs and buttons, the setup sheet's login switch.
TEST(AccessibleActionsTest, WhatAnActionChangesIsWhatTheEngineAndTheSettingsHold) {
    LaunchedApp app;
    BrevantoEngine& engine = app.rig.app->engine();
    const CustomMode mode = engine.customModes().front();
    const bool precise = engine.preciseTemperatures();
    const auto onPage = [&](MainViewSection section) {
        return std::function<QWidget*()>([&app, section] {
            app.showSection(section);
            return static_cast<QWidget*>(app.main.data());
        });
    };
    const std::function<QWidget*()> settings = [&] { return app.settings(); };
    const std::function<QWidget*()> panel = [&] { return app.panel(); };
    struct Row {
        std::function<QWidget*()> window;
        QString name;
        std::function<bool()> changed;
    };
    const Row rows[] = {
        {settings, "Use Fahrenheit temperature scale", [&] { return engine.useFahrenheit(); }},
        {settings, "Precise display (e.g. 45.4\u00B0)", [&] { return engine.preciseTemperatures() != precise; }},
        {settings, "Violet accent", [&] { return engine.accentChoice() == Theme::AccentChoice::violet; }},
        {settings, "Nebula", [&] { return engine.backdropScene() == BackdropScene::nebula; }},
        {onPage(MainViewSection::sensors), "All",
         [&] {
             auto* sensors = app.main->findChild<SensorsView*>();
             return sensors != nullptr && sensors->rawList()->isVisible();
         }},
        {onPage(MainViewSection::dashboard), "Manual", [&] { return !engine.manualFanTargets().empty(); }},
        {onPage(MainViewSection::dashboard), "Balanced",
         [&] { return engine.activeProfile() && engine.activeProfile()->id == FanProfile::brevaStandard().id; }},
        {onPage(MainViewSection::dashboard), "All Sensors",
         [&] { return app.rig.app->selectedSection().section() == MainViewSection::sensors; }},
        {onPage(MainViewSection::modes), QString::fromStdString(mode.name),
         [&] { return engine.activeCustomModeID() == std::optional<Uuid>(mode.id()); }},
        {onPage(MainViewSection::modes), "Turbo", [&] { return engine.isTurboEngaged(); }},
        {panel, "Turbo", [&] { return !engine.isTurboEngaged(); }},
        {panel, "Quiet", [&] { return engine.activePreset() == FanPreset::quiet; }},
        {panel, "Cooldown", [&] { return engine.cooldownEndDate().has_value(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        QAccessibleInterface* node = actionableNamed(row.window(), row.name);
        ASSERT_NE(node, nullptr);
        ASSERT_FALSE(row.changed()) << "not so before the action";
        node->actionInterface()->doAction(clickAction(node));
        test::pumpBriefly(5);
        EXPECT_TRUE(row.changed());
        closeDialogs();
    }

    // The switches show what is stored when the Settings window opens again.
    app.rig.app->settingsWindow()->close();
    ASSERT_TRUE(test::pumpUntil([&] { return app.rig.app->settingsWindow() == nullptr; }));
    for (const QString& name : {QStringLiteral("Use Fahrenheit temperature scale"),
                                QStringLiteral("Precise display (e.g. 45.4\u00B0)")}) {
        QAccessibleInterface* node = actionableNamed(app.settings(), name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->state().checked, name.startsWith("Use") ? true : !precise) << name.toStdString();
    }
    // The Dashboard reads in the new unit.
    app.rig.app->settingsWindow()->close();
    app.showSection(MainViewSection::dashboard);
    std::vector<QAccessibleInterface*> nodes;
    collectShownNodes(QAccessible::queryAccessibleInterface(app.main), nodes);
    QStringList texts;
    for (QAccessibleInterface* node : nodes) texts << node->text(QAccessible::Name) << node->text(QAccessible::Description);
    EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("\u00B0F"))) << texts.join(" | ").toStdString();
    EXPECT_FALSE(texts.join(' ').contains(QStringLiteral("\u00B0C")));
}

// The setup sheet's login switch, toggled as a screen reader does, registers
// the login item as its click does; its Continue moves on.
TEST(AccessibleActionsTest, TheSetupSheetsActionsAreClicks) {
    ScopedProcessArguments arguments({"brevanto"});
    LoginItemBackend loginItem;
    test::AppRig rig;
    rig.app->launch();
    const test::SetupSheet setup = test::shownSetupSheet(*rig.app->mainWindow());
    ASSERT_NE(setup.wizard, nullptr);
    QWidget* sheet = setup.sheet;
    FirstRunWizardView* wizard = setup.wizard;
    const auto settle = [&] { setup.settle(); };
    using Step = FirstRunWizardView::Step;
    for (const auto& [name, next] : {std::pair{"Get Started", Step::helper}, std::pair{"Continue", Step::notifications},
                                     std::pair{"Continue", Step::loginItem}}) {
        QAccessibleInterface* node = actionableNamed(sheet, name);
        ASSERT_NE(node, nullptr) << name;
        node->actionInterface()->doAction(clickAction(node));
        settle();
        ASSERT_EQ(wizard->step(), next) << name;
    }
    ASSERT_NE(wizard->loginSwitch(), nullptr);
    const bool before = wizard->loginItemEnabled();
    QAccessibleInterface* login = QAccessible::queryAccessibleInterface(wizard->loginSwitch());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->role(), QAccessible::CheckBox);
    ASSERT_EQ(clickAction(login), QAccessibleActionInterface::toggleAction());
    login->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    test::pumpBriefly(5);
    EXPECT_NE(wizard->loginItemEnabled(), before) << "the login item changed";
    EXPECT_EQ(loginItem.item->status(), LoginItemStatus::enabled);
    EXPECT_EQ(wizard->loginSwitch()->isChecked(), wizard->loginItemEnabled());
    EXPECT_EQ(login->state().checked, wizard->loginItemEnabled());
    QAccessibleInterface* back = actionableNamed(sheet, "Back");
    ASSERT_NE(back, nullptr);
    back->actionInterface()->doAction(clickAction(back));
    settle();
    EXPECT_EQ(wizard->step(), Step::notifications);
}

}  // namespace
}  // namespace brevanto
