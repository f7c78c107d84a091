// What a screen reader hears from the whole application on the simulated Mac
// while its readings change (a load that swings the temperatures and the
// fans up and down), heard in process while Qt's bridge to it runs (ctest -L
// tray), with the simulated clocks moved by hand:
//  - left alone, with the status item's panel open and with the main window
//    on each page (the Settings window, the dust-cycle sheet and a running
//    countdown too), a custom mode in place and its row focused where it
//    shows, applications coming and going among the heat sources and a
//    stalled fan's badge, nothing tells of a change of a name, a description
//    or a value: neither the focused control, nor a hidden one, nor any other;
//  - a Tab that scrolls a page hears nothing from a node that does not show
//    or is gone right after;
//  - a change the user makes, or a state the user must know, is told once, by
//    the event that fits the control;
//  - no value change comes from a node without a value (the desktop's bridge
//    drops it), in any window.
#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Components/FanFlowMeter.h"
#include "BrevantoApp/Views/Components/SegmentedPicker.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/ThemedTextField.h"
#include "BrevantoApp/Views/Dashboard/DashboardFanModule.h"
#include "BrevantoApp/Views/Dashboard/DashboardPage.h"
#include "BrevantoApp/Views/Dashboard/DustCycleControl.h"
#include "BrevantoApp/Views/Dashboard/DustCycleSheet.h"
#include "BrevantoApp/Views/Dashboard/HeatSourcesCard.h"
#include "BrevantoApp/Views/Dashboard/HoldToStartControl.h"
#include "BrevantoApp/Views/MainViewSection.h"
#include "BrevantoApp/Views/MainWindow/BrevantoMainView.h"
#include "BrevantoApp/Views/MainWindow/MainSidebar.h"
#include "BrevantoApp/Views/MainWindow/MainToolbar.h"
#include "BrevantoApp/Views/Modes/ModeEditorSheet.h"
#include "BrevantoApp/Views/Modes/ModeRow.h"
#include "BrevantoApp/Views/Modes/ModesView.h"
#include "BrevantoApp/Views/Modes/PlainTextButton.h"
#include "BrevantoApp/Views/Modes/SymbolButton.h"
#include "BrevantoApp/Views/Panel/BrevantoMenuBarView.h"
#include "BrevantoApp/Views/Panel/PanelCustomModeRows.h"
#include "BrevantoApp/Views/Panel/PanelModeTabs.h"
#include "BrevantoApp/Views/Panel/PanelSpeedSection.h"
#include "BrevantoApp/Views/Components/CCSliderTrack.h"
#include "BrevantoApp/Views/Sensors/SensorRow.h"
#include "BrevantoApp/Views/Sensors/SensorsView.h"
#include "BrevantoApp/Views/StatusItem/StatusPopover.h"
#include "LiveAppTest.h"
#include "Simulated/SimulatedProcessTable.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::HeardEvent;
using test::HeardEvents;

using test::activate;
using test::controlNamed;
using test::press;
using test::valuesWithoutAValue;

// Applications on the simulated Mac that take turns at burning CPU time: at
// each look at the process table two of every three have burnt more, so
// every pass of the heat sampler lists the Dashboard's heat sources anew, one
// application coming and another going.
class AppsTakingTurns final : public ProcessInfoSource {
public:
    explicit AppsTakingTurns(sim::SimulatedWorkspace& workspace) {
        for (const std::string name : {"Mail", "Music", "Photos", "Safari", "Notes", "Maps"}) {
            const auto pid = static_cast<std::int32_t>(workspace.launch("com.example." + name, name));
            table_.launch(pid, "/Applications/" + name + ".app/Contents/MacOS/" + name);
            pids_.push_back(pid);
        }
    }
    std::optional<std::vector<ProcessRecord>> allProcesses() override {
        const std::size_t turn = turns_++;
        for (std::size_t i = 0; i < pids_.size(); ++i) {
            if ((i + turn) % 3 != 0) table_.addCPUTime(pids_[i], std::chrono::milliseconds(100 * (1 + (i + turn) % 4)));
        }
        return table_.allProcesses();
    }

private:
    SimulatedProcessTable table_;
    std::vector<std::int32_t> pids_;
    std::atomic<std::size_t> turns_{0};
};

