// The XPC stand-in's parts every backend shares: the code-signing requirement
// check and the serial queue replies run on.
#include "Platform/XPC.h"
#include "Platform/XPCDispatchQueue.h"
#include "Support/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace brevanto {
namespace {

// Clauses joined by "and" bind tighter than "or", and parentheses group them. An unreadable or
// unknown clause, or an empty requirement, is never satisfied.
TEST(CodeSigningRequirement, OnlyAPeerMatchingEveryClauseSatisfiesIt) {
    const std::string requirement = "anchor apple generic and identifier \"com.brevanto.SMCService\" and "
                                    "certificate leaf[subject.OU] = \"ABCDE12345\"";
    const CodeSigningIdentity daemon{true, "com.brevanto.SMCService", "ABCDE12345"};
    struct Case {
        const char* name;
        CodeSigningIdentity identity;
        std::string requirement;
        bool satisfied;
    };
    const Case cases[] = {
        {"the daemon", daemon, requirement, true},
        {"another identifier", {true, "com.example.tool", "ABCDE12345"}, requirement, false},
        {"another team", {true, "com.brevanto.SMCService", "ZZZZZ99999"}, requirement, false},
        {"not under Apple's anchor", {false, "com.brevanto.SMCService", "ABCDE12345"}, requirement, false},
        {"either identifier", {false, "com.brevanto.app", ""},
         "identifier \"Brevanto\" or identifier \"com.brevanto.app\"", true},
        {"and binds tighter than or", {false, "x", ""}, "identifier \"x\" or anchor apple generic and identifier \"y\"",
         true},
        {"parentheses", {false, "x", ""}, "(identifier \"x\" or identifier \"y\") and anchor apple generic", false},
        {"an unreadable requirement", daemon, "anchor apple generic and identifier \"com.brevanto", false},
        {"an unknown clause", daemon, "anchor apple generic and entitlement \"x\"", false},
        {"an empty requirement", daemon, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(satisfiesCodeSigningRequirement(c.identity, c.requirement), c.satisfied);
    }
}

TEST(XPCDispatchQueue, RunsItemsInOrderOneAtATimeOffTheCallersThread) {
    auto queue = XPCDispatchQueue::create();
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> onCaller{false};
    const auto caller = std::this_thread::get_id();
    for (int i = 0; i < 200; ++i) {
        // Each item checks that no other item is running, that it is off the caller's thread, and
        // that the queue reports itself as current.
        queue->async([&, i] {
            if (running.fetch_add(1) != 0) overlapped = true;
            if (std::this_thread::get_id() == caller) onCaller = true;
            if (!queue->isCurrent()) onCaller = true;
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            running.fetch_sub(1);
        });
    }
    // The items run on another thread, so the test waits by pumping the loop until all 200 have
    // been recorded.
    ASSERT_TRUE(test::pumpUntil([&] {
        std::lock_guard lock(mutex);
        return order.size() == 200;
    }));
    EXPECT_FALSE(overlapped.load());
    EXPECT_FALSE(onCaller.load());
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    // isCurrent() is false on the caller's thread once the queue is idle.
    EXPECT_FALSE(queue->isCurrent());
}

// Replacing a backend releases the old one after the slot's lock, so a
// backend whose destructor reaches the slot again does not deadlock.
TEST(BackendSlot, TheReplacedBackendMayReachTheSlotAsItGoes) {
    class Reentrant final : public XPCServices {
    public:
        explicit Reentrant(std::shared_ptr<XPCServices>& seen) : seen_(seen) {}
        // The destructor reads the slot again; if the old backend were released while the slot's
        // lock was held, this call would deadlock.
        ~Reentrant() override { seen_ = xpc::services(); }
        std::shared_ptr<XPCConnection> makeConnection(const std::string&, std::uint64_t) override { return nullptr; }

    private:
        std::shared_ptr<XPCServices>& seen_;
    };
    std::shared_ptr<XPCServices> seen;
    xpc::installServices(std::make_shared<Reentrant>(seen));
    // Installing nullptr drops the last reference to Reentrant, so its destructor runs here and
    // records what the slot then holds.
    xpc::installServices(nullptr);
    // Even with nullptr installed, services() hands back a non-null backend.
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen, xpc::services());
}

}  // namespace
}  // namespace brevanto
