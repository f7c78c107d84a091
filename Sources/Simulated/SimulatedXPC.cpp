/*
 * Simulates XPC connections to in-process mach services for the simulated Mac. Each connection
 * handle and the channels of its proxies share one Core, which keeps messages held until resume,
 * reaches the service on the first message sent after resume, and maps each outstanding message id
 * to its reply and error handlers. Replies come back through a weak reference to the Core and are
 * matched by id; invalidation or an ended service instance fails the entries still waiting.
 * SimulatedXPCServices keeps the registered services, the proxy factories and weak references to
 * every Core, so it can tell them when a service instance ends. BrevantoProxy turns each protocol
 * call into a message and reads the reply values back by position.
 */
#include "Simulated/SimulatedXPC.h"

#include "Platform/PlatformError.h"

#include <algorithm>
#include <utility>

namespace brevanto::sim {

// The state of one connection, shared by its handle, its proxies' channels and
// the replies in flight. Every handler and reply runs on its queue.
class SimulatedXPCServices::Core : public std::enable_shared_from_this<Core> {
public:
    using ReplyHandler = std::function<void(std::vector<XPCValue>)>;
    using ErrorHandler = XPCConnection::ErrorHandler;

    // Every reply, error handler and connection handler of this connection is posted to the queue
    // created here.
    Core(std::weak_ptr<SimulatedXPCServices> runtime, std::string name, std::uint64_t options)
        : runtime_(std::move(runtime)), name_(std::move(name)), options_(options), queue_(XPCDispatchQueue::create()) {}

    const std::string& name() const { return name_; }
    std::uint64_t options() const { return options_; }

    void setInterface(XPCInterface interface) {
        std::lock_guard lock(mutex_);
        interface_ = std::move(interface);
    }
    void setRequirement(std::string requirement) {
        std::lock_guard lock(mutex_);
        requirement_ = std::move(requirement);
    }
    void setInvalidationHandler(XPCConnection::Handler handler) {
        std::lock_guard lock(mutex_);
        invalidationHandler_ = std::move(handler);
    }
    void setInterruptionHandler(XPCConnection::Handler handler) {
        std::lock_guard lock(mutex_);
        interruptionHandler_ = std::move(handler);
    }

    // resumed_ is set before the held messages are re-sent, so send handles them normally instead
    // of holding them again. They are swapped out under the lock and sent after it is released,
    // because send takes mutex_ itself. A second resume does nothing.
    void resume() {
        std::vector<Held> held;
        {
            std::lock_guard lock(mutex_);
            if (resumed_) return;
            resumed_ = true;
            held.swap(held_);
        }
        for (auto& h : held) send(std::move(h.message), std::move(h.onReply), std::move(h.onError));
    }

    std::shared_ptr<XPCRemoteProxy> proxy(ErrorHandler onError);

    void send(XPCMessage message, ReplyHandler onReply, ErrorHandler onError) {
        std::shared_ptr<SimulatedXPCService> service;
        std::uint64_t instance = 0;
        std::uint64_t id = 0;
        {
            std::unique_lock lock(mutex_);
            if (invalid_) {
                // Even on an already invalid connection, the error is posted to the queue rather
                // than called directly, so onError never runs on the sender's thread.
                queue_->async([onError] {
                    if (onError) onError(PlatformErrorTexts::xpcConnectionInvalid());
                });
                return;
            }
            if (!resumed_) {
                held_.push_back({std::move(message), std::move(onReply), std::move(onError)});
                return;
            }
            std::optional<PlatformError> refusal;
            service = reachLocked(refusal);
            // A refused message is still recorded (tagged instance 0) so that invalidateLocked
            // fails it together with everything else. It gets the refusal reason when reachLocked
            // gave one (a code-signing failure) and xpcConnectionInvalid otherwise.
            if (!service) {
                outstanding_.emplace(nextId_++, Outstanding{std::move(onReply), std::move(onError), 0});
                invalidateLocked(lock, refusal.value_or(PlatformErrorTexts::xpcConnectionInvalid()), true);
                return;
            }
            // reachLocked has set instance_ whenever it returned a service.
            instance = *instance_;
            id = nextId_++;
            outstanding_.emplace(id, Outstanding{std::move(onReply), std::move(onError), instance});
        }
        // deliver is called outside the lock because complete, which the sink calls, takes mutex_.
        // The weak capture drops any reply that arrives after the Core is gone.
        service->deliver(instance, std::move(message),
                         [weak = weak_from_this(), id](std::vector<XPCValue> values) {
                             if (auto core = weak.lock()) core->complete(id, std::move(values));
                         });
    }

