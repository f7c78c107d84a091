// The focus stays where the user is, in the real program offscreen, driven
// by keys as a keyboard gives them: a starter card pressed leaves the focus
// on its new mode's row (not on Turbo); a sensor pinned or unpinned from the
// keyboard is scrolled into sight where it went; Return on a focused button
// of a sheet presses that button, elsewhere the sheet's own Return rule
// holds; a held Space on "Hold to Start" starts the dust cycle once, however
// the desktop delivers the held key's repeats, and none of it reaches the
// running cycle's Cancel; and Ctrl+Q quits from every modal window, handing
// the fans back first.
#include "AppTestSupport.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/ConfirmationSheet.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/ThemedComboBox.h"
#include "BrevantoApp/Views/Components/ThemedSwitch.h"
#include "BrevantoApp/Views/Components/ThemedTextField.h"
#include "BrevantoApp/Views/Dashboard/DashboardFanModule.h"
#include "BrevantoApp/Views/Dashboard/DashboardPage.h"
#include "BrevantoApp/Views/Dashboard/DustCycleControl.h"
#include "BrevantoApp/Views/Dashboard/DustCycleSheet.h"
#include "BrevantoApp/Views/Dashboard/HoldToStartControl.h"
#include "BrevantoApp/Views/MainWindow/BrevantoMainView.h"
#include "BrevantoApp/Views/MainWindow/MainToolbar.h"
#include "BrevantoApp/Views/Modes/ModeEditorSheet.h"
#include "BrevantoApp/Views/Modes/ModeRow.h"
#include "BrevantoApp/Views/Modes/ModesView.h"
#include "BrevantoApp/Views/Modes/PlainTextButton.h"
#include "BrevantoApp/Views/Modes/SymbolButton.h"
#include "BrevantoApp/Views/Power/ExportButton.h"
#include "BrevantoApp/Views/Power/PowerAnalyticsView.h"
#include "BrevantoApp/Views/Sensors/SensorRow.h"
#include "BrevantoApp/Views/Sensors/SensorsView.h"
#include "BrevantoApp/Views/HeldKeyTestSupport.h"
#include "BrevantoApp/Views/TabOrderTestSupport.h"
#include "BrevantoApp/Views/Wizard/FirstRunWizardView.h"
#include "BrevantoApp/Views/Wizard/GlassCapsuleButton.h"
#include "BrevantoShared/HelperConstants.h"
#include "Platform/Foundation/ProcessArguments.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;

using test::activate;
using test::deliverSpace;
using test::press;

void settleDeletions() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::pumpBriefly(3);
}

// The application launched on the real engine, past its first-run setup, with
// the helper connected and the readings in.
struct RunningApp {
    explicit RunningApp(bool withMode = true) {
        rig.app->engine().hasCompletedFirstRunSetup.assign(true);
        if (withMode) rig.app->engine().addCustomMode(CustomMode::templates().front());
        rig.app->launch();
        main = rig.app->mainWindow();
        view = main ? qobject_cast<BrevantoMainView*>(main->centralWidget()) : nullptr;
        EXPECT_TRUE(test::pumpUntil([&] { return rig.app->engine().helperState().isConnected(); }));
        EXPECT_TRUE(test::pumpUntil([&] { return !rig.app->engine().allSensors().empty(); }));
    }
    template <class Page>
    Page* show(MainViewSection section) {
        rig.app->selectedSection().select(section);
        test::pumpBriefly(5);
        return main->findChild<Page*>();
    }

    ScopedProcessArguments arguments{{"brevanto"}};
    test::AppRig rig;
    QPointer<MainWindow> main;
    BrevantoMainView* view = nullptr;
};

