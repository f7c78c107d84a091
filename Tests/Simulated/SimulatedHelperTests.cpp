// The simulated helper: its XPC service, the daemon's answers and faults, and
// the registration state machine it runs under.
#include "HelperSimTestSupport.h"

#include "Platform/Foundation/SupportFolder.h"
#include "Platform/ServiceManagement.h"
#include "Simulated/SimulatedMac.h"
#include "Simulated/SimulatedServiceManagement.h"
#include "Simulated/SimulatedStartup.h"
#include "Simulated/SimulationError.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::HelperClient;
using test::pumpUntil;
using test::RecordingFans;

// The helper is started lazily by the first call to helper(), with this fixture's recording fans
// and manual clock. Options passed to later calls are ignored, so a test that needs options must
// pass them on its first call. Without a given status the daemon starts enabled, and so is
// reachable.
class SimulatedHelperTest : public ::testing::Test {
protected:
    sim::SimulatedHelper& helper(sim::SimulatedHelperOptions options = {}) {
        // A missing daemon means the helper has not been started yet.
        if (!helper_.daemon) {
            if (!options.initialStatus) options.initialStatus = SMAppServiceStatus::enabled;
            helper_ = sim::SimulatedHelper::start(fans, clock, std::move(options));
        }
        return helper_;
    }
    // Starts the helper with default options if no earlier call did.
    sim::SimulatedHelperDaemon& daemon() { return *helper().daemon; }

    // Pumps events until the reply has arrived and returns pumpUntil's result, so callers can
    // ASSERT on it.
    template <typename R>
    bool arrives(const std::shared_ptr<R>& reply) {
        return pumpUntil([&] { return reply->arrived(); });
    }

    // Records every fan write and restore the daemon performs, so tests can check what reached the
    // fans.
    std::shared_ptr<RecordingFans> fans = std::make_shared<RecordingFans>();
    // Drives reply latency, daemon uptime and scheduled crashes; nothing here depends on real
    // time.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    sim::SimulatedHelper helper_;
};

TEST_F(SimulatedHelperTest, RepliesArriveOnTheConnectionsQueueAndMessagesWaitForResume) {
    HelperClient client(*helper().xpc);
    auto version = client.version();
    // Before resume, a sent message stays queued however long events are pumped.
    test::pumpBriefly();
    EXPECT_FALSE(version->arrived());  // not resumed yet
    client.connection->resume();
    ASSERT_TRUE(arrives(version));
    EXPECT_EQ(version->value, "1.2.0");
    // The reply runs neither on the test thread nor on the daemon's thread, but on the
    // connection's own queue.
    EXPECT_NE(version->thread, QThread::currentThread());
    EXPECT_NE(version->thread, daemon().thread());
}

TEST_F(SimulatedHelperTest, APeerThatFailsTheRequirementIsRefused) {
    sim::SimulatedHelperOptions options;
    // Right team, wrong signing identifier: the requirement must still refuse the peer.
    options.identity = CodeSigningIdentity{true, "com.example.impostor", HelperConstants::teamID()};
    HelperClient client(*helper(options).xpc);
    client.connection->resume();
    auto beat = client.heartbeat();
    ASSERT_TRUE(arrives(beat));
    EXPECT_EQ(beat->error, XPCErrors::codeSigningRequirementFailure());
    // The connection is invalidated exactly once, and its handler runs off the test thread.
    ASSERT_TRUE(pumpUntil([&] { return client.invalidations() == 1; }));
    EXPECT_NE(client.invalidatedOn(), QThread::currentThread());
    // The refusal happens before delivery, so the daemon counts no message.
    EXPECT_EQ(daemon().messagesReceived(), 0u);

    // The same daemon signed as it should be is reached.
    const CodeSigningIdentity signedDaemon{true, "com.brevanto.SMCService", HelperConstants::teamID()};
    // Checks the requirement directly against the correctly signed identity, without starting a
    // second daemon.
    EXPECT_TRUE(satisfiesCodeSigningRequirement(signedDaemon, HelperConstants::daemonRequirement()));
}