class QuietReadingsTest : public test::LiveAppTest {
protected:
    void beforeLaunch() override {
        static_cast<test::CountingProcesses&>(*processInfoSource()).table =
            std::make_shared<AppsTakingTurns>(*rig->parts.workspace);
    }

    // Nothing touched for `d`: nothing is told meanwhile, and the readings moved.
    void expectQuietFor(Duration d, const QString& where) {
        SCOPED_TRACE(where.toStdString());
        QWidget* focused = QApplication::focusWidget();
        const BrevantoEngine& engine = rig->app->engine();
        const auto readings = [&] { return std::make_pair(engine.displayedTemperature(), engine.fans()); };
        const auto before = readings();
        HeardEvents heard;
        run(d);
        EXPECT_NE(readings(), before) << "the readings moved meanwhile";
        EXPECT_EQ(QApplication::focusWidget(), focused) << "nothing took the focus";
        const std::vector<HeardEvent> changes = heard.changes();
        EXPECT_TRUE(changes.empty()) << changes.size() << " changes told:\n" << HeardEvents::list(changes);
        allHeard.insert(allHeard.end(), heard.events().begin(), heard.events().end());
    }

    // The first custom mode's row on the Modes page, the page shown. With no
    // mode yet, one is made as a user makes it: Space on "Start from
    // Recording", which leaves the focus on the new mode's row.
    ModeRow* customModeRow() {
        rig->app->selectedSection().select(MainViewSection::modes);
        test::pumpBriefly(5);
        auto* modes = shownPage<ModesView>();
        if (modes == nullptr) return nullptr;
        if (rig->app->engine().customModes().empty()) {
            QWidget* starter = controlNamed(*main, "Start from Recording");
            if (starter == nullptr) return nullptr;
            starter->setFocus(Qt::TabFocusReason);
            press(*main, Qt::Key_Space);
            const bool focused = test::pumpUntil([&] {
                return !modes->rows().empty() && QApplication::focusWidget() == modes->rows().front()->engageButton();
            });
            if (!focused) return nullptr;
        }
        return modes->rows().empty() ? nullptr : modes->rows().front();
    }

    // Every event heard in the test, for the value check over all of them.
    std::vector<HeardEvent> allHeard;
};

TEST_F(QuietReadingsTest, LeftAloneThePanelTellsOfNoChange) {
    // A custom mode in place, which the panel lists with its live temperature.
    ASSERT_NO_FATAL_FAILURE(activate(*main));
    ASSERT_NE(customModeRow(), nullptr);
    // The panel, as a user opens it: the focus on the hero's "Open Sensors".
    StatusItemController& item = rig->app->statusItemController();
    item.togglePopover();
    ASSERT_NE(item.popover(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(item.popover()));
    test::pumpBriefly(5);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    ASSERT_EQ(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name),
              "Open Sensors");
    expectQuietFor(15s, "the panel");
    // The custom mode's row, the focus on it.
    auto* panel = qobject_cast<BrevantoMenuBarView*>(item.popover()->content());
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->customModes()->rows().size(), 1u);
    PanelCustomModeRow* modeRow = panel->customModes()->rows().front();
    ASSERT_TRUE(modeRow->isVisible());
    modeRow->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(modeRow->hasFocus());
    expectQuietFor(15s, "the panel, its custom mode's row focused");
    // A cooldown counting down, the focus on it.
    QWidget* cooldown = controlNamed(*item.popover(), "Cooldown");
    ASSERT_NE(cooldown, nullptr);
    cooldown->setFocus(Qt::TabFocusReason);
    press(*item.popover(), Qt::Key_Space);
    ASSERT_TRUE(rig->app->engine().isCoolingDown());
    expectQuietFor(5s, "the panel counting a cooldown down");
    EXPECT_TRUE(valuesWithoutAValue(allHeard).empty()) << HeardEvents::list(valuesWithoutAValue(allHeard));
}

