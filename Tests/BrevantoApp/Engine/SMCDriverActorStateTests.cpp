// The driver against the simulated helper: helper state, registration, the
// SMC it owns and fan writes.
#include "DriverTestSupport.h"

#include "BrevantoShared/HelperConstants.h"
#include "Platform/IOKit.h"
#include "Simulated/SimTestSupport.h"
#include "Simulated/SimulatedHelperDaemon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::errorAs;
using test::Running;
using HelperState = SMCDriverActor::HelperState;

// Two fans behind the daemon's privileged path; records what it writes.
class RecordingFans final : public sim::HelperDaemonBackend {
public:
    // Fan 0 spans 1200 to 6000 RPM and any other fan 1000 to 5500; the write tests expect clamping
    // to these bounds.
    int fanCount() override { return 2; }
    std::optional<Bounds> fanBounds(int fan) override {
        return fan == 0 ? Bounds{1200, 6000} : Bounds{1000, 5500};
    }
    // The mutex guards writes against written() reads from the test thread. Every write is
    // accepted and recorded as the fan and RPM the daemon passed.
    bool setFanTarget(int fan, double rpm) override {
        std::lock_guard lock(mutex);
        writes.emplace_back(fan, rpm);
        return true;
    }
    bool setFanAutomatic(int) override { return true; }
    // Counts restores, so tests can see that unregistering, bouncing or destroying the driver
    // handed the fans back.
    bool restoreAutomatic() override {
        ++restores;
        return true;
    }
    // Returns a copy taken under the lock, so the caller can inspect it while writes go on.
    std::vector<std::pair<int, double>> written() {
        std::lock_guard lock(mutex);
        return writes;
    }

    std::mutex mutex;
    std::vector<std::pair<int, double>> writes;
    std::atomic<int> restores{0};
};

// A simulated helper with its registration, a two-fan SMC and a driver over both.
class World {
public:
    // options set the simulated helper's status and faults. withSMC false leaves the bridge
    // factory empty, modelling no SMC. A non-null management replaces the helper's own service
    // management.
    explicit World(sim::SimulatedHelperOptions options = {}, bool withSMC = true,
                   std::shared_ptr<ServiceManagement> management = nullptr) {
        test::addTwoFans(smc);
        helper = sim::SimulatedHelper::start(fans, clock, std::move(options));
        SMCDriverActor::Environment environment;
        environment.continuousClock = clock;
        environment.xpc = helper.xpc;
        environment.serviceManagement = management ? management : helper.serviceManagement;
        // The exit hook is swallowed, so no test installs a process-exit handler.
        environment.registerExitHook = [](void (*)()) {};
        SMCDriverActor::BridgeFactory factory;
        // The factory captures this, so the world must outlive the driver; the destructor resets
        // the driver before the other members go.
        if (withSMC) factory = [this] { return test::bridgeOver(smc); };
        driver = std::make_unique<SMCDriverActor>(factory, environment);
        // Each dropped connection raises losses, which awaitLosses waits on.
        Running<void>(driver->setConnectionLossHandler([this] { ++losses; })).value();
    }
    ~World() { driver.reset(); }

    // Running drives the driver's call to completion, and value() yields its result.
    HelperState state() { return Running<HelperState>(driver->currentState()).value(); }
    // A refused handshake's connection is dropped when its invalidation notice
    // arrives; until then calls still go over it.
    bool awaitLosses(int n) { return test::pumpUntil([&] { return losses.load() >= n; }); }
    // Messages received by the daemon in total; tests wait on it so that the clock moves only once
    // a request is in flight.
    std::size_t daemonMessages() const { return helper.daemon->messagesReceived(); }

    test::FakeSMC smc;
    // The clock is shared by helper and driver, so advancing it fires the driver's waits and the
    // daemon's delayed replies.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<RecordingFans> fans = std::make_shared<RecordingFans>();
    sim::SimulatedHelper helper;
    std::atomic<int> losses{0};
    std::unique_ptr<SMCDriverActor> driver;
};

