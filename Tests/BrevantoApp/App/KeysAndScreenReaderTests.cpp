// What a keyboard or screen-reader user meets in the application's real
// windows, offscreen: Return through the first-run setup as the main window
// hosts it; Ctrl+W, which closes the active window or cancels a sheet; Tab
// through the Settings page in reading order; the status item's panel, a
// popup, reachable from the application's accessible root while it shows;
// and in every window, each control a screen reader stops at named, by a
// name no other control of that window shares.
#include "AppTestSupport.h"

#include <QAccessible>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/DeviceSensorRow.h"
#include "BrevantoApp/Views/Components/FanFlowMeter.h"
#include "BrevantoApp/Views/Components/ConfirmationSheet.h"
#include "BrevantoApp/Views/Dashboard/DashboardFanModule.h"
#include "BrevantoApp/Views/Dashboard/DashboardPage.h"
#include "BrevantoApp/Views/Dashboard/DustCycleSheet.h"
#include "BrevantoApp/Views/Components/ThemedTimeField.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/MainWindow/BrevantoMainView.h"
#include "BrevantoApp/Views/MainWindow/MainSidebar.h"
#include "BrevantoApp/Views/MainWindow/MainToolbar.h"
#include "BrevantoApp/Views/TabOrderTestSupport.h"
#include "BrevantoApp/Views/Wizard/FirstRunWizardView.h"
#include "BrevantoApp/Views/Wizard/SymbolLabel.h"
#include "BrevantoShared/HelperConstants.h"
#include "BrevantoApp/Views/Modes/ModeEditorSheet.h"
#include "BrevantoApp/Views/Modes/ModeRow.h"
#include "BrevantoApp/Views/Modes/ModesView.h"
#include "BrevantoApp/Views/Modes/ModeRow.h"
#include "BrevantoApp/Views/Modes/PlainTextButton.h"
#include "BrevantoApp/Views/Modes/SymbolButton.h"
#include "BrevantoApp/Views/FocusRingTestSupport.h"
#include "BrevantoApp/Views/Panel/BrevantoMenuBarView.h"
#include "BrevantoApp/Views/Sensors/SensorsView.h"
#include "BrevantoApp/Views/Panel/PanelSpeedSection.h"
#include "BrevantoApp/Views/Components/CCSliderTrack.h"
#include "BrevantoApp/Views/StatusItem/StatusPopover.h"
#include "Platform/Foundation/ProcessArguments.h"
#include "Platform/Linux/DesktopStatusItem.h"
#include "Platform/UserNotificationCenter.h"

namespace brevanto {
namespace {

using Step = FirstRunWizardView::Step;

using test::activate;
using test::press;

// The focused control wears the focus ring (a field one types in, whenever it has the focus).
void expectRing(const char* where) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << where;
    const FocusRing* ring = FocusRing::of(focused);
    ASSERT_NE(ring, nullptr) << where << ": " << focused->metaObject()->className();
    EXPECT_TRUE(ring->shows()) << where << ": " << focused->metaObject()->className();
}

// A first launch with no helper yet: the setup sheet over the main window,
// walked with Return after clicking its buttons.
TEST(WindowKeysTest, ReturnWalksTheFirstRunSetupAfterItsButtonsAreClicked) {
    ScopedProcessArguments arguments({"brevanto"});
    std::optional<std::string> identifier = mainBundleIdentifier();
    setMainBundleIdentifier(std::string("com.brevanto.app"));
    test::AppRig rig;
    rig.helper.serviceManagement->setStatus(HelperConstants::daemonPlistName(), SMAppServiceStatus::notRegistered);
    rig.app->launch();
    const test::SetupSheet setup = test::shownSetupSheet(*rig.app->mainWindow());
    ASSERT_NE(setup.wizard, nullptr);
    QWidget* sheet = setup.sheet;
    FirstRunWizardView* wizard = setup.wizard;
    auto* view = qobject_cast<BrevantoMainView*>(rig.app->mainWindow()->centralWidget());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    sheet->activateWindow();
    const auto settle = [&] { setup.settle(); };

    press(*sheet, Qt::Key_Return);
    settle();
    ASSERT_EQ(wizard->step(), Step::helper);
    ASSERT_TRUE(test::pumpUntil([&] {
        return wizard->bodyButton() && wizard->bodyButton()->isVisible() &&
               wizard->bodyButton()->text() == "Install Helper";
    }));
    QTest::mouseClick(wizard->bodyButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return wizard->statusLabel()->text() == "Connected"; }));
    EXPECT_EQ(QApplication::focusWidget(), wizard->primaryButton()) << "not Back";
    press(*sheet, Qt::Key_Return);
    settle();
    ASSERT_EQ(wizard->step(), Step::notifications) << "Return continues";

    QTest::mouseClick(wizard->bodyButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return wizard->notificationsRequested(); }));
    EXPECT_EQ(QApplication::focusWidget(), wizard->primaryButton());
    press(*sheet, Qt::Key_Return);
    settle();
    ASSERT_EQ(wizard->step(), Step::loginItem);
    press(*sheet, Qt::Key_Return);
    settle();
    ASSERT_EQ(wizard->step(), Step::done);
    press(*sheet, Qt::Key_Return);  // Finish
    EXPECT_TRUE(test::pumpUntil([&] { return view->firstRunSheet() == nullptr; }));
    EXPECT_TRUE(rig.app->engine().hasCompletedFirstRunSetup());
    activate(*rig.app->mainWindow());
    expectRing("the main window once the setup ended");
    setMainBundleIdentifier(identifier);
}

