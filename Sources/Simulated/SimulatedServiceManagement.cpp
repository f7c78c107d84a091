/*
 * Simulates daemon registration as a map from plist name to status, which DaemonService objects
 * query and change through their shared owner, optionally persisted to a JSON state file. Each
 * mutation follows one pattern: under the mutex, changeLocked edits the map, saves the file and
 * records the change, and after the lock is released notify passes the changes to the observer.
 * Only bundled plist names answer anything but notFound, and a bundled name missing from the map
 * reads as notRegistered. The constructor loads the state file and moves an unreadable one aside.
 */
#include "Platform/Foundation/Log.h"

#include "Simulated/SimulatedServiceManagement.h"

#include "BrevantoShared/HelperConstants.h"
#include "Platform/Foundation/JsonText.h"
#include "Platform/Foundation/SupportFolder.h"
#include "Platform/XPCDispatchQueue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace brevanto::sim {

namespace fs = std::filesystem;

namespace {

Log simLog() { return Log::category("simulation"); }

// One daemon service as the application sees it; it asks the state machine afresh every time.
class DaemonService final : public SMAppService {
public:
    // Holds the owner weakly, so a service that outlives the management answers notFound or
    // jobPlistNotFound instead of keeping it alive.
    DaemonService(std::weak_ptr<SimulatedServiceManagement> owner, std::string plistName)
        : owner_(std::move(owner)), plistName_(std::move(plistName)) {}

    SMAppServiceStatus status() override {
        auto owner = owner_.lock();
        return owner ? owner->status(plistName_) : SMAppServiceStatus::notFound;
    }
    void registerService() override {
        auto owner = owner_.lock();
        if (!owner) throw ServiceManagementErrors::jobPlistNotFound();
        owner->registerDaemon(plistName_);
    }
    void unregister(UnregisterCompletion completion) override {
        auto owner = owner_.lock();
        // The unregistration happens now, synchronously; only the completion is deferred, and it
        // receives the error or nullopt.
        std::optional<PlatformError> error =
            owner ? owner->unregisterDaemon(plistName_) : std::optional(ServiceManagementErrors::jobPlistNotFound());
        // The system answers later, on a queue of its own.
        XPCDispatchQueue::create()->async([completion = std::move(completion), error = std::move(error)] {
            if (completion) completion(error);
        });
    }

private:
    std::weak_ptr<SimulatedServiceManagement> owner_;
    std::string plistName_;
};

}  // namespace

// Inverse of statusName for the four named statuses; any other text gives nullopt, which load
// skips.
std::optional<SMAppServiceStatus> statusFromName(std::string_view name) {
    if (name == "notRegistered") return SMAppServiceStatus::notRegistered;
    if (name == "enabled") return SMAppServiceStatus::enabled;
    if (name == "requiresApproval") return SMAppServiceStatus::requiresApproval;
    if (name == "notFound") return SMAppServiceStatus::notFound;
    return std::nullopt;
}

std::string statusName(SMAppServiceStatus status) {
    switch (status) {
        case SMAppServiceStatus::notRegistered:
            return "notRegistered";
        case SMAppServiceStatus::enabled:
            return "enabled";
        case SMAppServiceStatus::requiresApproval:
            return "requiresApproval";
        case SMAppServiceStatus::notFound:
            return "notFound";
    }
    // Reached only for a value outside the four enumerators; for example, a cast 7 gives "status
    // 7".
    return "status " + std::to_string(static_cast<long>(status));
}

SimulatedServiceManagement::SimulatedServiceManagement(SimulatedServiceManagementOptions options)
    : options_(std::move(options)) {
    // With no list given, the helper's daemon plist is the one bundled service.
    if (options_.bundledDaemons.empty()) options_.bundledDaemons.push_back(HelperConstants::daemonPlistName());
    // Runs in the constructor before the object can be shared, which is why load touches the map
    // without the mutex.
    load();
}

std::optional<fs::path> SimulatedServiceManagement::defaultStateFile() {
    auto config = SupportFolder::configHome();
    if (!config) return std::nullopt;
    return *config / std::string(SupportFolder::folderName) / "service-management.json";
}

std::shared_ptr<SMAppService> SimulatedServiceManagement::daemonService(const std::string& plistName) {
    // weak_from_this is empty unless this object is owned by a std::shared_ptr; in that case every
    // service answers as if the owner were gone.
    return std::make_shared<DaemonService>(weak_from_this(), plistName);
}

