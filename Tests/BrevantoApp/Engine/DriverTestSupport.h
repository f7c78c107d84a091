/*
 * Running wraps a driver task in a runner coroutine that records its value or exception into
 * shared state, and tests pump the event loop until that state says done. FakeXPC is the hub of
 * the fake daemon: each FakeConnection keeps its settings in a ConnectionRecord held by FakeXPC at
 * its index, and each FakeProxy turns a protocol message into a FakeCall carrying the reply
 * callbacks and hands it to FakeXPC::record. With a responder set, each recorded call is answered
 * on its connection's queue; without one, the test answers later through a copied FakeCall.
 * Invalidating a connection first fails its recorded calls, then runs its invalidation handler.
 */
#pragma once
// Fixtures for the driver actor's tests: an XPC backend whose daemon the test
// answers by hand (each reply when and how the test wants), a way to run a
// driver operation from the main thread while the manual clock is moved, and
// an SMC with two fans.
//
#include "Platform/Foundation/Log.h"

#include "Support/RuntimeTestSupport.h"

#include "BrevantoApp/Engine/SMCDriverActor.h"
#include "BrevantoSMC/IOKitSMCTransport.h"
#include "BrevantoSMC/SMCKernelBridge.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/XPC.h"
#include "Platform/XPCDispatchQueue.h"
#include "Support/FakeSMC.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brevanto::test {

using namespace std::chrono_literals;


// A driver operation started from the main thread, watched until it ends.
template <typename T>
class Running {
public:
    // The runner is kept as a member so its coroutine frame lives as long as this object, and it
    // holds its own pointer to State.
    explicit Running(QCoro::Task<T>&& task) : state_(std::make_shared<State>()) {
        runner_ = run(std::move(task), state_);
    }
    bool done() const { return state_->done; }
    // False when pumpUntil gives up before the runner has set done.
    bool finish() { return pumpUntil([this] { return done(); }); }
    // The value; fails the test when the operation threw.
    T value() {
        EXPECT_TRUE(finish());
        // An exception the operation threw is thrown again here, so the test fails on it. When T
        // is void, nothing is returned.
        if (state_->error) std::rethrow_exception(state_->error);
        if constexpr (!std::is_void_v<T>) return *state_->value;
    }
    std::exception_ptr error() {
        EXPECT_TRUE(finish());
        return state_->error;
    }

private:
    struct State {
        bool done = false;
        // When T is void there is no value to keep, so a placeholder bool lets one State serve
        // both cases.
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
        std::exception_ptr error;
    };
    // The task and state are taken by value, so the coroutine frame owns both. done is set last,
    // after value or error is stored, so once done() is true the result can be read.
    static QCoro::Task<void> run(QCoro::Task<T> task, std::shared_ptr<State> state) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                state->value = co_await std::move(task);
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }

    std::shared_ptr<State> state_;
    QCoro::Task<void> runner_;
};

