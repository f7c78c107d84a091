// Test entry for suites that need an event loop: the tests run on the main
// thread of a QCoreApplication, as the application's main actor does.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