TEST_F(SimulatedHelperTest, ConnectionsThatCannotReachTheDaemonAreInvalidated) {
    struct Case {
        const char* name;
        std::uint64_t options;
        std::string protocol;
        SMAppServiceStatus status;
        bool conforms;
    };
    // The first two cases use the right protocol but cannot reach the daemon: one lacks the
    // privileged option, the other has a job awaiting approval. The third asks for a protocol the
    // connection does not conform to.
    const Case cases[] = {
        {"outside the privileged domain", 0, "BrevantoXPCProtocol", SMAppServiceStatus::enabled, true},
        {"the job is not loaded", XPCConnectionOptions::privileged, "BrevantoXPCProtocol",
         SMAppServiceStatus::requiresApproval, true},
        {"another protocol", XPCConnectionOptions::privileged, "OtherProtocol", SMAppServiceStatus::enabled, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case shares the one helper, so each sets the status it needs first.
        helper().serviceManagement->setStatus(HelperConstants::daemonPlistName(), c.status);
        HelperClient client(*helper().xpc, c.options, c.protocol);
        client.connection->resume();
        auto beat = client.heartbeat();
        if (!c.conforms) {
            // Without conformance no proxy is made and nothing is sent, so the case ends here.
            EXPECT_FALSE(client.proxy(beat));
            continue;
        }
        ASSERT_TRUE(arrives(beat));
        EXPECT_EQ(beat->error, PlatformErrorTexts::xpcConnectionInvalid());
        EXPECT_TRUE(pumpUntil([&] { return client.invalidations() == 1; }));
        // A connection once invalid stays so.
        auto again = client.heartbeat();
        ASSERT_TRUE(arrives(again));
        EXPECT_EQ(again->error, PlatformErrorTexts::xpcConnectionInvalid());
    }
}

TEST_F(SimulatedHelperTest, FanWritesAreCheckedAndClampedAndRestoreHandsEveryFanBack) {
    HelperClient client(*helper().xpc);
    client.connection->resume();
    struct Case {
        std::int64_t fan;
        double rpm;
        double applied;
        std::optional<std::int64_t> errorCode;
    };
    // The out-of-range targets show the clamp: 9000 on fan 0 is applied as 6000, and 200 on fan 1
    // as 1000. Bad indices (2 and -1) and a NaN target apply 0 and return their own error codes.
    const Case cases[] = {
        {0, 3000, 3000, std::nullopt},
        {0, 9000, 6000, std::nullopt},
        {1, 200, 1000, std::nullopt},
        {2, 3000, 0, sim::SimulatedHelperDaemon::fanIndexErrorCode},
        {-1, 3000, 0, sim::SimulatedHelperDaemon::fanIndexErrorCode},
        {0, std::numeric_limits<double>::quiet_NaN(), 0, sim::SimulatedHelperDaemon::invalidTargetErrorCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fan) + " at " + std::to_string(c.rpm));
        // The write count is taken before each call, so an error case can prove nothing was
        // written.
        const auto writes = fans->written().size();
        auto reply = client.setTarget(c.fan, c.rpm);
        ASSERT_TRUE(arrives(reply));
        ASSERT_TRUE(reply->value);
        EXPECT_EQ(reply->value->first, c.applied);
        if (c.errorCode) {
            ASSERT_TRUE(reply->value->second);
            EXPECT_EQ(reply->value->second->code, *c.errorCode);
            EXPECT_EQ(reply->value->second->domain, "com.brevanto.SMCService");
            EXPECT_EQ(fans->written().size(), writes);
        } else {
            EXPECT_FALSE(reply->value->second);
            // The recorded write pairs the fan index with the clamped value, not the requested
            // one.
            EXPECT_EQ(fans->written().back(), std::make_pair(static_cast<int>(c.fan), c.applied));
        }
    }
    // With the fans' bounds unreadable, the daemon answers with the bounds error instead of
    // writing.
    fans->unreadableBounds = true;
    auto unbounded = client.setTarget(0, 3000);
    ASSERT_TRUE(arrives(unbounded));
    EXPECT_EQ(unbounded->value->second->code, sim::SimulatedHelperDaemon::boundsErrorCode);

    auto restore = client.restore();
    ASSERT_TRUE(arrives(restore));
    ASSERT_TRUE(restore->value);
    // Restore answers with an optional error; an empty one means success, and the fans saw exactly
    // one restore.
    EXPECT_FALSE(*restore->value);
    EXPECT_EQ(fans->restores.load(), 1);
}

