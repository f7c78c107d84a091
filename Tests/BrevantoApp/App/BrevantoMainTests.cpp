// The application on the real engine over the simulated Mac, offscreen: the
// main window's start-up task, the status item made once, the taskbar policy,
// the panel preview argument, the section shortcuts, the update command, and
// the orderly quit.
#include "AppTestSupport.h"

#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include "Platform/Foundation/ProcessArguments.h"

namespace brevanto {
namespace {

using activation::ActivationPolicy;

std::vector<QString> menuTexts(QMainWindow& window) {
    std::vector<QString> texts;
    for (QAction* menu : window.menuBar()->actions()) {
        for (QAction* item : menu->menu()->actions()) {
            if (!item->isSeparator()) texts.push_back(item->text());
        }
    }
    return texts;
}

TEST(BrevantoMainTest, ClosingAndReopeningTheMainWindowStartsOnceAndKeepsOneStatusItem) {
    ScopedProcessArguments arguments({"brevanto"});
    test::AppRig rig;
    test::NotificationLog notifications(rig.app->engine());
    const int itemsBefore = statusbar::statusItemsMade();
    rig.app->launch();
    ASSERT_NE(rig.app->mainWindow(), nullptr);
    EXPECT_TRUE(rig.app->mainWindow()->isVisible());
    EXPECT_EQ(rig.app->mainWindow()->windowTitle(), "Brevanto");
    // The default size, within the screen's free area.
    const QSize free = rig.app->mainWindow()->screen()->availableGeometry().size() - QSize(0, 40);
    EXPECT_EQ(rig.app->mainWindow()->size(),
              MainWindow::defaultSize.boundedTo(free).expandedTo(rig.app->mainWindow()->minimumSizeHint()));
    EXPECT_EQ(rig.app->startupTaskRuns(), 1);
    EXPECT_TRUE(rig.app->engine().controlTask().has_value());
    EXPECT_TRUE(rig.app->statusItemController().presenter());
    EXPECT_EQ(statusbar::statusItemsMade(), itemsBefore + 1);
    EXPECT_EQ(rig.activationBackend->activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(rig.app->previewWindow(), nullptr) << "no preview without the argument";
    EXPECT_EQ(QGuiApplication::quitOnLastWindowClosed(), false);

    rig.app->mainWindow()->close();
    EXPECT_TRUE(test::pumpUntil([&] { return rig.app->mainWindow() == nullptr; })) << "deleted when closed";
    rig.app->engine().showDockIcon.assign(false);
    rig.app->openWindow(WindowID::main);
    ASSERT_NE(rig.app->mainWindow(), nullptr);
    EXPECT_EQ(rig.app->startupTaskRuns(), 2);
    EXPECT_EQ(notifications.count("controlTask"), 1) << "one control loop";
    EXPECT_EQ(statusbar::statusItemsMade(), itemsBefore + 1) << "one status item";
    EXPECT_EQ(rig.activationBackend->activationPolicy(), ActivationPolicy::accessory);
    EXPECT_EQ(rig.activationBackend->policyWrites(), 2);

    // Un-minimising is no new content: the task does not run again.
    rig.app->mainWindow()->showMinimized();
    rig.app->openWindow(WindowID::main);
    EXPECT_EQ(rig.app->startupTaskRuns(), 2);
}

TEST(BrevantoMainTest, ThePreviewArgumentOpensThePanelPreviewOnEveryRun) {
    ScopedProcessArguments arguments({"brevanto", "--preview-panel"});
    test::AppRig rig;
    rig.app->launch();
    ASSERT_NE(rig.app->previewWindow(), nullptr);
    EXPECT_EQ(rig.app->previewWindow()->windowTitle(), "Panel Preview");
    EXPECT_TRUE(rig.app->previewWindow()->isVisible());
    rig.app->previewWindow()->close();
    rig.app->mainWindow()->close();
    EXPECT_TRUE(test::pumpUntil([&] { return !rig.app->previewWindow() && !rig.app->mainWindow(); }));
    rig.app->openWindow(WindowID::main);
    ASSERT_NE(rig.app->previewWindow(), nullptr);
    EXPECT_TRUE(rig.app->previewWindow()->isVisible());
}

TEST(BrevantoMainTest, SectionShortcutsOnlyWriteTheSettingAndTheWindowFollows) {
    ScopedProcessArguments arguments({"brevanto"});
    test::AppRig rig;
    rig.app->launch();
    rig.app->mainWindow()->close();
    EXPECT_TRUE(test::pumpUntil([&] { return rig.app->mainWindow() == nullptr; }));

    QAction* power = rig.app->sectionShortcut(MainViewSection::power);
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->text(), "Power");
    EXPECT_EQ(power->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));
    EXPECT_EQ(power->shortcutContext(), Qt::ApplicationShortcut);
    power->trigger();
    EXPECT_EQ(rig.defaults->string("selectedSection"), "power");
    EXPECT_EQ(rig.app->mainWindow(), nullptr) << "the shortcut opens nothing";

