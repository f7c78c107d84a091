#pragma once
// The IOKit backend of the simulated Mac: the "AppleSMC" service and its user
// client, with the kernel's own checks around the structured call (selector 2,
// 80-byte input and output, open connection). Service objects and connections
// are counted so tests can see that every one is released and closed.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

#include "Platform/IOKit.h"
#include "Simulated/SimulatedMac.h"

namespace brevanto::sim {

inline constexpr std::string_view kAppleSMCServiceClass = "AppleSMC";

class SimulatedIOKit final : public iokit::IOKitServices {
public:
    explicit SimulatedIOKit(std::shared_ptr<SimulatedMac> mac);

    iokit::io_service_t getMatchingService(std::string_view className) override;
    iokit::kern_return_t serviceOpen(iokit::io_service_t service, std::uint32_t type,
                                     iokit::io_connect_t* connection) override;
    iokit::kern_return_t objectRelease(iokit::io_service_t service) override;
    iokit::kern_return_t connectCallStructMethod(iokit::io_connect_t connection, std::uint32_t selector,
                                                 const void* input, std::size_t inputSize, void* output,
                                                 std::size_t* outputSize) override;
    iokit::kern_return_t serviceClose(iokit::io_connect_t connection) override;

    const std::shared_ptr<SimulatedMac>& mac() const { return mac_; }

    // Service objects handed out and not yet released.
    std::size_t outstandingServiceObjects() const;
    // Connections opened and not yet closed.
    std::size_t openConnections() const;
    // Structured calls that reached the SMC (those refused by the kernel's checks excluded).
    std::uint64_t smcCallCount() const;

private:
    std::shared_ptr<SimulatedMac> mac_;
    mutable std::mutex mutex_;
    std::set<iokit::io_service_t> services_;
    std::map<iokit::io_connect_t, std::uint64_t> connections_;  // → service generation at open
    iokit::io_service_t nextService_ = 0x1003;
    iokit::io_connect_t nextConnection_ = 0x2107;
    std::uint64_t calls_ = 0;
};

// Builds the backend over `mac` and installs it as the process's IOKit.
std::shared_ptr<SimulatedIOKit> installSimulatedIOKit(std::shared_ptr<SimulatedMac> mac);

}  // namespace brevanto::sim
