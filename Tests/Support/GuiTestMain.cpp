// Test entry for widget suites; run with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // Background work a test left running (a load the engine started) ends,
    // and the resumptions it posts are delivered while the application exists.
    QThreadPool::globalInstance()->waitForDone();
    for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
    return result;
}
