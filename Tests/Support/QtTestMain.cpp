// Test entry for suites that need an event loop: the tests run on the main
// thread of a QCoreApplication, as the application's main actor does.
#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // Background work a test left running (a load the engine started) ends,
    // and the resumptions it posts are delivered while the application exists.
    QThreadPool::globalInstance()->waitForDone();
    for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
    return result;
}
