// The menu-bar panel through the real engine on the simulated Mac, offscreen,
// by clicks and drags as a user gives them: the mode tabs and their second
// click, the custom-mode rows, turbo, a timed cooldown on the manual clock,
// the fixed-speed slider that writes only on release, the hero and footer
// buttons that open the main window in order, the status line, a Mac without
// fans and the background under Reduce Transparency. Texts and accessibility
// are read back through QAccessible.
#include "PanelTestSupport.h"
#include "BrevantoApp/Views/RenderTestSupport.h"

#include <QLayout>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCHoverLighten.h"
#include "BrevantoApp/Views/Components/CCSliderTrack.h"
#include "BrevantoApp/Views/Components/CCSpinningSymbol.h"
#include "BrevantoApp/Views/Components/FanFlowMeter.h"
#include "BrevantoApp/Views/Components/ShrinkingLabel.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Panel/PanelCustomModeRows.h"
#include "BrevantoApp/Views/Panel/PanelFooter.h"
#include "BrevantoApp/Views/Panel/PanelHeroSection.h"
#include "BrevantoApp/Views/Panel/PanelModeTabs.h"
#include "BrevantoApp/Views/Panel/PanelSpeedSection.h"
#include "BrevantoApp/Views/Panel/PanelTurboSection.h"
#include "BrevantoApp/Views/StatusItem/StatusPopover.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;
namespace L = MenuBarPanelLogic;

class MenuBarPanelTest : public test::PanelFixture {};

void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

std::vector<FanStatus> fansOf(BrevantoEngine& engine) { return L::sortedFans(engine.fans()); }

TEST_F(MenuBarPanelTest, TabsSelectPresetsAndASecondClickHandsTheFansBack) {
    BrevantoMenuBarView& p = open();
    PanelModeTabs& tabs = *p.modeTabs();
    // Under automatic control no tab is active.
    for (const FanPreset preset : FanPreset::allCases()) {
        QAccessibleInterface* tab = accessible(tabs.tab(preset));
        EXPECT_EQ(tab->text(QAccessible::Value), "Off");
        EXPECT_TRUE(tab->state().checkable);
        EXPECT_FALSE(tab->state().checked);
    }
    EXPECT_EQ(spoken(tabs.tab(FanPreset::quiet), QAccessible::Name), "Quiet");
    EXPECT_EQ(spoken(tabs.tab(FanPreset::auto_), QAccessible::Name), "Balanced");
    EXPECT_EQ(spoken(tabs.tab(FanPreset::max), QAccessible::Description), "100%");
    EXPECT_FALSE(tabs.plateRect().has_value());

    for (const FanPreset preset : FanPreset::allCases()) {
        SCOPED_TRACE(std::string(preset.rawValue()));
        click(tabs.tab(preset));
        EXPECT_EQ(engine().activePreset(), preset);
        ASSERT_TRUE(engine().activeProfile());
        EXPECT_EQ(engine().activeProfile()->id, preset.builtinProfile().id);
        settle();
        for (const FanPreset other : FanPreset::allCases()) {
            EXPECT_EQ(spoken(tabs.tab(other), QAccessible::Value), other == preset ? "On" : "Off");
            EXPECT_EQ(accessible(tabs.tab(other))->state().checked, other == preset);
        }
        animate(1s);
        tabs.tick();
        ASSERT_TRUE(tabs.plateRect().has_value());
        EXPECT_EQ(tabs.plateRect()->toRect(), tabs.tab(preset)->geometry()) << "the plate came to rest on the tab";
    }

    // The second click on the active tab: automatic control, no preset, no mode.
    run(1s);
    const std::size_t restores = helperMessages(BrevantoXPCProtocol::restoreAutomaticControlSelector);
    click(tabs.tab(FanPreset::max));
    EXPECT_EQ(engine().activePreset(), std::nullopt);
    EXPECT_EQ(engine().activeCustomModeID(), std::nullopt);
    ASSERT_TRUE(engine().activeProfile());
    EXPECT_EQ(engine().activeProfile()->id, FanProfile::appleAuto().id);
    run(1s);
    EXPECT_GT(helperMessages(BrevantoXPCProtocol::restoreAutomaticControlSelector), restores) << "fans handed back";
    settle();
    for (const FanPreset preset : FanPreset::allCases()) EXPECT_EQ(spoken(tabs.tab(preset), QAccessible::Value), "Off");
    animate(1s);
    tabs.tick();
    EXPECT_FALSE(tabs.plateRect().has_value());
}

// A caption too long even for two lines beside the fan meters is cut short at
// the end; the whole of it is then the temperature button's tooltip.
TEST_F(MenuBarPanelTest, ACaptionCutShortIsWholeInTheTooltip) {
    BrevantoMenuBarView& p = open();
    PanelTemperatureButton* button = p.hero()->temperatureButton();
    EXPECT_EQ(button->caption(), "Hottest \u00B7 macOS automatic control");
    EXPECT_EQ(button->toolTip(), button->isCaptionElided() ? button->caption() : QString());
    button->resize(80, button->height());
    ASSERT_TRUE(button->isCaptionElided());
    EXPECT_EQ(button->toolTip(), button->caption());
    p.adjustSize();

    click(p.modeTabs()->tab(FanPreset::auto_));
    settle();
    EXPECT_EQ(button->caption(), "Hottest \u00B7 Balanced curve");
    button->resize(300, button->height());
    EXPECT_FALSE(button->isCaptionElided());
    EXPECT_TRUE(button->toolTip().isEmpty());
}

