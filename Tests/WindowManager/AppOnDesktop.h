#pragma once
// The application's own wiring in the test process, on the test program's
// virtual desktop: what the window-manager tests of the in-process
// application share. Skipped when the desktop could not start.
#include "BrevantoApp/App/AppTestSupport.h"

#include <QPointer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

#include "BrevantoApp/Views/MainWindow/BrevantoMainView.h"
#include "Platform/Linux/DesktopWindowServices.h"
#include "Platform/WindowServices.h"
#include "VirtualDesktop.h"

namespace brevanto::test {

inline VirtualDesktop* desktopOrNull() {
    VirtualDesktop* desktop = VirtualDesktop::current();
    return desktop != nullptr && desktop->available() ? desktop : nullptr;
}

// The X window of a top-level widget, as the window manager knows it.
inline xcb_window_t nativeWindow(QWidget* window) {
    return window && window->windowHandle() ? static_cast<xcb_window_t>(window->windowHandle()->winId()) : 0;
}

// The application launched (setup done) with the desktop's window services,
// its main window on screen.
class AppOnDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop = desktopOrNull();
        if (desktop == nullptr) GTEST_SKIP() << "no virtual desktop";
        windowservices::installBackend(std::make_shared<DesktopWindowServices>());
        rig = std::make_unique<AppRig>();
        rig->app->engine().hasCompletedFirstRunSetup.assign(true);
        rig->app->launch();
        main = rig->app->mainWindow();
        ASSERT_NE(main, nullptr);
        // Its native window as the platform has it once on screen (Qt makes
        // it afresh when the floating level comes before the first map, and
        // QWidget::winId() keeps the first one), framed by the window manager.
        ASSERT_TRUE(VirtualDesktop::waitFor([&] {
            mainWindow = nativeWindow(main);
            return mainWindow != 0 && desktop->isViewable(mainWindow) && desktop->frame(mainWindow).has_value();
        }));
        view = main->findChild<BrevantoMainView*>();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        rig.reset();
        windowservices::installBackend(nullptr);
    }

    VirtualDesktop* desktop = nullptr;
    std::unique_ptr<AppRig> rig;
    QPointer<MainWindow> main;
    xcb_window_t mainWindow = 0;
    BrevantoMainView* view = nullptr;
};

}  // namespace brevanto::test