TEST_F(SimulatedHelperTest, LatencyNoReplyAndErrorReplyFollowTheClock) {
    HelperClient client(*helper().xpc);
    client.connection->resume();

    daemon().setLatency(2.0);
    auto late = client.version();
    // The clock advances only once the daemon holds the message. Otherwise the latency would be
    // measured from a later moment.
    ASSERT_TRUE(pumpUntil([&] { return daemon().messagesReceived() == 1; }));
    clock->advance(1999ms);
    test::pumpBriefly();
    // At 1999 ms the reply is still held; the extra 1 ms reaches the 2 s latency and releases it.
    EXPECT_FALSE(late->arrived());
    clock->advance(1ms);
    ASSERT_TRUE(arrives(late));

    daemon().setLatency(0);
    daemon().setNoReply(true);
    auto never = client.version();
    ASSERT_TRUE(pumpUntil([&] { return daemon().messagesReceived() == 2; }));
    // With noReply set, even an hour passes without an answer.
    clock->advance(1h);
    test::pumpBriefly();
    EXPECT_FALSE(never->arrived());

    daemon().setNoReply(false);
    const XPCError refused{"com.brevanto.SMCService", 9, "busy"};
    daemon().setErrorReply(refused);
    auto write = client.setTarget(0, 3000);
    auto restore = client.restore();
    ASSERT_TRUE(arrives(write));
    ASSERT_TRUE(arrives(restore));
    // Both the write and the restore carry the configured error reply. The write still returns an
    // applied value alongside that error.
    EXPECT_EQ(write->value->second, refused);
    ASSERT_TRUE(restore->value);
    EXPECT_EQ(*restore->value, refused);
    // No message in this test was a successful write, so the fans were never written.
    EXPECT_TRUE(fans->written().empty());
}

TEST_F(SimulatedHelperTest, RepliesNeverOvertakeEarlierOnes) {
    HelperClient client(*helper().xpc);
    client.connection->resume();
    daemon().setLatency(2.0);
    auto slow = client.version();
    ASSERT_TRUE(pumpUntil([&] { return daemon().messagesReceived() == 1; }));
    daemon().setLatency(0);
    auto quick = client.restore();
    ASSERT_TRUE(pumpUntil([&] { return daemon().messagesReceived() == 2; }));
    test::pumpBriefly();
    // Delivery keeps arrival order: the quick restore is neither answered nor performed while the
    // slow message ahead of it waits.
    EXPECT_FALSE(quick->arrived());
    EXPECT_EQ(fans->restores.load(), 0);

    clock->advance(2s);
    ASSERT_TRUE(arrives(slow));
    ASSERT_TRUE(arrives(quick));
    EXPECT_EQ(fans->restores.load(), 1);
}

TEST_F(SimulatedHelperTest, ACrashInterruptsClientsAndTheRelaunchedDaemonsUptimeStartsAgain) {
    HelperClient client(*helper().xpc);
    client.connection->resume();
    clock->advance(30s);
    auto before = client.heartbeat();
    ASSERT_TRUE(arrives(before));
    // A heartbeat answers with the daemon's uptime in seconds, here 30 after advancing 30 s.
    EXPECT_EQ(before->value, 30.0);

    // A message in flight when the daemon dies fails; the handler tells of it.
    daemon().setLatency(5.0);
    auto inFlight = client.heartbeat();
    // By the time of the crash the daemon has received both heartbeats, so the second is in
    // flight.
    ASSERT_TRUE(pumpUntil([&] { return daemon().messagesReceived() == 2; }));
    daemon().crash();
    ASSERT_TRUE(arrives(inFlight));
    EXPECT_EQ(inFlight->error, PlatformErrorTexts::xpcConnectionInterrupted());
    ASSERT_TRUE(pumpUntil([&] { return client.interruptions() == 1; }));
    // A crash relaunches the daemon, making this its second launch.
    EXPECT_EQ(daemon().launchCount(), 2u);

    // The same connection reaches the relaunched daemon.
    daemon().setLatency(0);
    clock->advance(2s);
    auto after = client.heartbeat();
    ASSERT_TRUE(arrives(after));
    // Uptime counts from the relaunch, so 2 s later it reads 2.0. The connection was interrupted,
    // not invalidated.
    EXPECT_EQ(after->value, 2.0);
    EXPECT_EQ(client.invalidations(), 0);

    // A restart nobody was told of: the message in flight is never answered.
    daemon().setLatency(5.0);
    auto lost = client.heartbeat();
    // Four messages: the two heartbeats before the crash, the one after it, and this one.
    ASSERT_TRUE(pumpUntil([&] { return daemon().messagesReceived() == 4; }));
    // crash(false): no interruption is reported, and the message in flight never gets a reply.
    daemon().crash(false);
    clock->advance(10s);
    test::pumpBriefly();
    EXPECT_FALSE(lost->arrived());
    EXPECT_EQ(client.interruptions(), 1);
}

