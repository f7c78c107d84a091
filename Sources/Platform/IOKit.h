#pragma once
// Our stand-in for the small part of IOKit that the SMC transport uses: find
// the "AppleSMC" service, open a user-client connection, make structured calls
// on it, close it. Plain C++ (no Qt) so the SMC library can use it.
//
// The backend is chosen once at start-up (the simulated Mac by default);
// tests install their own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace brevanto::iokit {

using kern_return_t = std::int32_t;
using io_service_t = std::uint32_t;
using io_connect_t = std::uint32_t;

inline constexpr kern_return_t kIOReturnSuccess = 0;
inline constexpr kern_return_t kIOReturnError = static_cast<kern_return_t>(0xE00002BC);
inline constexpr kern_return_t kIOReturnNoDevice = static_cast<kern_return_t>(0xE00002C0);
inline constexpr kern_return_t kIOReturnNotPrivileged = static_cast<kern_return_t>(0xE00002C1);
inline constexpr kern_return_t kIOReturnBadArgument = static_cast<kern_return_t>(0xE00002C2);
inline constexpr kern_return_t kIOReturnExclusiveAccess = static_cast<kern_return_t>(0xE00002C5);
inline constexpr kern_return_t kIOReturnNotOpen = static_cast<kern_return_t>(0xE00002CD);

// The selector of the AppleSMC user client's structured call.
inline constexpr std::uint32_t kSMCUserClientSelector = 2;

class IOKitServices {
public:
    virtual ~IOKitServices() = default;

    // IOServiceGetMatchingService(kIOMainPortDefault, IOServiceMatching(className)):
    // 0 when no such service exists.
    virtual io_service_t getMatchingService(std::string_view className) = 0;
    // IOServiceOpen(service, mach_task_self(), type, &connection).
    virtual kern_return_t serviceOpen(io_service_t service, std::uint32_t type, io_connect_t* connection) = 0;
    // IOObjectRelease on a service object.
    virtual kern_return_t objectRelease(io_service_t service) = 0;
    // IOConnectCallStructMethod: `*outputSize` holds the output buffer's size on
    // entry and the bytes written on return.
    virtual kern_return_t connectCallStructMethod(io_connect_t connection, std::uint32_t selector,
                                                  const void* input, std::size_t inputSize, void* output,
                                                  std::size_t* outputSize) = 0;
    // IOServiceClose.
    virtual kern_return_t serviceClose(io_connect_t connection) = 0;
};

// The process's IOKit backend. Until one is installed this is a backend with
// no services at all (every lookup answers 0).
IOKitServices& services();
// The same, shared: for whatever must keep the backend it opened through alive
// after another is installed.
std::shared_ptr<IOKitServices> sharedServices();
// Installs the backend (start-up, or a test); nullptr restores the empty one.
void installServices(std::shared_ptr<IOKitServices> backend);

}  // namespace brevanto::iokit