void SimulatedServiceManagement::openSystemSettingsLoginItems() {
    bool approve = false;
    {
        std::lock_guard lock(mutex_);
        ++loginItemsOpened_;
        // Read under the lock, but approve runs after the lock is released because it takes the
        // same non-recursive mutex.
        approve = options_.approveWhenLoginItemsOpened;
    }
    if (approve) this->approve();
}

// Reads options_ without locking; every caller already holds the mutex.
bool SimulatedServiceManagement::isBundled(const std::string& plistName) const {
    return std::find(options_.bundledDaemons.begin(), options_.bundledDaemons.end(), plistName) !=
           options_.bundledDaemons.end();
}

SMAppServiceStatus SimulatedServiceManagement::status(const std::string& plistName) const {
    std::lock_guard lock(mutex_);
    if (!isBundled(plistName)) return SMAppServiceStatus::notFound;
    const auto it = registrations_.find(plistName);
    return it == registrations_.end() ? SMAppServiceStatus::notRegistered : it->second;
}

void SimulatedServiceManagement::registerDaemon(const std::string& plistName) {
    std::vector<std::pair<std::string, SMAppServiceStatus>> changes;
    {
        std::lock_guard lock(mutex_);
        // Counted before any check, so refused attempts count too.
        ++registers_;
        if (!isBundled(plistName)) throw ServiceManagementErrors::jobPlistNotFound();
        // A configured failure is thrown on every attempt until cleared; the lock_guard releases
        // the mutex on the throw.
        if (options_.registrationFailure) throw *options_.registrationFailure;
        // Registering an already registered daemon changes nothing, even while it awaits approval.
        if (registrations_.count(plistName)) return;
        changeLocked(plistName,
                     options_.approvalRequired ? SMAppServiceStatus::requiresApproval : SMAppServiceStatus::enabled,
                     changes);
    }
    notify(changes);
}

std::optional<PlatformError> SimulatedServiceManagement::unregisterDaemon(const std::string& plistName) {
    std::vector<std::pair<std::string, SMAppServiceStatus>> changes;
    {
        std::lock_guard lock(mutex_);
        ++unregisters_;
        // Checks run in order: unknown plist, then configured failure, then not registered. Errors
        // are returned, not thrown, so that they can reach the completion.
        if (!isBundled(plistName)) return ServiceManagementErrors::jobPlistNotFound();
        if (options_.unregistrationFailure) return options_.unregistrationFailure;
        if (!registrations_.count(plistName)) return ServiceManagementErrors::jobNotFound();
        changeLocked(plistName, SMAppServiceStatus::notRegistered, changes);
    }
    notify(changes);
    return std::nullopt;
}

void SimulatedServiceManagement::approve() {
    std::vector<std::pair<std::string, SMAppServiceStatus>> changes;
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> waiting;
        // Only daemons waiting for approval become enabled; the others are left as they are.
        for (const auto& [name, status] : registrations_) {
            if (status == SMAppServiceStatus::requiresApproval) waiting.push_back(name);
        }
        for (const auto& name : waiting) changeLocked(name, SMAppServiceStatus::enabled, changes);
    }
    notify(changes);
}

void SimulatedServiceManagement::setStatus(const std::string& plistName, SMAppServiceStatus status) {
    std::vector<std::pair<std::string, SMAppServiceStatus>> changes;
    {
        std::lock_guard lock(mutex_);
        // Unbundled names are ignored silently.
        if (!isBundled(plistName)) return;
        changeLocked(plistName, status, changes);
    }
    notify(changes);
}

void SimulatedServiceManagement::setApprovalRequired(bool required) {
    std::lock_guard lock(mutex_);
    // Affects only later registrations; daemons already waiting keep requiresApproval until
    // approve.
    options_.approvalRequired = required;
}

void SimulatedServiceManagement::setRegistrationFailure(std::optional<PlatformError> failure) {
    std::lock_guard lock(mutex_);
    options_.registrationFailure = std::move(failure);
}

void SimulatedServiceManagement::setUnregistrationFailure(std::optional<PlatformError> failure) {
    std::lock_guard lock(mutex_);
    options_.unregistrationFailure = std::move(failure);
}