TEST_F(QuietReadingsTest, LeftAloneTheMainWindowTellsOfNoChangeOnAnyPage) {
    ASSERT_NO_FATAL_FAILURE(activate(*main));
    // The focus on a control that shows a reading where there is one, else
    // on the page's first control, reached from its sidebar row.
    const auto leaveAlone = [&](MainViewSection section, const std::function<QWidget*()>& focus, const char* how) {
        rig->app->selectedSection().select(section);
        test::pumpBriefly(5);
        QWidget* control = focus ? focus() : nullptr;
        if (control != nullptr) {
            control->setFocus(Qt::TabFocusReason);
        } else {
            view->sidebar()->sectionList()->setFocus(Qt::TabFocusReason);
            press(*main, Qt::Key_Tab);
        }
        ASSERT_TRUE(view->page()->isAncestorOf(QApplication::focusWidget())) << how;
        expectQuietFor(15s, QString::fromUtf8(how));
    };
    // Under automatic control, the fans' sliders hidden.
    leaveAlone(MainViewSection::dashboard, {}, "the Dashboard");
    leaveAlone(
        MainViewSection::sensors,
        [&]() -> QWidget* {
            auto* sensors = shownPage<SensorsView>();
            if (sensors == nullptr) return nullptr;
            QTest::mouseClick(sensors->scopePicker()->segment(1), Qt::LeftButton);
            test::pumpBriefly(5);
            return sensors->rawRows().empty() ? nullptr : sensors->rawRows().front();
        },
        "a sensor row of the Sensors page");
    leaveAlone(MainViewSection::power, {}, "the Power page");
    // A custom mode made as a user makes one, the focus left on its row.
    leaveAlone(
        MainViewSection::modes,
        [&]() -> QWidget* {
            ModeRow* row = customModeRow();
            EXPECT_NE(row, nullptr) << "a mode made from \"Start from Recording\"";
            return row != nullptr ? row->engageButton() : nullptr;
        },
        "a custom mode's row on the Modes page");
    leaveAlone(MainViewSection::settings, {}, "the Settings page");
    // Under manual control, a fan's slider.
    rig->app->engine().enterManualControl();
    leaveAlone(
        MainViewSection::dashboard,
        [&]() -> QWidget* {
            auto* dashboard = shownPage<DashboardPage>();
            FanFlowMeter* meter = dashboard != nullptr ? dashboard->fanModule()->gauge(0) : nullptr;
            if (meter == nullptr || !test::pumpUntil([&] { return meter->slider()->isVisible(); })) return nullptr;
            return meter->slider();
        },
        "a fan's slider on the Dashboard");
    // A driven fan that stopped: the warning badge beside it, the focus on the other fan's slider.
    leaveAlone(
        MainViewSection::dashboard,
        [&]() -> QWidget* {
            auto* dashboard = shownPage<DashboardPage>();
            if (dashboard == nullptr) return nullptr;
            rig->mac->setFanStalled(1, true);
            for (int second = 0; second < 60 && dashboard->fanModule()->badge(1) == nullptr; ++second) run(1s);
            EXPECT_NE(dashboard->fanModule()->badge(1), nullptr) << "the stalled fan's badge shows";
            return dashboard->fanModule()->gauge(0)->slider();
        },
        "a stalled fan's badge on the Dashboard");
    EXPECT_TRUE(valuesWithoutAValue(allHeard).empty()) << HeardEvents::list(valuesWithoutAValue(allHeard));
}

