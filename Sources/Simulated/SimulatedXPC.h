#pragma once
// The simulated Mac's XPC: mach services that live in this process (such as
// the simulated helper daemon), connections to them, and proxies that turn a
// protocol's calls into messages.
//
// A connection reaches its service when the first message goes out: the
// service must exist in the connection's domain (privileged or not), its
// signing identity must satisfy the connection's code-signing requirement, it
// must export the connection's remote interface, and launchd must be willing
// to run it. Otherwise the connection is refused: the message's error handler
// and then the invalidation handler run. A service instance that ends
// interrupts the connections that reached it; their next message reaches the
// next instance. Replies, error handlers and both connection handlers run on
// the connection's own queue (XPCDispatchQueue), never on the sender's thread.
#include "BrevantoShared/BrevantoXPCProtocol.h"
#include "Platform/XPC.h"
#include "Platform/XPCDispatchQueue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace brevanto::sim {

// A value carried by a message or a reply.
using XPCValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, XPCError>;

struct XPCMessage {
    std::string selector;
    std::vector<XPCValue> arguments;
};

// The reply to one message: called at most once, from any thread.
using XPCReplySink = std::function<void(std::vector<XPCValue> values)>;

// One connection's way out, as a proxy sees it: the proxy's error handler is
// bound in. `onReply` runs on the connection's queue with the reply's values,
// or the error handler runs there with the reason no reply will come.
class XPCMessageChannel {
public:
    virtual ~XPCMessageChannel() = default;
    virtual void send(XPCMessage message, std::function<void(std::vector<XPCValue>)> onReply) = 0;
};

// Makes the proxy for one protocol over a channel.
using XPCProxyFactory = std::function<std::shared_ptr<XPCRemoteProxy>(std::shared_ptr<XPCMessageChannel> channel)>;

// A process offering a mach service.
class SimulatedXPCService {
public:
    virtual ~SimulatedXPCService() = default;
    virtual CodeSigningIdentity codeSigningIdentity() const = 0;
    // Whether it lives in the system's privileged domain.
    virtual bool isPrivileged() const = 0;
    virtual std::string exportedProtocol() const = 0;
    // The running instance's number, launching one when launchd would; none
    // when launchd would not run the service now.
    virtual std::optional<std::uint64_t> launchIfNeeded() = 0;
    // Hands one message to instance `instance` (from any thread). An instance
    // that has ended never replies.
    virtual void deliver(std::uint64_t instance, XPCMessage message, XPCReplySink reply) = 0;
};

class SimulatedXPCServices final : public XPCServices, public std::enable_shared_from_this<SimulatedXPCServices> {
public:
    SimulatedXPCServices();
    ~SimulatedXPCServices() override;

    void registerService(const std::string& machServiceName, std::shared_ptr<SimulatedXPCService> service);
    void unregisterService(const std::string& machServiceName);
    // The proxy class for a protocol; a connection whose remote interface names
    // a protocol without one gets proxies that conform to nothing.
    void registerProxyType(const std::string& protocolName, XPCProxyFactory factory);

    // Called by a service when its instance `instance` ends. With
    // `notifyClients` the connections that reached it are interrupted (their
    // outstanding messages fail); without, they learn nothing and those
    // messages are never answered.
    void serviceInstanceEnded(const std::string& machServiceName, std::uint64_t instance, bool notifyClients);

    // ---- XPCServices
    std::shared_ptr<XPCConnection> makeConnection(const std::string& machServiceName, std::uint64_t options) override;

    // ---- observation
    int connectionsMade() const;

    class Core;

private:
    friend class Core;
    std::shared_ptr<SimulatedXPCService> findService(const std::string& machServiceName) const;
    std::shared_ptr<XPCRemoteProxy> makeProxy(const std::string& protocolName,
                                              std::shared_ptr<XPCMessageChannel> channel) const;

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<SimulatedXPCService>> services_;
    std::map<std::string, XPCProxyFactory> proxyFactories_;
    std::vector<std::weak_ptr<Core>> connections_;
    int connectionsMade_ = 0;
};

// The proxy class of BrevantoXPCProtocol: each call becomes a message whose
// arguments and reply values are, in order, those of the protocol's call.
std::shared_ptr<XPCRemoteProxy> makeBrevantoXPCProxy(std::shared_ptr<XPCMessageChannel> channel);

}  // namespace brevanto::sim
