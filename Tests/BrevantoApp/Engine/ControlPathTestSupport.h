#pragma once
// Fixtures for the control path's tests: an engine whose driver talks to a
// daemon the test scripts (each fan write answered as the test says: echoed,
// with another RPM, with an error, or never), over a two-fan SMC, on manual
// clocks; and access to the engine's private control steps.
#include "EngineTestSupport.h"

#include "BrevantoShared/BrevantoXPCProtocol.h"
#include "Simulated/SimulatedServiceManagement.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brevanto {

// The engine's private control steps, for the tests.
struct ControlPathTestAccess {
    static QCoro::Task<void> controlTick(BrevantoEngine& engine, const FanProfile& profile,
                                         const SensorPoller::Snapshot& snapshot) {
        return engine.applyControlTick(profile, snapshot);
    }
    static QCoro::Task<void> manualTick(BrevantoEngine& engine) { return engine.applyManualTick(); }
    static QCoro::Task<void> pushTargets(BrevantoEngine& engine, BrevantoEngine::FanTargets targets) {
        return engine.pushTargets(std::move(targets));
    }
    static QCoro::Task<void> restoreAuto(BrevantoEngine& engine) { return engine.restoreAuto(); }
    static QCoro::Task<void> reopenSMC(BrevantoEngine& engine) { return engine.reopenSMCBridgeIfPossible(); }
    static void refreshFromTick(BrevantoEngine& engine) { engine.refreshHelperStateFromTick(); }
    // A refresh of the control path or of a lost connection waits for the driver.
    static bool refreshWaiting(const BrevantoEngine& engine) {
        return engine.isTickRefreshInFlight() || engine.lossRefreshInFlight_;
    }
    static void connectionLost(BrevantoEngine& engine) { engine.helperConnectionLost(); }
    static std::int64_t beginAttempt(BrevantoEngine& engine) { return engine.beginHelperStateAttempt(); }
    static void commit(BrevantoEngine& engine, const SMCDriverActor::HelperState& state, std::int64_t token) {
        engine.commitHelperState(state, token);
    }
};

namespace test {

// How the scripted daemon answers one fan write.
struct WriteAnswer {
    enum class Kind { echo, value, error, silent };
    Kind kind = Kind::echo;
    double value = 0;
    XPCError error{};

    static WriteAnswer echo() { return {}; }
    static WriteAnswer applied(double rpm) { return {Kind::value, rpm, {}}; }
    static WriteAnswer failing(XPCError e) { return {Kind::error, 0, std::move(e)}; }
    // Never answered: the driver's call times out.
    static WriteAnswer silent() { return {Kind::silent, 0, {}}; }
};

// What the scripted daemon answers; changed by the test between passes.
struct DaemonScript {
    std::mutex mutex;
    std::deque<WriteAnswer> writes;  // one per fan write, in order; none left: echoed
    bool writesSilent = false;       // none left: never answered
    std::optional<XPCError> restoreError;
    bool restoreSilent = false;
    bool heartbeatSilent = false;
    std::optional<std::string> version = "1.2.0";  // none: the version query is never answered

