#pragma once
// Our stand-in for the service-management calls the application makes about
// its privileged helper daemon: the daemon service for a launchd property-list
// name (its status, register, unregister) and opening the Login Items pane of
// the system settings.
//
// The backend is chosen once at start-up (the simulated Mac by default);
// tests install their own.
#include "Platform/PlatformError.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brevanto {

// The daemon's registration. The raw values are the platform's; a backend may
// answer a value outside these four.
enum class SMAppServiceStatus : long {
    notRegistered = 0,
    enabled = 1,
    requiresApproval = 2,
    notFound = 3,
};

// One daemon service (daemonServiceWithPlistName:).
class SMAppService {
public:
    using UnregisterCompletion = std::function<void(std::optional<PlatformError> error)>;

    virtual ~SMAppService() = default;

    // Read afresh on every call.
    virtual SMAppServiceStatus status() = 0;
    // registerAndReturnError: throws PlatformError when registration fails.
    virtual void registerService() = 0;
    // unregisterWithCompletionHandler: `completion` runs once, on any thread,
    // with an error when unregistration failed.
    virtual void unregister(UnregisterCompletion completion) = 0;
};

class ServiceManagement {
public:
    virtual ~ServiceManagement() = default;
    virtual std::shared_ptr<SMAppService> daemonService(const std::string& plistName) = 0;
    // openSystemSettingsLoginItems: opens System Settings at Login Items.
    virtual void openSystemSettingsLoginItems() = 0;
};

// The texts and codes of the errors service management reports.
namespace ServiceManagementErrors {

inline constexpr const char* domain = "SMAppServiceErrorDomain";
// Registration refused.
inline constexpr long operationNotPermittedCode = 1;
inline constexpr const char* operationNotPermittedDescription = "Operation not permitted";
// The property list names no daemon of the application.
inline constexpr long jobPlistNotFoundCode = 108;
// The daemon is not registered.
inline constexpr long jobNotFoundCode = 113;

PlatformError operationNotPermitted();
PlatformError jobPlistNotFound();
PlatformError jobNotFound();

}  // namespace ServiceManagementErrors

namespace servicemanagement {

// The process's backend. Until one is installed, every daemon service is not
// found, registering fails and opening Login Items does nothing.
std::shared_ptr<ServiceManagement> backend();
// Installs the backend (start-up, or a test); nullptr restores the empty one.
void installBackend(std::shared_ptr<ServiceManagement> backend);

}  // namespace servicemanagement

}  // namespace brevanto