TEST_F(MenuBarPanelTest, CustomModeRowsEngageAndReleaseAndLeaveSafely) {
    BrevantoMenuBarView& p = open();
    EXPECT_TRUE(p.customModes()->isHidden()) << "no modes, no section";
    const CustomMode gaming(Uuid::random(), "Gaming", "gamecontroller.fill", ModeSpeed::floor(0.25),
                            ModeSensor::source(ControlSource::hottest));
    const CustomMode render(Uuid::random(), "Render & Bake", "cube.fill", ModeSpeed::fixed(0.7),
                            ModeSensor::source(ControlSource::hottest), ModeSensor::sensor("no-such-sensor"));
    engine().addCustomMode(gaming);
    engine().addCustomMode(render);
    settle();
    EXPECT_FALSE(p.customModes()->isHidden());
    const std::vector<PanelCustomModeRow*> rows = p.customModes()->rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(spoken(rows[0], QAccessible::Name), "Gaming");
    EXPECT_EQ(spoken(rows[1], QAccessible::Name), "Render & Bake");
    EXPECT_EQ(spoken(rows[1], QAccessible::Description), "Fixed 70 percent, \u2014") << "the display sensor has no value";
    EXPECT_TRUE(spoken(rows[0], QAccessible::Description).startsWith("Minimum 25 percent, "));

    click(rows[0]);
    EXPECT_EQ(engine().activeCustomModeID(), gaming.id());
    EXPECT_EQ(engine().activePreset(), std::nullopt);
    settle();
    EXPECT_EQ(spoken(rows[0], QAccessible::Value), "On");
    EXPECT_TRUE(accessible(rows[0])->state().checked);
    EXPECT_EQ(spoken(rows[1], QAccessible::Value), "Off");
    EXPECT_EQ(spoken(p.modeTabs()->tab(FanPreset::auto_), QAccessible::Value), "On") << "Balanced reads On during a mode";

    // Another row switches straight over; the active one hands the fans back.
    click(rows[1]);
    EXPECT_EQ(engine().activeCustomModeID(), render.id());
    click(rows[1]);
    EXPECT_EQ(engine().activeCustomModeID(), std::nullopt);
    EXPECT_EQ(engine().activePreset(), std::nullopt);
    EXPECT_EQ(engine().activeProfile()->id, FanProfile::appleAuto().id);
    settle();
    EXPECT_EQ(spoken(rows[1], QAccessible::Value), "Off");
    EXPECT_EQ(spoken(p.modeTabs()->tab(FanPreset::auto_), QAccessible::Value), "Off");

    // A row whose mode leaves during its own click is hidden, then released.
    QPointer<PanelCustomModeRow> leaving = rows[0];
    QObject::connect(
        leaving, &QAbstractButton::clicked, &p, [this, id = gaming.id()] { engine().deleteCustomMode(id); },
        Qt::SingleShotConnection);
    click(leaving);
    EXPECT_EQ(engine().customModes().size(), 1u);
    ASSERT_FALSE(leaving.isNull()) << "not deleted inside its own click";
    p.customModes()->refresh();
    ASSERT_FALSE(leaving.isNull());
    EXPECT_TRUE(leaving->isHidden()) << "hidden at once, released later";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(leaving.isNull());
    EXPECT_EQ(p.customModes()->rows().size(), 1u);
}

// Ten thousand stored modes: the panel makes row widgets only for the few
// rows in sight, however far the user scrolls, and a mode anywhere in the
// list is shown and engaged where the user scrolled to it.
TEST_F(MenuBarPanelTest, TenThousandModesMakeRowsOnlyForThoseInSight) {
    constexpr std::size_t modeCount = 10000;
    std::vector<CustomMode> modes;
    modes.reserve(modeCount);
    for (std::size_t i = 0; i < modeCount; ++i) {
        modes.emplace_back(Uuid::random(), "Mode " + std::to_string(i), "flame.fill", ModeSpeed::floor(0.25),
                           ModeSensor::source(ControlSource::hottest));
    }
    engine().customModes.assign(modes);
    BrevantoMenuBarView& p = open();
    PanelCustomModeRows& section = *p.customModes();
    const auto made = [&] { return panel->findChildren<PanelCustomModeRow*>().size(); };
    const std::size_t bound = PanelCustomModeRows::shownRows + 3;
    EXPECT_EQ(section.count(), modeCount);
    EXPECT_LE(made(), bound);
    ASSERT_FALSE(section.rows().empty());
    EXPECT_EQ(spoken(section.rows()[0], QAccessible::Name), "Mode 0");
    EXPECT_LT(p.sizeHint().height(), 800) << "the panel fits on a screen";

    // The wheel over the list, down to mode 200; it is then in sight.
    QWidget* viewport = section.scrollArea()->viewport();
    const Uuid& target = modes[200].id();
    for (int notch = 0; notch < 500 && !section.row(target); ++notch) {
        const QPointF at = QRectF(viewport->rect()).center();
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
    }
    PanelCustomModeRow* far = section.row(target);
    ASSERT_NE(far, nullptr);
    EXPECT_LE(made(), bound);
    EXPECT_TRUE(viewport->rect().intersects(QRect(far->mapTo(viewport, QPoint()), far->size())));
    EXPECT_EQ(spoken(far, QAccessible::Name), "Mode 200");
    click(far);
    EXPECT_EQ(engine().activeCustomModeID(), target);
    settle();
    EXPECT_EQ(spoken(far, QAccessible::Value), "On");

    // Down from a row moves the focus to the next mode, scrolled into sight.
    far->setFocus(Qt::TabFocusReason);
    QTest::keyClick(far, Qt::Key_Down);
    PanelCustomModeRow* next = section.row(modes[201].id());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(panel->focusWidget(), next);

    // The bar's end shows the last mode; it engages too.
    section.scrollArea()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    settle();
    PanelCustomModeRow* last = section.row(modes.back().id());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(spoken(last, QAccessible::Value), "Off");
    click(last);
    EXPECT_EQ(engine().activeCustomModeID(), modes.back().id());
    run(2s);  // readings change: only the rows in sight follow them
    EXPECT_LE(made(), bound);

    // A panel opened again shows the active mode's row in sight.
    open();
    EXPECT_LE(made(), bound);
    PanelCustomModeRow* active = panel->customModes()->row(modes.back().id());
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(spoken(active, QAccessible::Value), "On");
}

// Tab on the panel's window visits the custom modes in the list's order,
// right after the mode tabs and before the fixed-speed slider, though their
// rows are made after the panel and scroll in as the focus reaches them; Down
// on the last mode keeps the focus there.
TEST_F(MenuBarPanelTest, TabVisitsTheCustomModesInTheListsOrder) {
    constexpr int modeCount = 12;
    std::vector<CustomMode> modes;
    for (int i = 0; i < modeCount; ++i) {
        modes.emplace_back(Uuid::random(), "Mode " + std::to_string(i), "flame.fill", ModeSpeed::floor(0.25),
                           ModeSensor::source(ControlSource::hottest));
    }
    engine().customModes.assign(modes);
    BrevantoMenuBarView& p = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
    p.modeTabs()->tab(FanPreset::max)->setFocus(Qt::TabFocusReason);
    std::vector<std::string> visited;
    for (int i = 0; i <= modeCount; ++i) {
        QTest::keyClick(p.windowHandle(), Qt::Key_Tab);
        settle();
        visited.push_back(spoken(p.focusWidget(), QAccessible::Name).toStdString());
    }
    std::vector<std::string> expected;
    for (int i = 0; i < modeCount; ++i) expected.push_back("Mode " + std::to_string(i));
    expected.push_back(spoken(p.speed()->slider(), QAccessible::Name).toStdString());
    EXPECT_EQ(visited, expected);

    PanelCustomModeRow* last = p.customModes()->row(modes.back().id());
    ASSERT_NE(last, nullptr);
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(p.windowHandle(), Qt::Key_Down);
    settle();
    EXPECT_EQ(p.focusWidget(), last);
}

