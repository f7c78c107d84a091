/*
 * Tests for the platform error value: equality looks at domain, code and description together, and
 * what() and logDescription() both return the description. An error built from a domain and a code
 * alone gets a generated description that names both, and the canned connection errors carry fixed
 * domain, code and text.
 */
#include "Platform/PlatformError.h"

#include <gtest/gtest.h>

namespace brevanto {
namespace {

TEST(PlatformError, ComparesDomainCodeAndDescription) {
    const PlatformError base("com.brevanto.driver", 1001, "rejected: x");
    EXPECT_EQ(base, PlatformError("com.brevanto.driver", 1001, "rejected: x"));
    EXPECT_FALSE(base == PlatformError("com.brevanto.other", 1001, "rejected: x"));
    EXPECT_FALSE(base == PlatformError("com.brevanto.driver", 1002, "rejected: x"));
    EXPECT_FALSE(base == PlatformError("com.brevanto.driver", 1001, "rejected: y"));
    EXPECT_STREQ(base.what(), "rejected: x");
    EXPECT_EQ(base.logDescription(), "rejected: x");
}

TEST(PlatformError, FixedDescriptions) {
    // With no description given, the text is built from the domain and the code.
    EXPECT_EQ(PlatformError("Brevanto.SMCDriverActor.DriverError", 1).description(),
              "The operation couldn\u2019t be completed. (Brevanto.SMCDriverActor.DriverError error 1.)");
    const PlatformError lost = PlatformErrorTexts::xpcConnectionInvalid();
    EXPECT_EQ(lost.domain(), "NSCocoaErrorDomain");
    EXPECT_EQ(lost.code(), 4099);
    EXPECT_EQ(lost.description(), "Couldn\u2019t communicate with a helper application.");
    EXPECT_EQ(PlatformErrorTexts::xpcConnectionInterrupted().code(), 4097);
}

}  // namespace
}  // namespace brevanto