// The exception inside `error` as E, or none.
template <typename E>
std::optional<E> errorAs(std::exception_ptr error) {
    // Throwing the pointer again and catching it as E gives a copy of the exception. A null
    // pointer, or an exception of another type, gives nullopt.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// ---- an XPC daemon answered by hand --------------------------------------------------

// One message the fake daemon received, with the means to answer it.
struct FakeCall {
    std::string selector;
    std::int64_t fan = 0;
    double rpm = 0;
    // This matches the record's position in FakeXPC's connection list, which is where its queue
    // and handlers are found.
    int connection = 0;  // index of the connection it went over
    // A proxy sets only the callback for the message it sent; the other callbacks stay empty.
    std::function<void(double, std::optional<XPCError>)> targetReply;
    std::function<void(std::optional<XPCError>)> errorReply;
    std::function<void(double)> heartbeatReply;
    std::function<void(std::string)> versionReply;
    XPCConnection::ErrorHandler onError;

    // Answers with a value fitting the message (the applied RPM, the uptime, the version).
    void reply(double value = 0, const std::string& version = "1.2.0") const {
        if (targetReply) targetReply(value, std::nullopt);
        if (errorReply) errorReply(std::nullopt);
        if (heartbeatReply) heartbeatReply(value);
        if (versionReply) versionReply(version);
    }
    void replyError(const XPCError& error) const {
        if (targetReply) targetReply(0, error);
        if (errorReply) errorReply(error);
    }
    // Runs the proxy's error handler, as the platform does when a connection breaks;
    // markInvalidated uses this.
    void fail(const PlatformError& error) const {
        if (onError) onError(error);
    }
};

// Connections hold the fake through shared_from_this, so FakeXPC must already be owned by a
// shared_ptr before makeConnection is called.
class FakeXPC final : public XPCServices, public std::enable_shared_from_this<FakeXPC> {
public:
    struct ConnectionRecord {
        std::string name;
        std::uint64_t options = 0;
        XPCInterface interface;
        std::string requirement;
        XPCConnection::Handler invalidationHandler;
        XPCConnection::Handler interruptionHandler;
        bool resumed = false;
        int invalidations = 0;
        // Each connection gets its own queue, where responder answers, failures and the
        // invalidation handler all run.
        std::shared_ptr<XPCDispatchQueue> queue = XPCDispatchQueue::create();
    };

    // Answers each message as it arrives (on the connection's queue) when set;
    // unset, messages wait for the test.
    void setResponder(std::function<void(const FakeCall&)> responder) {
        std::lock_guard lock(mutex_);
        responder_ = std::move(responder);
    }
    // Whether proxies conform to the protocol.
    void setConforming(bool conforming) {
        std::lock_guard lock(mutex_);
        conforming_ = conforming;
    }

    std::shared_ptr<XPCConnection> makeConnection(const std::string& name, std::uint64_t options) override;

    int connectionCount() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(connections_.size());
    }
    // Returns a copy, so the caller reads it without holding the lock. at() throws on a bad index.
    ConnectionRecord connection(int index) const {
        std::lock_guard lock(mutex_);
        return *connections_.at(static_cast<std::size_t>(index));
    }
    std::size_t callCount() const {
        std::lock_guard lock(mutex_);
        return calls_.size();
    }
    std::size_t callCount(std::string_view selector) const {
        std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const auto& c : calls_) n += c.selector == selector ? 1 : 0;
        return n;
    }
    // The copy includes the reply callbacks, so a test can answer a recorded message at any later
    // time.
    FakeCall call(std::size_t index) const {
        std::lock_guard lock(mutex_);
        return calls_.at(index);
    }
    FakeCall lastCall() const {
        std::lock_guard lock(mutex_);
        return calls_.back();
    }
    bool waitForCalls(std::size_t n) const {
        return pumpUntil([&] { return callCount() >= n; });
    }

    // Runs a connection's handler from another thread, as its queue would.
    void interrupt(int index) { runHandler(index, false); }
    // The handler runs on a fresh thread that is joined, so this returns only after the handler
    // has finished.
    void invalidateFromPeer(int index) { runHandler(index, true); }

    // Called by the fake connection.
    void record(FakeCall call);
    void markInvalidated(int index);
    void setHandler(int index, bool invalidation, XPCConnection::Handler handler) {
        std::lock_guard lock(mutex_);
        auto& c = *connections_.at(static_cast<std::size_t>(index));
        (invalidation ? c.invalidationHandler : c.interruptionHandler) = std::move(handler);
    }
    // change runs under the non-recursive mutex, so it must not call back into FakeXPC.
    template <typename F>
    void edit(int index, F&& change) {
        std::lock_guard lock(mutex_);
        change(*connections_.at(static_cast<std::size_t>(index)));
    }
    bool conforming() const {
        std::lock_guard lock(mutex_);
        return conforming_;
    }