TEST_F(QuietReadingsTest, LeftAloneTheDustCycleAndTheSettingsWindowTellOfNoChange) {
    ASSERT_NO_FATAL_FAILURE(activate(*main));
    // The dust cycle's sheet, the focus on its hold control.
    auto* dashboard = shownPage<DashboardPage>();
    ASSERT_NE(dashboard, nullptr);
    dashboard->fanModule()->presentDustCycleSheet();
    QPointer<QWidget> sheet = dashboard->fanModule()->dustCycleSheet();
    ASSERT_FALSE(sheet.isNull());
    ASSERT_NO_FATAL_FAILURE(activate(*sheet));
    dashboard->fanModule()->dustCycleSheet()->holdControl()->setFocus(Qt::TabFocusReason);
    expectQuietFor(5s, "the dust-cycle sheet");
    sheet->close();
    test::pumpBriefly(5);
    // The cycle counting down, the focus on its Cancel.
    ASSERT_NO_FATAL_FAILURE(activate(*main));
    rig->app->engine().startDustCycle();
    PlainTextButton* cancel = dashboard->fanModule()->dustCycleControl()->cancelButton();
    ASSERT_TRUE(test::pumpUntil([&] { return cancel->isVisible(); }));
    cancel->setFocus(Qt::TabFocusReason);
    expectQuietFor(5s, "the dust cycle counting down");
    rig->app->engine().cancelDustCycle();
    test::pumpBriefly(5);

    // The Settings window, the focus on its first control.
    press(*main, Qt::Key_Comma, Qt::ControlModifier);
    QPointer<QWidget> settings = rig->app->settingsWindow();
    ASSERT_FALSE(settings.isNull());
    ASSERT_NO_FATAL_FAILURE(activate(*settings));
    press(*settings, Qt::Key_Tab);
    expectQuietFor(15s, "the Settings window");
    EXPECT_TRUE(valuesWithoutAValue(allHeard).empty()) << HeardEvents::list(valuesWithoutAValue(allHeard));
}

