// The application's windows under a real window manager (openbox on a
// virtual X server), read back as the window manager sees them. The main
// window floats (kept above ordinary windows); every sheet and dialog of it
// must name the main window's own native window as the window it is
// transient for, or the window manager leaves it underneath, and a modal one
// then blocks the main window unseen.
//
// A first launch of the real program (fresh folders): the setup sheet is
// mapped, transient for the main window, above it, and has the keyboard; its
// Escape closes it, and then the main window takes its shortcuts again.
// Through the application's own wiring in this process: the mode editor, the
// delete confirmation and the dust-cycle sheet open the same way, a sheet
// closed with Escape leaves the keyboard on the button that opened it, and
// the panel's open buttons bring the main window forward with a focused control.
#include "BrevantoApp/App/AppTestSupport.h"

#include <QDialog>
#include <QMenuBar>
#include "BrevantoApp/Views/Components/ConfirmationSheet.h"
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "BrevantoApp/Views/Dashboard/DashboardFanModule.h"
#include "BrevantoApp/Views/Dashboard/DashboardPage.h"
#include "BrevantoApp/Views/Dashboard/DustCycleSheet.h"
#include "BrevantoApp/Views/MainWindow/BrevantoMainView.h"
#include "BrevantoApp/Views/MainWindow/MainSidebar.h"
#include "BrevantoApp/Views/Modes/ModeEditorSheet.h"
#include "BrevantoApp/Views/Modes/ModeRow.h"
#include "BrevantoApp/Views/Modes/ModesView.h"
#include "BrevantoApp/Views/Modes/SymbolButton.h"
#include "BrevantoApp/Views/StatusItem/StatusPopover.h"
#include "Platform/Linux/DesktopStatusItem.h"
#include "Platform/Linux/DesktopWindowServices.h"
#include "Platform/WindowServices.h"
#include "Support/ChildProcess.h"
#include "Support/TestSupport.h"
#include "AppOnDesktop.h"
#include "VirtualDesktop.h"