// Helper options with only the initial registration status set.
sim::SimulatedHelperOptions withStatus(SMAppServiceStatus status) {
    sim::SimulatedHelperOptions options;
    options.initialStatus = status;
    return options;
}

// Service management that answers a status outside the platform's four.
class OddStatus final : public ServiceManagement, public SMAppService {
public:
    // The aliasing constructor with an empty owner gives a pointer to this object that owns
    // nothing; it stays valid as long as the OddStatus object, which the test keeps alive.
    std::shared_ptr<SMAppService> daemonService(const std::string&) override {
        return std::shared_ptr<SMAppService>(std::shared_ptr<void>(), this);
    }
    void openSystemSettingsLoginItems() override {}
    // Seven is none of the enum's named statuses, and the table expects it to be read as not
    // registered.
    SMAppServiceStatus status() override { return static_cast<SMAppServiceStatus>(7); }
    void registerService() override {}
    // Unregistering completes at once with no error.
    void unregister(UnregisterCompletion completion) override { completion(std::nullopt); }
};

TEST(DriverHelperState, EveryStatusAndSMCCondition) {
    // Expected state text when the daemon never replies and the clock is moved past the wait.
    const std::string timedOut =
        "helper handshake failed: The operation couldn\u2019t be completed. (Brevanto.SMCDriverActor.DriverError error "
        "1.)";
    const std::string refused = "helper handshake failed: Couldn\u2019t communicate with a helper application.";
    struct Case {
        const char* name;
        std::function<std::unique_ptr<World>()> make;
        HelperState expected;
        double advanceSeconds = 0;  // the clock moves this much while the check waits
    };
    auto oddStatus = std::make_shared<OddStatus>();
    // Lists only a different plist name, which the table's "not found" case expects to read as not
    // registered.
    auto notBundled = std::make_shared<sim::SimulatedServiceManagement>(
        sim::SimulatedServiceManagementOptions{{"com.example.other.plist"}, false, true, {}, {}, {}});
    const Case cases[] = {
        {"no SMC", [] { return std::make_unique<World>(withStatus(SMAppServiceStatus::enabled), false); },
         HelperState::unavailable("cannot open AppleSMC")},
        {"enabled and answering", [] { return std::make_unique<World>(withStatus(SMAppServiceStatus::enabled)); },
         HelperState::connected()},
        {"requires approval, daemon not running",
         [] { return std::make_unique<World>(withStatus(SMAppServiceStatus::requiresApproval)); },
         HelperState::requiresApproval()},
        {"requires approval, daemon answering",
         [] {
             // Approval is still pending but the daemon is loaded and answers, and the table
             // expects connected.
             auto w = std::make_unique<World>(withStatus(SMAppServiceStatus::requiresApproval));
             w->helper.daemon->setLoaded(true);
             return w;
         },
         HelperState::connected()},
        {"not registered", [] { return std::make_unique<World>(withStatus(SMAppServiceStatus::notRegistered)); },
         HelperState::notRegistered()},
        {"not found", [&] { return std::make_unique<World>(sim::SimulatedHelperOptions{}, true, notBundled); },
         HelperState::notRegistered()},
        {"another status value",
         [&] {
             // The service management here is oddStatus, so its status seven takes the place of
             // the helper's own status.
             auto w = std::make_unique<World>(withStatus(SMAppServiceStatus::notRegistered), true, oddStatus);
             return w;
         },
         HelperState::notRegistered()},
        {"enabled, daemon never answers",
         [] {
             auto options = withStatus(SMAppServiceStatus::enabled);
             // The daemon receives the handshake but never replies, so only advancing the clock
             // ends the wait.
             options.faults.noReply = true;
             return std::make_unique<World>(options);
         },
         HelperState::unavailable(timedOut), 4.0},
        {"enabled, daemon refused by the signing requirement",
         [] {
             auto options = withStatus(SMAppServiceStatus::enabled);
             // The helper presents another identifier under the expected team, and the driver's
             // signing check refuses the connection.
             options.identity = CodeSigningIdentity{true, "com.example.impostor", HelperConstants::teamID()};
             return std::make_unique<World>(options);
         },
         HelperState::unavailable(refused)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case captures its own log, so the checks below see only that case's lines.
        ScopedLogCapture log;
        auto world = c.make();
        // The state check starts before the clock moves, so in a timeout case it is already
        // waiting on the daemon.
        Running<HelperState> state(world->driver->currentState());
        if (c.advanceSeconds > 0) {
            // Wait until the handshake reached the daemon, so the advance lands while the check is
            // waiting.
            ASSERT_TRUE(test::pumpUntil([&] { return world->daemonMessages() == 1; }));
            world->clock->advance(durationFromSeconds(c.advanceSeconds));
        }
        EXPECT_EQ(state.value(), c.expected);
        if (c.expected.isConnected()) {
            EXPECT_TRUE(log.sink().contains("helper handshake OK (XPC)"));
        }
        if (c.expected == HelperState::unavailable(timedOut)) {
            EXPECT_TRUE(log.sink().contains(timedOut));
        }
        if (c.expected == HelperState::unavailable("cannot open AppleSMC")) {
            // With no SMC the driver reports unavailable without opening any connection.
            EXPECT_EQ(world->helper.xpc->connectionsMade(), 0);
        }
    }
}

TEST(DriverRegistration, RegisterFromNotRegisteredConnects) {
    World world;
    EXPECT_EQ(world.state(), HelperState::notRegistered());
    // The first check's handshake connection is dropped first, so registering does not go over it.
    ASSERT_TRUE(world.awaitLosses(1));
    EXPECT_EQ(Running<HelperState>(world.driver->registerHelper()).value(), HelperState::connected());
    EXPECT_EQ(world.helper.serviceManagement->status(HelperConstants::daemonPlistName()),
              SMAppServiceStatus::enabled);
    // The version is the simulated daemon's answer, reached over the new connection.
    EXPECT_EQ(Running<std::string>(world.driver->daemonVersion()).value(), "1.2.0");
}

TEST(DriverRegistration, ApprovalIsGivenInLoginItems) {
    sim::SimulatedHelperOptions options;
    // Registering leaves the service waiting for approval until login items are opened.
    options.approvalRequired = true;
    World world(options);
    EXPECT_EQ(Running<HelperState>(world.driver->registerHelper()).value(), HelperState::requiresApproval());
    ASSERT_TRUE(world.awaitLosses(1));
    Running<void>(world.driver->openLoginItemsSettings()).value();
    EXPECT_EQ(world.helper.serviceManagement->loginItemsOpenCount(), 1);
    // Opening login items grants the approval in the simulation, so the next check connects.
    EXPECT_EQ(world.state(), HelperState::connected());
}

TEST(DriverRegistration, AFailedRegistrationIsUnavailableWithoutAHandshake) {
    sim::SimulatedHelperOptions options;
    options.registrationFails = true;
    World world(options);
    ScopedLogCapture log;
    EXPECT_EQ(Running<HelperState>(world.driver->registerHelper()).value(),
              HelperState::unavailable("register failed: Operation not permitted"));
    EXPECT_TRUE(log.sink().contains("SMAppService register failed: Operation not permitted"));
    // No connection is attempted after a failed register.
    EXPECT_EQ(world.helper.xpc->connectionsMade(), 0);
}

TEST(DriverRegistration, AnExistingRegistrationIsNotRegisteredAgain) {
    // For an enabled or pending registration, registerHelper only reads the status and calls
    // register zero times.
    for (const auto status : {SMAppServiceStatus::enabled, SMAppServiceStatus::requiresApproval}) {
        World world(withStatus(status));
        const auto state = Running<HelperState>(world.driver->registerHelper()).value();
        EXPECT_EQ(state, status == SMAppServiceStatus::enabled ? HelperState::connected()
                                                                : HelperState::requiresApproval());
        EXPECT_EQ(world.helper.serviceManagement->registerCount(), 0);
    }
}

TEST(DriverRegistration, UnregisterRestoresDisconnectsAndUnregisters) {
    World world(withStatus(SMAppServiceStatus::enabled));
    ASSERT_EQ(world.state(), HelperState::connected());
    EXPECT_EQ(Running<HelperState>(world.driver->unregisterHelper()).value(), HelperState::notRegistered());
    // The fans are handed back once, and the daemon stops.
    EXPECT_EQ(world.fans->restores.load(), 1);
    EXPECT_FALSE(world.helper.daemon->isRunning());

    // A failed unregistration is logged; the state follows what is still registered.
    World stuck(withStatus(SMAppServiceStatus::enabled));
    // Unregistration fails, so the service stays enabled and the state reported afterwards is
    // connected.
    stuck.helper.serviceManagement->setUnregistrationFailure(
        PlatformError("SMAppServiceErrorDomain", 1, "Operation not permitted"));
    ScopedLogCapture log;
    EXPECT_EQ(Running<HelperState>(stuck.driver->unregisterHelper()).value(), HelperState::connected());
    EXPECT_TRUE(log.sink().contains("SMAppService unregister failed: Operation not permitted"));
}

TEST(DriverRegistration, BounceAnswersWhatRegisteringAnswersWhateverUnregisteringDid) {
    {
        World world(withStatus(SMAppServiceStatus::enabled));
        ASSERT_EQ(world.state(), HelperState::connected());
        // Bouncing unregisters and registers again, which launches the daemon once more and
        // restores the fans once before it goes.
        const auto launches = world.helper.daemon->launchCount();
        EXPECT_EQ(Running<HelperState>(world.driver->bounceHelper()).value(), HelperState::connected());
        EXPECT_EQ(world.fans->restores.load(), 1);
        EXPECT_EQ(world.helper.daemon->launchCount(), launches + 1);
    }
    {
        // Unregistering fails: ignored and not logged; registering then finds it enabled.
        World world(withStatus(SMAppServiceStatus::enabled));
        world.helper.serviceManagement->setUnregistrationFailure(
            PlatformError("SMAppServiceErrorDomain", 1, "Operation not permitted"));
        ScopedLogCapture log;
        EXPECT_EQ(Running<HelperState>(world.driver->bounceHelper()).value(), HelperState::connected());
        EXPECT_FALSE(log.sink().contains("SMAppService unregister failed"));
    }
    {
        sim::SimulatedHelperOptions options = withStatus(SMAppServiceStatus::enabled);
        // Registration needs approval, so the bounce ends waiting for it.
        options.approvalRequired = true;
        World world(options);
        EXPECT_EQ(Running<HelperState>(world.driver->bounceHelper()).value(), HelperState::requiresApproval());
    }
}

TEST(DriverFanWrites, TargetsAreCheckedVettedAndClampedBeforeTheyAreSent) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::int64_t fan;
        double rpm;
        std::optional<double> sent;  // what reaches the daemon (and is answered as applied)
        long errorCode = 0;
        std::string message;
    };
    // 3000 passes; 500 is raised to fan 0's 1200; the huge value is lowered to fan 1's 5500; fans
    // -1 and 2 are refused with 1002; negative, NaN and infinite speeds are refused with 1001.
    const Case cases[] = {
        {0, 3000, 3000.0, 0, ""},
        {0, 500, 1200.0, 0, ""},
        {1, 9223372036854775807.0, 5500.0, 0, ""},
        {-1, 3000, std::nullopt, 1002, "fan index -1 out of range"},
        {2, 3000, std::nullopt, 1002, "fan index 2 out of range"},
        {0, -5, std::nullopt, 1001, "rejected: non-finite or negative RPM -5.0"},
        {0, nan, std::nullopt, 1001, "rejected: non-finite or negative RPM nan"},
        {1, inf, std::nullopt, 1001, "rejected: non-finite or negative RPM inf"},
    };
    World world(withStatus(SMAppServiceStatus::enabled));
    ASSERT_EQ(world.state(), HelperState::connected());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fan) + " at " + std::to_string(c.rpm));
        // Counting before each case shows that a case adds exactly one write or none.
        const auto before = world.fans->written().size();
        Running<double> write(world.driver->setTargetRPM(c.fan, c.rpm));
        if (c.sent) {
            EXPECT_EQ(write.value(), *c.sent);
            ASSERT_EQ(world.fans->written().size(), before + 1);
            EXPECT_EQ(world.fans->written().back(), std::make_pair(static_cast<int>(c.fan), *c.sent));
        } else {
            EXPECT_EQ(errorAs<PlatformError>(write.error()),
                      PlatformError("com.brevanto.driver", c.errorCode, c.message));
            EXPECT_EQ(world.fans->written().size(), before);
        }
    }
    // Only the three accepted cases became messages; every refused one stopped in the driver.
    EXPECT_EQ(world.helper.daemon->messagesReceived(BrevantoXPCProtocol::setTargetRPMSelector), 3u);
}

