/*
 * Puts an IOKit face on a simulated Mac. Service handles and connections are plain counters kept
 * in a set and a map under a mutex. A structured call must pass the kernel-side checks before it
 * reaches the Mac's user-client path. Each connection remembers the service generation it was
 * opened under, so once the SMC goes absent every earlier connection fails, even after the service
 * comes back.
 */
#include "Simulated/SimulatedIOKit.h"

#include <cstring>

#include "BrevantoShared/SMCParamStruct.h"

namespace brevanto::sim {

using namespace iokit;

SimulatedIOKit::SimulatedIOKit(std::shared_ptr<SimulatedMac> mac) : mac_(std::move(mac)) {}

io_service_t SimulatedIOKit::getMatchingService(std::string_view className) {
    // Only the AppleSMC class matches, and an absent SMC matches nothing; both cases answer the
    // null handle 0.
    if (className != kAppleSMCServiceClass) return 0;
    if (mac_->smcPresence() == SMCPresence::absent) return 0;
    std::lock_guard lock(mutex_);
    // Each lookup hands out a fresh handle, so every lookup needs its own objectRelease before
    // outstandingServiceObjects reaches zero.
    const io_service_t service = nextService_++;
    services_.insert(service);
    return service;
}

kern_return_t SimulatedIOKit::serviceOpen(io_service_t service, std::uint32_t type, io_connect_t* connection) {
    // The out-connection is cleared first, so a failed open leaves 0 rather than a stale handle.
    if (connection) *connection = 0;
    {
        std::lock_guard lock(mutex_);
        if (!services_.contains(service)) return kIOReturnBadArgument;
    }
    if (!connection || type != 0) return kIOReturnBadArgument;
    // Presence and generation are read together, so the generation stored for the connection
    // belongs to the same state that allowed the open.
    const auto state = mac_->serviceState();
    if (state.presence == SMCPresence::absent) return kIOReturnNoDevice;
    if (state.presence == SMCPresence::heldByAnotherProgram) return kIOReturnExclusiveAccess;
    std::lock_guard lock(mutex_);
    const io_connect_t c = nextConnection_++;
    connections_[c] = state.generation;
    *connection = c;
    return kIOReturnSuccess;
}

kern_return_t SimulatedIOKit::objectRelease(io_service_t service) {
    std::lock_guard lock(mutex_);
    return services_.erase(service) ? kIOReturnSuccess : kIOReturnBadArgument;
}

kern_return_t SimulatedIOKit::connectCallStructMethod(io_connect_t connection, std::uint32_t selector,
                                                      const void* input, std::size_t inputSize, void* output,
                                                      std::size_t* outputSize) {
    // Only the generation is taken under this lock. The Mac has its own mutex and is called
    // without this one held.
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = connections_.find(connection);
        if (it == connections_.end()) return kIOReturnNotOpen;
        generation = it->second;
    }
    if (selector != kSMCUserClientSelector) return kIOReturnBadArgument;
    if (!input || inputSize != sizeof(SMCParamStruct)) return kIOReturnBadArgument;
    if (!output || !outputSize || *outputSize != sizeof(SMCParamStruct)) return kIOReturnBadArgument;
    // A connection made before the service went away stays dead.
    if (generation != mac_->serviceGeneration()) return kIOReturnNoDevice;

    SMCParamStruct request;
    std::memcpy(static_cast<void*>(&request), input, sizeof request);
    SMCParamStruct answer;
    const kern_return_t kr = mac_->userClientCall(request, answer);
    {
        std::lock_guard lock(mutex_);
        // Counted after the kernel checks but before the result is looked at, so calls that the
        // SMC fails with an injected fault still count.
        ++calls_;
    }
    if (kr != kIOReturnSuccess) return kr;
    std::memcpy(output, &answer, sizeof answer);
    *outputSize = sizeof answer;
    return kIOReturnSuccess;
}

kern_return_t SimulatedIOKit::serviceClose(io_connect_t connection) {
    std::lock_guard lock(mutex_);
    return connections_.erase(connection) ? kIOReturnSuccess : kIOReturnNotOpen;
}

std::size_t SimulatedIOKit::outstandingServiceObjects() const {
    std::lock_guard lock(mutex_);
    return services_.size();
}

std::size_t SimulatedIOKit::openConnections() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

std::uint64_t SimulatedIOKit::smcCallCount() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::shared_ptr<SimulatedIOKit> installSimulatedIOKit(std::shared_ptr<SimulatedMac> mac) {
    auto backend = std::make_shared<SimulatedIOKit>(std::move(mac));
    installServices(backend);
    return backend;
}

}  // namespace brevanto::sim
