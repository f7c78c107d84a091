/*
 * Keeps the process's single power backend in a slot. Until something is installed, the slot falls
 * back to NoPowerServices, which answers nothing.
 */
#include "Platform/PowerSources.h"

#include "Platform/BackendSlot.h"

#include <mutex>
#include <utility>

namespace brevanto::power {
namespace {

// Gives no snapshot, no source type, entry 0 for every lookup and absent properties, and releasing
// does nothing, so callers see an empty system.
class NoPowerServices final : public PowerServices {
public:
    std::unique_ptr<PowerSourcesInfo> copyPowerSourcesInfo() override { return nullptr; }
    std::optional<std::string> providingPowerSourceType(const PowerSourcesInfo&) override { return std::nullopt; }
    io_registry_entry_t getMatchingService(std::string_view) override { return 0; }
    io_registry_entry_t registryEntryFromPath(std::string_view) override { return 0; }
    PropertyValue registryEntryProperty(io_registry_entry_t, std::string_view) override { return {}; }
    void objectRelease(io_registry_entry_t) override {}
};

// A function-local static, so the slot is built on first use.
BackendSlot<PowerServices, NoPowerServices>& powerSourcesSlot() {
    static BackendSlot<PowerServices, NoPowerServices> slot;
    return slot;
}

}  // namespace

std::shared_ptr<PowerServices> powerServices() {
    return powerSourcesSlot().get();
}

void installPowerServices(std::shared_ptr<PowerServices> backend) {
    powerSourcesSlot().install(std::move(backend));
}

}  // namespace brevanto::power