void SimulatedServiceManagement::setStatusObserver(StatusObserver observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

int SimulatedServiceManagement::loginItemsOpenCount() const {
    std::lock_guard lock(mutex_);
    return loginItemsOpened_;
}

int SimulatedServiceManagement::registerCount() const {
    std::lock_guard lock(mutex_);
    return registers_;
}

int SimulatedServiceManagement::unregisterCount() const {
    std::lock_guard lock(mutex_);
    return unregisters_;
}

void SimulatedServiceManagement::changeLocked(const std::string& plistName, SMAppServiceStatus status,
                                              std::vector<std::pair<std::string, SMAppServiceStatus>>& changes) {
    const auto it = registrations_.find(plistName);
    const SMAppServiceStatus before = it == registrations_.end() ? SMAppServiceStatus::notRegistered : it->second;
    // notRegistered and notFound are never stored; both remove the entry, so the map holds only
    // the other statuses.
    if (status == SMAppServiceStatus::notRegistered || status == SMAppServiceStatus::notFound) {
        if (it != registrations_.end()) registrations_.erase(it);
    } else {
        registrations_[plistName] = status;
    }
    // notFound is reported as notRegistered. For example, setStatus(name, notFound) on an enabled
    // daemon saves the file and reports notRegistered, and on an unregistered daemon it does
    // nothing.
    const SMAppServiceStatus after =
        status == SMAppServiceStatus::notFound ? SMAppServiceStatus::notRegistered : status;
    // No save and no notification when the status does not actually change.
    if (after == before) return;
    // Saved on every real change while the lock is still held, so the writes follow the order of
    // the changes.
    saveLocked();
    changes.emplace_back(plistName, after);
}

void SimulatedServiceManagement::notify(const std::vector<std::pair<std::string, SMAppServiceStatus>>& changes) {
    if (changes.empty()) return;
    StatusObserver observer;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and called outside it, so the observer can call back into this
        // object without deadlock.
        observer = observer_;
    }
    if (!observer) return;
    for (const auto& [name, status] : changes) observer(name, status);
}

void SimulatedServiceManagement::load() {
    // With no state file, registrations live in memory only.
    if (!options_.stateFile) return;
    const fs::path& file = *options_.stateFile;
    const auto read = SupportFolder::readFile(file);
    // A missing file starts an empty registry without any error.
    if (read.missing) return;
    std::string problem = read.error;
    if (read) {
        const auto parsed = JsonText::parse(*read.bytes);
        const auto& document = parsed.value;
        if (document && document->is_object() && document->contains("daemons") &&
            document->at("daemons").is_object()) {
            for (const auto& [name, value] : document->at("daemons").items()) {
                // Non-string entries and other statuses are skipped, so only enabled and
                // requiresApproval are restored, matching what the map can hold.
                if (!value.is_string()) continue;
                const auto status = statusFromName(value.get<std::string>());
                if (status == SMAppServiceStatus::enabled || status == SMAppServiceStatus::requiresApproval) {
                    registrations_[name] = *status;
                }
            }
            return;
        }
        // Reached for JSON of the wrong shape or for text that fails to parse; a failed read keeps
        // the reader's own error.
        problem = parsed ? std::string("it is not a registration file") : "it is not valid JSON: " + parsed.error;
    }
    // Keep what was there: move it aside before anything new is written.
    const auto aside = SupportFolder::moveAside(file);
    if (aside) {
        simLog().error("Service registrations %{public}s could not be read (%{public}s); moved to %{public}s",
                       file.string(), problem, aside.path->string());
    } else {
        simLog().error("Service registrations %{public}s could not be read (%{public}s) nor moved aside; kept in "
                       "memory only",
                       file.string(), problem);
        // Dropping the state file means later saves cannot overwrite the unreadable file.
        options_.stateFile.reset();
    }
}

void SimulatedServiceManagement::saveLocked() {
    if (!options_.stateFile) return;
    const fs::path& file = *options_.stateFile;
    // A bare file name has no parent path, so the current folder is ensured instead.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (auto created = SupportFolder::ensurePrivateFolder(folder); !created) {
        simLog().error("Service registrations could not be saved: %{public}s", created.error);
        return;
    }
    nlohmann::json daemons = nlohmann::json::object();
    for (const auto& [name, status] : registrations_) daemons[name] = statusName(status);
    const nlohmann::json document = {{"daemons", daemons}};
    // Written with two-space indentation and a final newline, for example {"daemons": {"x.plist":
    // "enabled"}}.
    if (auto written = SupportFolder::writeFileAtomically(file, document.dump(2) + "\n"); !written) {
        simLog().error("Service registrations could not be saved: %{public}s", written.error);
    }
}

}  // namespace brevanto::sim