TEST_F(SimulatedHelperTest, ScheduledCrashesAndUnloadingEndTheDaemon) {
    sim::SimulatedHelperOptions options;
    // Crashes scheduled at 10 s and 20 s of clock time; each relaunches the daemon.
    options.crashTimes = {10, 20};
    helper(options);
    EXPECT_EQ(daemon().launchCount(), 1u);
    clock->advance(10s);
    ASSERT_TRUE(pumpUntil([&] { return daemon().launchCount() == 2; }));
    clock->advance(10s);
    ASSERT_TRUE(pumpUntil([&] { return daemon().launchCount() == 3; }));

    // Unregistered, the job is unloaded and the daemon no longer runs.
    EXPECT_EQ(helper().serviceManagement->unregisterDaemon(HelperConstants::daemonPlistName()), std::nullopt);
    EXPECT_FALSE(daemon().isRunning());
    EXPECT_FALSE(daemon().isLoaded());
}

// notRegistered → enabled by register; unregister returns it to notRegistered, and a second
// unregister reports jobNotFound. Once approval is required, registration waits in
// requiresApproval until Login Items are opened. A set failure makes register throw, and an
// unbundled plist is notFound and cannot register.
TEST(SimulatedServiceManagement, RegistrationStateMachine) {
    auto owner = std::make_shared<sim::SimulatedServiceManagement>();
    auto& management = *owner;
    auto service = management.daemonService(HelperConstants::daemonPlistName());
    EXPECT_EQ(service->status(), SMAppServiceStatus::notRegistered);
    service->registerService();
    EXPECT_EQ(service->status(), SMAppServiceStatus::enabled);
    EXPECT_EQ(management.unregisterDaemon(HelperConstants::daemonPlistName()), std::nullopt);
    EXPECT_EQ(service->status(), SMAppServiceStatus::notRegistered);
    EXPECT_EQ(management.unregisterDaemon(HelperConstants::daemonPlistName()),
              ServiceManagementErrors::jobNotFound());

    // Approval: registering waits for the user, who allows it in Login Items.
    management.setApprovalRequired(true);
    service->registerService();
    EXPECT_EQ(service->status(), SMAppServiceStatus::requiresApproval);
    management.openSystemSettingsLoginItems();
    EXPECT_EQ(service->status(), SMAppServiceStatus::enabled);

    // Failures and daemons the application does not bundle.
    management.setRegistrationFailure(ServiceManagementErrors::operationNotPermitted());
    management.unregisterDaemon(HelperConstants::daemonPlistName());
    // The failed registration throws and leaves the status unchanged at notRegistered.
    EXPECT_THROW(service->registerService(), PlatformError);
    EXPECT_EQ(service->status(), SMAppServiceStatus::notRegistered);
    auto other = management.daemonService("com.example.other.plist");
    EXPECT_EQ(other->status(), SMAppServiceStatus::notFound);
    EXPECT_THROW(other->registerService(), PlatformError);
}

