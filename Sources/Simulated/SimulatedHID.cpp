/*
 * Implements the simulated HID event system as a list of temperature services. make builds the
 * slots from the profile's "hid" array, then reads the scenario's "hid" events. Service numbers
 * and nodes in those events are checked against the slots that will exist at that point of the
 * script. A Client keeps its matching dictionary and asks servicesFor for Service objects, which
 * hold only a shared pointer to the system and a slot index. Every property or temperature read
 * goes back through the system under its mutex, and most calls apply due scripted events first. A
 * temperature is either a fixed value or a thermal node of the SimulatedMac plus an offset. Slots
 * are never erased, only marked absent, so the indices stay valid.
 */
#include "Simulated/SimulatedHID.h"

#include <algorithm>
#include <utility>

#include "Platform/Foundation/Format.h"
#include "Simulated/SimJson.h"
#include "Simulated/SimulatedMac.h"
#include "Simulated/SimulationError.h"

namespace brevanto::sim {

using json::at;
using json::dot;

namespace {

// Reads one service spec, used both for the profile's list and for addService events. It refuses a
// node that the profile lacks, and it refuses a node and a fixed temperature together.
HIDServiceSpec readService(const json::Reader& r, const nlohmann::json& v, const std::string& w,
                           const MachineProfile& profile) {
    const auto& s = r.object(v, w);
    r.onlyKeys(s, {"product", "usagePage", "usage", "event", "node", "offset", "celsius"}, w);
    HIDServiceSpec spec;
    const auto& product = r.member(s, "product", w);
    // A string or number becomes the product property. A null keeps the spec's default product.
    if (product.is_string()) {
        spec.product = PropertyValue::string(product.get<std::string>());
    } else if (product.is_number()) {
        spec.product = PropertyValue::number(product.get<double>());
    } else if (!product.is_null()) {
        r.fail(dot(w, "product"), "a product name is a string, a number or null");
    }
    // Usage page and usage are limited to 0 to 0xffff; they are what servicesFor compares against
    // a matching dictionary.
    if (r.has(s, "usagePage")) spec.usagePage = r.integer(s.at("usagePage"), dot(w, "usagePage"), 0, 0xffff);
    if (r.has(s, "usage")) spec.usage = r.integer(s.at("usage"), dot(w, "usage"), 0, 0xffff);
    if (r.has(s, "event")) spec.hasEvent = r.boolean(s.at("event"), dot(w, "event"));
    if (r.has(s, "node")) {
        spec.node = r.string(s.at("node"), dot(w, "node"));
        if (!profile.nodeIndex(spec.node)) {
            r.fail(dot(w, "node"), "no thermal node \"" + spec.node + "\" in profile " + profile.name);
        }
        if (r.has(s, "celsius")) r.fail(dot(w, "celsius"), "a service follows a node or has a fixed temperature");
    }
    // An offset is accepted only with a node and lies within ±200 K of that node's temperature.
    if (r.has(s, "offset")) {
        if (spec.node.empty()) r.fail(dot(w, "offset"), "an offset needs a node");
        spec.offset = r.number(s.at("offset"), dot(w, "offset"), -json::range::maxOffset, json::range::maxOffset);
    }
    if (r.has(s, "celsius")) {
        spec.celsius = r.number(s.at("celsius"), dot(w, "celsius"), json::range::minCelsius, json::range::maxCelsius);
    }
    // A service with "event": true needs a temperature source. A service without an event needs
    // neither a node nor a fixed temperature.
    if (spec.hasEvent && spec.node.empty() && !r.has(s, "celsius")) {
        r.fail(w, "a service with a temperature event needs \"node\" or \"celsius\"");
    }
    return spec;
}

}  // namespace

// Builds a service that follows a thermal node plus an offset. Every other field keeps its
// default.
HIDServiceSpec HIDServiceSpec::following(std::string productName, std::string node, double offset) {
    HIDServiceSpec spec;
    spec.product = PropertyValue::string(std::move(productName));
    spec.node = std::move(node);
    spec.offset = offset;
    return spec;
}

// Builds a service with a fixed temperature. Every other field keeps its default.
HIDServiceSpec HIDServiceSpec::fixed(std::string productName, double celsius) {
    HIDServiceSpec spec;
    spec.product = PropertyValue::string(std::move(productName));
    spec.celsius = celsius;
    return spec;
}

// ---- service and client objects ---------------------------------------------

class SimulatedHID::Service final : public hid::ServiceClient {
public:
    Service(std::shared_ptr<SimulatedHID> system, std::size_t index) : system_(std::move(system)), index_(index) {}