// A write before any state check still knows the fans: the count is not
// fixed at zero for the rest of the run.
TEST(DriverFanWrites, AWriteBeforeTheFirstStateCheckReachesTheHelper) {
    World world(withStatus(SMAppServiceStatus::enabled));
    // No state check ran first, yet fan 1 is accepted and fan 2 refused, so the write itself
    // learned the two fans.
    EXPECT_EQ(Running<double>(world.driver->setTargetRPM(1, 3000)).value(), 3000.0);
    EXPECT_EQ(errorAs<PlatformError>(Running<double>(world.driver->setTargetRPM(2, 3000)).error()),
              PlatformError("com.brevanto.driver", 1002, "fan index 2 out of range"));
    EXPECT_EQ(world.fans->written(), (std::vector<std::pair<int, double>>{{1, 3000.0}}));
}

TEST(DriverFanWrites, WithUnreadableBoundsAFiniteRequestStillReachesTheHelper) {
    World world(withStatus(SMAppServiceStatus::enabled));
    ASSERT_EQ(world.state(), HelperState::connected());
    // Reads of fan 1's maximum fail in the fake SMC, so the driver cannot read bounds for that
    // fan.
    world.smc.setFault("F1Mx", test::FakeSMC::Fault::read(0x85));
    // The daemon holds it within the fan's range and answers what it applied.
    EXPECT_EQ(Running<double>(world.driver->setTargetRPM(1, 3000)).value(), 3000.0);
    EXPECT_EQ(Running<double>(world.driver->setTargetRPM(1, 9000)).value(), 5500.0);
    EXPECT_EQ(world.fans->written(), (std::vector<std::pair<int, double>>{{1, 3000.0}, {1, 5500.0}}));

    // A request that is no speed at all is still refused, and nothing is sent.
    EXPECT_EQ(errorAs<PlatformError>(Running<double>(world.driver->setTargetRPM(1, -5)).error()),
              PlatformError("com.brevanto.driver", 1001, "rejected: non-finite or negative RPM -5.0"));
    EXPECT_EQ(errorAs<PlatformError>(
                  Running<double>(world.driver->setTargetRPM(1, std::numeric_limits<double>::infinity())).error()),
              PlatformError("com.brevanto.driver", 1001, "rejected: non-finite or negative RPM inf"));
    // Only the two finite requests became messages.
    EXPECT_EQ(world.helper.daemon->messagesReceived(BrevantoXPCProtocol::setTargetRPMSelector), 2u);
}