private:
    // The handler is copied under the lock but run after it is released, so the handler may call
    // back into FakeXPC.
    void runHandler(int index, bool invalidation) {
        XPCConnection::Handler handler;
        {
            std::lock_guard lock(mutex_);
            const auto& c = *connections_.at(static_cast<std::size_t>(index));
            handler = invalidation ? c.invalidationHandler : c.interruptionHandler;
        }
        if (handler) std::thread(handler).join();
    }

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<ConnectionRecord>> connections_;
    std::vector<FakeCall> calls_;
    std::function<void(const FakeCall&)> responder_;
    bool conforming_ = true;
};

namespace detail {

// Each message becomes a FakeCall built by base, is given its reply callback, and is passed to the
// owner's record.
class FakeProxy final : public XPCRemoteProxy, public BrevantoXPCProtocol {
public:
    FakeProxy(std::shared_ptr<FakeXPC> owner, int connection, XPCConnection::ErrorHandler onError)
        : owner_(std::move(owner)), connection_(connection), onError_(std::move(onError)) {}

    void setTargetRPM(std::int64_t fan, double rpm, SetTargetRPMReply reply) override {
        FakeCall c = base(setTargetRPMSelector);
        c.fan = fan;
        c.rpm = rpm;
        c.targetReply = std::move(reply);
        owner_->record(std::move(c));
    }
    void setManualControl(std::int64_t fan, bool, ErrorReply reply) override {
        FakeCall c = base(setManualControlSelector);
        c.fan = fan;
        c.errorReply = std::move(reply);
        owner_->record(std::move(c));
    }
    void restoreAutomaticControl(ErrorReply reply) override {
        FakeCall c = base(restoreAutomaticControlSelector);
        c.errorReply = std::move(reply);
        owner_->record(std::move(c));
    }
    void heartbeat(HeartbeatReply reply) override {
        FakeCall c = base(heartbeatSelector);
        c.heartbeatReply = std::move(reply);
        owner_->record(std::move(c));
    }
    void helperVersion(VersionReply reply) override {
        FakeCall c = base(helperVersionSelector);
        c.versionReply = std::move(reply);
        owner_->record(std::move(c));
    }

private:
    // Stamps the connection index and the proxy's error handler, which markInvalidated later uses
    // to fail the call.
    FakeCall base(std::string_view selector) const {
        FakeCall c;
        c.selector = std::string(selector);
        c.connection = connection_;
        c.onError = onError_;
        return c;
    }
    std::shared_ptr<FakeXPC> owner_;
    int connection_;
    XPCConnection::ErrorHandler onError_;
};

// Holds only its name and options itself; every setting it receives is written into the owner's
// record at its index.
class FakeConnection final : public XPCConnection {
public:
    FakeConnection(std::shared_ptr<FakeXPC> owner, int index, std::string name, std::uint64_t options)
        : owner_(std::move(owner)), index_(index), name_(std::move(name)), options_(options) {}

    const std::string& serviceName() const override { return name_; }
    std::uint64_t options() const override { return options_; }
    void setRemoteObjectInterface(XPCInterface interface) override {
        owner_->edit(index_, [&](FakeXPC::ConnectionRecord& c) { c.interface = std::move(interface); });
    }
    void setCodeSigningRequirement(std::string requirement) override {
        owner_->edit(index_, [&](FakeXPC::ConnectionRecord& c) { c.requirement = std::move(requirement); });
    }
    void setInvalidationHandler(Handler handler) override { owner_->setHandler(index_, true, std::move(handler)); }
    void setInterruptionHandler(Handler handler) override { owner_->setHandler(index_, false, std::move(handler)); }
    void resume() override {
        owner_->edit(index_, [](FakeXPC::ConnectionRecord& c) { c.resumed = true; });
    }
    void invalidate() override { owner_->markInvalidated(index_); }
    std::shared_ptr<XPCRemoteProxy> remoteObjectProxyWithErrorHandler(ErrorHandler errorHandler) override {
        // Not conforming gives a plain proxy that is not a BrevantoXPCProtocol, so the driver
        // cannot send protocol messages through it.
        if (!owner_->conforming()) return std::make_shared<XPCRemoteProxy>();
        return std::make_shared<FakeProxy>(owner_, index_, std::move(errorHandler));
    }

private:
    std::shared_ptr<FakeXPC> owner_;
    int index_;
    std::string name_;
    std::uint64_t options_;
};

}  // namespace detail

