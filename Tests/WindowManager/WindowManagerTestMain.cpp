// Entry of the window-manager tests: a virtual X server with openbox of their
// own (started here, before the application connects), so the tests need no
// display and no session from the caller, and use none. While ctest lists
// the tests the application runs offscreen and nothing is started.
#include "Support/ApplicationTestRun.h"
#include "Support/ChildProcess.h"
#include "VirtualDesktop.h"

// A program may ask for a screen of its own size (a short screen); the
// others get the default one.
#ifndef BREVANTO_VIRTUAL_SCREEN
#define BREVANTO_VIRTUAL_SCREEN brevanto::test::VirtualDesktop::defaultScreen
#endif

int main(int argc, char** argv) {
    // While this process has one thread: the programs the tests start (the
    // desktop program, xdotool) come from the launcher, not from a fork here.
    brevanto::test::ChildLauncher::start();
    ::testing::InitGoogleTest(&argc, argv);
    brevanto::test::VirtualDesktop* desktop = nullptr;
    if (!::testing::GTEST_FLAG(list_tests)) desktop = &brevanto::test::VirtualDesktop::start(BREVANTO_VIRTUAL_SCREEN);
    if (desktop != nullptr && desktop->available()) {
        qputenv("DISPLAY", QByteArray::fromStdString(desktop->display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qunsetenv("WAYLAND_DISPLAY");
    // No session bus either, for this program and the one it starts: nothing
    // here may meet the services other tests own on the caller's bus.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("QT_QPA_PLATFORMTHEME");
    const int result = brevanto::test::runTestsInApplication(argc, argv);
    delete desktop;
    return result;
}