// "Start from Gaming" pressed with Space or Return takes the empty state
// away: the focus goes to the new mode's row, as after a save, so the next
// Space engages that mode, not Turbo.
TEST(FocusStaysTest, AStarterCardLeavesTheFocusOnTheNewModesRow) {
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Return");
        RunningApp app(false);
        auto* modes = app.show<ModesView>(MainViewSection::modes);
        ASSERT_NE(modes, nullptr);
        activate(*app.main);
        ASSERT_FALSE(modes->starterButtons().empty());
        modes->starterButtons().front()->setFocus(Qt::TabFocusReason);
        press(*app.main, key);
        ASSERT_TRUE(test::pumpUntil([&] { return app.rig.app->engine().customModes().size() == 1; }));
        test::pumpBriefly(5);
        ASSERT_FALSE(modes->rows().empty());
        ModeRow* row = modes->rows().front();
        EXPECT_EQ(QApplication::focusWidget(), row->engageButton()) << test::describeControl(QApplication::focusWidget());
        ASSERT_NE(FocusRing::of(row->engageButton()), nullptr);
        EXPECT_TRUE(FocusRing::of(row->engageButton())->shows());
        press(*app.main, Qt::Key_Space);
        EXPECT_FALSE(app.rig.app->engine().isTurboEngaged());
        EXPECT_EQ(app.rig.app->engine().activeCustomModeID(), std::optional<Uuid>(row->modeID())) << "the new mode engaged";
    }
}

// A control of a page that goes while it has the focus hands it to its
// neighbour on the page: "New Custom Mode…" hidden with its empty state
// leaves the focus in the page (the new list), never on the toolbar.
TEST(FocusStaysTest, AFocusedControlThatGoesLeavesTheFocusOnThePage) {
    RunningApp app(false);
    auto* modes = app.show<ModesView>(MainViewSection::modes);
    ASSERT_NE(modes, nullptr);
    activate(*app.main);
    modes->newModeButton()->setFocus(Qt::TabFocusReason);
    // A mode from elsewhere (the panel, another window): the empty state goes under the focus.
    app.rig.app->engine().addCustomMode(CustomMode::templates().back());
    ASSERT_TRUE(test::pumpUntil([&] { return !modes->emptyState()->isVisible(); }));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_NE(focus, app.view->toolbar()->turboButton());
    EXPECT_TRUE(modes->isAncestorOf(focus)) << test::describeControl(focus);
    EXPECT_TRUE(focus->isVisible());
}

// The sensor row the user pinned from the keyboard (Shift+F10 or the Menu
// key, then Pin) moves to the Pinned group with the focus, and the list
// scrolls it into sight; unpinned, it goes back down, in sight again.
TEST(FocusStaysTest, ASensorPinnedByKeysIsScrolledIntoSightWhereItGoes) {
    RunningApp app;
    auto* sensors = app.show<SensorsView>(MainViewSection::sensors);
    ASSERT_NE(sensors, nullptr);
    activate(*app.main);
    // The whole list.
    AccessibleButton* all = nullptr;
    for (auto* segment : sensors->findChildren<AccessibleButton*>()) {
        if (segment->accessibleName() == "All") all = segment;
    }
    ASSERT_NE(all, nullptr);
    QTest::mouseClick(all, Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return sensors->rawList()->isVisible(); }));
    QScrollArea* list = sensors->rawList();
    const auto inSight = [&](QWidget* row) {
        const QRect at(row->mapTo(list->viewport(), QPoint(0, 0)), row->size());
        return list->viewport()->rect().contains(at);
    };
    // A row far below the first screen.
    const QList<SensorRow*> rows = sensors->findChildren<SensorRow*>();
    ASSERT_GT(rows.size(), 20);
    SensorRow* far = nullptr;
    for (SensorRow* row : rows) {
        if (row->isVisible() && row->mapTo(list->widget(), QPoint()).y() > 2 * list->viewport()->height()) far = row;
    }
    ASSERT_NE(far, nullptr) << "the list is longer than two screens";
    far->setFocus(Qt::TabFocusReason);
    test::pumpBriefly(5);
    ASSERT_TRUE(inSight(far)) << "Tab brought it into sight";
    const std::string key = far->sensorKey();

    const auto useMenu = [&](const QString& item) {
        press(*app.main, Qt::Key_F10, Qt::ShiftModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "Shift+F10 opened the row's menu";
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().front()->text(), item);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        test::pumpBriefly(5);
    };
    useMenu("Pin");
    ASSERT_TRUE(test::pumpUntil([&] { return app.rig.app->engine().pinnedSensorKeys().contains(key); }));
    ASSERT_TRUE(test::pumpUntil([&] { return far->mapTo(list->widget(), QPoint()).y() < list->viewport()->height(); }))
        << "the row moved to the Pinned group at the top";
    EXPECT_EQ(QApplication::focusWidget(), far);
    EXPECT_TRUE(test::pumpUntil([&] { return inSight(far); })) << "the list followed the row to the top";
    ASSERT_NE(FocusRing::of(far), nullptr);
    EXPECT_TRUE(FocusRing::of(far)->shows()) << "with its ring";

    useMenu("Unpin");
    ASSERT_TRUE(test::pumpUntil([&] { return !app.rig.app->engine().pinnedSensorKeys().contains(key); }));
    EXPECT_EQ(QApplication::focusWidget(), far);
    EXPECT_TRUE(test::pumpUntil([&] { return inSight(far); })) << "the list followed the row back down";
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
}

