// What a keyboard or screen-reader user meets in the application's real
// windows, offscreen: Return through the first-run setup as the main window
// hosts it; Ctrl+W, which closes the active window or cancels a sheet; and
// the status item's panel, a popup, reachable from the application's
// accessible root while it shows.
#include "AppTestSupport.h"

#include <QAccessible>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/ConfirmationSheet.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/MainWindow/BrevantoMainView.h"
#include "BrevantoApp/Views/Wizard/FirstRunWizardView.h"
#include "BrevantoApp/Views/Wizard/SymbolLabel.h"
#include "BrevantoShared/HelperConstants.h"
#include "BrevantoApp/Views/Modes/ModeEditorSheet.h"
#include "BrevantoApp/Views/Modes/ModesView.h"
#include "BrevantoApp/Views/Modes/SymbolButton.h"
#include "BrevantoApp/Views/StatusItem/StatusPopover.h"
#include "Platform/Foundation/ProcessArguments.h"
#include "Platform/Linux/DesktopStatusItem.h"
#include "Platform/UserNotificationCenter.h"

namespace brevanto {
namespace {

using Step = FirstRunWizardView::Step;

// Keys go to the window that has the keyboard, and within it first to the
// focused control, as a keyboard delivers them.
void press(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window.windowHandle(), key, modifiers);
    test::pumpBriefly(3);
}

// Offscreen nothing hands a window the keyboard as a window manager does.
void activate(QWidget& window) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(test::pumpUntil([&] { return QApplication::activeWindow() == &window; }));
}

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
    auto* view = qobject_cast<BrevantoMainView*>(rig.app->mainWindow()->centralWidget());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return view->firstRunSheet() && view->firstRunSheet()->isVisible(); }));
    QWidget* sheet = view->firstRunSheet();
    auto* wizard = sheet->findChild<FirstRunWizardView*>();
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    sheet->activateWindow();
    const auto settle = [&] {
        std::static_pointer_cast<ManualClock>(Theme::animationClock())->advance(std::chrono::seconds(1));
        wizard->tick();
        test::pumpBriefly(3);
    };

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

// Every focus that a window or a sheet gives, opening or closing, wears the
// ring: the main and the Settings windows as they open, a sheet's control,
// the main window's control once the sheet is cancelled and once a mode is
// saved.
TEST(WindowKeysTest, TheFocusAWindowOrASheetGivesWearsTheRing) {
    ScopedProcessArguments arguments({"brevanto"});
    test::AppRig rig;
    rig.app->engine().hasCompletedFirstRunSetup.assign(true);
    rig.app->launch();
    QPointer<MainWindow> main = rig.app->mainWindow();
    activate(*main);
    expectRing("the main window as it opens");

    press(*main, Qt::Key_Comma, Qt::ControlModifier);
    QPointer<QWidget> settings = rig.app->settingsWindow();
    ASSERT_FALSE(settings.isNull());
    activate(*settings);
    expectRing("the Settings window as it opens");
    press(*settings, Qt::Key_W, Qt::ControlModifier);

    activate(*main);
    QAction* about = test::menuItem(*main, "About Brevanto");
    ASSERT_NE(about, nullptr);
    about->trigger();
    QPointer<ConfirmationSheet> sheet = main->findChild<ConfirmationSheet*>();
    ASSERT_FALSE(sheet.isNull());
    activate(*sheet);
    expectRing("the About sheet");
    press(*sheet, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    activate(*main);
    expectRing("the main window once the sheet closed");

    rig.app->selectedSection().select(MainViewSection::modes);
    auto* modes = main->findChild<ModesView*>();
    ASSERT_NE(modes, nullptr);
    QTest::mouseClick(modes->addButton(), Qt::LeftButton);
    QPointer<ModeEditorSheet> editor = modes->editor();
    ASSERT_FALSE(editor.isNull());
    activate(*editor);
    expectRing("the mode editor");
    QTest::keyClicks(editor->nameField(), QStringLiteral("Late Night"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return rig.app->engine().customModes().size() == 1; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    activate(*main);
    expectRing("the main window once the mode was saved");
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
    test::pumpBriefly(3);
    EXPECT_TRUE(rig.app->engine().isTurboEngaged());
    EXPECT_EQ(findNamed(childFor(popover), "Turbo")->text(QAccessible::Value), "On");

    // Still a popup: Escape closes it, and it leaves the tree.
    QTest::keyClick(popover->windowHandle(), Qt::Key_Escape);
    test::pumpBriefly(3);
    EXPECT_TRUE(popover.isNull() || !popover->isVisible());
    for (QAccessibleInterface* child : applicationChildren()) {
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(qobject_cast<StatusPopover*>(child->object()), nullptr) << "the closed panel left the tree";
    }
}

}  // namespace
}  // namespace brevanto
