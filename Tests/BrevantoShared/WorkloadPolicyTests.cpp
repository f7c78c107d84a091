#include "BrevantoShared/WorkloadPolicy.h"

#include <gtest/gtest.h>

namespace brevanto {
namespace {

const std::string xcode = "com.apple.dt.Xcode";
const std::string finalCut = "com.apple.FinalCut";

TEST(WorkloadPolicyTest, BoostByBundleIdentifierPrefix) {
    const struct {
        const char* bundleID;
        double boost;
    } cases[] = {
        {"com.apple.dt.Xcode", 0.45},
        {"com.apple.dt.Xcode.helper", 0.45},  // auxiliary applications count too
        {"com.apple.dt.Xcod", 0.0},
        {"com.apple.dt.xcode", 0.0},  // case-sensitive
        {"com.apple.FinalCut", 0.55},
        {"com.apple.FinalCutTrial", 0.55},
        {"org.blenderfoundation.blender", 0.55},
        {"com.adobe.PremierePro.24", 0.5},
        {"com.blackmagic-design.DaVinciResolve", 0.55},
        {"com.apple.Safari", 0.0},
        {"", 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(WorkloadPolicy::boost(c.bundleID), c.boost) << c.bundleID;
    EXPECT_EQ(WorkloadPolicy::heavyApps().size(), 5u);
}

TEST(WorkloadPolicyTest, CurrentBoostIsTheLargestOfTheRunningApplications) {
    WorkloadPolicy policy;
    EXPECT_EQ(policy.currentBoost(), 0.0);
    policy.appLaunched("com.apple.Safari");
    EXPECT_EQ(policy, WorkloadPolicy());
    policy.appLaunched(finalCut);
    policy.appLaunched(xcode);
    EXPECT_EQ(policy.currentBoost(), 0.55);  // not added up
    policy.appTerminated(finalCut);
    EXPECT_EQ(policy.currentBoost(), 0.45);
    policy.appTerminated(xcode);
    EXPECT_EQ(policy.currentBoost(), 0.0);
    EXPECT_TRUE(policy.running().empty());
}

TEST(WorkloadPolicyTest, TerminatingAnUnknownApplicationChangesNothing) {
    WorkloadPolicy policy;
    policy.appLaunched(xcode);
    const WorkloadPolicy before = policy;
    policy.appTerminated(finalCut);
    policy.appTerminated("com.apple.Safari");
    EXPECT_EQ(policy, before);
}

TEST(WorkloadPolicyTest, QuittingOneOfTwoInstancesKeepsTheBoost) {
    WorkloadPolicy policy;
    policy.appLaunched(xcode);
    policy.appLaunched(xcode);
    policy.appTerminated(xcode);
    EXPECT_TRUE(policy.isRunning(xcode));
    EXPECT_EQ(policy.currentBoost(), 0.45);
    policy.appTerminated(xcode);
    EXPECT_EQ(policy.currentBoost(), 0.0);
    policy.appTerminated(xcode);  // one termination too many does not go below zero
    policy.appLaunched(xcode);
    EXPECT_EQ(policy.running().at(xcode), 1);
}

TEST(WorkloadPolicyTest, SeedCountsEveryRunningInstanceAndKeepsWhatWasThere) {
    WorkloadPolicy policy;
    policy.appLaunched(finalCut);
    policy.seed({xcode, "com.apple.Finder", xcode});
    EXPECT_EQ(policy.running().at(xcode), 2);
    EXPECT_EQ(policy.running().at(finalCut), 1);
    EXPECT_FALSE(policy.isRunning("com.apple.Finder"));
    policy.appTerminated(xcode);
    policy.appTerminated(finalCut);
    EXPECT_EQ(policy.currentBoost(), 0.45);
}

TEST(WorkloadPolicyTest, EqualityIgnoresTheOrderOfEvents) {
    WorkloadPolicy a;
    a.appLaunched(xcode);
    a.appLaunched(finalCut);
    WorkloadPolicy b;
    b.seed({finalCut});
    b.appLaunched("org.blenderfoundation.blender");
    b.appLaunched(xcode);
    b.appTerminated("org.blenderfoundation.blender");
    EXPECT_EQ(a, b);
    b.appLaunched(xcode);
    EXPECT_NE(a, b);  // a second instance is a different state
}

}  // namespace
}  // namespace brevanto