namespace brevanto {
namespace {

namespace fs = std::filesystem;
using test::VirtualDesktop;
using test::desktopOrNull;
using test::nativeWindow;

#define REQUIRE_DESKTOP()                                                                              \
    VirtualDesktop* desktopPointer = desktopOrNull();                                                   \
    if (desktopPointer == nullptr) {                                                                    \
        GTEST_SKIP() << "no virtual desktop: "                                                          \
                     << (VirtualDesktop::current() ? VirtualDesktop::current()->why() : "not started"); \
    }                                                                                                   \
    VirtualDesktop& desktop = *desktopPointer

// How the window manager shows `dialog` against `owner`, in one line for the messages.
std::string describe(const VirtualDesktop& desktop, xcb_window_t dialog, xcb_window_t owner) {
    std::ostringstream text;
    const auto transient = desktop.transientFor(dialog);
    const auto dialogIndex = desktop.stackingIndex(dialog);
    const auto ownerIndex = desktop.stackingIndex(owner);
    text << "dialog 0x" << std::hex << dialog << " (viewable " << desktop.isViewable(dialog) << ", transient for 0x"
         << (transient ? *transient : 0) << ", stacked at " << std::dec << (dialogIndex ? int(*dialogIndex) : -1)
         << "), owner 0x" << std::hex << owner << std::dec << " (stacked at " << (ownerIndex ? int(*ownerIndex) : -1)
         << ")";
    return text.str();
}

bool ownedAndAbove(const VirtualDesktop& desktop, xcb_window_t dialog, xcb_window_t owner) {
    const auto dialogIndex = desktop.stackingIndex(dialog);
    const auto ownerIndex = desktop.stackingIndex(owner);
    return desktop.isViewable(dialog) && desktop.transientFor(dialog) == owner && dialogIndex && ownerIndex &&
           *dialogIndex > *ownerIndex;
}

// Waits (bounded) until the dialog is mapped, transient for the owner and
// stacked above it; when it never is, checks each, so the failure says which
// one is wrong.
void expectOwnedAndAbove(const VirtualDesktop& desktop, xcb_window_t dialog, xcb_window_t owner) {
    if (VirtualDesktop::waitFor([&] { return ownedAndAbove(desktop, dialog, owner); })) return;
    EXPECT_TRUE(desktop.isViewable(dialog)) << describe(desktop, dialog, owner);
    EXPECT_EQ(desktop.transientFor(dialog), std::optional<xcb_window_t>(owner)) << describe(desktop, dialog, owner);
    EXPECT_TRUE(ownedAndAbove(desktop, dialog, owner)) << "stands above its owner: " << describe(desktop, dialog, owner);
}

// A sheet asks the window manager for a title and a close button only, and
// as it cannot be resized it is offered no maximise either. (Openbox offers
// minimise on every window, whatever the window asks.)
void expectSheetDecorations(const VirtualDesktop& desktop, xcb_window_t sheet) {
    constexpr std::uint32_t functionsGiven = 1, decorationsGiven = 2;
    constexpr std::uint32_t functionAll = 1, functionMinimise = 8, functionMaximise = 16, functionClose = 32;
    constexpr std::uint32_t decorationAll = 1, decorationMinimise = 32, decorationMaximise = 64;
    const std::vector<std::uint32_t> hints = desktop.motifHints(sheet);
    ASSERT_GE(hints.size(), 3u) << "the sheet says what it wants";
    EXPECT_TRUE(hints[0] & functionsGiven);
    EXPECT_EQ(hints[1] & (functionAll | functionMinimise | functionMaximise), 0u) << "functions 0x" << std::hex << hints[1];
    EXPECT_TRUE(hints[1] & functionClose);
    EXPECT_TRUE(hints[0] & decorationsGiven);
    EXPECT_EQ(hints[2] & (decorationAll | decorationMinimise | decorationMaximise), 0u)
        << "decorations 0x" << std::hex << hints[2];
    EXPECT_FALSE(desktop.allows(sheet, "_NET_WM_ACTION_RESIZE"));
    EXPECT_FALSE(desktop.allows(sheet, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
    EXPECT_FALSE(desktop.allows(sheet, "_NET_WM_ACTION_MAXIMIZE_VERT"));
    EXPECT_TRUE(desktop.allows(sheet, "_NET_WM_ACTION_CLOSE"));
}

// ---- the real program ----------------------------------------------------------------

class ProgramUnderWindowManager {
public:
    ProgramUnderWindowManager(const VirtualDesktop& desktop, const fs::path& home) : desktop_(desktop), home_(home) {
        for (const char* folder : {"data", "config", "runtime"}) fs::create_directories(home / folder);
        fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        environment_ = test::ChildProcess::environment(
            {"DISPLAY=" + desktop.display(), "QT_QPA_PLATFORM=xcb", "HOME=" + home.string(),
             "XDG_DATA_HOME=" + (home / "data").string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
             "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
             // libxkbcommon-x11 hands strndup a buffer that is not NUL-terminated;
             // strict string checks take that for an overflow.
             "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"},
            {"WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME"});
    }

    void start(const std::vector<std::string>& arguments = {}) {
        ASSERT_TRUE(process_.start(BREVANTO_BINARY, arguments, environment_)) << process_.error();
    }
    pid_t pid() const { return process_.pid(); }
    // Its one top-level window titled `title` that belongs to no other window.
    std::optional<xcb_window_t> ownWindow(const std::string& title) const {
        for (const xcb_window_t window : desktop_.windowsTitled(title, pid())) {
            if (!desktop_.transientFor(window)) return window;
        }
        return std::nullopt;
    }
    std::optional<xcb_window_t> dialog(const std::string& title) const {
        const auto found = desktop_.windowsTitled(title, pid());
        if (found.empty()) return std::nullopt;
        return found.front();
    }
    // Types keys into whatever window has the keyboard, as a user does.
    bool keys(const std::vector<std::string>& names) const { return desktop_.typeKeys(names); }
    // Clicks at a point of the screen, as a user does.
    bool click(int x, int y) const { return desktop_.click(x, y); }
    // The stored settings, as text.
    std::string settings() const {
        std::string text;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(home_ / "config", ec)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream file(entry.path());
            text += std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        return text;
    }
    // What it wrote, after why the launcher cannot tell of it, when it cannot.
    std::string output() const {
        return process_.error().empty() ? process_.output() : process_.error() + "\n" + process_.output();
    }
    test::ChildProcess& process() { return process_; }

private:
    const VirtualDesktop& desktop_;
    fs::path home_;
    std::vector<std::string> environment_;
    test::ChildProcess process_;
};

TEST(WindowManagerTest, AFirstLaunchShowsTheSetupSheetAboveTheFloatingMainWindowWithTheKeyboard) {
    REQUIRE_DESKTOP();
    test::TempDir home;
    ProgramUnderWindowManager program(desktop, home.path());
    program.start();

    std::optional<xcb_window_t> main;
    std::optional<xcb_window_t> sheet;
    ASSERT_TRUE(VirtualDesktop::waitFor([&] {
        main = program.ownWindow("Brevanto");
        sheet = program.dialog("Welcome to Brevanto");
        return main && sheet && desktop.isViewable(*main) && desktop.isViewable(*sheet);
    }, 30000)) << "main window and setup sheet on screen; output:\n" << program.output();
    EXPECT_TRUE(desktop.hasState(*main, "_NET_WM_STATE_ABOVE")) << "the main window floats";
    expectOwnedAndAbove(desktop, *sheet, *main);
    expectSheetDecorations(desktop, *sheet);
    // It opened in front: the keyboard is the sheet's.
    ASSERT_TRUE(VirtualDesktop::waitFor([&] { return desktop.activeWindow() == sheet; }))
        << "the sheet has the keyboard";

    // Escape reaches the sheet: it closes and the setup counts as done.
    ASSERT_TRUE(program.keys({"Escape"}));
    EXPECT_TRUE(VirtualDesktop::waitFor([&] { return !desktop.stackingIndex(*sheet); })) << "the sheet went";
    EXPECT_TRUE(VirtualDesktop::waitFor([&] {
        return program.settings().find("hasCompletedFirstRunSetup") != std::string::npos;
    })) << program.settings();
    // The main window, no longer blocked, takes its shortcuts: Ctrl+3 stores the Power page.
    ASSERT_TRUE(VirtualDesktop::waitFor([&] { return desktop.activeWindow() == main; }))
        << "the main window has the keyboard once the sheet went";
    ASSERT_TRUE(program.keys({"ctrl+3"}));
    EXPECT_TRUE(VirtualDesktop::waitFor([&] { return program.settings().find("power") != std::string::npos; }))
        << program.settings();

    // Ctrl+, opens Settings in front; Ctrl+W closes it, then the main window,
    // and the program runs on with its status item.
    ASSERT_TRUE(program.keys({"ctrl+comma"}));
    std::optional<xcb_window_t> settings;
    ASSERT_TRUE(VirtualDesktop::waitFor([&] {
        // Qt names the application after a title that does not.
        settings = program.ownWindow("Settings \u2014 Brevanto");
        return settings && desktop.isViewable(*settings) && desktop.activeWindow() == settings;
    })) << "the Settings window in front";
    ASSERT_TRUE(program.keys({"ctrl+w"}));
    EXPECT_TRUE(VirtualDesktop::waitFor([&] { return !desktop.stackingIndex(*settings); })) << "Settings closed";
    EXPECT_TRUE(desktop.isViewable(*main));
    ASSERT_TRUE(VirtualDesktop::waitFor([&] { return desktop.activeWindow() == main; }))
        << "the main window has the keyboard once Settings closed";
    ASSERT_TRUE(program.keys({"ctrl+w"}));
    EXPECT_TRUE(VirtualDesktop::waitFor([&] { return !desktop.stackingIndex(*main); })) << "the main window closed";

    ASSERT_TRUE(program.process().running()) << program.output();
    program.process().terminate();  // SIGTERM to the program, by its id
    ASSERT_TRUE(VirtualDesktop::waitFor([&] { return !program.process().running(); }, 30000));
    EXPECT_EQ(program.process().exitCode(), std::optional<int>(0)) << program.output();
}

// The "Panel Preview" window of a first launch: it floats, as the main window
// does, opens in front of it at the top trailing corner, clear of the setup
// sheet, and stands in front again once the setup ends, the main window
// keeping the keyboard. Then it comes forward like any window: a click on the
// main window puts that in front, a click on the preview's part in sight or
// an activation from a taskbar brings the preview back.
TEST(WindowManagerTest, ThePanelPreviewOpensInFrontOfTheMainWindowAndComesForwardLikeAnyWindow) {
    REQUIRE_DESKTOP();
    test::TempDir home;
    ProgramUnderWindowManager program(desktop, home.path());
    program.start({"--preview-panel"});

    std::optional<xcb_window_t> main;
    std::optional<xcb_window_t> preview;
    std::optional<xcb_window_t> sheet;
    ASSERT_TRUE(VirtualDesktop::waitFor([&] {
        main = program.ownWindow("Brevanto");
        preview = program.ownWindow("Panel Preview \u2014 Brevanto");
        sheet = program.dialog("Welcome to Brevanto");
        return main && preview && sheet && desktop.isViewable(*main) && desktop.isViewable(*preview) &&
               desktop.isViewable(*sheet);
    }, 30000)) << "main window, preview and setup sheet on screen; output:\n" << program.output();
    EXPECT_TRUE(desktop.hasState(*preview, "_NET_WM_STATE_ABOVE")) << "the preview floats";
    const auto previewFrame = desktop.frame(*preview);
    const auto sheetFrame = desktop.frame(*sheet);
    ASSERT_TRUE(previewFrame && sheetFrame);
    EXPECT_FALSE(previewFrame->intersects(*sheetFrame)) << "the preview leaves the setup sheet in sight";
    EXPECT_TRUE(desktop.screen().contains(*previewFrame));
    // Both windows in the stacking list, `upper` above `lower`.
    const auto stackedAbove = [&](xcb_window_t upper, xcb_window_t lower) {
        const auto upperIndex = desktop.stackingIndex(upper);
        const auto lowerIndex = desktop.stackingIndex(lower);
        return upperIndex && lowerIndex && *upperIndex > *lowerIndex;
    };
    const auto inFront = [&] { return stackedAbove(*preview, *main); };
    const auto behind = [&] { return stackedAbove(*main, *preview); };

    // The setup ends (Escape): the preview stands in front, the main window has the keyboard.
    ASSERT_TRUE(VirtualDesktop::waitFor([&] { return desktop.activeWindow() == sheet; }))
        << "the setup sheet has the keyboard";
    ASSERT_TRUE(program.keys({"Escape"}));
    ASSERT_TRUE(VirtualDesktop::waitFor([&] { return !desktop.stackingIndex(*sheet); })) << "the sheet went";
    EXPECT_TRUE(VirtualDesktop::waitFor(inFront)) << "in front of the main window once the setup ends";
    EXPECT_TRUE(VirtualDesktop::waitFor([&] { return desktop.activeWindow() == main; }));

    // A click on the main window's title bar, where the preview leaves it in
    // sight, puts that window in front.
    const auto mainFrame = desktop.frame(*main);
    const auto mainInner = desktop.geometry(*main);
    const auto previewInner = desktop.geometry(*preview);
    ASSERT_TRUE(mainFrame && mainInner && previewInner);
    const int mainTitle = (mainFrame->y + mainInner->y) / 2;
    ASSERT_LT(mainFrame->x + 200, previewFrame->x);
    ASSERT_TRUE(program.click(mainFrame->x + 200, mainTitle));
    ASSERT_TRUE(VirtualDesktop::waitFor([&] { return behind() && desktop.activeWindow() == main; }))
        << "the main window in front after a click on it";
    // A click on the preview's title bar where it shows beside the main
    // window (clear of the buttons at its end) brings it forward.
    ASSERT_GT(previewFrame->right(), mainFrame->right() + 40) << "part of the preview beside the main window";
    ASSERT_TRUE(program.click(mainFrame->right() + 8, (previewFrame->y + previewInner->y) / 2));
    EXPECT_TRUE(VirtualDesktop::waitFor([&] { return inFront() && desktop.activeWindow() == preview; }))
        << "a click brought the preview forward";
    // And so does an activation, as a taskbar sends it.
    ASSERT_TRUE(program.click(mainFrame->x + 200, mainTitle));
    ASSERT_TRUE(VirtualDesktop::waitFor(behind));
    ASSERT_TRUE(desktop.activate(*preview));
    EXPECT_TRUE(VirtualDesktop::waitFor([&] { return inFront() && desktop.activeWindow() == preview; }))
        << "an activation brought the preview forward";

    program.process().terminate();  // SIGTERM to the program, by its id
    ASSERT_TRUE(VirtualDesktop::waitFor([&] { return !program.process().running(); }, 30000));
    EXPECT_EQ(program.process().exitCode(), std::optional<int>(0)) << program.output();
}

// ---- the application's own wiring in this process -------------------------------------

class OwnedDialogsTest : public test::AppOnDesktopTest {
protected:
    // The dialog as the window manager sees it: mapped, transient for the main window, above it.
    void expectOwnedByMainWindow(QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(VirtualDesktop::waitFor([&] { return dialog->isVisible(); }));
        expectOwnedAndAbove(*desktopOrNull(), nativeWindow(dialog), mainWindow);
    }
};

TEST_F(OwnedDialogsTest, TheModeEditorAndTheDeleteConfirmationStandAboveTheMainWindow) {
    rig->app->engine().addCustomMode(CustomMode::templates().front());
    rig->app->selectedSection().select(MainViewSection::modes);
    ModesView* page = nullptr;
    ASSERT_TRUE(VirtualDesktop::waitFor([&] {
        page = qobject_cast<ModesView*>(view->page());
        return page != nullptr && page->isVisible() && !page->rows().empty();
    }));

    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    expectOwnedByMainWindow(page->editor());
    expectSheetDecorations(*desktopOrNull(), nativeWindow(page->editor()));
    page->editor()->reject();
    ASSERT_TRUE(VirtualDesktop::waitFor([&] { return page->editor() == nullptr; }));

    QTest::mouseClick(page->rows().front()->deleteButton(), Qt::LeftButton);
    expectOwnedByMainWindow(page->deleteConfirmation());
    expectSheetDecorations(*desktopOrNull(), nativeWindow(page->deleteConfirmation()));
    page->deleteConfirmation()->reject();
}

TEST_F(OwnedDialogsTest, TheDustCycleSheetStandsAboveTheMainWindow) {
    rig->app->selectedSection().select(MainViewSection::dashboard);
    DashboardFanModule* fans = nullptr;
    ASSERT_TRUE(VirtualDesktop::waitFor([&] {
        fans = view->findChild<DashboardFanModule*>();
        return fans != nullptr && fans->isVisible();
    }));
    fans->presentDustCycleSheet();
    expectOwnedByMainWindow(fans->dustCycleSheet());
    expectSheetDecorations(*desktopOrNull(), nativeWindow(fans->dustCycleSheet()));
    fans->dustCycleSheet()->reject();
}

// By real keys: a sheet closed with Escape gives the focus back to the button
// that opened it, when the window manager hands the main window the keyboard
// again: the mode editor from the add button clicked with the mouse (which
// leaves the keyboard where it was, on the sidebar), and from a row's Edit
// button pressed with Space.
TEST_F(OwnedDialogsTest, ASheetClosedWithEscapeGivesTheFocusBackToItsButton) {
    rig->app->engine().addCustomMode(CustomMode::templates().front());
    rig->app->selectedSection().select(MainViewSection::modes);
    ModesView* page = nullptr;
    ASSERT_TRUE(VirtualDesktop::waitFor([&] {
        page = qobject_cast<ModesView*>(view->page());
        return page != nullptr && page->isVisible() && !page->rows().empty() &&
               QApplication::activeWindow() == main;
    }));
    const auto escapeFromEditor = [&] {
        ASSERT_TRUE(VirtualDesktop::waitFor([&] {
            return page->editor() != nullptr && QApplication::activeWindow() == page->editor();
        }));
        ASSERT_TRUE(desktopOrNull()->typeKeys({"Escape"}));
        ASSERT_TRUE(VirtualDesktop::waitFor([&] { return page->editor() == nullptr; }));
        ASSERT_TRUE(VirtualDesktop::waitFor([&] { return QApplication::activeWindow() == main; }));
        test::pumpBriefly(5);
    };

    view->sidebar()->sectionList()->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(escapeFromEditor());
    EXPECT_EQ(QApplication::focusWidget(), page->addButton());

    SymbolButton* edit = page->rows().front()->editButton();
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(desktopOrNull()->typeKeys({"space"}));
    ASSERT_NO_FATAL_FAILURE(escapeFromEditor());
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

// The panel's Open Sensors, over the main window with the keyboard in the
// Dashboard, and its Open Dashboard once the window was closed: the main
// window comes forward with a focused control it shows.
TEST_F(OwnedDialogsTest, ThePanelOpensTheMainWindowWithAFocusedControl) {
    ASSERT_TRUE(VirtualDesktop::waitFor([&] {
        return QApplication::activeWindow() == main && rig->app->engine().helperState().isConnected();
    }));
    auto* item = dynamic_cast<DesktopStatusItem*>(rig->app->statusItemController().presenter());
    ASSERT_NE(item, nullptr);
    const auto openFromPanel = [&](const QString& name) {
        // Past the guard against reopening the panel at once.
        std::static_pointer_cast<ManualClock>(Theme::animationClock())->advance(std::chrono::seconds(2));
        QTest::mouseClick(&item->strip().widget(), Qt::LeftButton);
        QPointer<StatusPopover> popover;
        ASSERT_TRUE(VirtualDesktop::waitFor([&] {
            popover = rig->app->statusItemController().popover();
            return popover && popover->isVisible();
        }));
        QWidget* control = nullptr;
        for (QWidget* w : popover->findChildren<QWidget*>()) {
            if (w->accessibleName() == name) control = w;
        }
        ASSERT_NE(control, nullptr);
        QTest::mouseClick(control, Qt::LeftButton);
        ASSERT_TRUE(VirtualDesktop::waitFor([&] { return popover.isNull() || !popover->isVisible(); }));
        ASSERT_TRUE(VirtualDesktop::waitFor([&] {
            return rig->app->mainWindow() && QApplication::activeWindow() == rig->app->mainWindow();
        }));
        test::pumpBriefly(20);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->window(), rig->app->mainWindow());
        EXPECT_TRUE(focus->isVisible()) << focus->metaObject()->className();
    };

    view->sidebar()->sectionList()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(desktopOrNull()->typeKeys({"Tab"}));
    ASSERT_TRUE(VirtualDesktop::waitFor([&] { return view->pageContainer()->isAncestorOf(QApplication::focusWidget()); }));
    ASSERT_NO_FATAL_FAILURE(openFromPanel(QStringLiteral("Open Sensors")));
    EXPECT_EQ(view->shownSection(), MainViewSection::sensors);

    main->close();
    ASSERT_TRUE(VirtualDesktop::waitFor([&] { return rig->app->mainWindow() == nullptr; }));
    ASSERT_NO_FATAL_FAILURE(openFromPanel(QStringLiteral("Open Dashboard")));
}

// About, opened from the Brevanto menu by keys (Alt+B, then Return on its
// first item) and closed with Ctrl+W, typed as a user types them: it stands
// above the main window and asks for a close button only, as every other
// sheet; Ctrl+W cancels it and the main window stays.
TEST_F(OwnedDialogsTest, AboutStandsAboveTheMainWindowAndCtrlWCancelsIt) {
    ASSERT_TRUE(VirtualDesktop::waitFor([&] { return desktopOrNull()->activeWindow() == mainWindow; }));
    ASSERT_TRUE(desktopOrNull()->typeKeys({"alt+b"}));
    ASSERT_TRUE(VirtualDesktop::waitFor([&] {
        QWidget* popup = QApplication::activePopupWidget();
        return popup != nullptr && popup->isVisible();
    })) << "the Brevanto menu opened";
    ASSERT_TRUE(desktopOrNull()->typeKeys({"Return"}));
    QPointer<ConfirmationSheet> sheet;
    ASSERT_TRUE(VirtualDesktop::waitFor([&] {
        sheet = main->findChild<ConfirmationSheet*>();
        return sheet && sheet->isVisible();
    })) << "About opened";
    EXPECT_EQ(sheet->title(), "About Brevanto");
    expectOwnedByMainWindow(sheet);
    const xcb_window_t native = nativeWindow(sheet);
    expectSheetDecorations(*desktopOrNull(), native);
    ASSERT_TRUE(VirtualDesktop::waitFor([&] { return desktopOrNull()->activeWindow() == native; }));
    ASSERT_TRUE(desktopOrNull()->typeKeys({"ctrl+w"}));
    EXPECT_TRUE(VirtualDesktop::waitFor([&] { return sheet.isNull(); })) << "Ctrl+W cancelled the sheet";
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(desktopOrNull()->isViewable(mainWindow));
}

// Ctrl+Q typed in a modal sheet as a user types it, the window manager
// giving the sheet the keyboard: the program quits as from its windows,
// handing the fans back first.
TEST_F(OwnedDialogsTest, CtrlQInAModalSheetQuitsHandingTheFansBackFirst) {
    ASSERT_TRUE(VirtualDesktop::waitFor([&] { return rig->app->engine().helperState().isConnected(); }));
    rig->app->selectedSection().select(MainViewSection::modes);
    ModesView* page = nullptr;
    ASSERT_TRUE(VirtualDesktop::waitFor([&] {
        page = qobject_cast<ModesView*>(view->page());
        return page != nullptr && page->isVisible();
    }));
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    expectOwnedByMainWindow(page->editor());
    const xcb_window_t native = nativeWindow(page->editor());
    ASSERT_TRUE(VirtualDesktop::waitFor([&] { return desktopOrNull()->activeWindow() == native; }));
    const std::size_t before = rig->restores();
    ASSERT_TRUE(desktopOrNull()->typeKeys({"ctrl+q"}));
    EXPECT_TRUE(VirtualDesktop::waitFor([&] { return !rig->exitCodes.empty(); })) << "Ctrl+Q quit";
    EXPECT_EQ(rig->exitCodes, std::vector<int>{0});
    EXPECT_EQ(rig->restores(), before + 1) << "the fans are handed back";
}

}  // namespace
}  // namespace brevanto
