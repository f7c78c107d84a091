// The application's windows on a short screen, 1280×720 (a virtual X server
// of that size with openbox, which this test program starts for itself), read
// back as the window manager shows them: the mode editor, at the main
// window's first size and at its least, keeps Cancel and Save whole and in
// sight below its form, which scrolls; the sheet stays on the screen and
// below its window's title bar.
#include "BrevantoApp/App/AppTestSupport.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/MainWindow/BrevantoMainView.h"
#include "BrevantoApp/Views/Modes/ModeEditorSheet.h"
#include "BrevantoApp/Views/Modes/ModesView.h"
#include "BrevantoApp/Views/Modes/PlainTextButton.h"
#include "BrevantoApp/Views/Modes/SymbolButton.h"
#include "AppOnDesktop.h"

namespace brevanto {
namespace {

using test::VirtualDesktop;
using test::nativeWindow;
using Rect = VirtualDesktop::Rect;

constexpr int screenHeight = 720;

// Where a control is on the screen, by Qt's own account of its window.
Rect onScreen(const QWidget* widget) {
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return {at.x(), at.y(), widget->width(), widget->height()};
}

std::string describe(const Rect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.x) + "," +
           std::to_string(r.y);
}

class ShortScreenTest : public test::AppOnDesktopTest {
protected:
    void SetUp() override {
        test::AppOnDesktopTest::SetUp();
        if (desktop != nullptr) {
            ASSERT_EQ(desktop->screen().height, screenHeight);
        }
    }
};

TEST_F(ShortScreenTest, TheModeEditorKeepsCancelAndSaveWholeAndInSightBelowItsScrollingForm) {
    rig->app->selectedSection().select(MainViewSection::modes);
    ModesView* page = nullptr;
    ASSERT_TRUE(VirtualDesktop::waitFor([&] {
        page = qobject_cast<ModesView*>(view->page());
        return page != nullptr && page->isVisible();
    }));
    for (const bool least : {false, true}) {
        SCOPED_TRACE(least ? "the main window at its least size" : "the main window as it opens");
        if (least) {
            const QSize smallest = main->minimumSizeHint().expandedTo(main->minimumSize());
            main->resize(smallest);
            ASSERT_TRUE(VirtualDesktop::waitFor([&] {
                const auto inner = desktop->geometry(mainWindow);
                return inner && inner->height == smallest.height();
            })) << "resized to " << smallest.height();
        }
        const auto mainFrame = desktop->frame(mainWindow);
        const auto mainInner = desktop->geometry(mainWindow);
        ASSERT_TRUE(mainFrame && mainInner);

        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        QPointer<ModeEditorSheet> editor = page->editor();
        ASSERT_FALSE(editor.isNull());
        xcb_window_t sheet = 0;
        ASSERT_TRUE(VirtualDesktop::waitFor([&] {
            sheet = nativeWindow(editor);
            return sheet != 0 && desktop->isViewable(sheet) && desktop->frame(sheet).has_value();
        }));
        // Settled: the window manager has placed the sheet at the size it asked for.
        EXPECT_TRUE(VirtualDesktop::waitFor([&] {
            const auto inner = desktop->geometry(sheet);
            return inner && inner->height == editor->height();
        })) << "the sheet settles at the height it asked for";
        const auto sheetFrame = desktop->frame(sheet);
        const auto sheetInner = desktop->geometry(sheet);
        ASSERT_TRUE(sheetFrame && sheetInner);
        SCOPED_TRACE("sheet " + describe(*sheetInner) + ", main window " + describe(*mainInner));
        EXPECT_EQ(sheetInner->height, editor->height()) << "the window manager gave the sheet its whole height";
        EXPECT_TRUE(desktop->screen().contains(*sheetFrame)) << "the sheet is whole on the screen";
        EXPECT_GE(sheetFrame->y, mainInner->y) << "the main window's title bar stays in sight";
        EXPECT_LE(sheetFrame->bottom(), mainFrame->bottom());

        // The form is taller than the room: it scrolls, above the buttons.
        EXPECT_TRUE(editor->scrollBar()->isVisible());
        EXPECT_GT(editor->formArea()->verticalScrollBar()->maximum(), 0);
        for (QWidget* button : std::initializer_list<QWidget*>{editor->cancelButton(), editor->saveButton()}) {
            SCOPED_TRACE(button->accessibleName().toStdString());
            const Rect at = onScreen(button);
            EXPECT_TRUE(sheetInner->contains(at)) << describe(at) << ": whole, inside the sheet";
            EXPECT_EQ(button->visibleRegion(), QRegion(button->rect())) << "nothing of it cut or covered";
            EXPECT_FALSE(editor->formArea()->isAncestorOf(button)) << "not scrolled with the form";
        }
        // Scrolling the form to its end moves neither button.
        const Rect saveAt = onScreen(editor->saveButton());
        editor->scrollBar()->setValue(editor->scrollBar()->maximum());
        QCoreApplication::processEvents();
        const Rect saveAfter = onScreen(editor->saveButton());
        EXPECT_EQ(saveAfter.y, saveAt.y);
        editor->reject();
        ASSERT_TRUE(VirtualDesktop::waitFor([&] { return page->editor() == nullptr; }));
    }
}

}  // namespace
}  // namespace brevanto