// Registrations written by one instance are read by the next from the same state file. A file that
// cannot be parsed starts empty and is kept under a corrupt- name.
TEST(SimulatedServiceManagement, RegistrationsAreKeptInTheConfigFolderAndABadFileIsMovedAside) {
    test::TempDir dir;
    const auto file = dir.path() / "Brevanto" / "service-management.json";
    sim::SimulatedServiceManagementOptions options;
    options.stateFile = file;
    {
        sim::SimulatedServiceManagement management(options);
        management.registerDaemon(HelperConstants::daemonPlistName());
    }
    // Masking with perms::all compares only permission bits: the folder must be owner-only.
    EXPECT_EQ(std::filesystem::status(file.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    {
        sim::SimulatedServiceManagement management(options);
        EXPECT_EQ(management.status(HelperConstants::daemonPlistName()), SMAppServiceStatus::enabled);
    }
    // Replaces the state file with invalid JSON before the third instance opens it.
    std::ofstream(file) << "{ not json";
    sim::SimulatedServiceManagement management(options);
    EXPECT_EQ(management.status(HelperConstants::daemonPlistName()), SMAppServiceStatus::notRegistered);
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        // rfind from position 0 is a starts-with test for the corrupt- prefix.
        aside += entry.path().filename().string().rfind("service-management.json.corrupt-", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(aside, 1);
}

TEST(SimulatedHelperOptions, ReadFromTheScenariosHelperMember) {
    const auto document = nlohmann::json::parse(R"({
        "profile": "laptop-two-fans",
        "helper": {"version": "1.1.0", "latency": 0.5, "noReply": true,
                   "errorReply": {"domain": "d", "code": 5, "description": "busy"},
                   "crashAt": [30, 90], "approvalRequired": true, "registrationFails": true,
                   "status": "requiresApproval"}
    })");
    // Every member of the scenario's helper object maps onto an option; latency, noReply and
    // errorReply land in faults.
    const auto options = sim::SimulatedHelperOptions::fromScenario(document);
    EXPECT_EQ(options.version, "1.1.0");
    EXPECT_EQ(options.faults.latencySeconds, 0.5);
    EXPECT_TRUE(options.faults.noReply);
    EXPECT_EQ(options.faults.errorReply, (XPCError{"d", 5, "busy"}));
    EXPECT_EQ(options.crashTimes, (std::vector<double>{30, 90}));
    EXPECT_TRUE(options.approvalRequired);
    EXPECT_TRUE(options.registrationFails);
    EXPECT_EQ(options.initialStatus, SMAppServiceStatus::requiresApproval);

    // Every shipped scenario's helper member reads.
    for (const auto& name : sim::scenarioNames()) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(sim::SimulatedHelperOptions::fromScenario(sim::loadScenario(name)));
    }

    // Without a helper member, the version defaults to 1.2.0 and no initial status is set. The
    // fixture then falls back to enabled.
    const auto plain = sim::SimulatedHelperOptions::fromScenario(nlohmann::json::parse(R"({"profile": "x"})"));
    EXPECT_EQ(plain.version, "1.2.0");
    EXPECT_FALSE(plain.initialStatus);

    // An unknown member name, an unknown status, a negative latency, out-of-range seconds in
    // latency or crashAt, and a helper that is not an object must each throw SimulationError.
    for (const char* bad : {R"({"helper": {"latnecy": 1}})", R"({"helper": {"status": "on"}})",
                            R"({"helper": {"latency": -1}})", R"({"helper": {"latency": 1e308}})",
                            R"({"helper": {"crashAt": [1e308]}})", R"({"helper": []})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(sim::SimulatedHelperOptions::fromScenario(nlohmann::json::parse(bad)), sim::SimulationError);
    }
}

TEST(SimulatedHelperOptions, AScenarioSetsUpTheHelperOfItsMac) {
    const auto scenario = sim::Scenario::fromText(
        R"({"profile": "laptop-two-fans", "load": {"points": [{"at": 0, "cpu": 0.2}]},
            "helper": {"version": "1.1.0", "status": "enabled"}})",
        "scenario outdated-helper");
    auto clock = std::make_shared<ManualClock>();
    sim::SimulatedMacStart machine;
    machine.mac = std::make_shared<sim::SimulatedMac>(sim::loadProfile("laptop-two-fans"),
                                                      clock, &scenario);
    machine.scenario = scenario;
    // With no explicit options, the helper's setup comes from the machine's scenario, as the 1.1.0
    // version read below shows.
    auto helper = sim::SimulatedHelper::startOn(machine, std::nullopt);
    EXPECT_TRUE(helper.daemon->isRunning());

    HelperClient client(*helper.xpc);
    client.connection->resume();
    auto version = client.version();
    ASSERT_TRUE(pumpUntil([&] { return version->arrived(); }));
    EXPECT_EQ(version->value, "1.1.0");
    auto write = client.setTarget(1, 1.0e9);
    ASSERT_TRUE(pumpUntil([&] { return write->arrived(); }));
    // A 1e9 target is clamped to fan 1's simulated maximum, and the write forces that fan on the
    // machine.
    EXPECT_EQ(write->value->first, machine.mac->fan(1).maximumRPM);
    EXPECT_TRUE(machine.mac->fan(1).forced);

    // Editing the stored scenario document changes what the next startOn reads.
    machine.scenario->document["helper"] = {{"latency", "slow"}};
    try {
        sim::SimulatedHelper::startOn(machine, std::nullopt);
        ADD_FAILURE() << "no error";
    } catch (const sim::SimulationError& e) {
        // The error names the scenario, the member's dotted path and the accepted range.
        EXPECT_EQ(std::string(e.what()),
                  "scenario outdated-helper: scenario member \"helper.latency\": expected seconds from 0 to 3600.0");
    }
}

}  // namespace
}  // namespace brevanto