TEST(DriverFanWrites, TheDaemonsErrorReachesTheCallerUnchanged) {
    World world(withStatus(SMAppServiceStatus::enabled));
    ASSERT_EQ(world.state(), HelperState::connected());
    // Every daemon call now answers this error. Both the write and the restore surface it with its
    // domain, code and text intact.
    world.helper.daemon->setErrorReply(XPCError{"com.brevanto.SMCService", 4, "SMC write failed"});
    EXPECT_EQ(errorAs<PlatformError>(Running<double>(world.driver->setTargetRPM(0, 3000)).error()),
              PlatformError("com.brevanto.SMCService", 4, "SMC write failed"));
    EXPECT_EQ(errorAs<PlatformError>(Running<void>(world.driver->restoreAuto()).error()),
              PlatformError("com.brevanto.SMCService", 4, "SMC write failed"));
}

TEST(DriverSMC, LaunchAndReopenAreLoggedAndAReopenReadsTheFansAgain) {
    ScopedLogCapture log;
    test::FakeSMC smc;
    test::addTwoFans(smc);
    auto clock = std::make_shared<ManualClock>();
    auto helper = sim::SimulatedHelper::start(std::make_shared<RecordingFans>(), clock,
                                              withStatus(SMAppServiceStatus::enabled));
    std::atomic<int> opens{0};
    // Bridge opens fail until available is set, and opens counts calls to the factory.
    std::atomic<bool> available{false};
    // Clock, XPC, the helper's service management, and an exit hook that does nothing.
    SMCDriverActor::Environment environment{clock, helper.xpc, helper.serviceManagement, [](void (*)()) {}};
    auto driver = std::make_unique<SMCDriverActor>(
        [&]() -> std::shared_ptr<SMCKernelBridge> {
            ++opens;
            return available ? test::bridgeOver(smc) : nullptr;
        },
        environment);
    // The open at launch failed, so no bridge is shared.
    EXPECT_EQ(driver->sharedBridge(), nullptr);
    EXPECT_TRUE(log.sink().contains("SMC unavailable at launch \u2014 initial AppleSMC open failed (see the prior log "
                                    "line, if any, for the IOKit reason); the tick-driven reopen will retry on a "
                                    "debounce while unavailable"));

    // Without a fan reader the fan count is fixed at 0.
    EXPECT_EQ(errorAs<PlatformError>(Running<double>(driver->setTargetRPM(0, 3000)).error())->code(), 1002);

    // A reopen while still unavailable calls the factory again and answers null.
    EXPECT_EQ(Running<std::shared_ptr<SMCKernelBridge>>(driver->reopenBridgeIfNeeded()).value(), nullptr);
    EXPECT_TRUE(log.sink().contains("SMC bridge reopen attempt failed \u2014 still unavailable, will retry"));

    available = true;
    // The factory now succeeds, so this third call returns an open bridge.
    const auto reopened = Running<std::shared_ptr<SMCKernelBridge>>(driver->reopenBridgeIfNeeded()).value();
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(log.sink().contains(
        "SMC read connection reopened \u2014 a competing fan-control app likely released AppleSMC"));
    // After the reopen the fans are read again, so fan 0 is accepted.
    EXPECT_EQ(Running<double>(driver->setTargetRPM(0, 3000)).value(), 3000.0);
    // An open bridge is answered as it is; the launch bridge stays none.
    EXPECT_EQ(Running<std::shared_ptr<SMCKernelBridge>>(driver->reopenBridgeIfNeeded()).value(), reopened);
    // Calls: launch, the failed reopen, the successful reopen. The last reopen reused the open
    // bridge without calling the factory.
    EXPECT_EQ(opens.load(), 3);
    EXPECT_EQ(driver->sharedBridge(), nullptr);
    driver.reset();

    log.sink().clear();
    // The factory succeeds at once, so the launch open succeeds.
    SMCDriverActor opened([&] { return test::bridgeOver(smc); }, environment);
    EXPECT_NE(opened.sharedBridge(), nullptr);
    EXPECT_TRUE(log.sink().contains("SMC read connection opened at launch (direct, in-process, unprivileged)"));
}

