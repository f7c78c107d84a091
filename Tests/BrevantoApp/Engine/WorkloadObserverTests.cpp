// The workload observer: seeding from the running applications, then launch
// and termination notices on the main thread, with the observer held weakly.
#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/WorkloadObserver.h"
#include "Support/RuntimeTestSupport.h"
#include "Platform/Concurrency/ThreadContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brevanto {
namespace {

using test::pumpBriefly;
using test::pumpUntil;
using workspace::Notification;
using workspace::RunningApplication;

// A workspace whose running list and notices the test sets.
class FakeWorkspace final : public workspace::Workspace {
public:
    // The list that start seeds from; entries are {bundle identifier, pid, name}, and the
    // identifier may be absent.
    std::vector<RunningApplication> running;

    std::vector<RunningApplication> runningApplications() override { return running; }
    // Registration goes to the fake's own center, so the test can post notices and count the
    // observers left behind.
    workspace::ObserverToken addObserver(std::string_view name, workspace::NotificationHandler h) override {
        return center.addObserver(name, std::move(h));
    }
    void removeObserver(workspace::ObserverToken token) override { center.removeObserver(token); }

    // Each notice carries one application with the given identifier and pid. The pid is 900 by
    // default, so repeated calls name the same instance.
    void launched(std::optional<std::string> id, std::int64_t pid = 900) {
        center.post({std::string(workspace::kDidLaunchApplicationNotification), RunningApplication{id, pid, "app"}});
    }
    void terminated(std::optional<std::string> id, std::int64_t pid = 900) {
        center.post(
            {std::string(workspace::kDidTerminateApplicationNotification), RunningApplication{id, pid, "app"}});
    }

