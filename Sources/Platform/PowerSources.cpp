#include "Platform/PowerSources.h"

#include <mutex>
#include <utility>

namespace brevanto::power {
namespace {

class NoPowerServices final : public PowerServices {
public:
    std::unique_ptr<PowerSourcesInfo> copyPowerSourcesInfo() override { return nullptr; }
    std::optional<std::string> providingPowerSourceType(const PowerSourcesInfo&) override { return std::nullopt; }
    io_registry_entry_t getMatchingService(std::string_view) override { return 0; }
    io_registry_entry_t registryEntryFromPath(std::string_view) override { return 0; }
    PropertyValue registryEntryProperty(io_registry_entry_t, std::string_view) override { return {}; }
    void objectRelease(io_registry_entry_t) override {}
};

std::mutex backendMutex;
std::shared_ptr<PowerServices>& backendSlot() {
    static std::shared_ptr<PowerServices> slot = std::make_shared<NoPowerServices>();
    return slot;
}

}  // namespace

std::shared_ptr<PowerServices> powerServices() {
    std::lock_guard lock(backendMutex);
    return backendSlot();
}

void installPowerServices(std::shared_ptr<PowerServices> backend) {
    std::lock_guard lock(backendMutex);
    backendSlot() = backend ? std::move(backend) : std::make_shared<NoPowerServices>();
}

}  // namespace brevanto::power