    void invalidate(bool runHandler) {
        std::unique_lock lock(mutex_);
        invalidateLocked(lock, PlatformErrorTexts::xpcConnectionInvalid(), runHandler);
    }

    // Instance `instance` of this connection's service has ended.
    void instanceEnded(std::uint64_t instance, bool notify) {
        std::vector<ErrorHandler> failed;
        XPCConnection::Handler interruption;
        {
            std::lock_guard lock(mutex_);
            // Reports for an instance other than the current one are ignored. For example, if the
            // connection has already reached instance 3, a late report that instance 2 ended
            // changes nothing.
            if (invalid_ || !instance_ || *instance_ != instance) return;
            // With instance_ cleared, the next send goes through reachLocked again and so reaches
            // the service's next instance.
            instance_.reset();
            // Without notification, the outstanding entries stay in the map unanswered, because an
            // ended instance never replies.
            if (!notify) return;
            for (auto it = outstanding_.begin(); it != outstanding_.end();) {
                if (it->second.instance == instance) {
                    failed.push_back(std::move(it->second.onError));
                    it = outstanding_.erase(it);
                } else {
                    ++it;
                }
            }
            interruption = interruptionHandler_;
        }
        for (auto& onError : failed) {
            queue_->async([onError] {
                if (onError) onError(PlatformErrorTexts::xpcConnectionInterrupted());
            });
        }
        if (interruption) queue_->async(interruption);
    }

private:
    struct Outstanding {
        ReplyHandler onReply;
        ErrorHandler onError;
        std::uint64_t instance;
    };
    struct Held {
        XPCMessage message;
        ReplyHandler onReply;
        ErrorHandler onError;
    };

    // The service instance this connection talks to, reaching it first when
    // needed; none (with the reason) when the connection is refused.
    std::shared_ptr<SimulatedXPCService> reachLocked(std::optional<PlatformError>& refusal) {
        auto runtime = runtime_.lock();
        auto service = runtime ? runtime->findService(name_) : nullptr;
        if (!service) return nullptr;
        if (instance_) return service;
        // The domains must match exactly, so a privileged connection to an unprivileged service is
        // refused as well.
        const bool privileged = (options_ & XPCConnectionOptions::privileged) != 0;
        if (service->isPrivileged() != privileged) return nullptr;
        if (!requirement_.empty() &&
            !satisfiesCodeSigningRequirement(service->codeSigningIdentity(), requirement_)) {
            refusal = XPCErrors::codeSigningRequirementFailure();
            return nullptr;
        }
        if (service->exportedProtocol() != interface_.protocolName) return nullptr;
        instance_ = service->launchIfNeeded();
        if (!instance_) return nullptr;
        return service;
    }

    // Does nothing if already invalid; in that case the caller's lock stays held. Otherwise it
    // fails every outstanding and held message with the same error, and returns with the caller's
    // lock released, so the handlers are posted without mutex_ held.
    void invalidateLocked(std::unique_lock<std::mutex>& lock, const PlatformError& error, bool runHandler) {
        if (invalid_) return;
        invalid_ = true;
        instance_.reset();
        std::vector<ErrorHandler> failed;
        for (auto& [id, entry] : outstanding_) failed.push_back(std::move(entry.onError));
        for (auto& h : held_) failed.push_back(std::move(h.onError));
        outstanding_.clear();
        held_.clear();
        XPCConnection::Handler invalidation = runHandler ? invalidationHandler_ : nullptr;
        // The handlers are not needed any more; dropping them ends what they keep alive.
        invalidationHandler_ = nullptr;
        interruptionHandler_ = nullptr;
        lock.unlock();
        for (auto& onError : failed) {
            queue_->async([onError, error] {
                if (onError) onError(error);
            });
        }
        if (invalidation) queue_->async(invalidation);
    }

    // A missing id means the message was already failed by invalidation or interruption. The late
    // reply is dropped, so each message ends in at most one of its reply or its error handler.
    void complete(std::uint64_t id, std::vector<XPCValue> values) {
        ReplyHandler onReply;
        {
            std::lock_guard lock(mutex_);
            const auto it = outstanding_.find(id);
            if (it == outstanding_.end()) return;
            onReply = std::move(it->second.onReply);
            outstanding_.erase(it);
        }
        queue_->async([onReply, values = std::move(values)]() mutable {
            if (onReply) onReply(std::move(values));
        });
    }

    const std::weak_ptr<SimulatedXPCServices> runtime_;
    const std::string name_;
    const std::uint64_t options_;
    const std::shared_ptr<XPCDispatchQueue> queue_;

