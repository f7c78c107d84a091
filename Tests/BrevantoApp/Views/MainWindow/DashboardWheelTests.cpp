// The Dashboard in the main window's scrolling page and the mouse wheel: over
// the "Based on" picker and a fan's manual slider the wheel scrolls the page
// and changes nothing, until the user has focused the control.
#include "MainWindowTestSupport.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

#include <cmath>
#include <functional>

#include "BrevantoApp/Views/Components/FanFlowMeter.h"
#include "BrevantoApp/Views/Components/RevealBox.h"
#include "BrevantoApp/Views/Dashboard/DashboardFanModule.h"
#include "BrevantoApp/Views/Dashboard/DashboardPage.h"
#include "BrevantoApp/Views/ThemedControlsTestSupport.h"
#include "BrevantoApp/Views/WheelTestSupport.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;

class DashboardWheelTest : public test::MainWindowView {};

TEST_F(DashboardWheelTest, TheWheelScrollsThePageAndChangesOnlyAFocusedControl) {
    start();
    // Manual control with the left fan's target midway, so that its slider
    // could move either way.
    const FanStatus left = engine().fans().at(0);
    engine().setFanTarget(0, std::round((left.minRPM + left.maxRPM) / 2));
    run(1s);
    BrevantoMainView* window = open(pagesOfThisBuild(), {1100, 560});
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* page = qobject_cast<DashboardPage*>(window->page());
    ASSERT_NE(page, nullptr);
    // Every control of the page is the theme's own, none the desktop style's.
    EXPECT_EQ(test::desktopDrawnControls(page), QStringList());
    QScrollArea* area = window->pageScrollArea();
    QScrollBar* bar = area->verticalScrollBar();
    DashboardFanModule* fans = page->fanModule();
    FanFlowMeter* meter = fans->gauge(0);
    ASSERT_NE(meter, nullptr);
    animate(1s);
    meter->sliderBox()->tick();
    settle();
    ASSERT_GT(bar->maximum(), 0);

    struct Case {
        const char* name;
        QWidget* control;
        std::function<double()> value;
    };
    const Case cases[] = {
        {"Based on", fans->basedOnPicker(), [&] { return double(engine().controlSource().value()); }},
        {"Left Fan target", meter->slider(), [&] { return engine().manualFanTargets().at(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::bringToMiddle(area, c.control);
        ASSERT_FALSE(c.control->hasFocus());
        const double before = c.value();
        const std::size_t writes = machine->defaults->writeCount();
        const int scrolled = bar->value();
        ASSERT_TRUE(test::turnWheel(c.control, test::notchWithRoom(area)));
        settle();
        EXPECT_NE(bar->value(), scrolled) << "the page scrolls";
        EXPECT_EQ(c.value(), before);
        EXPECT_EQ(machine->defaults->writeCount(), writes);
        EXPECT_FALSE(c.control->hasFocus()) << "the wheel gives no focus";
    }

    // Focused (here with Tab), each takes the wheel as ever.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::bringToMiddle(area, c.control);
        c.control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.control->hasFocus());
        const double before = c.value();
        const int scrolled = bar->value();
        ASSERT_TRUE(test::turnWheel(c.control, -1));
        settle();
        EXPECT_NE(c.value(), before);
        EXPECT_EQ(bar->value(), scrolled) << "the control took the wheel";
    }
    EXPECT_LT(engine().manualFanTargets().at(0), std::round((left.minRPM + left.maxRPM) / 2));
    EXPECT_EQ(engine().controlSource(), ControlSource::cpuAverage);
    EXPECT_EQ(machine->defaults->string("com.brevanto.controlSource"), "cpuAverage");
}

}  // namespace
}  // namespace brevanto