TEST(DriverSMC, OpeningTheRealBridgeLogsWhyItFailed) {
    ScopedLogCapture log;
    // A fake IOKit service layer without the SMC service makes the real open path fail. It is
    // removed before the log is inspected, so later tests see no fake.
    auto smc = std::make_shared<test::FakeSMC>();
    smc->setServicePresent(false);
    iokit::installServices(smc);
    EXPECT_EQ(SMCDriverActor::openRealBridge(), nullptr);
    iokit::installServices(nullptr);
    const auto records = log.sink().records();
    // The failure must be logged with this exact text, under the smc category, at error level.
    const auto found = std::find_if(records.begin(), records.end(), [](const LogRecord& r) {
        return r.message == "SMC bridge open attempt failed: serviceNotFound";
    });
    ASSERT_NE(found, records.end());
    EXPECT_EQ(found->category, "smc");
    EXPECT_EQ(found->level, LogLevel::error);
}

TEST(DriverOnTheSimulatedMac, AFanWriteMovesTheFanAndARestoreHandsItBack) {
    sim::test::Rig rig(sim::test::shippedProfile("laptop-two-fans"));
    auto helper = sim::SimulatedHelper::start(std::make_shared<sim::SimulatedMacFans>(rig.mac), rig.clock,
                                              withStatus(SMAppServiceStatus::enabled));
    SMCDriverActor::Environment environment{rig.clock, helper.xpc, helper.serviceManagement, [](void (*)()) {}};
    // The bridge runs over the simulated IOKit through the real transport, so reads reach the
    // simulated Mac.
    SMCDriverActor driver(
        [&] { return std::make_shared<SMCKernelBridge>(std::make_unique<IOKitSMCTransport>(*rig.iokit)); },
        environment);
    ASSERT_EQ(Running<HelperState>(driver.currentState()).value(), HelperState::connected());

    const sim::FanReading before = rig.mac->fan(0);
    ASSERT_FALSE(before.forced);
    // A Max/turbo target far above the fan's range is sent as its maximum.
    EXPECT_EQ(Running<double>(driver.setTargetRPM(0, 9223372036854775807.0)).value(), before.maximumRPM);
    const sim::FanReading forced = rig.mac->fan(0);
    EXPECT_TRUE(forced.forced);
    EXPECT_EQ(forced.targetRPM, before.maximumRPM);

    // Ten simulated seconds let the fan spin up; within 5 percent of its maximum counts as
    // reached.
    rig.clock->advance(10s);
    EXPECT_NEAR(rig.mac->fan(0).currentRPM, before.maximumRPM, 0.05 * before.maximumRPM);
    // The write to fan 0 leaves fan 1 alone.
    EXPECT_FALSE(rig.mac->fan(1).forced);

    Running<void>(driver.restoreAuto()).value();
    EXPECT_FALSE(rig.mac->fan(0).forced);
}

