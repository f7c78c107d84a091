// The status item on the real engine over the simulated Mac: it follows every
// published label state (text, spoken label, spin tier and tint, still and
// untinted under Reduce Motion or with the animation setting off), turns
// clockwise from the angle on screen, sends no frames at rest, and opens a
// fresh panel under the strip on a click.
#include "StatusItemTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <numbers>

#include "BrevantoApp/Views/StatusItem/StatusItemRenderer.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;

MenuBarLabelState label(MenuBarReadout readout, std::string temperature, std::string fan, int tier,
                        bool animated = true, std::string hottest = "--") {
    MenuBarLabelState state;
    state.readout = readout;
    state.temperatureText = std::move(temperature);
    state.fanText = std::move(fan);
    state.hottestSensorText = std::move(hottest);
    state.spinTier = tier;
    state.animated = animated;
    return state;
}

TEST(StatusItemControllerTest, FollowsEveryPublishedLabelState) {
    test::StatusItemRig rig;
    rig.attach();
    ASSERT_TRUE(rig.controller->presenter());
    // The current state was applied once, with force, and the strip shows.
    EXPECT_EQ(rig.controller->layoutCount(), 1);
    EXPECT_EQ(rig.controller->presenter()->kind(), statusbar::StatusPresenter::Kind::strip);
    EXPECT_TRUE(rig.item().strip().widget().isVisible());

    struct Case {
        MenuBarLabelState state;
        bool reduceMotion;
        QString text;
        QString spoken;
        int spin;
        int tint;
    };
    const std::vector<Case> cases{
        {label(MenuBarReadout::none, "61.0°C", "2400", 2), false, "", "Brevanto fan control", 2, 2},
        {label(MenuBarReadout::hottestFan, "61.0°C", "1234", 3), false, "1250", "Fan speed, 1234 RPM", 3, 3},
        {label(MenuBarReadout::hottestFan, "61.0°C", "--", 0), false, "--", "Fan speed, -- RPM", 0, 0},
        {label(MenuBarReadout::both, "72.5°C", "--", 1), false, "72.5°C · --",
         "Control temperature 72.5°C, fan speed -- RPM", 1, 1},
        {label(MenuBarReadout::controlTemperature, "72.5°C", "3000", 5), false, "72.5°C",
         "Control temperature, 72.5°C", 5, 5},
        {label(MenuBarReadout::hottestSensor, "72.5°C", "3000", 4, true, "CPU 80.1°C"), false, "CPU 80.1°C",
         "Hottest sensor, CPU 80.1°C", 4, 4},
        // A sensor name that looks like markup is text like any other.
        {label(MenuBarReadout::hottestSensor, "72.5°C", "3000", 4, true, "<i>GPU</i> 80.1°C"), false,
         "<i>GPU</i> 80.1°C", "Hottest sensor, <i>GPU</i> 80.1°C", 4, 4},
        // Reduce Motion, and the animation setting off: still and untinted whatever the fans do.
        {label(MenuBarReadout::controlTemperature, "72.5°C", "3000", 5), true, "72.5°C",
         "Control temperature, 72.5°C", 0, 0},
        {label(MenuBarReadout::controlTemperature, "72.5°C", "3000", 5, false), false, "72.5°C",
         "Control temperature, 72.5°C", 0, 0},
        {label(MenuBarReadout::controlTemperature, "72.5°C", "3000", -2), false, "72.5°C",
         "Control temperature, 72.5°C", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spoken.toStdString());
        rig.options->setReduceMotion(c.reduceMotion);
        rig.publish(c.state);
        EXPECT_EQ(rig.controller->labelText(), c.text);
        EXPECT_EQ(rig.controller->isLabelHidden(), c.text.isEmpty());
        EXPECT_EQ(rig.controller->itemLength(), StatusItemRenderer::itemLength(c.text));
        EXPECT_EQ(rig.controller->accessibilityLabel(), c.spoken);
        // The strip's description is the tool tip's text as plain text, never its markup.
        QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(&rig.item().strip().widget());
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->text(QAccessible::Name), c.spoken);
        EXPECT_EQ(strip->text(QAccessible::Description), c.text.isEmpty() ? c.spoken : c.text);
        EXPECT_EQ(rig.controller->spinningTier(), c.spin);
        EXPECT_EQ(rig.controller->tintTier(), c.tint);
        EXPECT_EQ(rig.controller->motion().tint(), StatusItemRenderer::tierTintColor(c.tint));
    }
    EXPECT_EQ(rig.controller->itemLength(), StatusItemRenderer::itemLength("72.5°C"));
    EXPECT_EQ(StatusItemRenderer::itemLength(""), 20);

    // A state whose text stays the same (only the tier moved) lays nothing out again.
    rig.options->setReduceMotion(false);
    const int layouts = rig.controller->layoutCount();
    rig.publish(label(MenuBarReadout::controlTemperature, "72.5°C", "3100", 3));
    EXPECT_EQ(rig.controller->layoutCount(), layouts);
    EXPECT_EQ(rig.controller->spinningTier(), 3);
    // Turning Reduce Motion on stops the spin and the tint at once.
    rig.options->setReduceMotion(true);
    EXPECT_EQ(rig.controller->spinningTier(), 0);
    EXPECT_EQ(rig.controller->tintTier(), 0);
    rig.options->setReduceMotion(false);
    EXPECT_EQ(rig.controller->spinningTier(), 3);
    EXPECT_EQ(rig.controller->tintTier(), 3);
}