// The index is taken under the same lock as the push, so connections made at the same time still
// get distinct indices.
inline std::shared_ptr<XPCConnection> FakeXPC::makeConnection(const std::string& name, std::uint64_t options) {
    int index = 0;
    {
        std::lock_guard lock(mutex_);
        auto record = std::make_shared<ConnectionRecord>();
        record->name = name;
        record->options = options;
        connections_.push_back(record);
        index = static_cast<int>(connections_.size()) - 1;
    }
    return std::make_shared<detail::FakeConnection>(shared_from_this(), index, name, options);
}

// The call is stored before any answer, so counts include it at once. The responder runs later on
// the queue, outside the lock, so it may query FakeXPC.
inline void FakeXPC::record(FakeCall call) {
    std::function<void(const FakeCall&)> responder;
    std::shared_ptr<XPCDispatchQueue> queue;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
        responder = responder_;
        queue = connections_.at(static_cast<std::size_t>(call.connection))->queue;
    }
    if (responder) queue->async([responder, call] { responder(call); });
}

// As the platform does: the calls still due on the connection fail, then the
// invalidation handler runs, on the connection's queue.
inline void FakeXPC::markInvalidated(int index) {
    std::vector<FakeCall> due;
    XPCConnection::Handler handler;
    std::shared_ptr<XPCDispatchQueue> queue;
    {
        std::lock_guard lock(mutex_);
        auto& c = *connections_.at(static_cast<std::size_t>(index));
        // Only the first invalidation acts. For example, a second invalidate finds invalidations
        // at 1, raises it to 2 and returns.
        if (c.invalidations++ > 0) return;
        handler = c.invalidationHandler;
        queue = c.queue;
        // Every call recorded on this connection is collected, whether or not it was already
        // answered.
        for (const auto& call : calls_) {
            if (call.connection == index) due.push_back(call);
        }
    }
    for (const auto& call : due) queue->async([call] { call.fail(PlatformErrorTexts::xpcConnectionInvalid()); });
    // The handler is queued after the failures on the same queue.
    if (handler) queue->async(handler);
}

// ---- an SMC with two fans ------------------------------------------------------------------

// FNum 2; fan 0 from 1200 to 6000 RPM, fan 1 from 1000 to 5500 RPM.
inline void addTwoFans(FakeSMC& smc) {
    // Fan 0's keys are fpe2 and fan 1's are flt, so both encodings are read. The readings are 1800
    // for fan 0 and 1500 for fan 1.
    smc.addKey("FNum", "ui8 ", FakeSMC::ui8(2));
    smc.addKey("F0Ac", "fpe2", FakeSMC::fpe2(1800));
    smc.addKey("F0Mn", "fpe2", FakeSMC::fpe2(1200));
    smc.addKey("F0Mx", "fpe2", FakeSMC::fpe2(6000));
    smc.addKey("F1Ac", "flt ", FakeSMC::flt(1500));
    smc.addKey("F1Mn", "flt ", FakeSMC::flt(1000));
    smc.addKey("F1Mx", "flt ", FakeSMC::flt(5500));
}

// The bridge reads the given FakeSMC, so that SMC must outlive the bridge and everything that
// holds it.
inline std::shared_ptr<SMCKernelBridge> bridgeOver(FakeSMC& smc) {
    return std::make_shared<SMCKernelBridge>(std::make_unique<IOKitSMCTransport>(smc));
}

}  // namespace brevanto::test