// Ctrl+W closes the window in front: the Settings window, then the main
// window (the program runs on with its status item); in a sheet it cancels
// the sheet and leaves the window open. The application menu offers it.
TEST(WindowKeysTest, CtrlWClosesTheActiveWindowAndCancelsASheet) {
    ScopedProcessArguments arguments({"brevanto"});
    test::AppRig rig;
    rig.app->engine().hasCompletedFirstRunSetup.assign(true);
    rig.app->launch();
    QPointer<MainWindow> main = rig.app->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    QAction* close = test::menuItem(*main, "Close Window");
    ASSERT_NE(close, nullptr) << "in the application menu";
    EXPECT_EQ(close->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));

    // Settings, opened with Ctrl+, and closed with Ctrl+W.
    activate(*main);
    press(*main, Qt::Key_Comma, Qt::ControlModifier);
    QPointer<QWidget> settings = rig.app->settingsWindow();
    ASSERT_FALSE(settings.isNull());
    activate(*settings);
    press(*settings, Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(settings.isNull() || !settings->isVisible()) << "the Settings window closed";
    EXPECT_TRUE(main->isVisible()) << "the main window stays";

    // A sheet: About, in front of the main window. Ctrl+W is its Cancel.
    QAction* about = test::menuItem(*main, "About Brevanto");
    ASSERT_NE(about, nullptr);
    about->trigger();
    QPointer<ConfirmationSheet> sheet = main->findChild<ConfirmationSheet*>();
    ASSERT_FALSE(sheet.isNull());
    activate(*sheet);
    press(*sheet, Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull()) << "the sheet was cancelled";
    EXPECT_TRUE(main->isVisible()) << "and only the sheet";

    // The mode editor, with the keyboard in its name field: cancelled, nothing added.
    rig.app->selectedSection().select(MainViewSection::modes);
    auto* modes = main->findChild<ModesView*>();
    ASSERT_NE(modes, nullptr);
    QTest::mouseClick(modes->addButton(), Qt::LeftButton);
    QPointer<ModeEditorSheet> editor = modes->editor();
    ASSERT_FALSE(editor.isNull());
    activate(*editor);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->window(), editor.data());
    press(*editor, Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull() || !editor->isVisible()) << "the editor was cancelled";
    EXPECT_TRUE(rig.app->engine().customModes().empty());
    EXPECT_TRUE(main->isVisible());

    // The main window: closed, the program and its status item live on.
    activate(*main);
    press(*main, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(test::pumpUntil([&] { return rig.app->mainWindow() == nullptr; })) << "the main window closed";
    EXPECT_TRUE(rig.exitCodes.empty()) << "the program runs on";
    EXPECT_FALSE(rig.app->isTerminating());
    EXPECT_TRUE(rig.app->statusItemController().presenter());
}

