/*
 * Tests WorkloadPolicy, which maps bundle identifiers to a workload boost and tracks heavy
 * applications by process id. The static boost lookup matches fixed prefixes, case-sensitively. An
 * instance counts instances from seed, launch and terminate events, keyed by bundle identifier and
 * pid. currentBoost reports the largest boost among applications that still have an instance.
 * Events may repeat or arrive out of order, and equality compares only the instances that result.
 */
#include "BrevantoShared/WorkloadPolicy.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace brevanto {
namespace {

// Heavy identifiers used throughout: `xcode` boosts by 0.45 and `finalCut` by 0.55.
const std::string xcode = "com.apple.dt.Xcode";
const std::string finalCut = "com.apple.FinalCut";

// Prefix rules from the cases: a longer identifier that starts with a prefix matches, but one
// shorter than the prefix or differing in case does not, and "" matches nothing.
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
    // Five prefixes are listed.
    EXPECT_EQ(WorkloadPolicy::heavyApps().size(), 5u);
}

// With both apps running, the boosts 0.55 and 0.45 give 0.55, the larger one, not their 1.0 sum.
TEST(WorkloadPolicyTest, CurrentBoostIsTheLargestOfTheRunningApplications) {
    WorkloadPolicy policy;
    EXPECT_EQ(policy.currentBoost(), 0.0);
    policy.appLaunched("com.apple.Safari", 10);
    // A non-heavy launch leaves the policy equal to a fresh one, so it is not recorded at all.
    EXPECT_EQ(policy, WorkloadPolicy());
    policy.appLaunched(finalCut, 11);
    policy.appLaunched(xcode, 12);
    EXPECT_EQ(policy.currentBoost(), 0.55);  // not added up
    policy.appTerminated(finalCut, 11);
    EXPECT_EQ(policy.currentBoost(), 0.45);
    policy.appTerminated(xcode, 12);
    EXPECT_EQ(policy.currentBoost(), 0.0);
    EXPECT_TRUE(policy.running().empty());
}

// Instances by process: one event sequence per row, then the boost and the
// instances counted for Xcode.
TEST(WorkloadPolicyTest, RunningInstancesAreTrackedByProcess) {
    // seed takes a list of (bundle identifier, pid) pairs; the rows pass one pair at a time.
    enum Kind { seed, launch, quit };
    struct Event {
        Kind kind;
        std::string bundleID;
        std::int64_t pid;
    };
    const struct {
        const char* name;
        std::vector<Event> events;
        double boost;
        std::set<std::int64_t> xcodeInstances;
    } rows[] = {
        {"seeded instance that also sends its launch notice counts once, and its quit ends the boost",
         {{seed, xcode, 7}, {launch, xcode, 7}, {quit, xcode, 7}}, 0.0, {}},
        {"launch notice arriving before the seed counts once too", {{launch, xcode, 7}, {seed, xcode, 7}}, 0.45, {7}},
        {"quitting one of two instances keeps the boost", {{launch, xcode, 7}, {launch, xcode, 8}, {quit, xcode, 7}},
         0.45, {8}},
        {"two seeded instances, both quit", {{seed, xcode, 7}, {seed, xcode, 8}, {quit, xcode, 8}, {quit, xcode, 7}},
         0.0, {}},
        {"a quit for an instance never counted changes nothing", {{launch, xcode, 7}, {quit, xcode, 9}}, 0.45, {7}},
        {"a quit repeated does no harm", {{launch, xcode, 7}, {quit, xcode, 7}, {quit, xcode, 7}, {launch, xcode, 8}},
         0.45, {8}},
        {"a quit names the application as well as the process", {{launch, xcode, 7}, {quit, finalCut, 7}}, 0.45, {7}},
        {"applications that are not heavy are not counted", {{seed, "com.apple.Finder", 1}, {launch, "com.apple.Safari", 2}},
         0.0, {}},
        {"a seed keeps what was counted before", {{launch, finalCut, 3}, {seed, xcode, 7}, {quit, xcode, 7}}, 0.55, {}},
    };
    // A fresh policy per row, so rows do not share instances.
    for (const auto& row : rows) {
        WorkloadPolicy policy;
        for (const auto& e : row.events) {
            switch (e.kind) {
            case seed: policy.seed({{e.bundleID, e.pid}}); break;
            case launch: policy.appLaunched(e.bundleID, e.pid); break;
            case quit: policy.appTerminated(e.bundleID, e.pid); break;
            }
        }
        EXPECT_EQ(policy.currentBoost(), row.boost) << row.name;
        // running() maps a bundle identifier to its set of pids; a missing key counts as an empty
        // set.
        const auto it = policy.running().find(xcode);
        EXPECT_EQ(it == policy.running().end() ? std::set<std::int64_t>{} : it->second, row.xcodeInstances) << row.name;
    }
}

// b reaches a's state by another route. Its seed adds `finalCut` and ignores the non-heavy entry,
// the blender launch and quit cancel out, and the `xcode` launch adds pid 1.
TEST(WorkloadPolicyTest, EqualityIgnoresTheOrderOfEvents) {
    WorkloadPolicy a;
    a.appLaunched(xcode, 1);
    a.appLaunched(finalCut, 2);
    WorkloadPolicy b;
    b.seed({{finalCut, 2}, {"com.apple.Finder", 3}});
    b.appLaunched("org.blenderfoundation.blender", 4);
    b.appLaunched(xcode, 1);
    b.appTerminated("org.blenderfoundation.blender", 4);
    EXPECT_EQ(a, b);
    // The same application under a second pid is a separate instance.
    b.appLaunched(xcode, 5);
    EXPECT_NE(a, b);  // a second instance is a different state
}

}  // namespace
}  // namespace brevanto
