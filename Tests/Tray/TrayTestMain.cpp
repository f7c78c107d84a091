// Entry of the tray integration tests: a real display (Xvfb) and a private
// session bus. Without a display (a plain ctest run), and while the test
// list is read, the application runs offscreen; the tests then skip.
#include <QApplication>
#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char* display = std::getenv("DISPLAY");
    // Listing the tests needs no display (and ctest lists them with its own environment).
    if (display == nullptr || *display == '\0' || ::testing::GTEST_FLAG(list_tests)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    QThreadPool::globalInstance()->waitForDone();
    for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
    return result;
}
