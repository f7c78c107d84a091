/*
 * Holds the process's HID backend in a function-local static slot, reached through eventSystem()
 * and replaced through installEventSystem(). The fallback EmptySystem creates clients that ignore
 * matching and answer an empty service list.
 */
#include "Platform/HIDEventSystem.h"

#include "Platform/BackendSlot.h"

#include <mutex>
#include <utility>

namespace brevanto::hid {
namespace {

// A machine without HID temperature services: clients exist but see nothing.
class EmptyClient final : public EventSystemClient {
public:
    void setMatching(const MatchingDictionary&) override {}
    // An empty vector, not nullopt: the system did answer, and it has no services.
    std::optional<std::vector<std::shared_ptr<ServiceClient>>> copyServices() override {
        return std::vector<std::shared_ptr<ServiceClient>>{};
    }
};

class EmptySystem final : public EventSystem {
public:
    std::unique_ptr<EventSystemClient> createClient() override { return std::make_unique<EmptyClient>(); }
};

BackendSlot<EventSystem, EmptySystem>& eventSystemSlot() {
    static BackendSlot<EventSystem, EmptySystem> slot;
    return slot;
}

}  // namespace

std::shared_ptr<EventSystem> eventSystem() {
    return eventSystemSlot().get();
}

void installEventSystem(std::shared_ptr<EventSystem> backend) {
    eventSystemSlot().install(std::move(backend));
}

}  // namespace brevanto::hid