    // Only the product key is answered; any other key gives an empty PropertyValue. Due events are
    // not applied here.
    PropertyValue copyProperty(std::string_view key) const override {
        if (key != hid::kIOHIDProductKey) return {};
        std::lock_guard lock(system_->mutex_);
        return system_->slots_[index_].spec.product;
    }

    // Only temperature events exist, and the second argument is ignored. An absent service, or one
    // without an event, gives a null event.
    std::unique_ptr<hid::Event> copyEvent(std::int64_t type, std::int32_t) const override {
        if (type != hid::kIOHIDEventTypeTemperature) return nullptr;
        const auto celsius = system_->temperatureOf(index_);
        if (!celsius) return nullptr;
        return std::make_unique<TemperatureEvent>(*celsius);
    }

private:
    class TemperatureEvent final : public hid::Event {
    public:
        explicit TemperatureEvent(double celsius) : celsius_(celsius) {}
        // Any field other than the temperature level reads 0.
        double floatValue(std::uint32_t field) const override {
            return field == hid::kIOHIDEventFieldTemperatureLevel ? celsius_ : 0;
        }

    private:
        double celsius_;
    };

    std::shared_ptr<SimulatedHID> system_;
    std::size_t index_;
};

class SimulatedHID::Client final : public hid::EventSystemClient {
public:
    // The counter is changed in the constructor and destructor, so liveClients reports the clients
    // still alive. Copying is deleted so the count stays balanced.
    explicit Client(std::shared_ptr<SimulatedHID> system) : system_(std::move(system)) { ++*system_->liveClients_; }
    ~Client() override { --*system_->liveClients_; }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Until setMatching is called, matching_ is empty and servicesFor returns every present
    // service.
    void setMatching(const hid::MatchingDictionary& matching) override { matching_ = matching; }
    std::optional<std::vector<std::shared_ptr<hid::ServiceClient>>> copyServices() override {
        return system_->servicesFor(matching_);
    }

private:
    std::shared_ptr<SimulatedHID> system_;
    std::optional<hid::MatchingDictionary> matching_;
};

// ---- the event system ---------------------------------------------------------

SimulatedHID::SimulatedHID(std::shared_ptr<SimulatedMac> mac) : mac_(std::move(mac)) {}

std::shared_ptr<SimulatedHID> SimulatedHID::make(std::shared_ptr<SimulatedMac> mac,
                                                 const nlohmann::json* scenarioSection,
                                                 std::string_view scenarioOrigin) {
    // A shared_ptr is required because Client and Service obtain theirs through shared_from_this.
    auto system = std::shared_ptr<SimulatedHID>(new SimulatedHID(mac));
    const MachineProfile& profile = mac->profile();

    // Messages name the profile's file, or the profile's name when it has no file.
    const json::Reader pr(profile.origin.empty() ? "machine profile " + profile.name : profile.origin);
    if (profile.document.contains("hid") && !profile.document.at("hid").is_null()) {
        const auto& list = pr.array(profile.document.at("hid"), "hid");
        for (std::size_t i = 0; i < list.size(); ++i) {
            HIDServiceSpec spec = readService(pr, list[i], at("hid", i), profile);
            // profileNode keeps the node the service was built with, so followNode can return to
            // it after setCelsius.
            system->slots_.push_back({spec, spec.node, true});
        }
    }

    if (scenarioSection && !scenarioSection->is_null()) {
        const json::Reader r{std::string(scenarioOrigin)};
        const auto& section = r.object(*scenarioSection, "hid");
        r.onlyKeys(section, {"events"}, "hid");
        // The node each numbered service follows (empty: none), to check followNode.
        std::vector<std::string> nodes;
        // nodes grows with each addService event as it is read, so a later event may name the new
        // service's number.
        for (const auto& slot : system->slots_) nodes.push_back(slot.profileNode);
        if (r.has(section, "events")) {
            const auto& list = r.array(section.at("events"), "hid.events");
            double last = 0;
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string w = at("hid.events", i);
                const auto& e = r.object(list[i], w);
                Event ev;
                ev.at = r.eventTime(e, w, last);
                const std::string action = r.string(r.member(e, "action", w), dot(w, "action"));
                auto serviceNumber = [&] {
                    // For example, two profile services and one earlier addService event make 0 to
                    // 2 valid, and 3 fails with "no service 3".
                    const auto n = r.integer(r.member(e, "service", w), dot(w, "service"), 0, 1'000'000);
                    if (static_cast<std::size_t>(n) >= nodes.size()) {
                        r.fail(dot(w, "service"), "no service " + Format::integer(n));
                    }
                    return static_cast<std::size_t>(n);
                };
                if (action == "addService") {
                    r.onlyKeys(e, {"at", "action", "service"}, w);
                    ev.action = Action::addService;
                    // For addService, "service" is a whole service spec object, not a number.
                    ev.spec = readService(r, r.member(e, "service", w), dot(w, "service"), profile);
                    nodes.push_back(ev.spec.node);
                } else if (action == "removeService" || action == "followNode") {
                    r.onlyKeys(e, {"at", "action", "service"}, w);
                    ev.action = action == "removeService" ? Action::removeService : Action::followNode;
                    ev.service = serviceNumber();
                    // followNode needs a node to return to: the profile node, or the node of the
                    // added spec.
                    if (ev.action == Action::followNode && nodes[ev.service].empty()) {
                        r.fail(dot(w, "service"), "service " + Format::integer(static_cast<long long>(ev.service)) +
                                                      " follows no thermal node");
                    }
                } else if (action == "setCelsius") {
                    r.onlyKeys(e, {"at", "action", "service", "celsius"}, w);
                    ev.action = Action::setCelsius;
                    ev.service = serviceNumber();
                    ev.celsius = r.number(r.member(e, "celsius", w), dot(w, "celsius"), json::range::minCelsius,
                                          json::range::maxCelsius);
                } else if (action == "failServices" || action == "restoreServices" || action == "failClients" ||
                           action == "restoreClients") {
                    r.onlyKeys(e, {"at", "action"}, w);
                    ev.action = action == "failServices"      ? Action::failServices
                                : action == "restoreServices" ? Action::restoreServices
                                : action == "failClients"     ? Action::failClients
                                                              : Action::restoreClients;
                } else {
                    r.fail(dot(w, "action"),
                           "unknown action \"" + action +
                               "\" (addService, removeService, setCelsius, followNode, failServices, "
                               "restoreServices, failClients, restoreClients)");
                }
                system->events_.push_back(std::move(ev));
            }
        }
        // Events already due at construction are applied now. This happens only when the scenario
        // has a "hid" section.
        std::lock_guard lock(system->mutex_);
        system->applyDueLocked();
    }
    return system;
}

