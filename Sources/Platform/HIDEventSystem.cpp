#include "Platform/HIDEventSystem.h"

#include <mutex>
#include <utility>

namespace brevanto::hid {
namespace {

// A machine without HID temperature services: clients exist but see nothing.
class EmptyClient final : public EventSystemClient {
public:
    void setMatching(const MatchingDictionary&) override {}
    std::optional<std::vector<std::shared_ptr<ServiceClient>>> copyServices() override {
        return std::vector<std::shared_ptr<ServiceClient>>{};
    }
};

class EmptySystem final : public EventSystem {
public:
    std::unique_ptr<EventSystemClient> createClient() override { return std::make_unique<EmptyClient>(); }
};

std::mutex backendMutex;
std::shared_ptr<EventSystem>& backendSlot() {
    static std::shared_ptr<EventSystem> slot = std::make_shared<EmptySystem>();
    return slot;
}

}  // namespace

std::shared_ptr<EventSystem> eventSystem() {
    std::lock_guard lock(backendMutex);
    return backendSlot();
}

void installEventSystem(std::shared_ptr<EventSystem> backend) {
    std::lock_guard lock(backendMutex);
    backendSlot() = backend ? std::move(backend) : std::make_shared<EmptySystem>();
}

}  // namespace brevanto::hid