TEST_F(MenuBarPanelTest, TurboSwitchesOnAndOffAndReportsTheFastestFan) {
    BrevantoMenuBarView& p = open();
    click(p.modeTabs()->tab(FanPreset::quiet));
    settle();
    PanelTurboButton* turbo = p.turbo()->turboButton();
    EXPECT_EQ(spoken(turbo, QAccessible::Name), "Turbo");
    EXPECT_EQ(spoken(turbo, QAccessible::Value), "Off");
    EXPECT_EQ(turbo->trailing()->text(), "Max cooling");
    EXPECT_TRUE(turbo->glyph()->isHidden());

    click(turbo);
    EXPECT_TRUE(engine().isTurboEngaged());
    run(2s);
    settle();
    EXPECT_EQ(spoken(turbo, QAccessible::Value), "On");
    EXPECT_TRUE(accessible(turbo)->state().checked);
    EXPECT_FALSE(turbo->glyph()->isHidden());
    EXPECT_GE(turbo->glyph()->angularVelocity(), PanelTurboSection::minimumSpin);
    EXPECT_EQ(turbo->trailing()->text(), L::wholeSpeedText(L::fastestSpeed(fansOf(engine()))) + " RPM");
    EXPECT_EQ(accessible(turbo)->childCount(), 0) << "the glyph and texts are only drawn";
    for (const FanPreset preset : FanPreset::allCases()) {
        EXPECT_EQ(spoken(p.modeTabs()->tab(preset), QAccessible::Value), "Off") << "no tab during turbo";
    }

    click(turbo);
    EXPECT_FALSE(engine().isTurboEngaged());
    EXPECT_EQ(engine().activePreset(), FanPreset::quiet) << "what turbo replaced returns";
    settle();
    EXPECT_EQ(turbo->trailing()->text(), "Max cooling");
    EXPECT_TRUE(turbo->glyph()->isHidden());
    EXPECT_EQ(spoken(turbo, QAccessible::Value), "Off");
}

TEST_F(MenuBarPanelTest, ATenMinuteCooldownCountsDownAndEndsOnTime) {
    engine().cooldownDuration.assign(600);
    BrevantoMenuBarView& p = open();
    PanelCooldownButton* cooldown = p.turbo()->cooldownButton();
    EXPECT_EQ(cooldown->toolTip(), "Start a timed cooldown");
    click(cooldown);
    EXPECT_TRUE(engine().isCoolingDown());
    EXPECT_TRUE(engine().isTurboEngaged());
    settle();
    PanelTurboButton* turbo = p.turbo()->turboButton();
    EXPECT_EQ(turbo->trailing()->text(), "Cooling \u00B7 10:00");
    EXPECT_EQ(spoken(cooldown, QAccessible::Name), "Cooldown");
    EXPECT_EQ(spoken(cooldown, QAccessible::Value), "On");
    EXPECT_EQ(cooldown->toolTip(), "Cancel cooldown");
    EXPECT_TRUE(p.turbo()->isCountingDown()) << "the countdown redraws while shown";

    machine->advance(1s);
    p.turbo()->refresh();
    EXPECT_EQ(turbo->trailing()->text(), "Cooling \u00B7 9:59");
    machine->advance(598s);
    p.turbo()->refresh();
    EXPECT_EQ(turbo->trailing()->text(), "Cooling \u00B7 0:01");
    EXPECT_TRUE(engine().isCoolingDown());

    // Hidden, nothing redraws the countdown.
    p.hide();
    EXPECT_FALSE(p.turbo()->isCountingDown());
    p.show();
    settle();

    machine->advance(1s);
    EXPECT_FALSE(engine().isCoolingDown()) << "ends on time";
    EXPECT_FALSE(engine().isTurboEngaged());
    settle();
    EXPECT_EQ(turbo->trailing()->text(), "Max cooling");
    EXPECT_EQ(spoken(cooldown, QAccessible::Value), "Off");
    EXPECT_FALSE(p.turbo()->isCountingDown());

    // Cooldown tapped during a cooldown ends both.
    click(cooldown);
    ASSERT_TRUE(engine().isCoolingDown());
    click(cooldown);
    EXPECT_FALSE(engine().isCoolingDown());
    EXPECT_FALSE(engine().isTurboEngaged());
}

