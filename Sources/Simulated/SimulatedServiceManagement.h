#pragma once
// The simulated Mac's service management: the application's bundled daemons
// go from not registered to waiting for the user's approval to enabled, and
// back to not registered when unregistered. The registrations are kept in a
// file in the user's config folder, as the system keeps them across launches.
//
// Tests and scenarios choose whether registering needs approval and whether it
// fails; approving happens through `approve()` or, unless switched off, when
// the Login Items settings are opened (the user flips the switch there).
#include "Platform/ServiceManagement.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brevanto::sim {

struct SimulatedServiceManagementOptions {
    // The daemons' property lists the application bundles; any other is not found.
    std::vector<std::string> bundledDaemons;  // empty: the helper daemon's
    // Registering leaves the daemon waiting for approval instead of enabling it.
    bool approvalRequired = false;
    // Opening the Login Items settings approves every daemon waiting for it.
    bool approveWhenLoginItemsOpened = true;
    // Registering fails with this error.
    std::optional<PlatformError> registrationFailure;
    // Unregistering fails with this error.
    std::optional<PlatformError> unregistrationFailure;
    // Where the registrations are kept; none keeps them in memory only.
    std::optional<std::filesystem::path> stateFile;
};

class SimulatedServiceManagement final : public ServiceManagement,
                                         public std::enable_shared_from_this<SimulatedServiceManagement> {
public:
    using StatusObserver = std::function<void(const std::string& plistName, SMAppServiceStatus status)>;

    explicit SimulatedServiceManagement(SimulatedServiceManagementOptions options = {});

    // The config folder + "/Brevanto/service-management.json".
    static std::optional<std::filesystem::path> defaultStateFile();

    // ---- ServiceManagement
    std::shared_ptr<SMAppService> daemonService(const std::string& plistName) override;
    void openSystemSettingsLoginItems() override;

    // ---- the state machine
    SMAppServiceStatus status(const std::string& plistName) const;
    // Throws PlatformError.
    void registerDaemon(const std::string& plistName);
    std::optional<PlatformError> unregisterDaemon(const std::string& plistName);

    // ---- controls (tests and scenarios)
    // Every daemon waiting for approval becomes enabled.
    void approve();
    // Sets a bundled daemon's status as if the user or the system had changed it.
    void setStatus(const std::string& plistName, SMAppServiceStatus status);
    void setApprovalRequired(bool required);
    void setRegistrationFailure(std::optional<PlatformError> failure);
    void setUnregistrationFailure(std::optional<PlatformError> failure);
    // Told of every status change, outside the lock, on the changing thread.
    void setStatusObserver(StatusObserver observer);

    // ---- observation
    int loginItemsOpenCount() const;
    int registerCount() const;
    int unregisterCount() const;

private:
    bool isBundled(const std::string& plistName) const;
    void changeLocked(const std::string& plistName, SMAppServiceStatus status,
                      std::vector<std::pair<std::string, SMAppServiceStatus>>& changes);
    void notify(const std::vector<std::pair<std::string, SMAppServiceStatus>>& changes);
    void load();
    void saveLocked();

    mutable std::mutex mutex_;
    SimulatedServiceManagementOptions options_;
    std::map<std::string, SMAppServiceStatus> registrations_;  // absent: not registered
    StatusObserver observer_;
    int loginItemsOpened_ = 0;
    int registers_ = 0;
    int unregisters_ = 0;
};

// The text a status has in the state file and in scenarios: "notRegistered",
// "enabled", "requiresApproval", "notFound"; none for any other text.
std::optional<SMAppServiceStatus> statusFromName(std::string_view name);
std::string statusName(SMAppServiceStatus status);

}  // namespace brevanto::sim
