/*
 * Keeps the process's IOKit backend in a function-local static slot. services() reaches it by
 * reference, sharedServices() shares it, and installServices() replaces it. The fallback
 * NoServices finds no service (0) and fails every open with kIOReturnNoDevice. It answers any call
 * or close with kIOReturnNotOpen.
 */
#include "Platform/IOKit.h"

#include "Platform/BackendSlot.h"

#include <mutex>

namespace brevanto::iokit {
namespace {

// A machine without an SMC: nothing matches, nothing opens.
class NoServices final : public IOKitServices {
public:
    io_service_t getMatchingService(std::string_view) override { return 0; }
    kern_return_t serviceOpen(io_service_t, std::uint32_t, io_connect_t* connection) override {
        // The out parameter is cleared so a caller never reads an unset connection; a null pointer
        // is tolerated.
        if (connection) *connection = 0;
        return kIOReturnNoDevice;
    }
    kern_return_t objectRelease(io_service_t) override { return kIOReturnSuccess; }
    kern_return_t connectCallStructMethod(io_connect_t, std::uint32_t, const void*, std::size_t, void*,
                                          std::size_t*) override {
        return kIOReturnNotOpen;
    }
    kern_return_t serviceClose(io_connect_t) override { return kIOReturnNotOpen; }
};

BackendSlot<IOKitServices, NoServices>& ioKitSlot() {
    static BackendSlot<IOKitServices, NoServices> slot;
    return slot;
}

}  // namespace

IOKitServices& services() {
    return *ioKitSlot().get();
}

std::shared_ptr<IOKitServices> sharedServices() { return ioKitSlot().get(); }

void installServices(std::shared_ptr<IOKitServices> backend) {
    ioKitSlot().install(std::move(backend));
}

}  // namespace brevanto::iokit