TEST_F(MenuBarPanelTest, ASliderDragChangesNothingUntilTheReleaseLocksEveryFan) {
    BrevantoMenuBarView& p = open();
    PanelSpeedSection& speed = *p.speed();
    CCSliderTrack* slider = speed.slider();
    const L::FanBounds bounds = L::fanBounds(fansOf(engine()));
    EXPECT_EQ(speed.readout()->text(), "Drag to take over at a fixed speed");
    EXPECT_EQ(speed.readout()->scale(), 1.0) << "the invitation has the room after the caption: full size";
    EXPECT_EQ(spoken(slider, QAccessible::Name), "Fan Speed");
    EXPECT_EQ(spoken(slider, QAccessible::Description), "Dragging takes over at a fixed fan speed");

    const std::optional<FanProfile> before = engine().activeProfile();
    const std::size_t writes = helperMessages(BrevantoXPCProtocol::setTargetRPMSelector);
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() / 4, y));
    const QPoint half(slider->width() / 2, y);
    QMouseEvent move(QEvent::MouseMove, QPointF(half), slider->mapToGlobal(QPointF(half)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &move);
    settle();
    const double shown = double(slider->width() / 2) / slider->width();
    const std::int64_t rpm = L::rpmAt(shown, bounds);
    EXPECT_TRUE(speed.isDragging());
    EXPECT_EQ(speed.readout()->text(), L::rpmText(shown, bounds)) << "the readout previews the speed";
    run(1s);
    EXPECT_EQ(engine().activeProfile(), before) << "a drag writes nothing";
    EXPECT_TRUE(engine().manualFanTargets().empty());
    EXPECT_EQ(helperMessages(BrevantoXPCProtocol::setTargetRPMSelector), writes);
    // The engine changing meanwhile does not move the thumb.
    engine().selectPreset(FanPreset::max);
    settle();
    EXPECT_DOUBLE_EQ(slider->value(), shown);

    QTest::mouseRelease(slider, Qt::LeftButton, {}, half);
    ASSERT_TRUE(engine().activeProfile());
    EXPECT_EQ(engine().activeProfile()->name, "Manual Lock");
    EXPECT_EQ(engine().activeProfile()->constantTargetRPM, rpm);
    EXPECT_EQ(engine().activePreset(), std::nullopt);
    settle();
    EXPECT_FALSE(speed.isDragging());
    EXPECT_DOUBLE_EQ(slider->value(), L::positionOf(double(rpm), bounds)) << "the thumb snaps to the locked speed";
    EXPECT_EQ(speed.readout()->text(), QString::number(rpm) + " RPM");
    // No hint under manual control: the slider reads as the speed shown, not
    // as its place on the track; the description carries it where the
    // desktop's bridge drops a value text.
    EXPECT_EQ(spoken(slider, QAccessible::Value), speed.readout()->text());
    EXPECT_EQ(spoken(slider, QAccessible::Description), speed.readout()->text());
    EXPECT_EQ(spoken(speed.readout(), QAccessible::Name), speed.readout()->text()) << "the readout is read as shown";
    for (const FanPreset preset : FanPreset::allCases()) {
        EXPECT_EQ(spoken(p.modeTabs()->tab(preset), QAccessible::Value), "Off");
    }

    run(8s);
    for (int index = 0; index < machine->mac->fanCount(); ++index) {
        const sim::FanReading fan = machine->mac->fan(index);
        EXPECT_TRUE(fan.forced) << index;
        EXPECT_NEAR(fan.targetRPM, double(rpm), 0.5) << "every fan locked at the shown speed, fan " << index;
    }
}

// From the keyboard, Page Up and Page Down move the focused slider by a
// tenth and lock every fan there at once, as a release does.
TEST_F(MenuBarPanelTest, PageUpAndPageDownLockTheFansATenthApart) {
    engine().setConstantRPM(3000);
    BrevantoMenuBarView& p = open();
    CCSliderTrack* slider = p.speed()->slider();
    const L::FanBounds bounds = L::fanBounds(fansOf(engine()));
    slider->setFocus(Qt::TabFocusReason);
    const double start = p.speed()->sliderValue();
    ASSERT_GT(start, 0.1);
    ASSERT_LT(start, 0.9);
    for (const auto& [key, step] : {std::pair{Qt::Key_PageUp, 0.1}, std::pair{Qt::Key_PageDown, -0.1}}) {
        SCOPED_TRACE(step);
        const double from = p.speed()->sliderValue();
        QTest::keyClick(p.window()->windowHandle(), key);
        settle();
        ASSERT_TRUE(engine().activeProfile());
        EXPECT_EQ(engine().activeProfile()->name, "Manual Lock");
        EXPECT_EQ(engine().activeProfile()->constantTargetRPM, L::rpmAt(from + step, bounds));
        EXPECT_NEAR(p.speed()->sliderValue(),
                    L::positionOf(double(L::rpmAt(from + step, bounds)), bounds), 1e-9);
        EXPECT_FALSE(p.speed()->isDragging());
    }
}

TEST_F(MenuBarPanelTest, TheSliderOpensWhereTheEngineStands) {
    engine().selectPreset(FanPreset::max);
    {
        BrevantoMenuBarView& p = open();
        EXPECT_DOUBLE_EQ(p.speed()->sliderValue(), 1.0) << "Max is a full slider";
        EXPECT_EQ(p.speed()->readout()->text(), "Drag to take over at a fixed speed");
    }
    engine().setConstantRPM(3000);
    BrevantoMenuBarView& p = open();
    EXPECT_DOUBLE_EQ(p.speed()->sliderValue(), L::positionOf(3000, L::fanBounds(fansOf(engine()))));
    EXPECT_EQ(p.speed()->readout()->text(), "3000 RPM");
    // The fans moving does not move the thumb.
    const double at = p.speed()->sliderValue();
    run(3s);
    settle();
    EXPECT_DOUBLE_EQ(p.speed()->sliderValue(), at);
}

