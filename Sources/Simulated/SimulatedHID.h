#pragma once
// The HID event system of the simulated Mac: the services a machine profile
// lists under "hid", each with a product name (or none, or one of another
// kind), a primary usage page and usage, and a temperature that follows a
// thermal node of the machine or is fixed (or no temperature event at all).
// Matching is applied for real: a client restricted to a usage page and usage
// sees only the services that have both.
//
// Profile section, one object per service:
//   "hid": [
//     {"product": "PMU tdie1", "node": "soc", "offset": 1.5},
//     {"product": "?", "celsius": 31},
//     {"product": null, "node": "soc"},                // no "Product" property
//     {"product": "PMU tcal", "event": false},          // no temperature event
//     {"product": "Keyboard", "usagePage": 1, "usage": 6, "celsius": 25}
//   ]
// usagePage and usage default to the temperature services' 0xff00 and 5.
//
// Scenario section:
//   "hid": {"events": [{"at": 10, "action": "removeService", "service": 2},
//                      {"at": 12, "action": "addService", "service": {...}},
//                      {"at": 15, "action": "setCelsius", "service": 0, "celsius": 88},
//                      {"at": 20, "action": "followNode", "service": 0},
//                      {"at": 25, "action": "failServices"}, {"at": 30, "action": "restoreServices"},
//                      {"at": 35, "action": "failClients"}, {"at": 40, "action": "restoreClients"}]}
// Services are numbered in profile order; added ones get the next numbers.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/HIDEventSystem.h"
#include "Platform/PropertyValue.h"

namespace brevanto::sim {

class SimulatedMac;

struct HIDServiceSpec {
    PropertyValue product;  // absent: the service has no "Product" property
    std::int64_t usagePage = 0xff00;
    std::int64_t usage = 5;
    bool hasEvent = true;   // false: no temperature event
    std::string node;       // the thermal node followed; empty: `celsius` is fixed
    double offset = 0;      // added to the node's temperature
    double celsius = 0;     // the fixed temperature when no node is followed

    static HIDServiceSpec following(std::string productName, std::string node, double offset = 0);
    static HIDServiceSpec fixed(std::string productName, double celsius);
};

class SimulatedHID final : public hid::EventSystem, public std::enable_shared_from_this<SimulatedHID> {
public:
    // The services of `mac`'s profile, scripted by the scenario's "hid"
    // section when given (nullptr or a null section: none).
    // SimulationError for a bad section or a node the profile lacks.
    static std::shared_ptr<SimulatedHID> make(std::shared_ptr<SimulatedMac> mac,
                                              const nlohmann::json* scenarioSection = nullptr,
                                              std::string_view scenarioOrigin = "scenario");

    std::unique_ptr<hid::EventSystemClient> createClient() override;

    // ---- controls (tests and scenarios) --------------------------------------
    // Adds a service; answers its number.
    std::size_t addService(HIDServiceSpec spec);
    // The service disappears; later reads no longer list it.
    void removeService(std::size_t service);
    // Fixes the service's temperature.
    void setCelsius(std::size_t service, double celsius);
    // The service follows its profile node again (SimulationError when it has none).
    void followNode(std::size_t service);
    void setEventAvailable(std::size_t service, bool available);
    // Copying services gives no answer while failing.
    void setServicesFail(bool fail);
    // Creating a client fails while on.
    void setClientCreationFails(bool fail);

    // ---- inspection ----------------------------------------------------------
    // Clients created and not yet released.
    std::size_t liveClients() const;
    std::size_t serviceCount();  // services present now

private:
    class Client;
    class Service;
    struct Slot {
        HIDServiceSpec spec;
        std::string profileNode;  // the node from the profile, for followNode
        bool present = true;
    };
    enum class Action { addService, removeService, setCelsius, followNode, failServices, restoreServices,
                        failClients, restoreClients };
    struct Event {
        double at = 0;
        Action action = Action::failServices;
        std::size_t service = 0;
        double celsius = 0;
        HIDServiceSpec spec;
    };

    explicit SimulatedHID(std::shared_ptr<SimulatedMac> mac);
    void applyDueLocked();
    void applyLocked(const Event& e);
    Slot& slotLocked(std::size_t service);
    std::optional<std::vector<std::shared_ptr<hid::ServiceClient>>> servicesFor(
        const std::optional<hid::MatchingDictionary>& matching);
    std::optional<double> temperatureOf(std::size_t service);

    const std::shared_ptr<SimulatedMac> mac_;
    mutable std::mutex mutex_;
    std::vector<Slot> slots_;
    std::vector<Event> events_;  // ascending times
    std::size_t nextEvent_ = 0;
    bool servicesFail_ = false;
    bool clientsFail_ = false;
    std::shared_ptr<std::atomic<std::size_t>> liveClients_ = std::make_shared<std::atomic<std::size_t>>(0);
};

}  // namespace brevanto::sim