void SimulatedHID::applyDueLocked() {
    if (nextEvent_ >= events_.size()) return;
    const double now = mac_->elapsedSeconds();
    // Events are applied once and in order; events_ is ascending, so the loop stops at the first
    // future one.
    while (nextEvent_ < events_.size() && events_[nextEvent_].at <= now) {
        applyLocked(events_[nextEvent_++]);
    }
}

void SimulatedHID::applyLocked(const Event& e) {
    switch (e.action) {
    case Action::addService:
        // Appends a present slot; its index is the next number after the existing slots.
        slots_.push_back({e.spec, e.spec.node, true});
        break;
    case Action::removeService:
        // The slot stays in place, so Service objects holding its index now read no temperature
        // and are left out of servicesFor.
        slotLocked(e.service).present = false;
        break;
    case Action::setCelsius: {
        Slot& slot = slotLocked(e.service);
        // The service is detached from its node and given a fixed temperature with an event turned
        // on.
        slot.spec.node.clear();
        slot.spec.celsius = e.celsius;
        slot.spec.hasEvent = true;
        break;
    }
    case Action::followNode: {
        Slot& slot = slotLocked(e.service);
        slot.spec.node = slot.profileNode;  // checked when the event was read or the control called
        // Without a profile node, the event flag is left unchanged.
        if (!slot.profileNode.empty()) slot.spec.hasEvent = true;
        break;
    }
    case Action::failServices: servicesFail_ = true; break;
    case Action::restoreServices: servicesFail_ = false; break;
    case Action::failClients: clientsFail_ = true; break;
    case Action::restoreClients: clientsFail_ = false; break;
    }
}

// Throws SimulationError for an index beyond the slots. Both the events and the controls use it.
SimulatedHID::Slot& SimulatedHID::slotLocked(std::size_t service) {
    if (service >= slots_.size()) throw SimulationError("no HID service " + Format::integer(static_cast<long long>(service)));
    return slots_[service];
}

