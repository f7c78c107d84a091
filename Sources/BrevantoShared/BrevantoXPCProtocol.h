#pragma once
// The messages the application sends to its privileged helper daemon over the
// XPC connection. The daemon implements this interface; the application only
// calls it, through the driver. Every message is answered exactly once through
// its reply callback, possibly on another thread.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brevanto {

// An error object carried in a reply: domain, code and description. The
// application passes it on to its caller unchanged.
struct XPCError {
    std::string domain;
    std::int64_t code = 0;
    std::string description;

    bool operator==(const XPCError&) const = default;
};

class BrevantoXPCProtocol {
public:
    using SetTargetRPMReply = std::function<void(double appliedRPM, std::optional<XPCError> error)>;
    using ErrorReply = std::function<void(std::optional<XPCError> error)>;
    using HeartbeatReply = std::function<void(double uptimeSeconds)>;
    using VersionReply = std::function<void(std::string version)>;

    // The protocol's name, from which the connection's remote interface is built.
    static constexpr std::string_view protocolName = "BrevantoXPCProtocol";
    // The selectors of the five messages, as the daemon's exported interface names them.
    static constexpr std::string_view setTargetRPMSelector = "setTargetRPMWithFan:rpm:reply:";
    static constexpr std::string_view setManualControlSelector = "setManualControlWithFan:enabled:reply:";
    static constexpr std::string_view restoreAutomaticControlSelector = "restoreAutomaticControlWithReply:";
    static constexpr std::string_view heartbeatSelector = "heartbeatWithReply:";
    static constexpr std::string_view helperVersionSelector = "helperVersionWithReply:";
    static constexpr std::array<std::string_view, 5> selectors{
        setTargetRPMSelector, setManualControlSelector, restoreAutomaticControlSelector, heartbeatSelector,
        helperVersionSelector};

    virtual ~BrevantoXPCProtocol() = default;

    // Sets fan `fan`'s target; replies with the RPM the daemon applied, or an error.
    virtual void setTargetRPM(std::int64_t fan, double rpm, SetTargetRPMReply reply) = 0;
    // Switches one fan between forced and automatic mode (the application never sends it).
    virtual void setManualControl(std::int64_t fan, bool enabled, ErrorReply reply) = 0;
    // Hands every fan back to the system's automatic control.
    virtual void restoreAutomaticControl(ErrorReply reply) = 0;
    // Replies with the daemon's uptime in seconds.
    virtual void heartbeat(HeartbeatReply reply) = 0;
    // Replies with the daemon's build version.
    virtual void helperVersion(VersionReply reply) = 0;
};

}  // namespace brevanto