// The status item's panel takes the application's keys as its windows do:
// Ctrl+, opens Settings and Ctrl+Q quits, also while no window of the
// program is open; a command run from it closes it. It opens with the focus
// on its first control (the hero's "Open Sensors"), not on the panel itself,
// and Page Up there moves on to the fixed-speed slider's page.
TEST(WindowKeysTest, TheTrayPanelOpensOnItsFirstControlAndTakesTheApplicationsKeys) {
    ScopedProcessArguments arguments({"brevanto"});
    test::AppRig rig;
    rig.app->engine().hasCompletedFirstRunSetup.assign(true);
    rig.app->launch();
    ASSERT_TRUE(test::pumpUntil([&] { return rig.app->engine().helperState().isConnected(); }));
    StatusItemController& item = rig.app->statusItemController();
    auto* desktopItem = dynamic_cast<DesktopStatusItem*>(item.presenter());
    ASSERT_NE(desktopItem, nullptr);
    auto* animation = std::static_pointer_cast<ManualClock>(Theme::animationClock()).get();
    // Opened by a click on the status item, as a user opens it.
    const auto openPanel = [&]() -> StatusPopover* {
        animation->advance(std::chrono::seconds(1));
        QTest::mouseClick(&desktopItem->strip().widget(), Qt::LeftButton);
        StatusPopover* popover = item.popover();
        return popover != nullptr && popover->isVisible() ? popover : nullptr;
    };

    QPointer<StatusPopover> popover = openPanel();
    ASSERT_FALSE(popover.isNull());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_NE(focus, popover->content()) << "not the unnamed panel";
    EXPECT_EQ(focus, popover->firstControl());
    QAccessibleInterface* focused = QAccessible::queryAccessibleInterface(focus);
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(QAccessible::Name), "Open Sensors");
    EXPECT_TRUE(focused->state().focused);

    // With the main window open, Ctrl+, opens the Settings window and the panel closes.
    ASSERT_NE(rig.app->mainWindow(), nullptr);
    press(*popover, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_NE(rig.app->settingsWindow(), nullptr);
    EXPECT_TRUE(rig.app->settingsWindow()->isVisible());
    EXPECT_TRUE(popover.isNull() || !popover->isVisible()) << "the panel closed";
    rig.app->settingsWindow()->close();
    rig.app->mainWindow()->close();
    ASSERT_TRUE(test::pumpUntil([&] { return !rig.app->mainWindow() && !rig.app->settingsWindow(); }));

    // No window of the program open: the panel's keys are the same.
    popover = openPanel();
    ASSERT_FALSE(popover.isNull());
    press(*popover, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_NE(rig.app->settingsWindow(), nullptr) << "Ctrl+, opened Settings from the panel alone";
    EXPECT_TRUE(rig.app->settingsWindow()->isVisible());
    EXPECT_TRUE(popover.isNull() || !popover->isVisible());
    rig.app->settingsWindow()->close();
    ASSERT_TRUE(test::pumpUntil([&] { return !rig.app->settingsWindow(); }));

    popover = openPanel();
    ASSERT_FALSE(popover.isNull());
    auto* panel = qobject_cast<BrevantoMenuBarView*>(popover->content());
    ASSERT_NE(panel, nullptr);
    const double before = panel->speed()->sliderValue();
    panel->speed()->slider()->setFocus(Qt::TabFocusReason);
    press(*popover, Qt::Key_PageUp);
    EXPECT_GT(panel->speed()->sliderValue(), before) << "Page Up moves the fixed-speed slider";
    ASSERT_TRUE(rig.app->engine().activeProfile());
    EXPECT_EQ(rig.app->engine().activeProfile()->name, "Manual Lock");

    press(*popover, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(rig.app->isTerminating()) << "Ctrl+Q quits from the panel";
    EXPECT_TRUE(test::pumpUntil([&] { return !rig.exitCodes.empty(); }));
    EXPECT_EQ(rig.exitCodes, std::vector<int>{0});
    EXPECT_TRUE(popover.isNull() || !popover->isVisible());
}

// The Settings page in the main window reads in order too: Tab goes from
// the sidebar through the settings form top to bottom (a time field's hours
// and minutes one after the other) to Turbo, Shift+Tab the same way back.
TEST(WindowKeysTest, TabFollowsTheSettingsPagesReadingOrder) {
    ScopedProcessArguments arguments({"brevanto"});
    test::AppRig rig;
    rig.app->engine().hasCompletedFirstRunSetup.assign(true);
    rig.app->engine().quietHoursEnabled.assign(true);
    rig.app->launch();
    QPointer<MainWindow> main = rig.app->mainWindow();
    activate(*main);
    rig.app->selectedSection().select(MainViewSection::settings);
    test::pumpBriefly(5);
    auto* view = qobject_cast<BrevantoMainView*>(main->centralWidget());
    ASSERT_NE(view, nullptr);
    view->sidebar()->sectionList()->setFocus(Qt::TabFocusReason);

    const std::vector<QWidget*> forward = test::walkFocus(main, true);
    ASSERT_GT(forward.size(), 20u);
    EXPECT_EQ(forward.back(), view->toolbar()->turboButton());
    EXPECT_EQ(test::readingOrderBreak(forward, view->page()), "");
    EXPECT_NE(std::find_if(forward.begin(), forward.end(),
                           [](QWidget* w) { return qobject_cast<ThemedTimeField*>(w) != nullptr; }),
              forward.end());
    std::vector<QWidget*> backward = test::walkFocus(main, false);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);
}

// Whether the focused control wears the focus ring.
void expectRingOnFocus(bool ring, const char* where) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << where;
    EXPECT_EQ(test::ringShows(focused), ring) << where << ": " << focused->metaObject()->className() << " \""
                                              << focused->accessibleName().toStdString() << "\"";
}

