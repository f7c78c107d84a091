#pragma once
// What the application and its privileged helper daemon share: service names,
// the code-signing requirements each side places on the other, time-outs, and
// the daemon build the application expects.
#include <string>
#include <string_view>

namespace brevanto {

// The daemon build the application expects; a running daemon reporting another
// version is re-registered once per run.
inline constexpr std::string_view helperBuildVersion = "1.2.0";

struct HelperConstants {
    HelperConstants() = delete;

    static const std::string& machServiceName();   // "com.brevanto.SMCService.xpc"
    static const std::string& daemonPlistName();   // "com.brevanto.SMCService.plist"
    static const std::string& daemonLabel();       // "com.brevanto.SMCService"
    static const std::string& appBundleID();       // "com.brevanto.app"
    // The signing team's ten-character identifier (a build setting).
    static const std::string& teamID();

    static double heartbeatInterval() { return 2.5; }  // seconds
    static double heartbeatTimeout() { return 5.0; }   // seconds
    static double xpcCallTimeout() { return 4.0; }     // seconds

    // Requirement on clients: the application's identifier under the team.
    static const std::string& clientRequirement();
    // Requirement on the daemon, placed on the helper connection's peer.
    static const std::string& daemonRequirement();
#ifndef NDEBUG
    // Accepts debug builds of the application as clients.
    static const std::string& debugClientRequirement();
#endif
};

}  // namespace brevanto