    std::mutex mutex_;
    XPCInterface interface_;
    std::string requirement_;
    XPCConnection::Handler invalidationHandler_;
    XPCConnection::Handler interruptionHandler_;
    bool resumed_ = false;
    bool invalid_ = false;
    std::optional<std::uint64_t> instance_;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, Outstanding> outstanding_;
    std::vector<Held> held_;
};

namespace {

// Binds the proxy's error handler to every message it sends. It holds the Core strongly, so a
// proxy that outlives its Connection still sends through it; those messages then fail, because the
// Connection's destructor invalidated the Core.
class Channel final : public XPCMessageChannel {
public:
    Channel(std::shared_ptr<SimulatedXPCServices::Core> core, XPCConnection::ErrorHandler onError)
        : core_(std::move(core)), onError_(std::move(onError)) {}
    void send(XPCMessage message, std::function<void(std::vector<XPCValue>)> onReply) override {
        core_->send(std::move(message), std::move(onReply), onError_);
    }

private:
    std::shared_ptr<SimulatedXPCServices::Core> core_;
    XPCConnection::ErrorHandler onError_;
};

// What the application holds. Dropping it without invalidating quietly ends the
// connection: replies still due fail, and no handler runs.
class Connection final : public XPCConnection {
public:
    explicit Connection(std::shared_ptr<SimulatedXPCServices::Core> core) : core_(std::move(core)) {}
    // Invalidating here with runHandler false makes dropping the handle end the connection
    // quietly.
    ~Connection() override { core_->invalidate(false); }

    const std::string& serviceName() const override { return core_->name(); }
    std::uint64_t options() const override { return core_->options(); }
    void setRemoteObjectInterface(XPCInterface interface) override { core_->setInterface(std::move(interface)); }
    void setCodeSigningRequirement(std::string requirement) override {
        core_->setRequirement(std::move(requirement));
    }
    void setInvalidationHandler(Handler handler) override { core_->setInvalidationHandler(std::move(handler)); }
    void setInterruptionHandler(Handler handler) override { core_->setInterruptionHandler(std::move(handler)); }
    void resume() override { core_->resume(); }
    void invalidate() override { core_->invalidate(true); }
    std::shared_ptr<XPCRemoteProxy> remoteObjectProxyWithErrorHandler(ErrorHandler errorHandler) override {
        return core_->proxy(std::move(errorHandler));
    }

private:
    std::shared_ptr<SimulatedXPCServices::Core> core_;
};

}  // namespace

// The interface is copied under the lock. When the runtime is gone or no remote interface names a
// protocol, a plain proxy is returned whose calls reach nothing.
std::shared_ptr<XPCRemoteProxy> SimulatedXPCServices::Core::proxy(ErrorHandler onError) {
    XPCInterface interface;
    {
        std::lock_guard lock(mutex_);
        interface = interface_;
    }
    auto runtime = runtime_.lock();
    if (!runtime || interface.protocolName.empty()) return std::make_shared<XPCRemoteProxy>();
    return runtime->makeProxy(interface.protocolName, std::make_shared<Channel>(shared_from_this(), std::move(onError)));
}

SimulatedXPCServices::SimulatedXPCServices() = default;
SimulatedXPCServices::~SimulatedXPCServices() = default;

// Registering a name again replaces the earlier service.
void SimulatedXPCServices::registerService(const std::string& machServiceName,
                                           std::shared_ptr<SimulatedXPCService> service) {
    std::lock_guard lock(mutex_);
    services_[machServiceName] = std::move(service);
}

void SimulatedXPCServices::unregisterService(const std::string& machServiceName) {
    std::lock_guard lock(mutex_);
    services_.erase(machServiceName);
}

void SimulatedXPCServices::registerProxyType(const std::string& protocolName, XPCProxyFactory factory) {
    std::lock_guard lock(mutex_);
    proxyFactories_[protocolName] = std::move(factory);
}

std::shared_ptr<SimulatedXPCService> SimulatedXPCServices::findService(const std::string& machServiceName) const {
    std::lock_guard lock(mutex_);
    const auto it = services_.find(machServiceName);
    return it == services_.end() ? nullptr : it->second;
}

std::shared_ptr<XPCRemoteProxy> SimulatedXPCServices::makeProxy(const std::string& protocolName,
                                                                std::shared_ptr<XPCMessageChannel> channel) const {
    XPCProxyFactory factory;
    {
        std::lock_guard lock(mutex_);
        const auto it = proxyFactories_.find(protocolName);
        if (it != proxyFactories_.end()) factory = it->second;
    }
    return factory ? factory(std::move(channel)) : std::make_shared<XPCRemoteProxy>();
}

// The Cores are collected under the runtime's lock and notified after it is released, so a Core's
// mutex is never taken while the runtime's mutex is held.
void SimulatedXPCServices::serviceInstanceEnded(const std::string& machServiceName, std::uint64_t instance,
                                                bool notifyClients) {
    std::vector<std::shared_ptr<Core>> affected;
    {
        std::lock_guard lock(mutex_);
        for (const auto& weak : connections_) {
            if (auto core = weak.lock(); core && core->name() == machServiceName) affected.push_back(std::move(core));
        }
    }
    for (const auto& core : affected) core->instanceEnded(instance, notifyClients);
}

// Expired Cores are pruned only here, when a new connection is made. connectionsMade_ counts every
// connection ever made, including dropped ones.
std::shared_ptr<XPCConnection> SimulatedXPCServices::makeConnection(const std::string& machServiceName,
                                                                    std::uint64_t options) {
    auto core = std::make_shared<Core>(weak_from_this(), machServiceName, options);
    {
        std::lock_guard lock(mutex_);
        std::erase_if(connections_, [](const std::weak_ptr<Core>& weak) { return weak.expired(); });
        connections_.push_back(core);
        ++connectionsMade_;
    }
    return std::make_shared<Connection>(std::move(core));
}

int SimulatedXPCServices::connectionsMade() const {
    std::lock_guard lock(mutex_);
    return connectionsMade_;
}

// ---- the BrevantoXPCProtocol proxy ---------------------------------------------------

namespace {

// Gives the fallback both when the index is past the end and when the value there holds another
// type. For example, an empty reply or {std::string} read as double at index 0 gives 0.0.
template <typename T>
T valueAt(const std::vector<XPCValue>& values, std::size_t index, T fallback = T{}) {
    if (index < values.size()) {
        if (const T* v = std::get_if<T>(&values[index])) return *v;
    }
    return fallback;
}

// An absent error means success, both when the reply is shorter and when the slot holds another
// type.
std::optional<XPCError> errorAt(const std::vector<XPCValue>& values, std::size_t index) {
    if (index < values.size()) {
        if (const auto* e = std::get_if<XPCError>(&values[index])) return *e;
    }
    return std::nullopt;
}

// Message arguments follow the call's parameters in order, such as {fan, rpm} for setTargetRPM.
// Reply values are read by position, with the error, where a call has one, in the last slot.
class BrevantoProxy final : public XPCRemoteProxy, public BrevantoXPCProtocol {
public:
    explicit BrevantoProxy(std::shared_ptr<XPCMessageChannel> channel) : channel_(std::move(channel)) {}

