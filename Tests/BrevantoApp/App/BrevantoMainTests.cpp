// The application on the real engine over the simulated Mac, offscreen: the
// main window's start-up task, the status item made once, the taskbar policy,
// the panel preview argument, the section shortcuts, the update command, and
// the orderly quit (asked by the Quit command or a termination signal).
#include "AppTestSupport.h"

#include <QAccessible>
#include <QLabel>
#include <QFontInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolTip>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Theme/ImageBlur.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/BackdropScenePicker.h"
#include "BrevantoApp/Views/Components/ConfirmationSheet.h"
#include "BrevantoApp/Views/Components/SheetBackdrop.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/WrappingLabel.h"
#include "BrevantoApp/Views/WholeTextTestSupport.h"
#include "BrevantoApp/Views/MainWindow/BrevantoMainView.h"
#include "BrevantoApp/Views/Modes/ModesView.h"
#include "BrevantoApp/Views/Power/PowerAnalyticsView.h"
#include "BrevantoApp/Views/Panel/BrevantoMenuBarView.h"
#include "BrevantoApp/Views/Panel/PanelFooter.h"
#include "BrevantoApp/Views/Settings/GeneralSection.h"
#include "BrevantoApp/Views/Settings/SettingsView.h"
#include "Platform/Appearance.h"
#include "Platform/Foundation/ProcessArguments.h"
#include "Platform/TerminationSignals.h"

#include <cmath>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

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
    // Shown once the main window is on screen, so that it stands in front of it.
    EXPECT_TRUE(test::pumpUntil([&] { return rig.app->previewWindow()->isVisible(); }));
    rig.app->previewWindow()->close();
    rig.app->mainWindow()->close();
    EXPECT_TRUE(test::pumpUntil([&] { return !rig.app->previewWindow() && !rig.app->mainWindow(); }));
    rig.app->openWindow(WindowID::main);
    ASSERT_NE(rig.app->previewWindow(), nullptr);
    EXPECT_TRUE(test::pumpUntil([&] { return rig.app->previewWindow()->isVisible(); }));
}

TEST(BrevantoMainTest, SectionShortcutsOnlyWriteTheSettingAndTheWindowFollows) {
    ScopedProcessArguments arguments({"brevanto"});
    test::AppRig rig;
    rig.app->engine().hasCompletedFirstRunSetup.assign(true);  // no first-run sheet over the window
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
    auto* pages = qobject_cast<BrevantoMainView*>(rig.app->mainWindow()->centralWidget());
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->shownSection(), MainViewSection::power);
    EXPECT_NE(qobject_cast<PowerAnalyticsView*>(pages->page()), nullptr) << "the Power page itself";

    // The keys, as a user presses them in the open window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.app->mainWindow()));
    rig.app->mainWindow()->activateWindow();
    EXPECT_EQ(rig.app->mainWindow()->windowTitle(), "Brevanto");
    QTest::keyClick(rig.app->mainWindow(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(rig.defaults->string("selectedSection"), "sensors");
    EXPECT_EQ(pages->shownSection(), MainViewSection::sensors);
    // The window is titled by the page that names it.
    EXPECT_EQ(rig.app->mainWindow()->windowTitle(), "Sensors");
    // A write from elsewhere (the panel, the dashboard) is followed at once.
    rig.app->selectedSection().select(MainViewSection::modes);
    EXPECT_EQ(pages->shownSection(), MainViewSection::modes);
    EXPECT_NE(qobject_cast<ModesView*>(pages->page()), nullptr) << "the Modes page itself";
    EXPECT_EQ(rig.app->mainWindow()->windowTitle(), "Modes");
    rig.app->selectedSection().select(MainViewSection::dashboard);
    EXPECT_EQ(rig.app->mainWindow()->windowTitle(), "Brevanto");
}

// The application sets every text in the theme's typeface: also
// what the desktop draws for it (the menu bar and its menus, the status
// item's menu, tool tips, message boxes).
TEST(BrevantoMainTest, TheDesktopsOwnControlsAreSetInTheThemesTypefaceToo) {
    ScopedProcessArguments arguments({"brevanto"});
    test::AppRig rig;
    rig.app->engine().hasCompletedFirstRunSetup.assign(true);
    rig.app->launch();
    QMainWindow* window = rig.app->mainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Theme::textFamily(), "Inter") << "the fonts-inter package is installed";
    const auto family = [](const QFont& font) { return QFontInfo(font).family(); };
    EXPECT_EQ(family(window->menuBar()->font()), "Inter");
    ASSERT_FALSE(window->menuBar()->actions().isEmpty());
    for (QAction* menu : window->menuBar()->actions()) {
        ASSERT_NE(menu->menu(), nullptr);
        EXPECT_EQ(family(menu->menu()->font()), "Inter") << menu->text().toStdString();
    }
    ASSERT_NE(rig.app->statusItemMenu(), nullptr);
    EXPECT_EQ(family(rig.app->statusItemMenu()->font()), "Inter");
    EXPECT_EQ(family(QToolTip::font()), "Inter");
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("About"), QStringLiteral("Text"));
    EXPECT_EQ(family(box.font()), "Inter");
    EXPECT_EQ(QApplication::font().pixelSize(), Theme::rowLabel().pixelSize()) << "the body size";
}