// The Dashboard walked by Tab from its first control to its last, the page
// scrolling as the focus goes out of sight, while the heat sampler lists the
// sources anew (a row made for an application that comes, with its hidden
// Quit; a row hidden on its way out): nothing is told by a node that does
// not show as it tells, or that is gone once the page settled.
TEST_F(QuietReadingsTest, ATabThatScrollsThePageHearsNothingFromAHiddenNode) {
    auto* dashboard = openPage<DashboardPage>(MainViewSection::dashboard);
    ASSERT_NE(dashboard, nullptr);
    // The heat sources listed, as the sampler's second pass, a minute on, lists them.
    auto* heat = qobject_cast<HeatSourcesCard*>(dashboard->heatSourcesCard());
    ASSERT_NE(heat, nullptr);
    for (int minute = 0; minute < 3 && heat->rows().empty(); ++minute) run(60s);
    ASSERT_FALSE(heat->rows().empty());
    QScrollBar* bar = view->pageScrollArea()->verticalScrollBar();
    ASSERT_TRUE(test::pumpUntil([&] { return bar->maximum() > 0; })) << "the Dashboard scrolls";
    const auto& processes = static_cast<const test::CountingProcesses&>(*processInfoSource());
    const int passes = processes.samples;
    view->sidebar()->sectionList()->setFocus(Qt::TabFocusReason);
    int scrolled = 0;
    for (int tab = 0; tab < 80; ++tab) {
        SCOPED_TRACE(tab);
        const int before = bar->value();
        HeardEvents heard;
        press(*main, Qt::Key_Tab);
        // Long enough that the sampler's minute comes round during the walk.
        run(4s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<HeardEvent> hidden;
        for (const HeardEvent& e : heard.changes()) {
            if (!e.shown || e.node.isNull()) hidden.push_back(e);
        }
        EXPECT_TRUE(hidden.empty()) << hidden.size() << " changes from hidden nodes:\n" << HeardEvents::list(hidden);
        if (bar->value() != before) ++scrolled;
        if (!view->page()->isAncestorOf(QApplication::focusWidget())) break;
    }
    EXPECT_GT(scrolled, 0) << "a Tab scrolled the page";
    EXPECT_GT(processes.samples.load(), passes) << "the heat sources were listed anew meanwhile";
}

// A change the user made, or a state the user must know, is told once by the
// control it belongs to, by the event that fits it (a value change from a
// slider, a state change from a button or a switch, a name change from a
// status line or a renamed mode's row, a description change from a mode's
// row whose speed was edited); nothing else in its window tells of a change
// meanwhile.
TEST_F(QuietReadingsTest, AChangeTheUserMakesIsToldOnceByTheEventThatFitsTheControl) {
    ASSERT_NO_FATAL_FAILURE(activate(*main));
    StatusItemController& item = rig->app->statusItemController();
    const auto openPanel = [&]() -> BrevantoMenuBarView* {
        if (item.popover() == nullptr || !item.popover()->isVisible()) item.togglePopover();
        if (item.popover() == nullptr || !QTest::qWaitForWindowExposed(item.popover())) return nullptr;
        return qobject_cast<BrevantoMenuBarView*>(item.popover()->content());
    };
    const auto openSettings = [&]() -> QWidget* {
        rig->app->openWindow(WindowID::settings);
        QWidget* settings = rig->app->settingsWindow();
        if (settings == nullptr) return nullptr;
        activate(*settings);
        return settings;
    };
    // The custom mode's row on the Modes page, the focus on its engage button.
    const auto modeRow = [&]() -> QWidget* {
        if (item.popover() != nullptr && item.popover()->isVisible()) {
            press(*item.popover(), Qt::Key_Escape);
            animation().advance(1s);  // past the guard against reopening at once
        }
        activate(*main);
        ModeRow* row = customModeRow();
        return row != nullptr ? row->engageButton() : nullptr;
    };
    // Opens the editor of the focused mode's row from its edit button (Tab,
    // Space), makes `change` in it and saves it by a click.
    const auto editMode = [&](const std::function<void(ModeEditorSheet&)>& change) {
        auto* modes = shownPage<ModesView>();
        ASSERT_NE(modes, nullptr);
        press(*main, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), modes->rows().front()->editButton());
        press(*main, Qt::Key_Space);
        ModeEditorSheet* editor = modes->editor();
        ASSERT_NE(editor, nullptr);
        ASSERT_NO_FATAL_FAILURE(activate(*editor));
        change(*editor);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(test::pumpUntil([&] { return modes->editor() == nullptr; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        activate(*main);
    };
    const BrevantoEngine::HelperState connected = rig->app->engine().helperState();
    ASSERT_TRUE(connected.isConnected());

    struct UserChange {
        const char* what;
        // Makes ready and returns the control that tells of the change.
        std::function<QWidget*()> prepare;
        std::function<void(QWidget& control)> act;
        QAccessible::Event told;
    };
    const UserChange cases[] = {
        {"the Dashboard's fan slider, a key",
         [&]() -> QWidget* {
             rig->app->selectedSection().select(MainViewSection::dashboard);
             rig->app->engine().enterManualControl();
             auto* dashboard = shownPage<DashboardPage>();
             if (dashboard == nullptr) return nullptr;
             test::pumpUntil([&] {
                 FanFlowMeter* meter = dashboard->fanModule()->gauge(0);
                 return meter != nullptr && meter->slider()->isVisible();
             });
             return dashboard->fanModule()->gauge(0)->slider();
         },
         [&](QWidget& control) { press(*control.window(), Qt::Key_Right); }, QAccessible::ValueChanged},
        {"Turbo in the toolbar, Space", [&]() -> QWidget* { return view->toolbar()->turboButton(); },
         [&](QWidget& control) { press(*control.window(), Qt::Key_Space); }, QAccessible::StateChanged},
        {"Turbo in the toolbar, Space again", [&]() -> QWidget* { return view->toolbar()->turboButton(); },
         [&](QWidget& control) { press(*control.window(), Qt::Key_Space); }, QAccessible::StateChanged},
        {"the panel's fan speed, a key",
         [&]() -> QWidget* {
             BrevantoMenuBarView* panel = openPanel();
             return panel != nullptr ? panel->speed()->slider() : nullptr;
         },
         [&](QWidget& control) { press(*control.window(), Qt::Key_Right); }, QAccessible::ValueChanged},
        {"a preset in the panel, Space",
         [&]() -> QWidget* {
             BrevantoMenuBarView* panel = openPanel();
             return panel != nullptr ? panel->modeTabs()->tab(FanPreset::quiet) : nullptr;
         },
         [&](QWidget& control) { press(*control.window(), Qt::Key_Space); }, QAccessible::StateChanged},
        {"a custom mode's row on the Modes page, Space", modeRow,
         [&](QWidget& control) { press(*control.window(), Qt::Key_Space); }, QAccessible::StateChanged},
        {"a custom mode renamed in its editor", modeRow,
         [&](QWidget&) {
             editMode([](ModeEditorSheet& editor) {
                 QTest::mouseClick(editor.nameField(), Qt::LeftButton);
                 press(editor, Qt::Key_A, Qt::ControlModifier);
                 QTest::keyClicks(editor.nameField(), QStringLiteral("Late Recording"));
             });
         },
         QAccessible::NameChanged},
        {"a custom mode's speed changed in its editor", modeRow,
         [&](QWidget&) {
             editMode([](ModeEditorSheet& editor) {
                 editor.speedSlider()->setFocus(Qt::TabFocusReason);
                 press(editor, Qt::Key_Right);
             });
         },
         QAccessible::DescriptionChanged},
        {"a custom mode's row in the panel, Space",
         [&]() -> QWidget* {
             BrevantoMenuBarView* panel = openPanel();
             if (panel == nullptr || !test::pumpUntil([&] { return !panel->customModes()->rows().empty(); })) {
                 return nullptr;
             }
             return panel->customModes()->rows().front();
         },
         [&](QWidget& control) { press(*control.window(), Qt::Key_Space); }, QAccessible::StateChanged},
        {"Settings' glass frost, a key",
         [&]() -> QWidget* {
             QWidget* settings = openSettings();
             return settings != nullptr ? controlNamed(*settings, "Glass frost") : nullptr;
         },
         [&](QWidget& control) { press(*control.window(), Qt::Key_Right); }, QAccessible::ValueChanged},
        {"Settings' temperature scale switch, Space",
         [&]() -> QWidget* {
             QWidget* settings = openSettings();
             return settings != nullptr ? controlNamed(*settings, "Use Fahrenheit temperature scale") : nullptr;
         },
         [&](QWidget& control) { press(*control.window(), Qt::Key_Space); }, QAccessible::StateChanged},
        {"\"Fan control active\" in the sidebar, as the helper comes back",
         [&]() -> QWidget* {
             if (QWidget* settings = rig->app->settingsWindow()) settings->close();
             activate(*main);
             TrackedTestAccess::assign(rig->app->engine().helperState, BrevantoEngine::HelperState::enabled());
             test::pumpBriefly(5);
             return view->sidebar()->footer();
         },
         [&](QWidget&) {
             TrackedTestAccess::assign(rig->app->engine().helperState, connected);
             test::pumpBriefly(5);
         },
         QAccessible::NameChanged},
    };
    for (const UserChange& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* control = c.prepare();
        ASSERT_NE(control, nullptr);
        test::pumpBriefly(5);
        ASSERT_TRUE(control->isVisible());
        if (control->focusPolicy() != Qt::NoFocus) {
            control->window()->activateWindow();
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(test::pumpUntil([&] { return control->hasFocus(); }));
        }
        HeardEvents heard;
        c.act(*control);
        test::pumpBriefly(5);
        std::vector<HeardEvent> told;
        std::vector<HeardEvent> others;
        for (const HeardEvent& e : heard.events()) {
            if (e.object == control && e.type == c.told) told.push_back(e);
            const bool inWindow = e.window == control->window();
            if (e.isChange() && e.type != c.told && e.object == control) others.push_back(e);
            if (e.isChange() && e.object != control && inWindow) others.push_back(e);
        }
        EXPECT_EQ(told.size(), 1u) << HeardEvents::list(heard.events());
        EXPECT_TRUE(others.empty()) << "also told:\n" << HeardEvents::list(others);
        const auto valueless = valuesWithoutAValue(heard.events());
        EXPECT_TRUE(valueless.empty()) << HeardEvents::list(valueless);
    }
}

}  // namespace
}  // namespace brevanto