    // A reply of {1500.0} gives 1500.0 and no error. A reply of {std::monostate, XPCError} gives
    // 0.0 with that error.
    void setTargetRPM(std::int64_t fan, double rpm, SetTargetRPMReply reply) override {
        channel_->send({std::string(setTargetRPMSelector), {fan, rpm}},
                       [reply = std::move(reply)](std::vector<XPCValue> values) {
                           if (reply) reply(valueAt<double>(values, 0), errorAt(values, 1));
                       });
    }
    void setManualControl(std::int64_t fan, bool enabled, ErrorReply reply) override {
        channel_->send({std::string(setManualControlSelector), {fan, enabled}},
                       [reply = std::move(reply)](std::vector<XPCValue> values) {
                           if (reply) reply(errorAt(values, 0));
                       });
    }
    void restoreAutomaticControl(ErrorReply reply) override {
        channel_->send({std::string(restoreAutomaticControlSelector), {}},
                       [reply = std::move(reply)](std::vector<XPCValue> values) {
                           if (reply) reply(errorAt(values, 0));
                       });
    }
    void heartbeat(HeartbeatReply reply) override {
        channel_->send({std::string(heartbeatSelector), {}}, [reply = std::move(reply)](std::vector<XPCValue> values) {
            if (reply) reply(valueAt<double>(values, 0));
        });
    }
    void helperVersion(VersionReply reply) override {
        channel_->send({std::string(helperVersionSelector), {}},
                       [reply = std::move(reply)](std::vector<XPCValue> values) {
                           if (reply) reply(valueAt<std::string>(values, 0));
                       });
    }

private:
    std::shared_ptr<XPCMessageChannel> channel_;
};

}  // namespace

// A factory suitable for registerProxyType under this protocol's name.
std::shared_ptr<XPCRemoteProxy> makeBrevantoXPCProxy(std::shared_ptr<XPCMessageChannel> channel) {
    return std::make_shared<BrevantoProxy>(std::move(channel));
}

}  // namespace brevanto::sim
