// The main window and the Settings window as a screen reader meets them, over
// AT-SPI from a process of its own. The bridge passes on a slider's number
// only, so every slider's description says what the screen shows; each fan's
// slider on the Dashboard is reached under its own name and, focused, is the
// node that says it has the focus; the driving status reads as a label of its
// text and the forecast says its forecast. In the Settings form each picker is
// labelled by its label, and each preset's cap sliders are named and
// labelled for their preset.
#include "BrevantoApp/App/AppTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include "BrevantoApp/Views/Components/FanFlowMeter.h"
#include "BrevantoApp/Views/Dashboard/DashboardFanModule.h"
#include "BrevantoApp/Views/Dashboard/DashboardPage.h"
#include "BrevantoApp/Views/MainWindow/BrevantoMainView.h"
#include "Platform/Foundation/ProcessArguments.h"
#include "ScreenReaderTestSupport.h"

namespace brevanto {
namespace {

using ScreenReaderOverAtSpiTest = test::ScreenReaderAppTest;

using test::nodeLabelledBy;
using test::nodeNamed;

TEST_F(ScreenReaderOverAtSpiTest, SlidersPickersAndTheFocusedFanSliderSayWhatTheScreenShows) {
    rig->app->engine().enterManualControl();
    rig->app->engine().glassFrost.assign(0.35);
    QMainWindow* main = rig->app->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    auto* dashboard = main->findChild<DashboardPage*>();
    ASSERT_NE(dashboard, nullptr);
    ASSERT_TRUE(test::pumpUntil([&] {
        FanFlowMeter* meter = dashboard->fanModule()->gauge(0);
        return meter != nullptr && meter->slider()->isVisible();
    }));
    QSlider* left = dashboard->fanModule()->gauge(0)->slider();
    const QString target = QString::number(left->value()) + QStringLiteral(" RPM");

    // The Settings window, then the main window in front with the keyboard
    // on the left fan's slider.
    rig->app->openWindow(WindowID::settings);
    QWidget* settings = rig->app->settingsWindow();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    left->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(left->hasFocus());

    const test::AtSpiReading reading =
        test::readOverAtSpi({QStringLiteral("window"), main->windowTitle(), QStringLiteral("window"),
                             QStringLiteral("Settings"), QStringLiteral("focused")});
    if (reading.exitCode == 77) GTEST_SKIP() << reading.result.value("skip").toString().toStdString();
    ASSERT_EQ(reading.exitCode, 0) << reading.output.toStdString();
    const std::string output = reading.output.toStdString();

    // Each fan's slider: reached, named for its fan, reading its target.
    const QJsonArray window = test::windowNodes(reading, main->windowTitle());
    ASSERT_FALSE(window.isEmpty()) << output;
    for (const char* name : {"Left Fan target RPM", "Right Fan target RPM"}) {
        const QJsonObject slider = nodeNamed(window, name, "slider");
        ASSERT_FALSE(slider.isEmpty()) << name << " in\n" << output;
        EXPECT_TRUE(slider.value("focusable").toBool()) << name;
        EXPECT_TRUE(slider.value("description").toString().endsWith(" RPM")) << name;
        EXPECT_TRUE(slider.value("value").isDouble()) << name;
    }
    EXPECT_EQ(nodeNamed(window, "Left Fan target RPM").value("description").toString(), target);

    // It is the node that has the focus.
    const QJsonArray focused = reading.result.value("focused").toArray();
    ASSERT_EQ(focused.size(), 1) << output;
    EXPECT_EQ(focused.at(0).toObject().value("name").toString(), "Left Fan target RPM");
    EXPECT_EQ(focused.at(0).toObject().value("role").toString(), "slider");

    // The driving status reads as a label of its text; the forecast says its forecast.
    EXPECT_FALSE(nodeNamed(window, "Manual control", "label").isEmpty()) << output;
    EXPECT_FALSE(nodeNamed(window, "Thermal forecast").value("description").toString().isEmpty()) << output;

    // The Settings form: pickers labelled by their labels, showing their entry.
    const QJsonArray form = test::windowNodes(reading, QStringLiteral("Settings"));
    ASSERT_FALSE(form.isEmpty()) << output;
    const struct {
        const char* label;
        const char* shown;
    } pickers[] = {{"Cooldown duration", "5 min"}, {"Show in menu bar", "Temperature"},
                   {"Temperature source", "Control temperature"}};
    for (const auto& picker : pickers) {
        const QJsonObject node = nodeLabelledBy(form, picker.label);
        ASSERT_FALSE(node.isEmpty()) << picker.label << " in\n" << output;
        EXPECT_EQ(node.value("role").toString(), "combo box") << picker.label;
        EXPECT_EQ(node.value("name").toString(), picker.shown) << picker.label;
    }
    // The cap sliders: one name per preset and source, read as their percentage.
    for (const char* name : {"Quiet on AC", "Quiet on battery", "Balanced on AC", "Balanced on battery"}) {
        const QJsonObject slider = nodeNamed(form, name, "slider");
        ASSERT_FALSE(slider.isEmpty()) << name << " in\n" << output;
        EXPECT_TRUE(slider.value("description").toString().endsWith("%")) << name;
        EXPECT_EQ(slider.value("labelledBy").toArray().size(), 2) << name << ": the preset's title and its own label";
    }
    EXPECT_EQ(nodeNamed(form, "Glass frost", "slider").value("description").toString(), "35 percent") << output;
}

}  // namespace
}  // namespace brevanto
