// Test entry for widget suites; run with QT_QPA_PLATFORM=offscreen.
#include "Support/ApplicationTestRun.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return brevanto::test::runTestsInApplication(argc, argv);
}
