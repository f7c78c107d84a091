// Entry of the screen-reader tests: a real display (Xvfb) and a private
// session bus from the caller (ctest -L tray under xvfb-run and
// dbus-run-session), and Qt's bridge to AT-SPI switched on before the
// application starts, as it is when a screen reader runs. Without a display
// (a plain ctest run), and while the test list is read, the application runs
// offscreen; the tests then skip.
#include <QApplication>
#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0' || ::testing::GTEST_FLAG(list_tests)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    qunsetenv("QT_QPA_PLATFORMTHEME");
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
        QThreadPool::globalInstance()->waitForDone();
        for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
    }
    return result;
}