// Return on a focused button of a sheet presses that button: the mode
// editor's Cancel cancels (a rename typed is not stored, a new mode is not
// made), the delete question's Delete deletes, About's OK and the dust
// sheet's Cancel close them. Elsewhere the sheet's rule holds: in the
// editor's name field Return saves, in an open list it picks the entry.
TEST(FocusStaysTest, ReturnOnAFocusedButtonOfASheetPressesThatButton) {
    RunningApp app;
    BrevantoEngine& engine = app.rig.app->engine();
    auto* modes = app.show<ModesView>(MainViewSection::modes);
    ASSERT_NE(modes, nullptr);
    activate(*app.main);
    const CustomMode original = engine.customModes().front();

    const auto openEditor = [&](std::optional<CustomMode> mode) -> ModeEditorSheet* {
        modes->presentEditor(mode);
        ModeEditorSheet* editor = modes->editor();
        if (editor) activate(*editor);
        return editor;
    };
    // A rename, then Return on Cancel: nothing stored.
    ModeEditorSheet* editor = openEditor(original);
    ASSERT_NE(editor, nullptr);
    editor->nameField()->selectAll();
    QTest::keyClicks(editor->nameField(), QStringLiteral("Renamed"));
    editor->cancelButton()->setFocus(Qt::TabFocusReason);
    press(*editor, Qt::Key_Return);
    settleDeletions();
    EXPECT_EQ(modes->editor(), nullptr) << "Cancel closed the editor";
    ASSERT_EQ(engine.customModes().size(), 1u);
    EXPECT_EQ(engine.customModes().front().name, original.name);

    // A new mode, named, then Enter on Cancel: none made.
    editor = openEditor(std::nullopt);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->nameField(), QStringLiteral("Late Night"));
    editor->cancelButton()->setFocus(Qt::TabFocusReason);
    press(*editor, Qt::Key_Enter, Qt::KeypadModifier);
    settleDeletions();
    EXPECT_EQ(modes->editor(), nullptr);
    EXPECT_EQ(engine.customModes().size(), 1u);

    // In an open list Return picks the entry; in the name field it saves.
    editor = openEditor(std::nullopt);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->nameField(), QStringLiteral("Late Night"));
    ThemedComboBox* trigger = editor->triggerPicker();
    trigger->setFocus(Qt::TabFocusReason);
    const int picked = trigger->currentIndex();
    press(*editor, Qt::Key_Space);
    ASSERT_TRUE(test::pumpUntil([&] { return trigger->popupWindow()->isVisible(); })) << "the list opened";
    QTest::keyClick(static_cast<QWidget*>(trigger->view()), Qt::Key_Down);
    QTest::keyClick(static_cast<QWidget*>(trigger->view()), Qt::Key_Return);
    test::pumpBriefly(5);
    EXPECT_FALSE(trigger->popupWindow()->isVisible());
    EXPECT_NE(trigger->currentIndex(), picked) << "the entry picked";
    ASSERT_EQ(modes->editor(), editor) << "and the editor still open";
    // Offscreen, the closed list stays the active window; a desktop hands the sheet back.
    QApplication::setActiveWindow(editor);
    editor->nameField()->setFocus(Qt::TabFocusReason);
    press(*editor, Qt::Key_Return);
    settleDeletions();
    EXPECT_EQ(modes->editor(), nullptr);
    ASSERT_EQ(engine.customModes().size(), 2u) << "Return in the name field saved";
    EXPECT_EQ(engine.customModes().back().name, "Late Night");

    // The delete question opens on Cancel: Return keeps the mode; on Delete it deletes.
    activate(*app.main);
    modes->askToDelete(engine.customModes().back());
    QPointer<ConfirmationSheet> question = modes->deleteConfirmation();
    ASSERT_FALSE(question.isNull());
    activate(*question);
    EXPECT_EQ(QApplication::focusWidget(), question->cancelButton());
    press(*question, Qt::Key_Return);
    settleDeletions();
    EXPECT_TRUE(question.isNull());
    EXPECT_EQ(engine.customModes().size(), 2u) << "Cancel kept the mode";
    activate(*app.main);
    modes->askToDelete(engine.customModes().back());
    question = modes->deleteConfirmation();
    ASSERT_FALSE(question.isNull());
    activate(*question);
    press(*question, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), question->actionButton());
    press(*question, Qt::Key_Return);
    settleDeletions();
    EXPECT_TRUE(question.isNull());
    EXPECT_EQ(engine.customModes().size(), 1u) << "Delete deleted";

    // About's OK.
    activate(*app.main);
    test::menuItem(*app.main, "About Brevanto")->trigger();
    QPointer<ConfirmationSheet> about = app.main->findChild<ConfirmationSheet*>();
    ASSERT_FALSE(about.isNull());
    activate(*about);
    ASSERT_EQ(QApplication::focusWidget(), about->actionButton());
    press(*about, Qt::Key_Return);
    settleDeletions();
    EXPECT_TRUE(about.isNull() || !about->isVisible());

    // The dust sheet's Cancel.
    auto* dashboard = app.show<DashboardPage>(MainViewSection::dashboard);
    ASSERT_NE(dashboard, nullptr);
    activate(*app.main);
    dashboard->fanModule()->presentDustCycleSheet();
    QPointer<DustCycleSheet> dust = dashboard->fanModule()->dustCycleSheet();
    ASSERT_FALSE(dust.isNull());
    activate(*dust);
    press(*dust, Qt::Key_Return);
    EXPECT_FALSE(dust.isNull()) << "Return on Hold to Start does nothing";
    dust->cancelButton()->setFocus(Qt::TabFocusReason);
    press(*dust, Qt::Key_Return);
    settleDeletions();
    EXPECT_TRUE(dust.isNull() || !dust->isVisible());
    EXPECT_FALSE(engine.isDustCycleRunning());
}

