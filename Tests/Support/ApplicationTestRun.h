#pragma once
// What the entries of the widget test programs share: which platform the
// application takes, and a run of the selected tests inside it that lets the
// work they left behind finish while the application still exists.
#include <QApplication>
#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <cstdlib>

namespace brevanto::test {

// The caller's display (xcb) when there is one and the tests are to run;
// offscreen without one, and while ctest lists the tests (with an
// environment of its own). True when the display is used.
inline bool useCallersDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0' || ::testing::GTEST_FLAG(list_tests)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

// Runs the selected tests in an application. Background work a test left
// running (a load the engine started) ends, and the resumptions it posts are
// delivered, before the application goes.
inline int runTestsInApplication(int& argc, char** argv) {
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    QThreadPool::globalInstance()->waitForDone();
    for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
    return result;
}

}  // namespace brevanto::test