    workspace::NotificationCenter center;
};

// Keeps, for each report, the boost and whether the report ran on the main thread, so both can be
// checked after pumping.
struct Recorder {
    std::vector<double> boosts;
    std::vector<bool> onMainThread;
    WorkloadObserver::OnChange callback() {
        return [this](const WorkloadPolicy& p) {
            boosts.push_back(p.currentBoost());
            onMainThread.push_back(isMainThread());
        };
    }
};

constexpr const char* kXcode = "com.apple.dt.Xcode";
constexpr const char* kBlender = "org.blenderfoundation.blender";

TEST(WorkloadObserver, SeedsThenFollowsLaunchesAndTerminations) {
    auto ws = std::make_shared<FakeWorkspace>();
    // Seeding sees one heavy application at 0.45, one that is not heavy and one with no
    // identifier, so the single first report is 0.45.
    ws->running = {{kXcode, 1, "Xcode"}, {"com.apple.finder", 2, "Finder"}, {std::nullopt, 3, "tool"}};
    Recorder rec;
    auto observer = WorkloadObserver::make(rec.callback(), ws);

    observer->start();
    EXPECT_EQ(rec.boosts, (std::vector<double>{0.45})) << "one report right after seeding";
    // One token per notice kind: launch and termination.
    EXPECT_EQ(observer->observerTokenCount(), 2u);

    ws->launched(kBlender);                    // heavy: 0.55
    ws->launched(std::nullopt);                // no bundle identifier: nothing at all
    ws->center.post({std::string(workspace::kDidLaunchApplicationNotification), std::nullopt});  // no application
    ws->launched("com.apple.Safari");          // not heavy: reported unchanged
    ws->terminated(kBlender);                  // back to Xcode's 0.45
    ws->terminated("com.apple.Terminal");      // never counted: reported unchanged
    // Six notices give four reports, because the launch without an identifier and the notice
    // without an application give none. With both heavy applications running the boost is 0.55,
    // the larger of the two, not their sum of 1.0.
    ASSERT_TRUE(pumpUntil([&] { return rec.boosts.size() == 5; }));
    // Pumping a while longer lets any stray extra report arrive before the exact comparison.
    pumpBriefly();
    EXPECT_EQ(rec.boosts, (std::vector<double>{0.45, 0.55, 0.55, 0.45, 0.45}));
    for (bool main : rec.onMainThread) EXPECT_TRUE(main);
    // Only heavy identifiers are kept, each with its set of pids; the seeded non-heavy application
    // and the later non-heavy launch are absent.
    EXPECT_EQ(observer->policy().running(), (std::map<std::string, std::set<std::int64_t>>{{kXcode, {1}}}));
}

// Instances are keyed by pid: the 0.45 boost outlives pid 1 and ends only with pid 2.
TEST(WorkloadObserver, QuittingOneOfTwoInstancesKeepsTheBoost) {
    auto ws = std::make_shared<FakeWorkspace>();
    ws->running = {{kXcode, 1, "Xcode"}, {kXcode, 2, "Xcode"}};
    Recorder rec;
    auto observer = WorkloadObserver::make(rec.callback(), ws);
    observer->start();
    ws->terminated(kXcode, 1);
    ASSERT_TRUE(pumpUntil([&] { return rec.boosts.size() == 2; }));
    EXPECT_EQ(rec.boosts.back(), 0.45);
    ws->terminated(kXcode, 2);
    ASSERT_TRUE(pumpUntil([&] { return rec.boosts.size() == 3; }));
    EXPECT_EQ(rec.boosts.back(), 0);
}

// An application that launched while the observer started is both in the
// running list and the subject of a launch notice delivered afterwards.
TEST(WorkloadObserver, ASeededInstanceWithItsOwnLaunchNoticeCountsOnce) {
    auto ws = std::make_shared<FakeWorkspace>();
    ws->running = {{kXcode, 41, "Xcode"}};
    Recorder rec;
    auto observer = WorkloadObserver::make(rec.callback(), ws);
    observer->start();
    ws->launched(kXcode, 41);  // the notice of the launch the seed already saw
    ws->terminated(kXcode, 41);
    // The repeated pid joins the set once, so the second report stays 0.45 and a single
    // termination brings the boost to 0.
    ASSERT_TRUE(pumpUntil([&] { return rec.boosts.size() == 3; }));
    EXPECT_EQ(rec.boosts, (std::vector<double>{0.45, 0.45, 0.0})) << "the boost ends with the application";
    EXPECT_FALSE(observer->policy().isRunning(kXcode));
}

TEST(WorkloadObserver, StopRemovesItsObserversAndNoticesStopCounting) {
    auto ws = std::make_shared<FakeWorkspace>();
    Recorder rec;
    auto observer = WorkloadObserver::make(rec.callback(), ws);
    observer->start();
    EXPECT_EQ(ws->center.observerCount(), 2u);
    ws->launched(kBlender);  // queued before stop: dropped with its observer
    observer->stop();
    EXPECT_EQ(observer->observerTokenCount(), 0u);
    EXPECT_EQ(ws->center.observerCount(), 0u);
    ws->launched(kBlender);
    pumpBriefly();
    // The one report is the seed's 0 from an empty running list; neither launch, the pending one
    // or the later one, counts.
    EXPECT_EQ(rec.boosts, (std::vector<double>{0}));
    EXPECT_FALSE(observer->policy().isRunning(kBlender));
}

TEST(WorkloadObserver, ANoticeAfterTheObserverIsGoneDoesNothing) {
    auto ws = std::make_shared<FakeWorkspace>();
    int calls = 0;
    auto observer = WorkloadObserver::make([&](const WorkloadPolicy&) { ++calls; }, ws);
    observer->start();
    ws->launched(kBlender);
    // The last shared owner goes before the pending notice is delivered; the handler holds the
    // observer weakly and finds it gone.
    observer.reset();
    pumpBriefly();
    EXPECT_EQ(calls, 1) << "only the seed report";
}

TEST(WorkloadObserver, StartingTwiceRegistersTheHandlersTwice) {
    auto ws = std::make_shared<FakeWorkspace>();
    Recorder rec;
    auto observer = WorkloadObserver::make(rec.callback(), ws);
    observer->start();
    observer->start();
    // Each start adds one token per notice kind, so two starts give four.
    EXPECT_EQ(observer->observerTokenCount(), 4u);
    ws->launched(kBlender);
    // Four reports: the seed from each start, then the one launch handled by both handler pairs.
    // The pid set still holds 900 only once.
    ASSERT_TRUE(pumpUntil([&] { return rec.boosts.size() == 4; }));
    EXPECT_EQ(observer->policy().running().at(kBlender), std::set<std::int64_t>{900}) << "the same instance, once";
}

}  // namespace
}  // namespace brevanto
