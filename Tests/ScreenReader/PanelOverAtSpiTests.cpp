// The status item's panel as a screen reader meets it, over AT-SPI from a
// process of its own: while the panel shows it is among the application's
// top-level children, with the controls its views name and what the hero
// shows (the temperature, the fans' speeds); pressing Turbo
// through the accessibility action switches turbo on and the button then
// reads as checked (the value change it announces on the way is a proper
// one: a bare one stopped the program); closed, the panel leaves the tree.
#include "BrevantoApp/App/AppTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include "BrevantoApp/Views/StatusItem/StatusPopover.h"
#include "Platform/Foundation/ProcessArguments.h"
#include "ScreenReaderTestSupport.h"

namespace brevanto {
namespace {

using ScreenReaderOverAtSpiTest = test::ScreenReaderAppTest;

using test::readOverAtSpi;

QJsonObject control(const QJsonObject& reading, const QString& name) {
    return test::nodeNamed(reading.value("controls").toArray(), name);
}

TEST_F(ScreenReaderOverAtSpiTest, ThePanelAndItsControlsAreReachedWhileItShows) {

    const test::AtSpiReading closed = readOverAtSpi();
    if (closed.exitCode == 77) GTEST_SKIP() << closed.result.value("skip").toString().toStdString();
    ASSERT_EQ(closed.exitCode, 0) << closed.output.toStdString();
    EXPECT_FALSE(closed.result.contains("panel")) << "no panel before it opens";
    EXPECT_FALSE(closed.result.value("children").toArray().isEmpty()) << "the main window";

    StatusItemController& item = rig->app->statusItemController();
    item.togglePopover();
    ASSERT_NE(item.popover(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(item.popover()));
    const test::AtSpiReading open = readOverAtSpi({QStringLiteral("press"), QStringLiteral("Turbo")});
    ASSERT_EQ(open.exitCode, 0) << open.output.toStdString();
    ASSERT_TRUE(open.result.contains("panel")) << "the panel is a child of the application:\n"
                                               << open.output.toStdString();
    for (const char* name : {"Open Sensors", "Open Dashboard", "Quiet", "Balanced", "Max", "Fan Speed", "Turbo",
                             "Cooldown", "Settings", "Quit"}) {
        EXPECT_FALSE(control(open.result, name).isEmpty()) << name << " in\n" << open.output.toStdString();
    }
    // The hero's buttons say what they show: the temperature with its unit
    // and the fans' speeds.
    EXPECT_TRUE(control(open.result, "Open Sensors").value("description").toString().contains(" degrees Celsius, "))
        << open.output.toStdString();
    EXPECT_TRUE(control(open.result, "Open Dashboard").value("description").toString().contains(" RPM"))
        << open.output.toStdString();
    // The toggles read as off (Qt 6.4's bridge passes the checked state on,
    // not the checkable one).
    for (const char* toggle : {"Quiet", "Balanced", "Max", "Turbo", "Cooldown"}) {
        EXPECT_FALSE(control(open.result, toggle).value("checked").toBool()) << toggle;
        EXPECT_TRUE(control(open.result, toggle).value("focusable").toBool()) << toggle;
    }
    // Pressed by the screen reader: turbo runs, and the button says so.
    ASSERT_TRUE(open.result.contains("pressed")) << open.output.toStdString();
    EXPECT_TRUE(open.result.value("pressed").toObject().value("checked").toBool()) << open.output.toStdString();
    EXPECT_TRUE(rig->app->engine().isTurboEngaged());

    // Closed as a popup closes (Escape): out of the tree again.
    QTest::keyClick(item.popover()->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(test::pumpUntil([&] { return item.popover() == nullptr || !item.popover()->isVisible(); }));
    const test::AtSpiReading after = readOverAtSpi();
    ASSERT_EQ(after.exitCode, 0) << after.output.toStdString();
    EXPECT_FALSE(after.result.contains("panel")) << after.output.toStdString();
}

}  // namespace
}  // namespace brevanto