// The flag is checked under the lock, but the Client is built after the lock is released.
std::unique_ptr<hid::EventSystemClient> SimulatedHID::createClient() {
    {
        std::lock_guard lock(mutex_);
        applyDueLocked();
        if (clientsFail_) return nullptr;
    }
    return std::make_unique<Client>(shared_from_this());
}

std::optional<std::vector<std::shared_ptr<hid::ServiceClient>>> SimulatedHID::servicesFor(
    const std::optional<hid::MatchingDictionary>& matching) {
    // Indices are collected under the lock, and the Service objects are built after it is
    // released.
    std::vector<std::size_t> matched;
    {
        std::lock_guard lock(mutex_);
        applyDueLocked();
        if (servicesFail_) return std::nullopt;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            const Slot& slot = slots_[i];
            if (!slot.present) continue;
            if (matching) {
                bool all = true;
                // Every key must be the primary usage page or usage, and its value must match; any
                // other key rules the service out. For example, {page 0xff00, usage 5} matches
                // only slots with both values. A present but empty dictionary matches every
                // present service.
                for (const auto& [key, value] : *matching) {
                    const std::optional<std::int64_t> has =
                        key == hid::kIOHIDPrimaryUsagePageKey ? std::optional<std::int64_t>(slot.spec.usagePage)
                        : key == hid::kIOHIDPrimaryUsageKey   ? std::optional<std::int64_t>(slot.spec.usage)
                                                              : std::nullopt;
                    if (!has || *has != value) all = false;
                }
                if (!all) continue;
            }
            matched.push_back(i);
        }
    }
    std::vector<std::shared_ptr<hid::ServiceClient>> services;
    services.reserve(matched.size());
    for (const std::size_t i : matched) services.push_back(std::make_shared<Service>(shared_from_this(), i));
    return services;
}

std::optional<double> SimulatedHID::temperatureOf(std::size_t service) {
    std::string node;
    double offset = 0;
    {
        std::lock_guard lock(mutex_);
        applyDueLocked();
        // The index comes from servicesFor, and slots are never erased, so it stays within slots_.
        const Slot& slot = slots_[service];
        if (!slot.present || !slot.spec.hasEvent) return std::nullopt;
        if (slot.spec.node.empty()) return slot.spec.celsius;
        node = slot.spec.node;
        offset = slot.spec.offset;
    }
    // The node name is copied so that mac_->temperature runs after the lock is released.
    return mac_->temperature(node) + offset;
}

std::size_t SimulatedHID::addService(HIDServiceSpec spec) {
    // The node is checked against the profile before the lock is taken. The new slot's index is
    // returned.
    if (!spec.node.empty() && !mac_->profile().nodeIndex(spec.node)) {
        throw SimulationError("no thermal node \"" + spec.node + "\" for a HID service");
    }
    std::lock_guard lock(mutex_);
    applyDueLocked();
    const std::string node = spec.node;
    slots_.push_back({std::move(spec), node, true});
    return slots_.size() - 1;
}

void SimulatedHID::removeService(std::size_t service) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    // Controls build an Event whose time (0) applyLocked ignores, so they share the scripted
    // events' logic.
    applyLocked({0, Action::removeService, service, 0, {}});
}

void SimulatedHID::setCelsius(std::size_t service, double celsius) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    applyLocked({0, Action::setCelsius, service, celsius, {}});
}

void SimulatedHID::followNode(std::size_t service) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    // A followNode call has no check at read time, so the profile node is checked here before the
    // change.
    if (slotLocked(service).profileNode.empty()) throw SimulationError("HID service follows no thermal node");
    applyLocked({0, Action::followNode, service, 0, {}});
}

void SimulatedHID::setEventAvailable(std::size_t service, bool available) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    slotLocked(service).spec.hasEvent = available;
}

void SimulatedHID::setServicesFail(bool fail) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    servicesFail_ = fail;
}

void SimulatedHID::setClientCreationFails(bool fail) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    clientsFail_ = fail;
}

// The atomic counter is read without the mutex and without applying due events.
std::size_t SimulatedHID::liveClients() const { return liveClients_->load(); }

// Only present slots are counted; removed services are left out.
std::size_t SimulatedHID::serviceCount() {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    return static_cast<std::size_t>(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.present; }));
}

}  // namespace brevanto::sim