TEST(StatusItemControllerTest, TurnsClockwiseFromTheAngleOnScreenAndRestsWithoutFrames) {
    test::StatusItemRig rig;
    rig.attach();
    const auto angle = [&] { return rig.controller->motion().angle(rig.animation->now()); };
    rig.publish(label(MenuBarReadout::controlTemperature, "60.0°C", "2000", 2));
    rig.advance(300ms);
    const double before = angle();
    EXPECT_NEAR(before, 2 * std::numbers::pi * 0.7 * 0.3, 1e-9) << "clockwise at tier 2's speed";
    rig.publish(label(MenuBarReadout::controlTemperature, "60.0°C", "3000", 4));
    EXPECT_NEAR(angle(), before, 1e-9) << "a new tier continues from the angle on screen";
    rig.advance(100ms);
    EXPECT_NEAR(angle(), before + 2 * std::numbers::pi * 1.8 * 0.1, 1e-9);
    EXPECT_TRUE(rig.controller->isTicking());

    rig.publish(label(MenuBarReadout::controlTemperature, "60.0°C", "1300", 0));
    const double stopped = angle();
    rig.advance(1s);
    EXPECT_NEAR(angle(), stopped, 1e-12) << "tier 0 leaves the glyph where it stands";
    rig.controller->tick();  // the tint's fade has ended
    EXPECT_FALSE(rig.controller->isTicking());
    const int frames = rig.controller->framesSent();
    rig.advance(5s);
    rig.controller->tick();
    rig.controller->tick();
    EXPECT_EQ(rig.controller->framesSent(), frames) << "no frames while the glyph rests";
}

// A tray as a desktop panel shows it: it records what reaches it.
class RecordingTray final : public statusbar::StatusPresenter {
public:
    Kind kind() const override { return Kind::tray; }
    int maxFramesPerSecond() const override { return 5; }
    void show() override {}
    void setIcon(const QIcon&) override { ++icons; }
    void setReadout(const QPixmap&) override {}
    void setToolTip(const QString& text) override { toolTips.push_back(text); }
    void setAccessibleName(const QString&) override {}
    void setContextMenu(QMenu*) override {}
    QRect anchor() const override { return {}; }

    int icons = 0;
    std::vector<QString> toolTips;
};

