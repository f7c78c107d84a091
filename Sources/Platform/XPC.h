#pragma once
// Our stand-in for the XPC connection classes the application uses: a
// connection to a named mach service, the remote interface built from a
// protocol, a code-signing requirement on the peer, interruption and
// invalidation handlers, and remote proxies whose replies arrive on the
// connection's own queue (never on the thread that sent the message).
//
// A remote proxy is a C++ object: when the connection's remote interface names
// a protocol the backend knows, the proxy also implements that protocol's
// class, so `std::dynamic_pointer_cast<Protocol>(proxy)` is the conformance
// test. A proxy that conforms to nothing is a plain `XPCRemoteProxy`.
//
// The backend is chosen once at start-up (the simulated Mac by default);
// tests install their own.
#include "Platform/PlatformError.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brevanto {

namespace XPCConnectionOptions {
// The service lives in the system's privileged domain (NSXPCConnectionPrivileged).
inline constexpr std::uint64_t privileged = 0x1000;
}  // namespace XPCConnectionOptions

// An interface built from a protocol: its name and its messages (selectors).
struct XPCInterface {
    std::string protocolName;
    std::vector<std::string> selectors;

    bool operator==(const XPCInterface&) const = default;
};

// The signing identity a peer process presents.
struct CodeSigningIdentity {
    bool anchorAppleGeneric = false;  // signed under Apple's generic anchor
    std::string identifier;           // the signing identifier
    std::string teamIdentifier;       // the leaf certificate's subject organisational unit
};

// Whether `identity` satisfies a code-signing requirement. Understands the
// clauses `anchor apple generic`, `identifier "…"` and
// `certificate leaf[subject.OU] = "…"`, joined by `and` and `or` (`and` binds
// tighter). A requirement that cannot be read is satisfied by nobody.
bool satisfiesCodeSigningRequirement(const CodeSigningIdentity& identity, std::string_view requirement);

// Base of every remote proxy.
class XPCRemoteProxy {
public:
    virtual ~XPCRemoteProxy() = default;
};

class XPCConnection {
public:
    using Handler = std::function<void()>;
    using ErrorHandler = std::function<void(const PlatformError& error)>;

    virtual ~XPCConnection() = default;

    virtual const std::string& serviceName() const = 0;
    virtual std::uint64_t options() const = 0;

    // Set before `resume`.
    virtual void setRemoteObjectInterface(XPCInterface interface) = 0;
    // The peer must satisfy this requirement, else the connection is refused
    // (invalidated) when it first reaches the peer.
    virtual void setCodeSigningRequirement(std::string requirement) = 0;
    // Both handlers run on the connection's queue. Invalidation: the connection
    // can no longer be used (also after `invalidate`). Interruption: the peer
    // went away; the next message reaches a new instance of it.
    virtual void setInvalidationHandler(Handler handler) = 0;
    virtual void setInterruptionHandler(Handler handler) = 0;

    // Messages sent before `resume` wait for it.
    virtual void resume() = 0;
    // Ends the connection: every reply still due is answered with an error and
    // the invalidation handler runs once. Idempotent.
    virtual void invalidate() = 0;

    // A proxy for the peer's exported object. When a message sent through it
    // cannot be delivered or answered (connection refused, interrupted or
    // invalidated), `errorHandler` runs on the connection's queue with the
    // reason instead of the reply.
    virtual std::shared_ptr<XPCRemoteProxy> remoteObjectProxyWithErrorHandler(ErrorHandler errorHandler) = 0;
};

class XPCServices {
public:
    virtual ~XPCServices() = default;
    // A new, suspended connection to the mach service `machServiceName`.
    virtual std::shared_ptr<XPCConnection> makeConnection(const std::string& machServiceName,
                                                          std::uint64_t options) = 0;
};

// The errors XPC connections report, beside the interruption and invalidation
// errors of PlatformErrorTexts.
namespace XPCErrors {
// NSXPCConnectionCodeSigningRequirementFailure: the peer did not satisfy the requirement.
inline constexpr long codeSigningRequirementFailureCode = 4102;
PlatformError codeSigningRequirementFailure();
}  // namespace XPCErrors

namespace xpc {

// The process's XPC backend. Until one is installed, connections reach no
// peer: their proxies conform to no protocol.
std::shared_ptr<XPCServices> services();
// Installs the backend (start-up, or a test); nullptr restores the empty one.
void installServices(std::shared_ptr<XPCServices> backend);

}  // namespace xpc

}  // namespace brevanto
