/*
 * Checks where processArguments gets its list: from the kernel when nothing has been set,
 * otherwise from the most recent setProcessArguments call or ScopedProcessArguments. Each scope
 * puts back the list that held before it when it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/ProcessArguments.h"

namespace brevanto {
namespace {

// This test binary never hands its arguments over, so they come from the kernel.
TEST(ProcessArgumentsTests, UnsetArgumentsAreTheKernelsWithTheExecutableFirst) {
    const auto arguments = processArguments();
    ASSERT_FALSE(arguments.empty());
    // The executable path comes first and contains the test binary's name.
    EXPECT_NE(arguments.front().find("FoundationTests"), std::string::npos) << arguments.front();
}

TEST(ProcessArgumentsTests, SetArgumentsWinAndAScopeRestoresWhatWasBefore) {
    const auto kernel = processArguments();
    {
        ScopedProcessArguments outer({"/bin/brevanto", "--backdrop=space"});
        EXPECT_EQ(processArguments(), (std::vector<std::string>{"/bin/brevanto", "--backdrop=space"}));
        {
            ScopedProcessArguments inner({"x"});
            const char* argv[] = {"/bin/other", "--preview-panel", "", nullptr};
            // An argc of 3 stops before the null terminator, and the empty string is kept as an
            // argument. This call overrides the inner scope's list, yet leaving that scope still
            // restores the outer list.
            setProcessArguments(3, argv);
            EXPECT_EQ(processArguments(), (std::vector<std::string>{"/bin/other", "--preview-panel", ""}));
        }
        EXPECT_EQ(processArguments(), (std::vector<std::string>{"/bin/brevanto", "--backdrop=space"}));
    }
    // With both scopes gone, the kernel's list is back.
    EXPECT_EQ(processArguments(), kernel);
}

}  // namespace
}  // namespace brevanto
