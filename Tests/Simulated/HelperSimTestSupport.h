/*
 * Gives the simulated helper's tests both ends of the wire. RecordingFans is the daemon's fan
 * backend: it reports two fans with fixed bounds, keeps every target and automatic write in
 * vectors under its mutex, counts restores, and fails on demand through its atomic flags.
 * HelperClient opens a connection to the helper's mach service with the application's settings.
 * Each call method makes a shared Reply, sends one message through a proxy whose error handler
 * fails that Reply, and returns the Reply at once for the test to poll with arrived(). Connection
 * notices are counted in a shared Notices block.
 */
#pragma once
// Fixtures for the simulated helper's tests: fans behind the daemon's
// privileged path that record what is written, and a
// client connection to the helper's mach service.
//
#include "Platform/Foundation/Log.h"

#include "Support/RuntimeTestSupport.h"

#include "BrevantoShared/BrevantoXPCProtocol.h"
#include "BrevantoShared/HelperConstants.h"
#include "Simulated/SimulatedHelperDaemon.h"
#include "Simulated/SimulatedXPC.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace brevanto::test {


// Fan 0 from 1200 to 6000 RPM, fan 1 from 1000 to 5500 RPM.
class RecordingFans final : public sim::HelperDaemonBackend {
public:
    int fanCount() override { return 2; }
    std::optional<Bounds> fanBounds(int fan) override {
        // With unreadableBounds set, every fan's bounds are unreadable, whatever its index.
        if (unreadableBounds) return std::nullopt;
        return fan == 0 ? Bounds{1200, 6000} : Bounds{1000, 5500};
    }
    // The write is recorded before the refusal is decided, so with refuseWrites set written()
    // still shows the attempt while the daemon is told it failed.
    bool setFanTarget(int fan, double rpm) override {
        std::lock_guard lock(mutex);
        writes.emplace_back(fan, rpm);
        return !refuseWrites;
    }
    bool setFanAutomatic(int fan) override {
        std::lock_guard lock(mutex);
        automatic.push_back(fan);
        return true;
    }
    // Only counted, never added to writes; refuseWrites makes it report failure as well.
    bool restoreAutomatic() override {
        ++restores;
        return !refuseWrites;
    }
    // Returns a copy taken under the lock, so a test can inspect it while daemon threads keep
    // appending.
    std::vector<std::pair<int, double>> written() {
        std::lock_guard lock(mutex);
        return writes;
    }

    // Guards writes and automatic; restores and the two flags are atomics and take no lock.
    std::mutex mutex;
    std::vector<std::pair<int, double>> writes;
    std::vector<int> automatic;
    std::atomic<int> restores{0};
    std::atomic<bool> unreadableBounds{false};
    std::atomic<bool> refuseWrites{false};
};

// What came back for one message, and on which thread.
template <typename T>
struct Reply {
    // The lock is needed because set or fail runs on whatever thread delivers the callback, while
    // the test thread polls arrived().
    std::mutex mutex;
    std::optional<T> value;
    std::optional<PlatformError> error;
    // The thread that delivered the value or the error; stays null until one arrives.
    QThread* thread = nullptr;

    bool arrived() {
        std::lock_guard lock(mutex);
        return value.has_value() || error.has_value();
    }
    void set(T v) {
        std::lock_guard lock(mutex);
        value = std::move(v);
        thread = QThread::currentThread();
    }
    void fail(const PlatformError& e) {
        std::lock_guard lock(mutex);
        error = e;
        thread = QThread::currentThread();
    }
};

// A client of the helper's mach service, set up as the application sets its connection up.
struct HelperClient {
    // Defaults to the privileged options and the real protocol name; a test passes others to see
    // how the helper treats a different client or protocol.
    explicit HelperClient(XPCServices& xpc, std::uint64_t options = XPCConnectionOptions::privileged,
                          std::string protocol = std::string(BrevantoXPCProtocol::protocolName)) {
        connection = xpc.makeConnection(HelperConstants::machServiceName(), options);
        XPCInterface interface;
        interface.protocolName = std::move(protocol);
        connection->setRemoteObjectInterface(interface);
        connection->setCodeSigningRequirement(HelperConstants::daemonRequirement());
        // The handlers hold their own copy of the Notices pointer, so the counters stay valid if a
        // handler runs after this client is gone; notices already exists here because default
        // member initializers run before the constructor body.
        connection->setInvalidationHandler([notices = notices] {
            notices->invalidatedOn = QThread::currentThread();
            ++notices->invalidations;
        });
        connection->setInterruptionHandler([notices = notices] { ++notices->interruptions; });
    }
    ~HelperClient() {
        if (connection) connection->invalidate();
    }
    int invalidations() const { return notices->invalidations.load(); }
    int interruptions() const { return notices->interruptions.load(); }
    QThread* invalidatedOn() const { return notices->invalidatedOn.load(); }

    // A proxy whose errors land in `reply`; none when it does not conform.
    template <typename T>
    std::shared_ptr<BrevantoXPCProtocol> proxy(const std::shared_ptr<Reply<T>>& reply) {
        return std::dynamic_pointer_cast<BrevantoXPCProtocol>(
            connection->remoteObjectProxyWithErrorHandler([reply](const PlatformError& e) { reply->fail(e); }));
    }

    // When proxy() yields null, this and the other call methods send nothing, and their Reply
    // arrives only if the error handler fills it.
    std::shared_ptr<Reply<double>> heartbeat() {
        auto reply = std::make_shared<Reply<double>>();
        if (auto p = proxy(reply)) p->heartbeat([reply](double uptime) { reply->set(uptime); });
        return reply;
    }
    // A refusal the helper reports comes back as a value with its XPCError, while a failed
    // connection comes through fail() instead.
    std::shared_ptr<Reply<std::pair<double, std::optional<XPCError>>>> setTarget(std::int64_t fan, double rpm) {
        auto reply = std::make_shared<Reply<std::pair<double, std::optional<XPCError>>>>();
        if (auto p = proxy(reply)) {
            p->setTargetRPM(fan, rpm, [reply](double applied, std::optional<XPCError> e) { reply->set({applied, e}); });
        }
        return reply;
    }
    std::shared_ptr<Reply<std::optional<XPCError>>> restore() {
        auto reply = std::make_shared<Reply<std::optional<XPCError>>>();
        if (auto p = proxy(reply)) p->restoreAutomaticControl([reply](std::optional<XPCError> e) { reply->set(e); });
        return reply;
    }
    std::shared_ptr<Reply<std::string>> version() {
        auto reply = std::make_shared<Reply<std::string>>();
        if (auto p = proxy(reply)) p->helperVersion([reply](std::string v) { reply->set(std::move(v)); });
        return reply;
    }

    struct Notices {
        std::atomic<int> invalidations{0};
        std::atomic<int> interruptions{0};
        std::atomic<QThread*> invalidatedOn{nullptr};
    };
    std::shared_ptr<Notices> notices = std::make_shared<Notices>();
    std::shared_ptr<XPCConnection> connection;
};

}  // namespace brevanto::test