    // Heartbeats and fan writes go unanswered (or are answered again).
    void silence(bool heartbeats, bool fanWrites) {
        std::lock_guard lock(mutex);
        heartbeatSilent = heartbeats;
        writesSilent = fanWrites;
    }
    void queueWrites(std::initializer_list<WriteAnswer> answers) {
        std::lock_guard lock(mutex);
        writes.insert(writes.end(), answers.begin(), answers.end());
    }
};

// An error the daemon answers with, as the helper's own errors arrive.
inline XPCError daemonError(std::string description = "SMC refused the target") {
    return XPCError{"com.brevanto.SMCService", 4, std::move(description)};
}

inline FanStatus fanStatus(int id, double current, double minimum, double maximum, bool managed = false) {
    return FanStatus{id, current, minimum, maximum, 0.0, managed, true};
}

inline SensorPoller::Snapshot snapshotOf(std::vector<FanStatus> fans) {
    SensorPoller::Snapshot snapshot;
    snapshot.fans = std::move(fans);
    snapshot.smcAvailable = true;
    return snapshot;
}

// A linear curve over a 1200...6000 fan's whole range: at t °C the fraction is
// t / 4800, so the fan's target is 1200 + t RPM, exactly.
inline FanProfile linearTestProfile() {
    return FanProfile{Uuid::fromLiteral("0000000A-0000-0000-0000-00000000000A"),
                      "Linear",
                      ControlMode::adaptiveCurve,
                      0,
                      "max",
                      {CurvePoint::make(0, 0.0), CurvePoint::make(4800, 1.0)}};
}

// Drops the engine, then the driver. Tasks still waiting on the driver hold
// it (and its bridge over an SMC the test owns): time moves until they are
// answered or time out and the driver is gone.
inline void releaseEngineAndDriver(std::unique_ptr<BrevantoEngine>& engine, std::shared_ptr<SMCDriverActor>& driver,
                                   ManualClock& clock) {
    const std::weak_ptr<SMCDriverActor> gone = driver;
    engine.reset();
    driver.reset();
    for (int round = 0; round < 20 && !gone.expired(); ++round) {
        pumpUntil([&] { return gone.expired(); }, 50);
        clock.advance(std::chrono::seconds(1));
    }
    EXPECT_TRUE(gone.expired());
}

// One engine over a scripted daemon, a two-fan SMC (fan 0: 1200...6000 RPM,
// fan 1: 1000...5500 RPM) and manual clocks.
class ControlRig {
public:
    struct Options {
        bool withSMC = true;
        std::optional<FanProfile> initialProfile = FanProfile::appleAuto();
    };

    ControlRig() : ControlRig(Options{}) {}
    explicit ControlRig(Options options) {
        addTwoFans(smc);
        xpc->setResponder([script = script](const FakeCall& call) { answer(*script, call); });
        SMCDriverActor::Environment driverEnvironment;
        driverEnvironment.continuousClock = clocks.clocks().continuous;
        driverEnvironment.xpc = xpc;
        driverEnvironment.serviceManagement = serviceManagement;
        driverEnvironment.registerExitHook = [](void (*)()) {};
        smcOpens->store(options.withSMC);
        SMCDriverActor::BridgeFactory factory = [this, opens = smcOpens] {
            return opens->load() ? bridgeOver(smc) : std::shared_ptr<SMCKernelBridge>();
        };
        driver = std::make_shared<SMCDriverActor>(factory, driverEnvironment);
        BrevantoEngine::Environment environment;
        environment.clocks = clocks.clocks();
        environment.defaults = defaults;
        environment.heatDirectory = heatFolder.path();
        engine = std::make_unique<BrevantoEngine>(std::move(options.initialProfile), driver, environment);
        pumpBriefly();  // the connection-loss handler is in place
    }
    ~ControlRig() {
        // The engine's poller reads `smc` through its bridge, and a poller the
        // engine just made is still held by its first discovery, which runs
        // on after the engine is gone: it must be done before `smc` goes.
        const std::weak_ptr<SensorPoller> poller = engine ? engine->poller() : nullptr;
        releaseEngineAndDriver(engine, driver, clocks.continuous());
        pumpUntil([&] { return poller.expired(); });
        EXPECT_TRUE(poller.expired());
    }

    BrevantoEngine& operator*() { return *engine; }
    BrevantoEngine* operator->() { return engine.get(); }

    // The helper answers: a refresh commits `connected` (and the one version check runs).
    void connect() {
        engine->refreshHelperState();
        ASSERT_TRUE(pumpUntil([&] { return engine->helperState().isConnected(); }));
        ASSERT_TRUE(pumpUntil([&] { return xpc->callCount(helperVersionSelector) >= 1; }));
        pumpBriefly();
    }

    // The engine's fan map, as the apply step keeps it.
    void setFans(const std::vector<FanStatus>& list) {
        std::map<int, FanStatus> map;
        for (const FanStatus& fan : list) map.insert_or_assign(fan.id, fan);
        TrackedTestAccess::assign(engine->fans, std::move(map));
    }
    template <class Field, class Value>
    void set(Field& field, Value&& value) {
        TrackedTestAccess::assign(field, std::forward<Value>(value));
    }

