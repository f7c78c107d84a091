/*
 * Builds the service-management error values and the fallback backend used until a real one is
 * installed. In that fallback, every daemon service is missing.
 */
#include "Platform/ServiceManagement.h"

#include "Platform/BackendSlot.h"

#include <mutex>
#include <utility>

namespace brevanto {

namespace ServiceManagementErrors {

// Only this error carries a description; the other two give just domain and code.
PlatformError operationNotPermitted() {
    return PlatformError(domain, operationNotPermittedCode, operationNotPermittedDescription);
}

PlatformError jobPlistNotFound() { return PlatformError(domain, jobPlistNotFoundCode); }

PlatformError jobNotFound() { return PlatformError(domain, jobNotFoundCode); }

}  // namespace ServiceManagementErrors

namespace {

class MissingService final : public SMAppService {
public:
    SMAppServiceStatus status() override { return SMAppServiceStatus::notFound; }
    // Thrown as PlatformError, which is how the header says failed registration is reported.
    void registerService() override { throw ServiceManagementErrors::jobPlistNotFound(); }
    void unregister(UnregisterCompletion completion) override {
        // The completion runs synchronously on the calling thread, and a null completion is
        // skipped.
        if (completion) completion(ServiceManagementErrors::jobPlistNotFound());
    }
};

class NoServiceManagement final : public ServiceManagement {
public:
    // Returns a fresh MissingService for any plist name; the name is ignored.
    std::shared_ptr<SMAppService> daemonService(const std::string&) override {
        return std::make_shared<MissingService>();
    }
    void openSystemSettingsLoginItems() override {}
};

BackendSlot<ServiceManagement, NoServiceManagement>& serviceManagementSlot() {
    static BackendSlot<ServiceManagement, NoServiceManagement> slot;
    return slot;
}

}  // namespace

namespace servicemanagement {

std::shared_ptr<ServiceManagement> backend() {
    return serviceManagementSlot().get();
}

void installBackend(std::shared_ptr<ServiceManagement> backend) {
    serviceManagementSlot().install(std::move(backend));
}

}  // namespace servicemanagement

}  // namespace brevanto