TEST_F(MenuBarPanelTest, HeroAndFooterOpenTheMainWindowInOrder) {
    {
        // The preview window: no bridge; the window "main" opens, then the preview closes.
        BrevantoMenuBarView& p = open();
        PanelHeroSection& hero = *p.hero();
        EXPECT_EQ(spoken(hero.temperatureButton(), QAccessible::Name), "Open Sensors");
        EXPECT_EQ(spoken(hero.temperatureButton(), QAccessible::Value), hero.presentation().temperatureAccessibilityValue);
        EXPECT_TRUE(hero.presentation().temperatureAccessibilityValue.endsWith(
            QStringLiteral(" \u00B7 macOS automatic control")));
        EXPECT_EQ(spoken(hero.metersButton(), QAccessible::Name), "Open Dashboard");
        const std::vector<FanStatus> fans = fansOf(engine());
        ASSERT_EQ(fans.size(), 2u);
        EXPECT_EQ(spoken(hero.metersButton(), QAccessible::Value),
                  "Left Fan " + FanFlowMeter::speedFigure(fans[0].currentRPM) + " RPM, Right Fan " +
                      FanFlowMeter::speedFigure(fans[1].currentRPM) + " RPM");
        EXPECT_EQ(accessible(hero.metersButton())->childCount(), 0);
        EXPECT_EQ(hero.meters().size(), 2u);
        for (const auto& [id, meter] : hero.meters()) EXPECT_EQ(meter->style(), FanFlowMeter::Style::mini);

        click(hero.temperatureButton());
        EXPECT_EQ(section.raw(), "sensors");
        EXPECT_EQ(asked, (std::vector<std::string>{"open main", "activate"}));
        EXPECT_FALSE(p.isVisible()) << "the preview is dismissed";
    }
    struct Case {
        const char* what;
        std::function<QWidget*(BrevantoMenuBarView&)> button;
        const char* section;
    };
    const Case cases[] = {
        {"meters", [](BrevantoMenuBarView& p) { return p.hero()->metersButton(); }, "dashboard"},
        {"gear", [](BrevantoMenuBarView& p) { return p.footer()->settingsButton(); }, "settings"},
        {"Open Brevanto keeps the page", [](BrevantoMenuBarView& p) { return p.footer()->openButton(); }, "power"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        section.select(MainViewSection::power);
        asked.clear();
        BrevantoMenuBarView& p = open(true);
        click(c.button(p));
        EXPECT_EQ(section.raw(), c.section);
        EXPECT_EQ(asked, (std::vector<std::string>{"bridge open", "activate", "bridge close"}));
    }
    BrevantoMenuBarView& p = open(true);
    EXPECT_EQ(spoken(p.footer()->settingsButton(), QAccessible::Name), "Settings");
    EXPECT_EQ(p.footer()->settingsButton()->toolTip(), "Settings");
    EXPECT_EQ(spoken(p.footer()->openButton(), QAccessible::Name), "Open Brevanto");
    EXPECT_EQ(spoken(p.footer()->quitButton(), QAccessible::Name), "Quit");
    asked.clear();
    click(p.footer()->quitButton());
    EXPECT_EQ(asked, std::vector<std::string>{"quit"}) << "the application's orderly quit, unasked";
}

// The panel's buttons carry the other wash: the quaternary fill behind the
// button's content, as strong as the system draws it in either appearance.
TEST_F(MenuBarPanelTest, TheHoverWashIsTheQuaternaryFillBehindTheButton) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance_->setDark(dark);
        PanelFooter footer;
        footer.resize(footer.sizeHint());
        footer.show();
        QWidget* quit = footer.quitButton();
        CCHoverLighten* wash = nullptr;
        for (auto* candidate : footer.findChildren<CCHoverLighten*>()) {
            if (candidate->isBehind() && candidate->geometry() == quit->geometry()) wash = candidate;
        }
        ASSERT_NE(wash, nullptr);
        // Just under the button: its label is drawn over the wash.
        EXPECT_EQ(footer.children().indexOf(wash) + 1, footer.children().indexOf(quit));

        const QColor backdrop = dark ? QColor(Qt::black) : QColor(Qt::white);
        const QPoint probe = quit->geometry().topLeft() + QPoint(3, quit->height() / 2);  // in the padding
        const auto drawn = [&] {
            QImage image(footer.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(backdrop);
            footer.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image.pixelColor(probe);
        };
        EXPECT_EQ(drawn(), backdrop);
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(quit, &enter);
        clock_->advance(1s);
        const QColor fill = SystemColor::quaternaryFill().resolve(dark);
        const double a = fill.alphaF();
        const QColor washed = drawn();
        EXPECT_NEAR(washed.red(), backdrop.red() + (fill.red() - backdrop.red()) * a, 1.5);
        EXPECT_NEAR(washed.green(), backdrop.green() + (fill.green() - backdrop.green()) * a, 1.5);
        EXPECT_NEAR(washed.blue(), backdrop.blue() + (fill.blue() - backdrop.blue()) * a, 1.5);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(quit, &leave);
        clock_->advance(1s);
        EXPECT_EQ(drawn(), backdrop);
    }
}

// Each hero and footer button's hover wash is a plate holding what the
// button shows with even room on every side, as the footer's padding gives
// its texts: the figure with its caption (the longest and a short one), the
// meters, the footer's texts and gear. Nothing touches the plate's edge, and
// no side is left much wider than another.
TEST_F(MenuBarPanelTest, EachHoverPlateHoldsWhatItsButtonShowsWithEvenRoom) {
    BrevantoMenuBarView& p = open();
    p.setFocus();
    settle();
    const auto hover = [&](QWidget* button, bool inside) {
        if (inside) {
            const QPointF at(button->width() / 2.0, button->height() / 2.0);
            QEnterEvent enter(at, at, button->mapToGlobal(at));
            QCoreApplication::sendEvent(button, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(button, &leave);
        }
        animate(1s);
    };
    const auto check = [&](AccessibleButton* button, const std::string& name) {
        SCOPED_TRACE(name);
        const QImage plain = p.grab().toImage();
        hover(button, true);
        const QImage washed = p.grab().toImage();
        hover(button, false);
        // The plate: every pixel the wash changed, in the button's coordinates.
        QRect plate;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                if (plain.pixel(x, y) != washed.pixel(x, y)) plate |= QRect(x, y, 1, 1);
            }
        }
        plate.translate(-button->mapTo(&p, QPoint()));
        const QImage alone = test::onClear(*button);
        QRect ink;
        for (int y = 0; y < alone.height(); ++y) {
            for (int x = 0; x < alone.width(); ++x) {
                if (qAlpha(alone.pixel(x, y)) > 0) ink |= QRect(x, y, 1, 1);
            }
        }
        ASSERT_FALSE(ink.isEmpty());
        ASSERT_TRUE(plate.contains(ink)) << "plate " << plate.x() << "," << plate.y() << " " << plate.width() << "x"
                                         << plate.height();
        const std::vector<int> room = {ink.left() - plate.left(), plate.right() - ink.right(),
                                       ink.top() - plate.top(), plate.bottom() - ink.bottom()};
        const auto [least, most] = std::minmax_element(room.begin(), room.end());
        EXPECT_GE(*least, 5) << "left, right, top, bottom: " << room[0] << ", " << room[1] << ", " << room[2]
                             << ", " << room[3];
        EXPECT_LE(*most - *least, 4) << "left, right, top, bottom: " << room[0] << ", " << room[1] << ", "
                                     << room[2] << ", " << room[3];
    };
    for (const bool dark : {false, true}) {
        appearance_->setDark(dark);
        settle();
        const std::string appearance = dark ? "dark: " : "light: ";
        check(p.hero()->temperatureButton(), appearance + "the figure, " + p.hero()->temperatureButton()->caption().toStdString());
        check(p.hero()->metersButton(), appearance + "the meters");
        check(p.footer()->openButton(), appearance + "Open Brevanto");
        check(p.footer()->settingsButton(), appearance + "the gear");
        check(p.footer()->quitButton(), appearance + "Quit");
    }
    appearance_->setDark(false);
    // A shorter caption: the plate follows it, not the room kept for the longest.
    click(p.modeTabs()->tab(FanPreset::auto_));
    settle();
    animate(2s);  // the tabs' plate slides to its place
    p.setFocus();
    settle();
    ASSERT_EQ(p.hero()->temperatureButton()->caption(), "Hottest \u00B7 Balanced curve");
    check(p.hero()->temperatureButton(), "the figure, a short caption");
}