// The first-run setup keeps its rule where no button has the focus (Return
// continues, from the login switch too), and a focused button (Back) is the
// one Return presses.
TEST(FocusStaysTest, ReturnInTheSetupSheetContinuesUnlessAButtonHasTheFocus) {
    ScopedProcessArguments arguments({"brevanto"});
    test::AppRig rig;
    rig.app->launch();
    const test::SetupSheet setup = test::shownSetupSheet(*rig.app->mainWindow());
    ASSERT_NE(setup.wizard, nullptr);
    QWidget* sheet = setup.sheet;
    FirstRunWizardView* wizard = setup.wizard;
    activate(*sheet);
    const auto settle = [&] { setup.settle(); };
    using Step = FirstRunWizardView::Step;
    for (const Step step : {Step::helper, Step::notifications, Step::loginItem}) {
        press(*sheet, Qt::Key_Return);
        settle();
        ASSERT_EQ(wizard->step(), step);
    }
    ASSERT_NE(wizard->loginSwitch(), nullptr);
    wizard->loginSwitch()->setFocus(Qt::TabFocusReason);
    wizard->backButton()->setFocus(Qt::TabFocusReason);
    press(*sheet, Qt::Key_Return);
    settle();
    ASSERT_EQ(wizard->step(), Step::notifications) << "Return on Back went back";
    wizard->primaryButton()->setFocus(Qt::TabFocusReason);
    press(*sheet, Qt::Key_Return);
    settle();
    ASSERT_EQ(wizard->step(), Step::loginItem);
    wizard->loginSwitch()->setFocus(Qt::TabFocusReason);
    const bool on = wizard->loginSwitch()->isChecked();
    press(*sheet, Qt::Key_Return);
    settle();
    EXPECT_EQ(wizard->step(), Step::done) << "Return on the switch continues";
    EXPECT_EQ(wizard->loginItemEnabled(), on) << "and leaves the switch as it was";
}