// ---- going away -------------------------------------------------------------------

// Destroying the driver while a call waits for the daemon, a hundred times: the
// daemon never answers, or answers with an error just as the driver goes (its
// clock moved from another thread meanwhile). Every caller resumes with an
// error, and nothing late touches the destroyed driver.
TEST(DriverLifetime, DestroyedWithACallPendingEveryCallerResumesWithAnError) {
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        // Odd rounds get an error reply that is delayed; even rounds get a daemon that never
        // replies.
        const bool slowError = round % 2 == 1;
        World world(withStatus(SMAppServiceStatus::enabled));
        ASSERT_EQ(world.state(), HelperState::connected());
        if (slowError) {
            // The reply is due one second of manual clock later, and it is an error.
            world.helper.daemon->setLatency(1.0);
            world.helper.daemon->setErrorReply(XPCError{"com.brevanto.SMCService", 4, "SMC write failed"});
        } else {
            world.helper.daemon->setNoReply(true);
        }
        const auto before = world.daemonMessages();
        Running<void> first(world.driver->restoreAuto());
        Running<void> second(world.driver->restoreAuto());
        // Both restores must be at the daemon before the driver goes, or they would not be
        // pending.
        ASSERT_TRUE(test::pumpUntil([&] { return world.daemonMessages() == before + 2; }));

        std::thread late;
        // Moving the clock from another thread during destruction makes the delayed error reply
        // race with teardown.
        if (slowError) late = std::thread([&] { world.clock->advance(1s); });
        world.driver.reset();
        if (late.joinable()) late.join();
        // Both callers resumed with an error, neither hanging nor reporting success.
        EXPECT_TRUE(first.error());
        EXPECT_TRUE(second.error());
    }
}