TEST_F(MenuBarPanelTest, BackgroundIsTheCardColourUnderReduceTransparency) {
    BrevantoMenuBarView& p = open();
    const QColor card = Theme::cardBackground().resolve(false);
    EXPECT_NE(p.grab().toImage().pixel(3, 3), card.rgb()) << "the backdrop shows";
    accessibility_->setReduceTransparency(true);
    EXPECT_EQ(p.grab().toImage().pixel(3, 3), card.rgb());
    accessibility_->setReduceTransparency(false);
    engine().glassFrost.assign(1.0);
    const QColor frosted = p.grab().toImage().pixelColor(3, 3);
    EXPECT_NEAR(frosted.redF(), card.redF(), 0.16) << "the card colour at 85 % over the backdrop";
    EXPECT_NEAR(frosted.blueF(), card.blueF(), 0.16);
}

// The most opaque pixel `widget` draws within `area` (its own coordinates;
// all of it when empty) on a clear ground: the ink of its text as drawn,
// where a stroke covers a whole pixel.
QColor inkAsDrawn(QWidget& widget, QRect area = {}) {
    const QImage image = test::onClear(widget);
    if (area.isEmpty()) area = image.rect();
    QColor ink(Qt::transparent);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > ink.alpha()) ink = c;
        }
    }
    return ink;
}

// The contrast `ink` reaches laid over 98 % of the pixels of `ground` in
// `area`: over all but the few a scene's stars make.
double contrastOverGround(const QColor& ink, const QImage& ground, const QRect& area) {
    const auto luminance = [](const QColor& c) { return Theme::relativeLuminance(c.redF(), c.greenF(), c.blueF()); };
    const QColor opaqueInk(ink.red(), ink.green(), ink.blue());
    std::vector<double> ratios;
    const QRect inside = area & ground.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor g = ground.pixelColor(x, y);
            const QColor drawn = Theme::mix(g, opaqueInk, ink.alphaF());
            ratios.push_back(Theme::contrastRatio(luminance(drawn), luminance(g)));
        }
    }
    if (ratios.empty()) return 0;
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 50];
}

// The panel's small text that lies on its bare backdrop, in the secondary
// style (the hero's caption, the status line, the group captions, the fixed
// speed's readout, an idle custom-mode row, Quit) and the hero's unit in the
// tertiary, reads 4.5:1 on the backdrop where it stands: in either appearance, over every scene, in a
// short panel and in a tall one (the backdrop is drawn to the panel's height).
TEST_F(MenuBarPanelTest, SmallTextOnTheBackdropReadsOverEveryScene) {
    struct Place {
        QString name;
        QWidget* widget;
        QRect area;  // where it draws the text, in its own coordinates; empty: all of it
    };
    const auto measure = [&](BrevantoMenuBarView& p, const char* height) {
        PanelTemperatureButton* hero = p.hero()->temperatureButton();
        hero->clearFocus();
        const QRect label = hero->labelRect();
        const int unitLeft = label.left() + int(std::ceil(hero->unitLeft()));
        PanelCustomModeRow* row = p.customModes()->rows().front();
        ASSERT_FALSE(row->state().active);
        std::vector<Place> places = {
            // The caption's last line, under the figure; the unit, after it.
            {"the hero's caption", hero, QRect(label.left(), label.bottom() - 11, label.width(), 12)},
            {"the hero's unit", hero,
             QRect(unitLeft, label.top(), QFontMetrics(Theme::unitCaps()).horizontalAdvance(hero->unit()), 30)},
            {"the fixed speed's readout", p.speed()->readout(), {}},
            // The percent at its trailing end, clear of the temperature in heat.
            {"an idle row", row,
             QRect(row->width() - PanelCustomModeRow::horizontalPadding - 24, 0, 24, row->height())},
            {"Quit", p.footer()->quitButton(), {}},
        };
        if (!p.statusLine()->isHidden()) places.push_back({"the status line", p.statusLine(), {}});
        for (ThemedLabel* caption : p.findChildren<ThemedLabel*>()) {
            if (caption->font() == Theme::sectionHeader()) places.push_back({caption->text(), caption, {}});
        }
        for (const bool dark : {false, true}) {
            appearance_->setDark(dark);
            settle();
            for (const BackdropScene scene : BackdropScene::allCases()) {
                engine().backdropScene.assign(scene);
                settle();
                for (const Place& place : places) {
                    SCOPED_TRACE(std::string(height) + ", " + (dark ? "dark, " : "light, ") +
                                 std::string(scene.rawValue()) + ", " + place.name.toStdString());
                    const QRect area = place.area.isEmpty() ? place.widget->rect() : place.area;
                    const QColor ink = inkAsDrawn(*place.widget, area);
                    ASSERT_GT(ink.alpha(), 0) << "text drawn";
                    const QRect ground(place.widget->mapTo(&p, area.topLeft()), area.size());
                    EXPECT_GE(contrastOverGround(ink, p.image(), ground), 4.5) << "ink " << ink.name(QColor::HexArgb).toStdString();
                }
            }
        }
        appearance_->setDark(false);
        engine().backdropScene.assign(BackdropScene::aurora);
    };
    engine().addCustomMode(CustomMode(Uuid::random(), "Render", "moon.fill", ModeSpeed::fixed(0.7),
                                      ModeSensor::source(ControlSource::hottest)));
    settle();
    measure(open(), "short");
    // As tall as the panel grows: the status line and a full list of modes.
    for (int i = 1; i < PanelCustomModeRows::shownRows; ++i) {
        engine().addCustomMode(CustomMode(Uuid::random(), "Mode", "cube.fill", ModeSpeed::floor(0.3),
                                          ModeSensor::source(ControlSource::hottest)));
    }
    engine().uninstallHelper();
    run(3s);
    BrevantoMenuBarView& tall = open();
    ASSERT_FALSE(tall.statusLine()->isHidden());
    measure(tall, "tall");
}

// ---- other machines ------------------------------------------------------------------

class MenuBarPanelMachineTest : public test::PanelFixture {
protected:
    MenuBarPanelMachineTest() : PanelFixture(false) {}
    // A machine of its own, its loop started.
    void use(bool withSMC, bool withHelper, const std::string& profile = "laptop-two-fans") {
        panel.reset();
        machine.reset();
        machine = std::make_unique<test::LoopMachine>(withSMC, withHelper, profile);
        environment.engine = machine->engine.get();
        machine->startAndSettle();
        run(2s);
    }
    QString statusText() { return panel->statusLine()->isHidden() ? QString() : panel->statusLine()->text(); }
};