// Brevanto › About Brevanto in a launched application past its setup: the sheet it opens.
ConfirmationSheet* openAbout(test::AppRig& rig) {
    rig.app->engine().hasCompletedFirstRunSetup.assign(true);
    rig.app->launch();
    QMainWindow* window = rig.app->mainWindow();
    QAction* about = window != nullptr ? test::menuItem(*window, "About Brevanto") : nullptr;
    if (about == nullptr) return nullptr;
    about->trigger();
    return window->findChild<ConfirmationSheet*>();
}

// About Brevanto is the theme's own sheet over the main window, as every
// other question is: its texts plain, one default button that closes it.
TEST(BrevantoMainTest, AboutOpensTheThemesNoticeWithOneButton) {
    ScopedProcessArguments arguments({"brevanto"});
    test::AppRig rig;
    QPointer<ConfirmationSheet> sheet = openAbout(rig);
    ASSERT_FALSE(sheet.isNull());
    QMainWindow* window = rig.app->mainWindow();
    EXPECT_TRUE(window->findChildren<QMessageBox*>().isEmpty());
    EXPECT_EQ(sheet->title(), "About Brevanto");
    EXPECT_TRUE(sheet->message().startsWith("Brevanto ")) << sheet->message().toStdString();
    EXPECT_TRUE(sheet->message().contains("Watches the temperatures and steers the fans."));
    EXPECT_FALSE(sheet->cancelButton()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->defaultButton(), sheet->actionButton());
    EXPECT_EQ(sheet->actionButton()->text(), "OK");
    EXPECT_FALSE(sheet->actionButton()->isDestructive());
    QTest::keyClick(sheet->actionButton(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
}

// The About text is two paragraphs, the version and what Brevanto does, a
// blank line between them: so the sheet lays them out and draws them, every
// line inside the sheet above its button, and so a screen reader reads them.
TEST(BrevantoMainTest, AboutShowsTheVersionAndTheDescriptionApart) {
    ScopedProcessArguments arguments({"brevanto"});
    struct Version {
        QString before = QCoreApplication::applicationVersion();
        Version() { QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0")); }
        ~Version() { QCoreApplication::setApplicationVersion(before); }
    } version;
    test::AppRig rig;
    QPointer<ConfirmationSheet> sheet = openAbout(rig);
    ASSERT_FALSE(sheet.isNull());
    test::pumpBriefly(3);
    auto* label = dynamic_cast<WrappingLabel*>(sheet->messageLabel());
    ASSERT_NE(label, nullptr);

    const QString text = QStringLiteral("Brevanto 0.1.0\n\nWatches the temperatures and steers the fans.");
    EXPECT_EQ(sheet->message(), text);
    const QStringList lines = label->lines(label->width());
    EXPECT_EQ(lines, (QStringList{"Brevanto 0.1.0", "", "Watches the temperatures and steers the fans."}))
        << lines.join(QStringLiteral(" | ")).toStdString();
    const int lineHeight =
        WrappingLabel(QStringLiteral("X"), label->font(), Theme::primary()).heightForWidth(label->width());
    EXPECT_EQ(label->heightForWidth(label->width()), 3 * lineHeight);
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "every line shows";
    EXPECT_LT(label->geometry().bottom(), sheet->actionButton()->geometry().top());

    const auto runs = test::inkedRowRuns(test::drawnAlone(*label));
    ASSERT_EQ(runs.size(), 2u) << "the version, then the description";
    EXPECT_GE(runs[1].first - runs[0].second, lineHeight) << "a blank line between";

    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->text(QAccessible::Name), text);
    sheet->reject();
}

// A settable desktop appearance for one test, the desktop's own again after it.
struct ScopedSettableAppearance {
    std::shared_ptr<appearance::SettableAppearance> backend = std::make_shared<appearance::SettableAppearance>();
    ScopedSettableAppearance() { appearance::installAppearance(backend); }
    ~ScopedSettableAppearance() { appearance::installAppearance(nullptr); }
};

QImage opaque(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// Points of About's ground clear of its text and button: its corners and above its title.
std::vector<QPoint> groundPoints(QSize size) {
    const int w = size.width(), h = size.height();
    return {QPoint(5, 5), QPoint(w - 6, 5), QPoint(w / 2, 8), QPoint(5, h - 6), QPoint(w - 6, h - 6)};
}

bool closeColours(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

// What `scene` gives a sheet ground of `size` in the appearance.
QImage sceneFor(BackdropScene scene, bool dark, QSize size) {
    return opaque(renderBackdrop(scene, dark, size, 1, 1.0));
}

// Whether About's ground shows what `scene` gives a sheet of its size in the
// appearance, where neither text nor button lies over it.
::testing::AssertionResult showsScene(ConfirmationSheet& sheet, BackdropScene scene, bool dark) {
    test::pumpBriefly(3);
    auto* ground = sheet.findChild<SheetBackdrop*>();
    if (ground == nullptr) return ::testing::AssertionFailure() << "no sheet ground";
    // What the window shows, as the screen has it (a grab of the widget
    // would paint it afresh, whether or not the window was repainted).
    const QPoint origin = ground->mapTo(&sheet, QPoint(0, 0));
    const QImage drawn = opaque(sheet.screen()
                                    ->grabWindow(sheet.winId(), origin.x(), origin.y(), ground->width(),
                                                 ground->height())
                                    .toImage());
    const QImage expected = sceneFor(scene, dark, ground->size());
    for (const QPoint at : groundPoints(ground->size())) {
        const QColor got = drawn.pixelColor(at), want = expected.pixelColor(at);
        if (!closeColours(got, want)) {
            return ::testing::AssertionFailure()
                   << "at (" << at.x() << ", " << at.y() << ") " << got.name().toStdString() << " where "
                   << scene.rawValue() << (dark ? " dark" : " light") << " gives " << want.name().toStdString();
        }
    }
    return ::testing::AssertionSuccess();
}

// About is a sheet like every other: its ground is the backdrop scene chosen
// in Settings, in the desktop's appearance (not the default scene over the
// chosen one), and it follows a new scene clicked in the Settings window and
// the desktop turning dark and light again while it is open.
TEST(BrevantoMainTest, AboutFollowsTheChosenSceneAndTheAppearanceWhileItIsOpen) {
    ScopedProcessArguments arguments({"brevanto"});
    ScopedSettableAppearance appearance;
    test::AppRig rig;
    BrevantoEngine& engine = rig.app->engine();
    engine.backdropScene.assign(BackdropScene::nebula);
    QPointer<ConfirmationSheet> sheet = openAbout(rig);
    ASSERT_FALSE(sheet.isNull());
    ASSERT_TRUE(test::pumpUntil([&] { return sheet->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    {
        // The default scene and the chosen one tell apart where the test looks.
        const QSize size = sheet->findChild<SheetBackdrop*>()->size();
        const QImage aurora = sceneFor(BackdropScene::aurora, false, size);
        const QImage nebula = sceneFor(BackdropScene::nebula, false, size);
        for (const QPoint at : groundPoints(size)) {
            ASSERT_FALSE(closeColours(aurora.pixelColor(at), nebula.pixelColor(at)));
        }
    }
    EXPECT_TRUE(showsScene(*sheet, BackdropScene::nebula, false));

    // Settings is a window of its own, which About does not block: the
    // Space swatch clicked there.
    rig.app->openWindow(WindowID::settings);
    auto* settings = rig.app->settingsWindow() ? rig.app->settingsWindow()->findChild<SettingsView*>() : nullptr;
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings->window()));
    QTest::mouseClick(settings->generalSection()->backdropPicker()->swatch(BackdropScene::space), Qt::LeftButton);
    ASSERT_EQ(engine.backdropScene(), BackdropScene::space);
    EXPECT_TRUE(showsScene(*sheet, BackdropScene::space, false));

    appearance.backend->setDark(true);
    EXPECT_TRUE(showsScene(*sheet, BackdropScene::space, true));
    appearance.backend->setDark(false);
    EXPECT_TRUE(showsScene(*sheet, BackdropScene::space, false));
    EXPECT_TRUE(sheet->isVisible());
    sheet->reject();
}

// Over every scene, light and dark, About's title and text read 4.5:1 on the
// ground under them (its backdrop, as under a line of text: averaged over a
// few points, since one star is no ground), and they are drawn in the colour
// measured: some of their pixels are that colour over the backdrop.
TEST(BrevantoMainTest, AboutsTextReadsOnItsGroundInEverySceneAndAppearance) {
    ScopedProcessArguments arguments({"brevanto"});
    ScopedSettableAppearance appearance;
    test::AppRig rig;
    QPointer<ConfirmationSheet> sheet = openAbout(rig);
    ASSERT_FALSE(sheet.isNull());
    ASSERT_TRUE(test::pumpUntil([&] { return sheet->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    auto* ground = sheet->findChild<SheetBackdrop*>();
    ASSERT_NE(ground, nullptr);
    const auto luminance = [](const QColor& c) { return Theme::relativeLuminance(c.redF(), c.greenF(), c.blueF()); };
    // The text colour laid over `ground` as the painter lays it (with its opacity).
    const auto over = [](const QColor& text, const QColor& ground) {
        const float a = text.alphaF();
        const auto mix = [a](float t, float g) { return a * t + (1 - a) * g; };
        return QColor::fromRgbF(mix(text.redF(), ground.redF()), mix(text.greenF(), ground.greenF()),
                                mix(text.blueF(), ground.blueF()));
    };
    for (const BackdropScene scene : BackdropScene::allCases()) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(scene.rawValue()) + (dark ? " dark" : " light"));
            rig.app->engine().backdropScene.assign(scene);
            appearance.backend->setDark(dark);
            ASSERT_TRUE(showsScene(*sheet, scene, dark));
            const QImage picture = opaque(ground->image());
            const QImage under = opaque(Theme::frosted(picture, 2, 2).scaled(picture.size(), Qt::IgnoreAspectRatio,
                                                                             Qt::SmoothTransformation));
            const QImage drawn = opaque(ground->grab().toImage());
            for (ThemedLabel* label : {sheet->titleLabel(), sheet->messageLabel()}) {
                const QColor text = label->color().resolve(dark);
                const QRect area(label->mapTo(ground, QPoint(0, 0)), label->size());
                double worst = 21;
                double inkNearest = 1;
                for (int y = area.top(); y <= area.bottom(); ++y) {
                    for (int x = area.left(); x <= area.right(); ++x) {
                        const QColor below = under.pixelColor(x, y);
                        worst = std::min(worst, Theme::contrastRatio(luminance(over(text, below)), luminance(below)));
                        const QColor inked = over(text, picture.pixelColor(x, y));
                        inkNearest =
                            std::min(inkNearest, std::abs(luminance(drawn.pixelColor(x, y)) - luminance(inked)));
                    }
                }
                EXPECT_GE(worst, 4.5) << label->text().toStdString();
                EXPECT_LT(inkNearest, 0.05) << "drawn in that colour: " << label->text().toStdString();
            }
        }
    }
    sheet->reject();
}

// Everything the main window shows as text, as a reader would meet it.
QStringList shownTexts(QWidget& window) {
    QStringList texts;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window)) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
        if (QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(widget)) {
            texts << a11y->text(QAccessible::Name) << a11y->text(QAccessible::Value);
        }
    }
    return texts;
}

// The SMC opens at launch: nothing says it is unavailable, nor that there are
// no fans, while the first readings are on their way.
TEST(BrevantoMainTest, NothingReadsUnavailableInTheFirstSecondOfALaunch) {
    ScopedProcessArguments arguments({"brevanto"});
    test::AppRig rig;
    rig.app->engine().hasCompletedFirstRunSetup.assign(true);
    rig.app->launch();
    const auto check = [&](int tenths) {
        ASSERT_NE(rig.app->mainWindow(), nullptr);
        for (const QString& text : shownTexts(*rig.app->mainWindow())) {
            EXPECT_FALSE(text.contains("unavailable", Qt::CaseInsensitive)) << tenths << ": " << text.toStdString();
            EXPECT_FALSE(text.contains("Couldn't open")) << tenths << ": " << text.toStdString();
            EXPECT_FALSE(text.contains("no controllable fans")) << tenths << ": " << text.toStdString();
        }
    };
    check(0);
    for (int tenths = 1; tenths <= 10; ++tenths) {
        test::pumpBriefly();
        check(tenths);
        rig.clocks.advance(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(rig.app->engine().fans().empty()) << "the fans arrived within the second";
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

// A termination signal takes the Quit command's path: every writer stops,
// the fans driven at full speed go back to automatic control, then the
// delegate's end runs and the loop ends, once, a second signal included.
TEST(BrevantoMainTest, ATerminationSignalWhileDrivingQuitsAsTheQuitCommandDoes) {
    ScopedProcessArguments arguments({"brevanto"});
    blockTerminationSignals();
    {
        test::AppRig rig;
        rig.app->launch();
        ASSERT_TRUE(test::pumpUntil([&] { return rig.app->engine().helperState().isConnected(); }));
        rig.app->engine().selectPreset(FanPreset::max);
        const auto forced = [&] { return rig.mac->fan(0).forced && rig.mac->fan(1).forced; };
        for (int step = 0; step < 300 && !forced(); ++step) {
            rig.clocks.advance(std::chrono::milliseconds(100));
            test::pumpUntil(forced, 5);
        }
        ASSERT_TRUE(forced());
        const std::size_t before = rig.restores();

        ::raise(SIGTERM);
        ::raise(SIGINT);
        ASSERT_TRUE(test::pumpUntil([&] { return !rig.exitCodes.empty(); }));
        test::pumpBriefly();
        EXPECT_EQ(rig.exitCodes, std::vector<int>{0});
        EXPECT_TRUE(rig.app->engine().isStoppedForQuit());
        EXPECT_FALSE(rig.mac->fan(0).forced);
        EXPECT_FALSE(rig.mac->fan(1).forced);
        EXPECT_EQ(rig.restores(), before + 1) << "the fans are handed back once";
        EXPECT_TRUE(rig.logs.sink().contains("SIGTERM received from outside the app \u2014 terminating gracefully"));
        EXPECT_TRUE(rig.logs.sink().contains("terminating"));
    }
    unblockTerminationSignals();
}

TEST(BrevantoMainTest, ThePopoverShowsAFreshPanelAndThePanelsQuitHandsTheFansBack) {
    ScopedProcessArguments arguments({"brevanto", "--preview-panel"});
    test::AppRig rig;
    rig.app->launch();
    ASSERT_TRUE(test::pumpUntil([&] { return rig.app->engine().helperState().isConnected(); }));

    // The status item's popover holds the menu-bar panel, made afresh on each opening.
    StatusItemController& item = rig.app->statusItemController();
    item.togglePopover();
    ASSERT_NE(item.popover(), nullptr);
    QPointer<BrevantoMenuBarView> first = qobject_cast<BrevantoMenuBarView*>(item.popover()->content());
    ASSERT_FALSE(first.isNull());
    item.togglePopover();
    std::static_pointer_cast<ManualClock>(Theme::animationClock())->advance(std::chrono::seconds(1));
    item.togglePopover();
    ASSERT_NE(item.popover(), nullptr);
    auto* second = qobject_cast<BrevantoMenuBarView*>(item.popover()->content());
    ASSERT_NE(second, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the closed popover's panel is released";
    item.togglePopover();

    // The preview window's panel quits through the application: the fans are handed back first.
    ASSERT_NE(rig.app->previewWindow(), nullptr);
    auto* panel = rig.app->previewWindow()->findChild<BrevantoMenuBarView*>();
    ASSERT_NE(panel, nullptr);
    rig.app->engine().selectPreset(FanPreset::max);
    ASSERT_TRUE(test::pumpUntil([&] {
        rig.clocks.advance(std::chrono::milliseconds(100));
        return rig.mac->fan(0).forced;
    }));
    const std::size_t before = rig.restores();
    QTest::mouseClick(panel->footer()->quitButton(), Qt::LeftButton);
    EXPECT_TRUE(rig.app->isTerminating());
    EXPECT_TRUE(test::pumpUntil([&] { return !rig.exitCodes.empty(); }));
    EXPECT_EQ(rig.exitCodes, std::vector<int>{0});
    EXPECT_EQ(rig.restores(), before + 1) << "handed back, as the simulated helper recorded";
    EXPECT_FALSE(rig.mac->fan(0).forced) << "the fans run on automatic control again";
}

}  // namespace
}  // namespace brevanto