TEST(DriverLifetime, ADriverThatForcedAFanHandsItBackWhenDestroyed) {
    sim::test::Rig rig(sim::test::shippedProfile("laptop-two-fans"));
    auto helper = sim::SimulatedHelper::start(std::make_shared<sim::SimulatedMacFans>(rig.mac), rig.clock,
                                              withStatus(SMAppServiceStatus::enabled));
    SMCDriverActor::Environment environment{rig.clock, helper.xpc, helper.serviceManagement, [](void (*)()) {}};
    // Each driver in the loop opens its own bridge over the same simulated IOKit.
    auto openBridge = [&] { return std::make_shared<SMCKernelBridge>(std::make_unique<IOKitSMCTransport>(*rig.iokit)); };

    // Destroyed while a write waits on a slow daemon: the restore follows the
    // write, and the destructor waits for it (the clock moved from another thread).
    for (const bool writePending : {false, true}) {
        SCOPED_TRACE(writePending ? "write pending" : "write answered");
        auto driver = std::make_unique<SMCDriverActor>(openBridge, environment);
        ASSERT_EQ(Running<HelperState>(driver->currentState()).value(), HelperState::connected());
        std::optional<Running<double>> write;
        std::thread clockMover;
        if (writePending) {
            // A one-second latency keeps the write waiting when the driver is destroyed.
            helper.daemon->setLatency(1.0);
            const auto before = helper.daemon->messagesReceived();
            write.emplace(driver->setTargetRPM(0, 4000));
            ASSERT_TRUE(test::pumpUntil([&] { return helper.daemon->messagesReceived() == before + 1; }));
            // Restores counted so far. The mover waits for the destructor's restore to reach the
            // daemon, then advances the clock so both delayed replies arrive.
            const auto restores = helper.daemon->messagesReceived(BrevantoXPCProtocol::restoreAutomaticControlSelector);
            clockMover = std::thread([&, restores] {
                while (helper.daemon->messagesReceived(BrevantoXPCProtocol::restoreAutomaticControlSelector) == restores) {
                    std::this_thread::yield();
                }
                rig.clock->advance(1s);
            });
        } else {
            EXPECT_EQ(Running<double>(driver->setTargetRPM(0, 4000)).value(), 4000.0);
            ASSERT_TRUE(rig.mac->fan(0).forced);
        }
        // In the pending case this returns only after the mover has advanced the clock.
        driver.reset();
        if (clockMover.joinable()) clockMover.join();
        EXPECT_FALSE(rig.mac->fan(0).forced);
        if (write) {
            // The pending write still completes with the 4000 it applied.
            EXPECT_EQ(write->value(), 4000.0);
        }
        // Handed back: the exit hook has nothing left to send.
        const auto messages = helper.daemon->messagesReceived();
        SMCDriverActor::exitSafety();
        // Pumping briefly lets any message the hook queued reach the daemon before the count.
        test::pumpBriefly();
        EXPECT_EQ(helper.daemon->messagesReceived(), messages);
        // Latency goes back to zero for the next round and for the idle driver.
        helper.daemon->setLatency(0);
    }

    // A driver that forced nothing sends nothing as it goes.
    auto idle = std::make_unique<SMCDriverActor>(openBridge, environment);
    ASSERT_EQ(Running<HelperState>(idle->currentState()).value(), HelperState::connected());
    const auto restores = helper.daemon->messagesReceived(BrevantoXPCProtocol::restoreAutomaticControlSelector);
    idle.reset();
    // The idle driver sent no restore as it was destroyed.
    EXPECT_EQ(helper.daemon->messagesReceived(BrevantoXPCProtocol::restoreAutomaticControlSelector), restores);
}

}  // namespace
}  // namespace brevanto
