// Entry of the tray integration tests: a real display (Xvfb) and a private
// session bus. Without a display (a plain ctest run), and while the test
// list is read, the application runs offscreen; the tests then skip.
#include "Support/ApplicationTestRun.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    brevanto::test::useCallersDisplay();
    return brevanto::test::runTestsInApplication(argc, argv);
}