// A launched program with one custom mode, its main window in front.
struct Launched {
    Launched() {
        rig.app->engine().hasCompletedFirstRunSetup.assign(true);
        rig.app->engine().addCustomMode(CustomMode::templates().front());
        rig.app->launch();
        main = rig.app->mainWindow();
        activate(*main);
    }
    ModesView& modes() {
        rig.app->selectedSection().select(MainViewSection::modes);
        test::pumpBriefly(3);
        return *main->findChild<ModesView*>();
    }
    // The sheet `sheet` in front once it opens, as a window manager puts it.
    template <typename Sheet>
    Sheet* inFront(Sheet* sheet) {
        EXPECT_NE(sheet, nullptr);
        if (sheet != nullptr) activate(*sheet);
        return sheet;
    }
    // The main window in front again once the sheet in front closed.
    void backToMain() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        test::pumpBriefly(3);
        activate(*main);
    }
    // About, from the application menu by clicks, as a mouse user opens it.
    void clickAbout() {
        QMenuBar* bar = main->menuBar();
        QAction* application = bar->actions().front();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(application).center());
        QMenu* menu = application->menu();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QAction* about = test::menuItem(*main, "About Brevanto");
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(about).center());
    }
    StatusPopover* clickStatusItem() {
        auto* item = dynamic_cast<DesktopStatusItem*>(rig.app->statusItemController().presenter());
        EXPECT_NE(item, nullptr);
        if (item == nullptr) return nullptr;
        QTest::mouseClick(&item->strip().widget(), Qt::LeftButton);
        return rig.app->statusItemController().popover();
    }

    ScopedProcessArguments arguments{{"brevanto"}};
    test::AppRig rig;
    QPointer<MainWindow> main;
};