    rig.app->openWindow(WindowID::main);
    auto* pages = qobject_cast<SectionPagesView*>(rig.app->mainWindow()->centralWidget());
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->shownSection(), MainViewSection::power);
    EXPECT_EQ(pages->page()->accessibleName(), "Power");

    // The keys, as a user presses them in the open window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.app->mainWindow()));
    rig.app->mainWindow()->activateWindow();
    QTest::keyClick(rig.app->mainWindow(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(rig.defaults->string("selectedSection"), "sensors");
    EXPECT_EQ(pages->shownSection(), MainViewSection::sensors);
    // A write from elsewhere (the panel, the dashboard) is followed at once.
    rig.app->selectedSection().select(MainViewSection::modes);
    EXPECT_EQ(pages->shownSection(), MainViewSection::modes);
    EXPECT_EQ(pages->page()->accessibleName(), "Modes");
}

TEST(BrevantoMainTest, CheckForUpdatesIsAbsentWithoutAValidFeed) {
    ScopedProcessArguments arguments({"brevanto"});
    for (const bool valid : {false, true}) {
        SCOPED_TRACE(valid ? "valid feed" : "no feed");
        ScopedBundleInfoEntry feed(std::string(softwareupdate::kFeedURLKey),
                                   valid ? std::optional<std::string>("https://updates.example.com/appcast.xml")
                                         : std::nullopt);
        softwareupdate::RecordingUpdaterController* controller = nullptr;
        softwareupdate::installControllerFactory([&controller] {
            auto made = std::make_unique<softwareupdate::RecordingUpdaterController>();
            controller = made.get();
            return made;
        });
        test::AppRig rig;
        rig.app->launch();
        const std::vector<QString> items = menuTexts(*rig.app->mainWindow());
        const bool listed = std::find(items.begin(), items.end(), "Check for Updates\u2026") != items.end();
        EXPECT_EQ(listed, valid);
        EXPECT_EQ(rig.app->checkForUpdatesAction() != nullptr, valid);
        if (valid) {
            rig.app->checkForUpdatesAction()->trigger();
            EXPECT_EQ(controller->checkCount, 1);
        }
        softwareupdate::installControllerFactory(nullptr);
    }
}

TEST(BrevantoMainTest, QuittingHandsTheFansBackRemovesTheMarkerAndEndsOnce) {
    ScopedProcessArguments arguments({"brevanto"});
    test::AppRig rig;
    rig.app->launch();
    rig.app->delegate().waitForRunMarker();
    ASSERT_TRUE(std::filesystem::exists(rig.folder.path() / "support" / "run.marker"));
    // The helper is connected, so there are fans to hand back.
    ASSERT_TRUE(test::pumpUntil([&] { return rig.app->engine().helperState().isConnected(); }));
    const std::size_t before = rig.restores();
    rig.app->terminate();
    rig.app->terminate();
    EXPECT_TRUE(rig.app->isTerminating());
    EXPECT_TRUE(test::pumpUntil([&] { return !rig.exitCodes.empty(); }));
    EXPECT_EQ(rig.exitCodes, std::vector<int>{0});
    EXPECT_EQ(rig.restores(), before + 1) << "the fans are handed back once";
    EXPECT_FALSE(std::filesystem::exists(rig.folder.path() / "support" / "run.marker"));
    EXPECT_TRUE(rig.logs.sink().contains("applicationShouldTerminate requested, sender exists: true"));
    EXPECT_TRUE(rig.logs.sink().contains("terminating"));
    rig.app->quitAction()->trigger();
    test::pumpBriefly();
    EXPECT_EQ(rig.exitCodes, std::vector<int>{0});
}

}  // namespace
}  // namespace brevanto
