#pragma once
// Our stand-in for the part of the HID event system that temperature sensors
// are read through: create an event-system client, restrict it to services
// matching a dictionary, copy its services, and for one service copy a
// property and its latest event of a type. Plain C++ (no Qt) so the SMC
// library can use it.
//
// The backend is chosen once at start-up (the simulated Mac by default); tests
// pass their own to the code under test.
#include "Platform/PropertyValue.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevanto::hid {

// Event type of a temperature event.
inline constexpr std::int64_t kIOHIDEventTypeTemperature = 15;
// The field holding a temperature event's level: the event type shifted left by 16.
inline constexpr std::uint32_t kIOHIDEventFieldTemperatureLevel =
    static_cast<std::uint32_t>(kIOHIDEventTypeTemperature) << 16;

// Matching keys a client can be restricted by.
inline constexpr std::string_view kIOHIDPrimaryUsagePageKey = "PrimaryUsagePage";
inline constexpr std::string_view kIOHIDPrimaryUsageKey = "PrimaryUsage";
// A service's product-name property.
inline constexpr std::string_view kIOHIDProductKey = "Product";

// A matching dictionary: key → integer value. A service matches when it has
// every key with that value.
using MatchingDictionary = std::map<std::string, std::int64_t, std::less<>>;

// An event copied from a service (IOHIDEventRef).
class Event {
public:
    virtual ~Event() = default;
    // IOHIDEventGetFloatValue(event, field).
    virtual double floatValue(std::uint32_t field) const = 0;
};

// One service as seen through a client (IOHIDServiceClientRef).
class ServiceClient {
public:
    virtual ~ServiceClient() = default;
    // IOHIDServiceClientCopyProperty(service, key): absent when the service has none.
    virtual PropertyValue copyProperty(std::string_view key) const = 0;
    // IOHIDServiceClientCopyEvent(service, type, 0, options): none when the
    // service has no such event now.
    virtual std::unique_ptr<Event> copyEvent(std::int64_t type, std::int32_t options) const = 0;
};

// An event-system client (IOHIDEventSystemClientRef); released when destroyed.
class EventSystemClient {
public:
    virtual ~EventSystemClient() = default;
    // IOHIDEventSystemClientSetMatching.
    virtual void setMatching(const MatchingDictionary& matching) = 0;
    // IOHIDEventSystemClientCopyServices: the services that match (every
    // service while no matching is set), asked anew on each call; none when the
    // system gives no answer.
    virtual std::optional<std::vector<std::shared_ptr<ServiceClient>>> copyServices() = 0;
};

class EventSystem {
public:
    virtual ~EventSystem() = default;
    // IOHIDEventSystemClientCreate(kCFAllocatorDefault): null when creation fails.
    virtual std::unique_ptr<EventSystemClient> createClient() = 0;
};

// The process's HID backend. Until one is installed this is a system whose
// clients see no services at all.
std::shared_ptr<EventSystem> eventSystem();
// Installs the backend (start-up, or a test); nullptr restores the empty one.
void installEventSystem(std::shared_ptr<EventSystem> backend);

}  // namespace brevanto::hid