    // One control tick over `fans`, after they were taken into the engine's fan
    // map as the loop's apply step does; awaited to its end (a silent write
    // needs `runWhileAdvancing`).
    void tick(const FanProfile& profile, const std::vector<FanStatus>& fans) {
        setFans(fans);
        const SensorPoller::Snapshot snapshot = snapshotOf(fans);
        EXPECT_TRUE(Running<void>(ControlPathTestAccess::controlTick(*engine, profile, snapshot)).finish());
    }
    void push(BrevantoEngine::FanTargets targets) {
        EXPECT_TRUE(Running<void>(ControlPathTestAccess::pushTargets(*engine, std::move(targets))).finish());
    }
    // Runs `task` while the clocks move in `step`s, as the loop's passes would,
    // until it ends; false when it did not end within `limit`. Each step first
    // gives the other threads a moment to answer.
    bool runWhileAdvancing(QCoro::Task<void>&& task, Duration step, Duration limit) {
        Running<void> running(std::move(task));
        for (Duration moved{0}; moved <= limit; moved += step) {
            if (pumpUntil([&] { return running.done(); }, 20)) return true;
            clocks.advance(step);
        }
        return running.finish();
    }

    // The fan writes the daemon received, in order: (fan, RPM sent).
    std::vector<std::pair<std::int64_t, double>> writes() const {
        std::vector<std::pair<std::int64_t, double>> found;
        for (std::size_t i = 0; i < xpc->callCount(); ++i) {
            const FakeCall call = xpc->call(i);
            if (call.selector == setTargetRPMSelector) found.emplace_back(call.fan, call.rpm);
        }
        return found;
    }
    // The captured log messages that contain `fragment`.
    std::vector<std::string> logged(std::string_view fragment) {
        std::vector<std::string> found;
        for (const std::string& message : logs.sink().messages()) {
            if (message.find(fragment) != std::string::npos) found.push_back(message);
        }
        return found;
    }
    std::size_t restores() const { return xpc->callCount(restoreAutomaticControlSelector); }
    std::size_t heartbeats() const { return xpc->callCount(heartbeatSelector); }

    ScopedLogCapture logs;  // first made, last gone
    ManualClocks clocks;
    TempDir heatFolder;
    FakeSMC smc;
    std::shared_ptr<RecordingDefaults> defaults = std::make_shared<RecordingDefaults>();
    std::shared_ptr<DaemonScript> script = std::make_shared<DaemonScript>();
    // Whether the SMC can be opened (at launch and by a reopen).
    std::shared_ptr<std::atomic<bool>> smcOpens = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<FakeXPC> xpc = std::make_shared<FakeXPC>();
    std::shared_ptr<sim::SimulatedServiceManagement> serviceManagement =
        std::make_shared<sim::SimulatedServiceManagement>();
    std::shared_ptr<SMCDriverActor> driver;
    std::unique_ptr<BrevantoEngine> engine;

private:
    static constexpr std::string_view setTargetRPMSelector = BrevantoXPCProtocol::setTargetRPMSelector;
    static constexpr std::string_view restoreAutomaticControlSelector =
        BrevantoXPCProtocol::restoreAutomaticControlSelector;
    static constexpr std::string_view heartbeatSelector = BrevantoXPCProtocol::heartbeatSelector;
    static constexpr std::string_view helperVersionSelector = BrevantoXPCProtocol::helperVersionSelector;

    static void answer(DaemonScript& script, const FakeCall& call) {
        std::unique_lock lock(script.mutex);
        if (call.targetReply) {
            WriteAnswer next = script.writesSilent ? WriteAnswer::silent() : WriteAnswer::echo();
            if (!script.writes.empty()) {
                next = script.writes.front();
                script.writes.pop_front();
            }
            lock.unlock();
            switch (next.kind) {
                case WriteAnswer::Kind::echo: call.targetReply(call.rpm, std::nullopt); break;
                case WriteAnswer::Kind::value: call.targetReply(next.value, std::nullopt); break;
                case WriteAnswer::Kind::error: call.targetReply(0, next.error); break;
                case WriteAnswer::Kind::silent: break;
            }
        } else if (call.errorReply) {
            const auto error = script.restoreError;
            const bool silent = script.restoreSilent;
            lock.unlock();
            if (!silent) call.errorReply(error);
        } else if (call.heartbeatReply) {
            const bool silent = script.heartbeatSilent;
            lock.unlock();
            if (!silent) call.heartbeatReply(100.0);
        } else if (call.versionReply) {
            const auto version = script.version;
            lock.unlock();
            if (version) call.versionReply(*version);
        }
    }
};

}  // namespace test
}  // namespace brevanto