TEST_F(MenuBarPanelMachineTest, StatusLineFollowsTheHelperAndTheSMC) {
    use(true, true);
    ASSERT_TRUE(test::pumpUntil([&] { return engine().helperState().isConnected(); }));
    open();
    EXPECT_TRUE(panel->statusLine()->isHidden()) << "connected: no status line";
    // Nothing hidden keeps its padding: a hairline between the hero and the
    // controls, another between them and the footer.
    EXPECT_EQ(panel->controls()->geometry().top(), panel->hero()->geometry().bottom() + 2);
    EXPECT_EQ(panel->footer()->geometry().top(), panel->controls()->geometry().bottom() + 2);

    use(true, false);
    open();
    EXPECT_EQ(engine().helperState(), SMCDriverActor::HelperState::notRegistered());
    EXPECT_EQ(statusText(), "Monitoring only. Open Brevanto to install the fan-control helper.");
    const QRect line(panel->statusLine()->mapTo(panel.get(), QPoint()), panel->statusLine()->size());
    EXPECT_EQ(line.left(), BrevantoMenuBarView::padding);
    EXPECT_EQ(line.right(), BrevantoMenuBarView::panelWidth - BrevantoMenuBarView::padding - 1);
    EXPECT_EQ(panel->controls()->geometry().top() - 2 - line.bottom(), 10) << "10 below the line, then the hairline";
    EXPECT_FALSE(panel->controls()->isHidden()) << "the controls show whatever the helper state";

    use(false, false);
    open();
    EXPECT_FALSE(engine().smcAvailable());
    EXPECT_EQ(statusText(),
              "SMC unavailable: cannot open AppleSMC. Readings and fan control are both unavailable.");
    EXPECT_EQ(panel->hero()->presentation().number, "--");
    EXPECT_EQ(panel->noFansNote()->text(), "Fans cannot be read while the SMC is unavailable.")
        << "not that the Mac has no fans";
}

// The preview window shows the panel at launch, before the engine has read
// any fan: the slider keeps its middle only until the first fans place it.
TEST_F(MenuBarPanelMachineTest, APanelShownBeforeTheFirstReadingPlacesTheSliderFromTheFirstFans) {
    panel.reset();
    machine.reset();
    machine = std::make_unique<test::LoopMachine>(true, true);
    environment.engine = machine->engine.get();
    open();
    ASSERT_TRUE(engine().fans().empty());
    EXPECT_EQ(panel->speed()->sliderValue(), PanelSpeedSection::initialValue);
    machine->startAndSettle();
    run(2s);
    ASSERT_FALSE(engine().fans().empty());
    settle();
    const std::vector<FanStatus> fans = fansOf(engine());
    double mean = 0;
    for (const FanStatus& f : fans) mean += L::speedFraction(f) / double(fans.size());
    EXPECT_NE(mean, PanelSpeedSection::initialValue);
    EXPECT_DOUBLE_EQ(panel->speed()->sliderValue(), mean);
    EXPECT_DOUBLE_EQ(panel->speed()->slider()->value(), mean);

    // From then on the fans' speeds move nothing, as in any panel.
    const double placed = panel->speed()->sliderValue();
    const double before = fansOf(engine())[0].currentRPM;
    machine->mac->setLoad(1.0, 1.0);
    run(20s);
    settle();
    EXPECT_NE(fansOf(engine())[0].currentRPM, before);
    EXPECT_EQ(panel->speed()->sliderValue(), placed);
}

// Every caption the hero can show (its source with each text of what drives
// the fans) shows whole beside meters at four-digit speeds: beside two, on one
// line a little smaller; beside three, on two lines. The hero keeps one height
// (the one a panel asks for before it first shows) and the figure one place
// whichever caption shows, and the caption stays inside the room kept for the
// focus ring.
TEST_F(MenuBarPanelMachineTest, EveryCaptionShowsWholeBesideTheMeters) {
    struct Case {
        const char* profile;
        int lines;
    };
    for (const Case& c : {Case{"laptop-two-fans", 1}, Case{"intel-desktop", 2}}) {
        SCOPED_TRACE(c.profile);
        use(true, true, c.profile);
        ASSERT_TRUE(test::pumpUntil([&] { return engine().helperState().isConnected(); }));
        machine->mac->setLoad(1.0, 1.0);
        run(40s);
        for (const FanStatus& fan : fansOf(engine())) {
            if (fan.id < 2) {
                ASSERT_GE(fan.currentRPM, 1000) << "fan " << fan.id;
            }
        }
        BrevantoMenuBarView& p = open();
        PanelTemperatureButton* button = p.hero()->temperatureButton();
        // The panel opens with the focus on this button; its ring is not the caption's ink.
        button->clearFocus();
        EXPECT_EQ(button->caption(), "Hottest \u00B7 macOS automatic control") << "automatic control";
        const PanelHeroSection::Presentation shown = p.hero()->presentation();
        ASSERT_EQ(shown.captionsWithSource.size(), 8);
        const QPoint figure = button->mapTo(&p, button->labelRect().topLeft());
        const int heroHeight = p.hero()->height();
        // A panel not yet shown already asks for that height, as the popover
        // places it by its size before it first shows.
        BrevantoMenuBarView fresh(environment, std::nullopt);
        fresh.adjustSize();
        EXPECT_EQ(fresh.height(), p.height());
        for (const QString& caption : shown.captionsWithSource) {
            SCOPED_TRACE(caption.toStdString());
            button->setReadout(shown.number, shown.rollKey, shown.unit, caption, shown.celsius);
            settle();
            const PanelTemperatureButton::CaptionLayout layout = button->captionLayout();
            EXPECT_FALSE(button->isCaptionElided());
            EXPECT_TRUE(button->toolTip().isEmpty());
            EXPECT_EQ(layout.lines.join(u' '), caption);
            EXPECT_LE(layout.lines.size(), c.lines);
            EXPECT_GE(layout.scale, PanelTemperatureButton::minimumCaptionScale);
            EXPECT_EQ(button->mapTo(&p, button->labelRect().topLeft()), figure) << "the figure stays";
            EXPECT_EQ(p.hero()->height(), heroHeight) << "nothing below moves";
            // No ink in the room kept for the focus ring.
            const QImage plain = button->grab().toImage();
            const QRect label = button->labelRect();
            int outside = 0;
            for (int y = 0; y < plain.height(); ++y) {
                for (int x = 0; x < plain.width(); ++x) {
                    if (qAlpha(plain.pixel(x, y)) > 0 && !label.contains(x, y)) ++outside;
                }
            }
            EXPECT_EQ(outside, 0);
        }
    }
}

