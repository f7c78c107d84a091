// Entry of the screen-reader tests: a real display (Xvfb) and a private
// session bus from the caller (ctest -L tray under xvfb-run and
// dbus-run-session), and Qt's bridge to AT-SPI switched on before the
// application starts, as it is when a screen reader runs. Without a display
// (a plain ctest run), and while the test list is read, the application runs
// offscreen; the tests then skip.
#include "Support/ApplicationTestRun.h"
#include "Support/ChildProcess.h"

int main(int argc, char** argv) {
    // While this process has one thread: the AT-SPI client comes from the
    // launcher, not from a fork of the process that hosts the application.
    brevanto::test::ChildLauncher::start();
    ::testing::InitGoogleTest(&argc, argv);
    if (brevanto::test::useCallersDisplay()) qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    qunsetenv("QT_QPA_PLATFORMTHEME");
    return brevanto::test::runTestsInApplication(argc, argv);
}