// Each frame and tool tip a tray takes travels over the session bus to the
// panel: nothing goes that would look the same as what the panel has.
TEST(StatusItemControllerTest, ATrayGetsAFrameOnlyForANewStepAndAToolTipOnlyForANewText) {
    test::StatusItemRig rig;
    RecordingTray* tray = nullptr;
    statusbar::installFactory([&tray] {
        auto made = std::make_unique<RecordingTray>();
        tray = made.get();
        return made;
    });
    rig.attach();
    ASSERT_NE(tray, nullptr);
    rig.publish(label(MenuBarReadout::controlTemperature, "60.0°C", "1400", 1));
    rig.advance(5s);
    rig.controller->tick();  // the tint's fade has ended
    ASSERT_TRUE(rig.controller->isTicking());
    // Tier 1 turns a tray step (15°) in 1 / (0.35 rev/s · 0.25 · 24 steps/rev) s: one tick each.
    EXPECT_EQ(rig.controller->tickInterval(), 476);

    const int icons = tray->icons;
    const std::size_t toolTips = tray->toolTips.size();
    // New fan speeds between two ticks, the text unchanged: no frame, no tool tip.
    for (const char* rpm : {"1410", "1420", "1433"}) {
        rig.advance(10ms);
        rig.publish(label(MenuBarReadout::controlTemperature, "60.0°C", rpm, 1));
    }
    EXPECT_EQ(tray->icons, icons);
    EXPECT_EQ(tray->toolTips.size(), toolTips);
    // A new temperature: its tool tip once, still no frame before the tick.
    rig.publish(label(MenuBarReadout::controlTemperature, "60.5°C", "1433", 1));
    rig.publish(label(MenuBarReadout::controlTemperature, "60.5°C", "1440", 1));
    ASSERT_EQ(tray->toolTips.size(), toolTips + 1);
    EXPECT_EQ(tray->toolTips.back(), "60.5°C");
    EXPECT_EQ(tray->icons, icons);
    // A state published after a step's worth of turning leaves the new step
    // to the tick, which draws one frame; a tick within the same step none.
    rig.advance(480ms);
    rig.publish(label(MenuBarReadout::controlTemperature, "60.5°C", "1450", 1));
    EXPECT_EQ(tray->icons, icons);
    rig.controller->tick();
    EXPECT_EQ(tray->icons, icons + 1);
    rig.advance(10ms);
    rig.controller->tick();
    EXPECT_EQ(tray->icons, icons + 1);
    // At rest the glyph stops at once, with one last frame at most.
    rig.publish(label(MenuBarReadout::controlTemperature, "60.5°C", "0", 0));
    rig.advance(5s);
    rig.controller->tick();
    EXPECT_FALSE(rig.controller->isTicking());
    const int resting = tray->icons;
    rig.publish(label(MenuBarReadout::controlTemperature, "60.5°C", "0", 0, true, "CPU 61.0°C"));
    rig.advance(1s);
    rig.controller->tick();
    EXPECT_EQ(tray->icons, resting) << "an unchanged picture is not sent again";
}

TEST(StatusItemControllerTest, AClickOnTheStripOpensAFreshPanelUnderIt) {
    test::StatusItemRig rig;
    // A stand-in panel: one button that opens the main window through the bridge and closes the panel.
    int panelsMade = 0;
    rig.controller->setPanelContentFactory(
        [&panelsMade](const SceneEnvironment&, std::optional<MenuBarPanelBridge> bridge, QWidget* parent) -> QWidget* {
            ++panelsMade;
            auto* open = new QPushButton(QStringLiteral("Open"), parent);
            if (bridge) {
                QObject::connect(open, &QPushButton::clicked, open, [bridge] {
                    bridge->openMainWindow();
                    bridge->closePanel();
                });
            }
            return open;
        });
    rig.attach();
    StripWidget& strip = rig.item().strip().widget();
    QTest::mouseClick(&strip, Qt::LeftButton);
    StatusPopover* popover = rig.controller->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_GE(popover->geometry().top(), strip.frameGeometry().bottom()) << "hangs below the strip";
    EXPECT_TRUE(popover->screen()->availableGeometry().contains(popover->geometry()));
    ASSERT_NE(qobject_cast<QPushButton*>(popover->content()), nullptr);
    EXPECT_EQ(panelsMade, 1);

    // Esc closes it; the click that closed it does not open it again at once.
    QTest::keyClick(popover, Qt::Key_Escape);
    EXPECT_EQ(rig.controller->popover(), nullptr);
    emit rig.controller->presenter()->activated();
    EXPECT_EQ(rig.controller->popover(), nullptr);

    rig.advance(1s);
    emit rig.controller->presenter()->activated();
    ASSERT_NE(rig.controller->popover(), nullptr);
    EXPECT_EQ(panelsMade, 2) << "each opening makes a fresh panel";
    auto* again = qobject_cast<QPushButton*>(rig.controller->popover()->content());
    ASSERT_NE(again, nullptr);
    // The bridge opens the main window with the action given to attach, and closes the popover.
    QTest::mouseClick(again, Qt::LeftButton);
    EXPECT_EQ(rig.opened, std::vector<std::string>{"main (bridge)"});
    EXPECT_EQ(rig.controller->popover(), nullptr);

    // The desktop's Close command closes it too, as it closes any window in front.
    rig.advance(1s);
    emit rig.controller->presenter()->activated();
    ASSERT_NE(rig.controller->popover(), nullptr);
    QTest::keyClick(rig.controller->popover(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(rig.controller->popover(), nullptr);
    test::pumpBriefly();
}

}  // namespace
}  // namespace brevanto