// The ring shows while the keyboard is in use in a window, not after a click,
// in the program's real windows: nothing at launch, after a click on the
// status item, in a sheet a click opened, nor on the control a sheet gives
// the focus back to when a click closed it; the ring after Tab, in a sheet
// the keyboard opened, on its opener when a key closed it, on a mode saved by
// Return, in the Settings window opened by Ctrl+, and in the panel once a key
// is pressed there. A mouse press hides it until the next key.
TEST(WindowKeysTest, TheRingShowsAfterAKeyAndNotAfterAClick) {
    const struct {
        const char* name;
        std::function<void(Launched&)> act;
        bool ring;
    } cases[] = {
        {"the sidebar's Dashboard at launch",
         [](Launched& l) {
             auto* view = qobject_cast<BrevantoMainView*>(l.main->centralWidget());
             EXPECT_EQ(QApplication::focusWidget(), view->sidebar()->sectionList());
         },
         false},
        {"the panel's hero after a click on the status item",
         [](Launched& l) {
             QPointer<StatusPopover> popover = l.clickStatusItem();
             ASSERT_FALSE(popover.isNull());
             EXPECT_EQ(QApplication::focusWidget(), popover->firstControl());
         },
         false},
        {"About's OK, About opened by clicks",
         [](Launched& l) {
             l.clickAbout();
             l.inFront(l.main->findChild<ConfirmationSheet*>());
         },
         false},
        {"the delete question's Cancel, opened by a click",
         [](Launched& l) {
             ModesView& modes = l.modes();
             ASSERT_FALSE(modes.rows().empty());
             QTest::mouseClick(modes.rows().front()->deleteButton(), Qt::LeftButton);
             ConfirmationSheet* sheet = l.inFront(modes.deleteConfirmation());
             ASSERT_NE(sheet, nullptr);
             EXPECT_EQ(QApplication::focusWidget(), sheet->cancelButton());
         },
         false},
        {"+ once the editor a click opened was cancelled by a click",
         [](Launched& l) {
             ModesView& modes = l.modes();
             QTest::mouseClick(modes.addButton(), Qt::LeftButton);
             ModeEditorSheet* editor = l.inFront(modes.editor());
             ASSERT_NE(editor, nullptr);
             QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
             l.backToMain();
             EXPECT_EQ(QApplication::focusWidget(), modes.addButton());
         },
         false},
        {"Tab in the main window", [](Launched& l) { press(*l.main, Qt::Key_Tab); }, true},
        {"About's OK, About opened by Alt+B and Return",
         [](Launched& l) {
             press(*l.main, Qt::Key_B, Qt::AltModifier);
             QWidget* menu = QApplication::activePopupWidget();
             ASSERT_NE(menu, nullptr);
             press(*menu, Qt::Key_Return);
             l.inFront(l.main->findChild<ConfirmationSheet*>());
         },
         true},
        {"the sidebar once About, opened by a click, was closed by Escape",
         [](Launched& l) {
             l.clickAbout();
             ConfirmationSheet* sheet = l.inFront(l.main->findChild<ConfirmationSheet*>());
             ASSERT_NE(sheet, nullptr);
             press(*sheet, Qt::Key_Escape);
             l.backToMain();
         },
         true},
        {"the delete question's Cancel, then its opener, by keys",
         [](Launched& l) {
             ModesView& modes = l.modes();
             SymbolButton* remove = modes.rows().front()->deleteButton();
             remove->setFocus(Qt::TabFocusReason);
             press(*l.main, Qt::Key_Space);
             ConfirmationSheet* sheet = l.inFront(modes.deleteConfirmation());
             ASSERT_NE(sheet, nullptr);
             expectRingOnFocus(true, "the sheet's Cancel");
             press(*sheet, Qt::Key_Escape);
             l.backToMain();
             EXPECT_EQ(QApplication::focusWidget(), remove);
         },
         true},
        {"+ once the editor opened by Space was cancelled by Escape",
         [](Launched& l) {
             ModesView& modes = l.modes();
             modes.addButton()->setFocus(Qt::TabFocusReason);
             press(*l.main, Qt::Key_Space);
             ModeEditorSheet* editor = l.inFront(modes.editor());
             ASSERT_NE(editor, nullptr);
             press(*editor, Qt::Key_Escape);
             l.backToMain();
             EXPECT_EQ(QApplication::focusWidget(), modes.addButton());
         },
         true},
        {"the row of a mode saved by Return",
         [](Launched& l) {
             ModesView& modes = l.modes();
             QTest::mouseClick(modes.addButton(), Qt::LeftButton);
             ModeEditorSheet* editor = l.inFront(modes.editor());
             ASSERT_NE(editor, nullptr);
             QTest::keyClicks(editor->nameField(), QStringLiteral("Late Night"));
             press(*editor, Qt::Key_Return);
             ASSERT_TRUE(test::pumpUntil([&] { return l.rig.app->engine().customModes().size() == 2; }));
             l.backToMain();
         },
         true},
        {"the Settings window opened by Ctrl+,",
         [](Launched& l) {
             press(*l.main, Qt::Key_Comma, Qt::ControlModifier);
             ASSERT_NE(l.rig.app->settingsWindow(), nullptr);
             activate(*l.rig.app->settingsWindow());
         },
         true},
        {"Tab in the panel a click opened",
         [](Launched& l) {
             QPointer<StatusPopover> popover = l.clickStatusItem();
             ASSERT_FALSE(popover.isNull());
             press(*popover, Qt::Key_Tab);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Launched launched;
        c.act(launched);
        expectRingOnFocus(c.ring, c.name);
    }
}

// A mouse press hides the ring the keyboard showed, on the control that
// keeps the focus, until the next key.
TEST(WindowKeysTest, AMousePressHidesTheRingUntilTheNextKey) {
    Launched l;
    press(*l.main, Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    expectRingOnFocus(true, "after Tab");
    // A press on the page's ground, which takes no focus.
    auto* view = qobject_cast<BrevantoMainView*>(l.main->centralWidget());
    QTest::mouseClick(view->page(), Qt::LeftButton, {}, QPoint(4, view->page()->height() - 4));
    ASSERT_EQ(QApplication::focusWidget(), focused);
    expectRingOnFocus(false, "after a mouse press");
    press(*l.main, Qt::Key_Shift);
    expectRingOnFocus(false, "after Shift alone");
    test::pressAKeyIn(*l.main);
    expectRingOnFocus(true, "after the next key");
}

// The application's accessible children, as a screen reader walks them.
std::vector<QAccessibleInterface*> applicationChildren() {
    std::vector<QAccessibleInterface*> children;
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    if (application == nullptr) return children;
    for (int i = 0; i < application->childCount(); ++i) children.push_back(application->child(i));
    return children;
}

QAccessibleInterface* childFor(QObject* object) {
    for (QAccessibleInterface* child : applicationChildren()) {
        if (child != nullptr && child->object() == object) return child;
    }
    return nullptr;
}

// The first control under `root` (depth first) named `name`: not a text
// that only reads the same (the "Turbo" caption over the Turbo button).
QAccessibleInterface* findNamed(QAccessibleInterface* root, const QString& name) {
    if (root == nullptr) return nullptr;
    if (root->text(QAccessible::Name) == name && root->role() != QAccessible::StaticText) return root;
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface* found = findNamed(root->child(i), name)) return found;
    }
    return nullptr;
}

TEST(ScreenReaderTest, ThePanelIsInTheApplicationsTreeWhileItShows) {
    ScopedProcessArguments arguments({"brevanto"});
    test::AppRig rig;
    rig.app->engine().hasCompletedFirstRunSetup.assign(true);
    rig.app->engine().addCustomMode(CustomMode::templates().front());
    rig.app->launch();
    ASSERT_TRUE(test::pumpUntil([&] { return rig.app->engine().helperState().isConnected(); }));
    StatusItemController& item = rig.app->statusItemController();
    auto* desktopItem = dynamic_cast<DesktopStatusItem*>(item.presenter());
    ASSERT_NE(desktopItem, nullptr);
    ASSERT_NE(childFor(rig.app->mainWindow()), nullptr) << "the main window is listed";

    // Opened by a click on the status item, as a user opens it.
    QTest::mouseClick(&desktopItem->strip().widget(), Qt::LeftButton);
    QPointer<StatusPopover> popover = item.popover();
    ASSERT_FALSE(popover.isNull());
    ASSERT_TRUE(popover->isVisible());
    QAccessibleInterface* panel = childFor(popover);
    ASSERT_NE(panel, nullptr) << "the shown panel is among the application's children";
    EXPECT_EQ(panel->role(), QAccessible::Window);
    EXPECT_EQ(panel->parent(), QAccessible::queryAccessibleInterface(qApp));
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    EXPECT_EQ(application->child(application->indexOfChild(panel)), panel);

    // Its controls, with the names, values and roles they have in the preview window.
    struct Expected {
        QString name, value;
        bool checkable;
    };
    const Expected expected[] = {
        {"Open Sensors", {}, false}, {"Open Dashboard", {}, false}, {"Quiet", "Off", true},
        {"Balanced", "Off", true},   {"Max", "Off", true},          {QString::fromStdString(CustomMode::templates().front().name), "Off", true},
        {"Fan Speed", {}, false},    {"Turbo", "Off", true},        {"Cooldown", "Off", true},
        {"Settings", {}, false},     {"Quit", {}, false},
    };
    for (const Expected& control : expected) {
        QAccessibleInterface* node = findNamed(panel, control.name);
        ASSERT_NE(node, nullptr) << control.name.toStdString();
        if (!control.value.isNull()) {
            EXPECT_EQ(node->text(QAccessible::Value), control.value) << control.name.toStdString();
        }
        EXPECT_EQ(node->state().checkable, control.checkable) << control.name.toStdString();
    }
    EXPECT_FALSE(findNamed(panel, "Open Sensors")->text(QAccessible::Value).isEmpty()) << "the temperature";
    EXPECT_FALSE(findNamed(panel, "Open Dashboard")->text(QAccessible::Value).isEmpty()) << "the fans";

    // Turbo, pressed through the tree as a screen reader presses it, reads On.
    QAccessibleInterface* turbo = findNamed(panel, "Turbo");
    ASSERT_NE(turbo->actionInterface(), nullptr);
    turbo->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(test::pumpUntil([&] { return rig.app->engine().isTurboEngaged(); }));
    EXPECT_TRUE(test::pumpUntil([&] {
        QAccessibleInterface* shown = findNamed(childFor(popover), "Turbo");
        return shown != nullptr && shown->text(QAccessible::Value) == "On";
    })) << "Turbo reads On";

    // Still a popup: Escape closes it, and it leaves the tree.
    QTest::keyClick(popover->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(test::pumpUntil([&] { return popover.isNull() || !popover->isVisible(); }));
    for (QAccessibleInterface* child : applicationChildren()) {
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(qobject_cast<StatusPopover*>(child->object()), nullptr) << "the closed panel left the tree";
    }
}

// The nodes under `node` that show, depth first; what is marked invisible is
// left out with everything below it.
void collectShown(QAccessibleInterface* node, std::vector<QAccessibleInterface*>& nodes) {
    if (node == nullptr || node->state().invisible) return;
    nodes.push_back(node);
    for (int i = 0; i < node->childCount(); ++i) collectShown(node->child(i), nodes);
}

std::vector<QAccessibleInterface*> shownNodes(QWidget& window) {
    std::vector<QAccessibleInterface*> nodes;
    collectShown(QAccessible::queryAccessibleInterface(&window), nodes);
    return nodes;
}

// The page of `section` shows, with the controls it adds as its data arrives
// (each fan's slider, the sensors' and the modes' rows): what the check of
// its controls waits for.
bool pageShowsItsControls(const BrevantoMainView& view, MainViewSection section) {
    QWidget* page = view.page();
    if (page == nullptr || !page->isVisible()) return false;
    switch (section) {
        case MainViewSection::dashboard: {
            const auto* dashboard = qobject_cast<DashboardPage*>(page);
            if (dashboard == nullptr) return false;
            for (const int fan : {0, 1}) {
                const FanFlowMeter* meter = dashboard->fanModule()->gauge(fan);
                if (meter == nullptr || !meter->slider()->isVisible()) return false;
            }
            return true;
        }
        case MainViewSection::sensors: {
            const auto* sensors = qobject_cast<SensorsView*>(page);
            if (sensors == nullptr) return false;
            const auto essentials = sensors->essentialsRows();
            const auto raw = sensors->rawRows();
            return (!essentials.empty() && essentials.front()->isVisible()) ||
                   (!raw.empty() && raw.front()->isVisible());
        }
        case MainViewSection::modes: {
            const auto* modes = qobject_cast<ModesView*>(page);
            return modes != nullptr && !modes->rows().empty() && modes->rows().front()->isVisible();
        }
        case MainViewSection::power:
        case MainViewSection::settings: break;
    }
    return true;
}

// What a screen reader calls a control: the labels it is labelled by, then
// its own name where that says more.
QString calledBy(QAccessibleInterface* node) {
    QStringList parts;
    for (const auto& [label, relation] : node->relations(QAccessible::Label)) {
        if (label != nullptr) parts << label->text(QAccessible::Name);
    }
    const QString own = node->text(QAccessible::Name);
    if (!own.isEmpty() && !parts.contains(own)) parts << own;
    return parts.join(QStringLiteral(", ")).trimmed();
}

QString describe(QAccessibleInterface* node) {
    const QObject* object = node->object();
    return QStringLiteral("%1 \"%2\"").arg(object ? object->metaObject()->className() : "?", calledBy(node));
}

// Every control of `window` that takes the focus is called by a name, and no
// two by the same one.
QStringList expectEveryControlNamedOnce(QWidget& window, const QString& where) {
    SCOPED_TRACE(where.toStdString());
    std::map<QString, QStringList> byName;
    QStringList controls;
    for (QAccessibleInterface* node : shownNodes(window)) {
        if (!node->state().focusable || node->object() == &window) continue;
        const QString name = calledBy(node);
        controls << name;
        EXPECT_FALSE(name.isEmpty()) << "unnamed: " << describe(node).toStdString();
        if (!name.isEmpty()) byName[name] << describe(node);
    }
    EXPECT_FALSE(controls.isEmpty()) << "the window's controls are reached";
    for (const auto& [name, nodes] : byName) {
        EXPECT_EQ(nodes.size(), 1) << "one name for " << nodes.join(QStringLiteral(", ")).toStdString();
    }
    return controls;
}

// Each window of the application as a screen reader walks it: the main window
// on each page (the Dashboard under manual control, with a slider per fan),
// the Settings window, the status item's panel and the sheets. The Settings
// form's controls beside a label are labelled by it.
TEST(ScreenReaderTest, EveryControlOfEveryWindowIsNamedByANameOfItsOwn) {
    ScopedProcessArguments arguments({"brevanto"});
    test::AppRig rig;
    rig.app->launch();
    QPointer<MainWindow> main = rig.app->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    auto* view = qobject_cast<BrevantoMainView*>(main->centralWidget());
    ASSERT_NE(view, nullptr);
    // The first launch's setup sheet.
    ASSERT_TRUE(test::pumpUntil([&] { return view->firstRunSheet() && view->firstRunSheet()->isVisible(); }));
    expectEveryControlNamedOnce(*view->firstRunSheet(), QStringLiteral("the setup sheet"));
    rig.app->engine().hasCompletedFirstRunSetup.assign(true);
    ASSERT_TRUE(test::pumpUntil([&] { return view->firstRunSheet() == nullptr; }));
    ASSERT_TRUE(test::pumpUntil([&] { return rig.app->engine().helperState().isConnected(); }));
    rig.app->engine().addCustomMode(CustomMode::templates().front());
    // Two alert rules on, each with its own "Auto-boost".
    rig.app->engine().setAlertRule(SensorCategory::cpu, true, std::nullopt, std::nullopt);
    rig.app->engine().setAlertRule(SensorCategory::gpu, true, std::nullopt, std::nullopt);
    rig.app->engine().enterManualControl();
    test::pumpBriefly(3);

    for (const MainViewSection section : MainViewSection::allCases()) {
        const QString where = QStringLiteral("the main window on ") +
                              QString::fromUtf8(section.rawValue().data(), qsizetype(section.rawValue().size()));
        rig.app->selectedSection().select(section);
        ASSERT_TRUE(test::pumpUntil([&] { return pageShowsItsControls(*view, section); })) << where.toStdString();
        const QStringList controls = expectEveryControlNamedOnce(*main, where);
        if (section == MainViewSection::dashboard) {
            // Each fan's slider is reached, with its name.
            EXPECT_TRUE(controls.contains("Left Fan target RPM")) << controls.join(" | ").toStdString();
            EXPECT_TRUE(controls.contains("Right Fan target RPM")) << controls.join(" | ").toStdString();
        }
    }

    // The sheets of the main window: About, the dust cycle, the mode editor.
    QAction* about = test::menuItem(*main, "About Brevanto");
    ASSERT_NE(about, nullptr);
    about->trigger();
    QPointer<ConfirmationSheet> sheet = main->findChild<ConfirmationSheet*>();
    ASSERT_FALSE(sheet.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    expectEveryControlNamedOnce(*sheet, QStringLiteral("About"));
    sheet->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    rig.app->selectedSection().select(MainViewSection::dashboard);
    test::pumpBriefly(3);
    auto* dashboard = main->findChild<DashboardPage*>();
    ASSERT_NE(dashboard, nullptr);
    dashboard->fanModule()->presentDustCycleSheet();
    QPointer<QWidget> dust = dashboard->fanModule()->dustCycleSheet();
    ASSERT_FALSE(dust.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dust));
    expectEveryControlNamedOnce(*dust, QStringLiteral("the dust cycle sheet"));
    dust->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    rig.app->selectedSection().select(MainViewSection::modes);
    test::pumpBriefly(3);
    auto* modes = main->findChild<ModesView*>();
    ASSERT_NE(modes, nullptr);
    QTest::mouseClick(modes->addButton(), Qt::LeftButton);
    QPointer<ModeEditorSheet> editor = modes->editor();
    ASSERT_FALSE(editor.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    expectEveryControlNamedOnce(*editor, QStringLiteral("the mode editor"));
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The status item's panel.
    StatusItemController& item = rig.app->statusItemController();
    item.togglePopover();
    ASSERT_NE(item.popover(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(item.popover()));
    expectEveryControlNamedOnce(*item.popover(), QStringLiteral("the panel"));
    item.togglePopover();

    // The Settings window, and its form's labels.
    activate(*main);
    press(*main, Qt::Key_Comma, Qt::ControlModifier);
    QPointer<QWidget> settings = rig.app->settingsWindow();
    ASSERT_FALSE(settings.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    expectEveryControlNamedOnce(*settings, QStringLiteral("the Settings window"));
    std::map<QString, int> labelled;
    for (QAccessibleInterface* node : shownNodes(*settings)) {
        for (const auto& [label, relation] : node->relations(QAccessible::Label)) {
            if (label != nullptr) ++labelled[label->text(QAccessible::Name)];
        }
    }
    const std::map<QString, int> expected{
        {"Glass", 1},     {"Smoothing", 1},        {"Spool rate", 1},         {"Cooldown duration", 1},
        {"Quiet", 2},     {"Balanced", 2},         {"On AC", 2},              {"On battery", 2},
        {"From", 1},      {"Until", 1},            {"Threshold", 1},          {"Show in menu bar", 1},
        {"Temperature source", 1}, {"Status", 1},
    };
    for (const auto& [label, count] : expected) {
        EXPECT_EQ(labelled[label], count) << "controls labelled by " << label.toStdString();
    }
}

// The focus stays where the user is as the page changes: Ctrl+1…5 from
// inside a page (the Sensors page's search field too) leaves it on the
// sidebar's row of the new page, never on Turbo, and that row reports it.
TEST(WindowKeysTest, CtrlNumberFromInsideAPageLeavesTheFocusOnTheNewPagesSidebarRow) {
    ScopedProcessArguments arguments({"brevanto"});
    test::AppRig rig;
    rig.app->engine().hasCompletedFirstRunSetup.assign(true);
    rig.app->launch();
    QPointer<MainWindow> main = rig.app->mainWindow();
    activate(*main);
    auto* view = qobject_cast<BrevantoMainView*>(main->centralWidget());
    ASSERT_NE(view, nullptr);
    SidebarSectionList* sidebar = view->sidebar()->sectionList();
    const std::pair<Qt::Key, MainViewSection> keys[] = {
        {Qt::Key_3, MainViewSection::power},   {Qt::Key_4, MainViewSection::modes},
        {Qt::Key_5, MainViewSection::settings}, {Qt::Key_2, MainViewSection::sensors},
        {Qt::Key_1, MainViewSection::dashboard}, {Qt::Key_2, MainViewSection::sensors},
    };
    for (const auto& [key, section] : keys) {
        SCOPED_TRACE(std::string(section.rawValue()));
        // Into the page shown, from its sidebar row.
        sidebar->setFocus(Qt::TabFocusReason);
        press(*main, Qt::Key_Tab);
        QWidget* inPage = QApplication::focusWidget();
        ASSERT_NE(inPage, nullptr);
        ASSERT_NE(inPage, sidebar);
        ASSERT_NE(inPage, view->toolbar()->turboButton());
        press(*main, key, Qt::ControlModifier);
        EXPECT_EQ(view->shownSection(), section);
        EXPECT_EQ(QApplication::focusWidget(), sidebar) << test::describeControl(QApplication::focusWidget());
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(sidebar)->child(int(section));
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->state().focused);
    }
}

}  // namespace
}  // namespace brevanto