// The meters keep room for four-digit speeds, so the figure and its caption
// keep their place, width and lines as a fan stalls (its speed falling
// through the hundreds to 0) and spins up again past 1 000 RPM: beside two
// meters and beside three.
TEST_F(MenuBarPanelMachineTest, TheHeroStandsStillAsAFanCrossesAThousandRPM) {
    for (const char* profile : {"laptop-two-fans", "intel-desktop"}) {
        SCOPED_TRACE(profile);
        use(true, true, profile);
        ASSERT_TRUE(test::pumpUntil([&] { return engine().helperState().isConnected(); }));
        machine->mac->setLoad(1.0, 1.0);
        run(40s);
        BrevantoMenuBarView& p = open();
        PanelTemperatureButton* button = p.hero()->temperatureButton();
        const auto where = [&] {
            const PanelTemperatureButton::CaptionLayout caption = button->captionLayout();
            return std::tuple(QRect(button->mapTo(&p, QPoint()), button->size()), caption.lines, caption.scale,
                              p.hero()->metersButton()->geometry(), p.hero()->height());
        };
        const auto speed = [&] { return fansOf(engine()).front().currentRPM; };
        ASSERT_GE(speed(), 1000);
        const auto before = where();
        const auto until = [&](const std::function<bool(double)>& reached) {
            for (int tenth = 0; tenth < 200 && !reached(speed()); ++tenth) run(100ms);
            settle();
            return reached(speed());
        };
        const int fan = fansOf(engine()).front().id;
        machine->mac->setFanStalled(fan, true);
        ASSERT_TRUE(until([](double rpm) { return rpm < 1000 && rpm >= 100; }));
        EXPECT_EQ(where(), before) << "three digits";
        ASSERT_TRUE(until([](double rpm) { return rpm < 10; }));
        EXPECT_EQ(where(), before) << "stopped";
        machine->mac->setFanStalled(fan, false);
        ASSERT_TRUE(until([](double rpm) { return rpm >= 1000; }));
        EXPECT_EQ(where(), before) << "four digits again";
    }
}

// Each part of the panel's column stands at the height it needs in the
// panel's width, one right under the other, the last ending at the panel's
// bottom edge: nothing is squeezed or cut off, and no gap is left below.
void expectWholeColumn(BrevantoMenuBarView& p) {
    ASSERT_EQ(p.width(), BrevantoMenuBarView::panelWidth);
    int y = 0;
    for (int i = 0; i < p.layout()->count(); ++i) {
        QLayoutItem* item = p.layout()->itemAt(i);
        QWidget* part = item->widget();
        if (part == nullptr || part->isHidden()) continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(part->geometry(), QRect(0, y, p.width(), part->height()));
        const int needed = item->hasHeightForWidth() ? item->heightForWidth(p.width()) : item->sizeHint().height();
        EXPECT_EQ(part->height(), needed);
        y += part->height();
    }
    EXPECT_EQ(y, p.height());
    // The deepest controls at their own heights too, inside the panel.
    for (QWidget* control : std::initializer_list<QWidget*>{p.turbo()->turboButton(), p.modeTabs(),
                                                            p.speed()->slider(), p.footer()->quitButton()}) {
        EXPECT_GE(control->height(), control->sizeHint().height()) << control->metaObject()->className();
        EXPECT_TRUE(p.rect().contains(QRect(control->mapTo(&p, QPoint()), control->size())));
    }
}

// Beside three fan meters the hero's caption takes two lines. The panel asks
// for its height in the width it is shown at, so everything shows whole, with
// no gap below, in the "Panel Preview" window and in the status item's
// popover alike, and in every state that changes the controls' heights.
TEST_F(MenuBarPanelMachineTest, AThreeFanPanelShowsEverythingWithNoGapBelow) {
    use(true, true, "intel-desktop");
    ASSERT_TRUE(test::pumpUntil([&] { return engine().helperState().isConnected(); }));
    machine->mac->setLoad(1.0, 1.0);
    run(40s);
    ASSERT_EQ(engine().fans().size(), 3u);

    BrevantoMenuBarView& p = open();
    ASSERT_EQ(p.hero()->temperatureButton()->captionLayout().lines.size(), 2) << "the caption on two lines";
    {
        SCOPED_TRACE("preview window");
        expectWholeColumn(p);
    }

    const auto popoverOver = [&](const char* state) {
        SCOPED_TRACE(state);
        StatusPopover popover(makeMenuBarPanel(environment, std::nullopt, nullptr));
        popover.showAt(QRect(700, 0, 22, 22));
        settle();
        auto* shown = qobject_cast<BrevantoMenuBarView*>(popover.content());
        ASSERT_NE(shown, nullptr);
        expectWholeColumn(*shown);
        EXPECT_EQ(popover.size(), shown->size() + QSize(2, 2)) << "the panel and its 1-point edge";
        popover.close();
    };
    popoverOver("automatic control");
    engine().addCustomMode(CustomMode(Uuid::random(), "Render", "moon.fill", ModeSpeed::fixed(0.7),
                                      ModeSensor::source(ControlSource::hottest)));
    engine().startCooldown();
    engine().uninstallHelper();
    run(3s);
    popoverOver("a custom mode listed, a cooldown running, the helper gone");
}

TEST_F(MenuBarPanelMachineTest, AMacWithoutFansShowsTheNoteInPlaceOfTheControls) {
    use(true, true, "laptop-fanless");
    open();
    EXPECT_TRUE(engine().fans().empty());
    EXPECT_TRUE(panel->controls()->isHidden());
    EXPECT_FALSE(panel->noFansNote()->isHidden());
    EXPECT_EQ(panel->noFansNote()->text(), "This Mac has no controllable fans.");
    // Padded 16 on every side, like the rest of the panel (a label's own margins
    // would be reset when it is first shown).
    const QRect note(panel->noFansNote()->mapTo(panel.get(), QPoint()), panel->noFansNote()->size());
    EXPECT_EQ(note.left(), BrevantoMenuBarView::padding);
    EXPECT_EQ(note.right(), BrevantoMenuBarView::panelWidth - BrevantoMenuBarView::padding - 1);
    EXPECT_EQ(panel->footer()->geometry().top() - 1 - note.bottom() - 1, BrevantoMenuBarView::padding)
        << "the padding below, down to the hairline over the footer";
    EXPECT_TRUE(panel->hero()->metersButton()->isHidden());
    EXPECT_NE(panel->hero()->presentation().number, "--") << "the temperature still reads";
}

}  // namespace
}  // namespace brevanto