// A held key's repeats: a release and a press at one instant, marked as repeats.
void repeatKey(QWidget& window, quint64& time, int times) {
    for (int i = 0; i < times; ++i) {
        time += 33;
        deliverSpace(window, QEvent::KeyRelease, true, time);
        deliverSpace(window, QEvent::KeyPress, true, time);
    }
}

// A repeat whose press had not arrived when Qt read its release: a release
// and a press at one instant, neither marked as a repeat.
void unpairedRepeat(QWidget& window, quint64& time) {
    time += 33;
    deliverSpace(window, QEvent::KeyRelease, false, time);
    deliverSpace(window, QEvent::KeyPress, false, time);
}

// The dust cycle's sheet opened from the keyboard on the Dashboard, with
// "Hold to Start" focused; the countdown's Cancel is what the cycle would show.
struct HeldSpaceOnTheDustSheet {
    HeldSpaceOnTheDustSheet() {
        auto* dashboard = app.show<DashboardPage>(MainViewSection::dashboard);
        EXPECT_NE(dashboard, nullptr);
        activate(*app.main);
        control = dashboard->fanModule()->dustCycleControl();
        EXPECT_TRUE(test::pumpUntil([&] { return control->isVisible() && control->dustButton()->isVisible(); }));
        control->dustButton()->setFocus(Qt::TabFocusReason);
        press(*app.main, Qt::Key_Space);
        sheet = dashboard->fanModule()->dustCycleSheet();
        EXPECT_FALSE(sheet.isNull());
        if (sheet) activate(*sheet);
        EXPECT_EQ(QApplication::focusWidget(), sheet ? sheet->holdControl() : nullptr);
    }
    BrevantoEngine& engine() { return app.rig.app->engine(); }
    void advance(Duration by) { std::static_pointer_cast<ManualClock>(Theme::animationClock())->advance(by); }

    RunningApp app;
    DustCycleControl* control = nullptr;
    QPointer<DustCycleSheet> sheet;
    quint64 time = 50'000'000;
};

// Space held on "Hold to Start": the cycle starts 1.2 s after the press, also
// when a repeat came unpaired during the hold (which read as a release and a
// new press, so the hold began again and a two-second hold started nothing).
TEST(FocusStaysTest, AHeldSpaceStartsTheDustCycleThoughARepeatCameUnpaired) {
    HeldSpaceOnTheDustSheet held;
    ASSERT_FALSE(held.sheet.isNull());
    deliverSpace(*held.sheet, QEvent::KeyPress, false, held.time);
    held.advance(400ms);
    repeatKey(*held.sheet, held.time, 3);
    unpairedRepeat(*held.sheet, held.time);
    held.advance(400ms);
    repeatKey(*held.sheet, held.time, 3);
    held.sheet->holdControl()->checkHold();
    EXPECT_FALSE(held.engine().isDustCycleRunning()) << "0.8 s is no hold";
    held.advance(400ms);
    held.sheet->holdControl()->checkHold();
    test::pumpBriefly(5);
    EXPECT_TRUE(held.engine().isDustCycleRunning()) << "1.2 s after the press";
}

// Once a held Space started the cycle, the rest of that press (its repeats,
// repeats that came unpaired, its release) reaches nothing: the running
// cycle's Cancel, which has the focus, is not pressed, and the cycle stays
// started. The next press is the user's, and Cancel's.
TEST(FocusStaysTest, AHeldSpaceThatStartedTheDustCycleNeverReachesItsCancel) {
    HeldSpaceOnTheDustSheet held;
    ASSERT_FALSE(held.sheet.isNull());
    QSignalSpy cancels(held.control->cancelButton(), &QAbstractButton::clicked);
    deliverSpace(*held.sheet, QEvent::KeyPress, false, held.time);
    repeatKey(*held.sheet, held.time, 3);
    held.advance(1200ms);
    held.sheet->holdControl()->checkHold();
    test::pumpBriefly(5);
    ASSERT_TRUE(held.engine().isDustCycleRunning());
    settleDeletions();
    EXPECT_TRUE(held.sheet.isNull() || !held.sheet->isVisible());

    // The main window has the keyboard again, the key still down.
    activate(*held.app.main);
    ASSERT_EQ(QApplication::focusWidget(), held.control->cancelButton());
    repeatKey(*held.app.main, held.time, 4);
    unpairedRepeat(*held.app.main, held.time);
    repeatKey(*held.app.main, held.time, 4);
    unpairedRepeat(*held.app.main, held.time);
    held.time += 33;
    deliverSpace(*held.app.main, QEvent::KeyRelease, false, held.time);
    test::pumpBriefly(5);
    EXPECT_EQ(cancels.count(), 0);
    EXPECT_TRUE(held.engine().isDustCycleRunning()) << "the cycle stays started";
    EXPECT_EQ(QApplication::focusWidget(), held.control->cancelButton());

    // The user's next press, a moment later, is Cancel's.
    held.advance(700ms);
    held.time += 700;
    deliverSpace(*held.app.main, QEvent::KeyPress, false, held.time);
    held.time += 90;
    deliverSpace(*held.app.main, QEvent::KeyRelease, false, held.time);
    EXPECT_EQ(cancels.count(), 1);
    EXPECT_FALSE(held.engine().isDustCycleRunning());
}

// Ctrl+Q quits from every modal window as from the windows behind it,
// handing the fans back first: the setup sheet, About, the delete question,
// the mode editor, the dust sheet and the save dialog.
TEST(FocusStaysTest, CtrlQQuitsFromEveryModalWindow) {
    struct Modal {
        const char* name;
        std::function<QWidget*(RunningApp&)> open;
    };
    const Modal modals[] = {
        {"About",
         [](RunningApp& app) -> QWidget* {
             test::menuItem(*app.main, "About Brevanto")->trigger();
             return app.main->findChild<ConfirmationSheet*>();
         }},
        {"the delete question",
         [](RunningApp& app) -> QWidget* {
             auto* modes = app.show<ModesView>(MainViewSection::modes);
             modes->askToDelete(app.rig.app->engine().customModes().front());
             return modes->deleteConfirmation();
         }},
        {"the mode editor",
         [](RunningApp& app) -> QWidget* {
             auto* modes = app.show<ModesView>(MainViewSection::modes);
             modes->presentEditor(std::nullopt);
             return modes->editor();
         }},
        {"the dust sheet",
         [](RunningApp& app) -> QWidget* {
             auto* dashboard = app.show<DashboardPage>(MainViewSection::dashboard);
             dashboard->fanModule()->presentDustCycleSheet();
             return dashboard->fanModule()->dustCycleSheet();
         }},
        {"the save dialog",
         [](RunningApp& app) -> QWidget* {
             auto* power = app.show<PowerAnalyticsView>(MainViewSection::power);
             QTest::mouseClick(power->exportButton(), Qt::LeftButton);
             // The dialog opens once the export has its rows, on a later turn.
             test::pumpUntil([power] { return power->savePanel() != nullptr; });
             return power->savePanel();
         }},
    };
    for (const Modal& modal : modals) {
        SCOPED_TRACE(modal.name);
        RunningApp app;
        activate(*app.main);
        QWidget* window = modal.open(app);
        ASSERT_NE(window, nullptr);
        activate(*window);
        ASSERT_NE(QApplication::activeModalWidget(), nullptr);
        const std::size_t before = app.rig.restores();
        press(*window, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_TRUE(app.rig.app->isTerminating());
        EXPECT_TRUE(test::pumpUntil([&] { return !app.rig.exitCodes.empty(); }));
        EXPECT_EQ(app.rig.exitCodes, std::vector<int>{0});
        EXPECT_EQ(app.rig.restores(), before + 1) << "the fans handed back";
    }

    // The setup sheet of a first launch.
    ScopedProcessArguments arguments({"brevanto"});
    test::AppRig rig;
    rig.app->launch();
    auto* view = qobject_cast<BrevantoMainView*>(rig.app->mainWindow()->centralWidget());
    ASSERT_TRUE(test::pumpUntil([&] { return view->firstRunSheet() && view->firstRunSheet()->isVisible(); }));
    activate(*view->firstRunSheet());
    press(*view->firstRunSheet(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(rig.app->isTerminating()) << "from the setup sheet";
    EXPECT_TRUE(test::pumpUntil([&] { return !rig.exitCodes.empty(); }));
    EXPECT_EQ(rig.exitCodes, std::vector<int>{0});
}

}  // namespace
}  // namespace brevanto
