/*
 * Simulates power sources and the IOKit power registry for one SimulatedMac. The battery comes
 * from the profile's "battery" section. The scenario's "power" section sets the initial source,
 * charging and lid state, plus timed events. Every query and control first applies, under one
 * mutex, the events already due by the machine's elapsed time, so scripted changes show up lazily
 * and in list order. Registry entries are reference-counted per entry number and answer properties
 * only while handed out, and each live power-source info object is counted in a shared atomic.
 * Battery properties come from the spec, the current source and charging flag, and the machine's
 * draw and temperature, with overrides and removals layered on top.
 */
#include "Simulated/SimulatedPower.h"

#include <utility>

#include "Simulated/SimJson.h"
#include "Simulated/SimulatedMac.h"
#include "Simulated/SimulationError.h"

namespace brevanto::sim {

using json::at;
using json::dot;

namespace {

// Every field is optional and an absent one keeps BatterySpec's default. thermalNode must name a
// node of the profile, and no other key is accepted.
BatterySpec readBattery(const json::Reader& r, const nlohmann::json& v, const MachineProfile& profile) {
    const auto& b = r.object(v, "battery");
    r.onlyKeys(b, {"thermalNode", "voltage", "rawMaxCapacity", "maxCapacity", "chargeAmperage"}, "battery");
    BatterySpec spec;
    if (r.has(b, "thermalNode")) {
        spec.thermalNode = r.string(b.at("thermalNode"), "battery.thermalNode");
        if (!profile.nodeIndex(spec.thermalNode)) {
            r.fail("battery.thermalNode", "no thermal node \"" + spec.thermalNode + "\" in profile " + profile.name);
        }
    }
    auto positive = [&](const char* key, double& out) {
        if (!r.has(b, key)) return;
        out = r.number(b.at(key), dot("battery", key), 0, json::range::maxRegistryNumber);
        // The range given to r.number admits 0, and this check rules it out, so an accepted value
        // is greater than 0 and at most maxRegistryNumber.
        if (!(out > 0)) r.fail(dot("battery", key), "must be greater than 0");
    };
    positive("voltage", spec.voltage);
    positive("rawMaxCapacity", spec.rawMaxCapacity);
    positive("maxCapacity", spec.maxCapacity);
    positive("chargeAmperage", spec.chargeAmperage);
    return spec;
}

// Arrays and objects become opaque values and their contents are not kept. null is refused here,
// because removing a property has its own event.
PropertyValue propertyFromJson(const json::Reader& r, const nlohmann::json& v, const std::string& w) {
    if (v.is_boolean()) return PropertyValue::boolean(v.get<bool>());
    if (v.is_number()) {
        return PropertyValue::number(r.number(v, w, -json::range::maxRegistryNumber, json::range::maxRegistryNumber));
    }
    if (v.is_string()) return PropertyValue::string(v.get<std::string>());
    if (v.is_array() || v.is_object()) return PropertyValue::opaque();
    r.fail(w, "a property value is a Boolean, number, string, array or object (use removeBatteryProperty to remove)");
}

std::optional<std::string> sourceFromJson(const json::Reader& r, const nlohmann::json& v, const std::string& w) {
    // A JSON null means no providing power source; any other value must be a string.
    if (v.is_null()) return std::nullopt;
    return r.string(v, w);
}

}  // namespace

// Each live Info adds one to the shared counter and takes it off again when destroyed. The counter
// is held by shared_ptr, so it stays valid even if the SimulatedPower goes first. `type` is a
// snapshot of the source at copy time; later source changes do not alter it.
class SimulatedPower::Info final : public power::PowerSourcesInfo {
public:
    Info(std::optional<std::string> type, std::shared_ptr<std::atomic<std::size_t>> count)
        : type(std::move(type)), count_(std::move(count)) {
        ++*count_;
    }
    ~Info() override { --*count_; }
    Info(const Info&) = delete;
    Info& operator=(const Info&) = delete;

    const std::optional<std::string> type;

private:
    std::shared_ptr<std::atomic<std::size_t>> count_;
};

SimulatedPower::SimulatedPower(std::shared_ptr<SimulatedMac> mac, const nlohmann::json* scenarioSection,
                               std::string_view scenarioOrigin)
    : mac_(std::move(mac)) {
    const MachineProfile& profile = mac_->profile();
    // Error messages name the profile's origin, or "machine profile <name>" when it has none.
    const json::Reader pr(profile.origin.empty() ? "machine profile " + profile.name : profile.origin);
    // An explicit null battery is treated like a missing one: no battery, and therefore no lid.
    if (profile.document.contains("battery") && !profile.document.at("battery").is_null()) {
        profileBattery_ = readBattery(pr, profile.document.at("battery"), profile);
    }
    batteryPresent_ = profileBattery_.has_value();
    hasLid_ = batteryPresent_;  // the laptops carry a battery; a desktop has neither

    if (!scenarioSection || scenarioSection->is_null()) return;
    const json::Reader r{std::string(scenarioOrigin)};
    const auto& section = r.object(*scenarioSection, "power");
    r.onlyKeys(section, {"source", "charging", "lidClosed", "events"}, "power");
    if (r.has(section, "source")) source_ = sourceFromJson(r, section.at("source"), "power.source");
    if (r.has(section, "charging")) charging_ = r.boolean(section.at("charging"), "power.charging");
    if (r.has(section, "lidClosed")) {
        lidClosed_ = r.boolean(section.at("lidClosed"), "power.lidClosed");
        // A lid can be added but never taken away: lidClosed false leaves hasLid_ as the battery
        // set it.
        hasLid_ = hasLid_ || lidClosed_;
    }
    if (r.has(section, "events")) {
        const auto& list = r.array(section.at("events"), "power.events");
        double last = 0;
        // Events are kept in listed order, and applyDueLocked stops at the first one not yet due,
        // so an event listed after a later one waits for that later one.
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string w = at("power.events", i);
            const auto& e = r.object(list[i], w);
            Event ev;
            ev.at = r.eventTime(e, w, last);
            const std::string action = r.string(r.member(e, "action", w), dot(w, "action"));
            if (action == "setSource") {
                r.onlyKeys(e, {"at", "action", "source"}, w);
                ev.action = Action::setSource;
                ev.text = sourceFromJson(r, r.member(e, "source", w), dot(w, "source"));
            } else if (action == "setCharging") {
                r.onlyKeys(e, {"at", "action", "charging"}, w);
                ev.action = Action::setCharging;
                ev.flag = r.boolean(r.member(e, "charging", w), dot(w, "charging"));
            } else if (action == "setLid") {
                r.onlyKeys(e, {"at", "action", "closed"}, w);
                ev.action = Action::setLid;
                ev.flag = r.boolean(r.member(e, "closed", w), dot(w, "closed"));
            } else if (action == "setBatteryProperty") {
                r.onlyKeys(e, {"at", "action", "key", "value"}, w);
                ev.action = Action::setProperty;
                ev.key = r.string(r.member(e, "key", w), dot(w, "key"));
                ev.value = propertyFromJson(r, r.member(e, "value", w), dot(w, "value"));
            } else if (action == "removeBatteryProperty") {
                r.onlyKeys(e, {"at", "action", "key"}, w);
                ev.action = Action::removeProperty;
                ev.key = r.string(r.member(e, "key", w), dot(w, "key"));
            } else if (action == "removeBattery" || action == "insertBattery" || action == "failPowerSources" ||
                       action == "restorePowerSources") {
                r.onlyKeys(e, {"at", "action"}, w);
                ev.action = action == "removeBattery"      ? Action::removeBattery
                            : action == "insertBattery"    ? Action::insertBattery
                            : action == "failPowerSources" ? Action::failPowerSources
                                                           : Action::restorePowerSources;
                // Checked here at load time; applyLocked checks again for the
                // setBatteryPresent(true) control, which bypasses this parsing.
                if (ev.action == Action::insertBattery && !profileBattery_) {
                    r.fail(w, "profile " + profile.name + " has no battery to insert");
                }
            } else {
                r.fail(dot(w, "action"), "unknown action \"" + action +
                                             "\" (setSource, setCharging, setLid, setBatteryProperty, "
                                             "removeBatteryProperty, removeBattery, insertBattery, "
                                             "failPowerSources, restorePowerSources)");
            }
            events_.push_back(std::move(ev));
        }
    }
    // Applies the events already due, those at 0 s for a new machine, before the first query sees
    // the state.
    std::lock_guard lock(mutex_);
    applyDueLocked();
}

void SimulatedPower::applyDueLocked() {
    // Returns early once every event has been applied, which skips the clock read. The comparison
    // is <=, so an event due exactly now applies. Example: events at 0 s and 5 s with 5.0 s
    // elapsed both apply, leaving nextEvent_ at 2.
    if (nextEvent_ >= events_.size()) return;
    const double now = mac_->elapsedSeconds();
    while (nextEvent_ < events_.size() && events_[nextEvent_].at <= now) applyLocked(events_[nextEvent_++]);
}

// The single place where events and most controls change state, so scripted and direct changes
// follow the same rules.
void SimulatedPower::applyLocked(const Event& e) {
    switch (e.action) {
    case Action::setSource: source_ = e.text; break;
    case Action::setCharging: charging_ = e.flag; break;
    case Action::setLid:
        lidClosed_ = e.flag;
        hasLid_ = hasLid_ || e.flag;
        break;
    case Action::setProperty:
        // Setting a property cancels an earlier removal and removing one drops its override, so
        // whichever of the two came last wins.
        removed_.erase(e.key);
        overrides_[e.key] = e.value;
        break;
    case Action::removeProperty:
        overrides_.erase(e.key);
        removed_.insert(e.key);
        break;
    // profileBattery_ and the overrides are kept, so a later insert brings back the profile's
    // values together with any overrides.
    case Action::removeBattery: batteryPresent_ = false; break;
    case Action::insertBattery:
        if (!profileBattery_) throw SimulationError("the simulated machine has no battery to insert");
        batteryPresent_ = true;
        break;
    case Action::failPowerSources: infoFails_ = true; break;
    case Action::restorePowerSources: infoFails_ = false; break;
    }
}

// ---- PowerServices ---------------------------------------------------------------

std::unique_ptr<power::PowerSourcesInfo> SimulatedPower::copyPowerSourcesInfo() {
    // Returns null while power sources are set to fail; otherwise the info captures the source as
    // it is at this moment.
    std::lock_guard lock(mutex_);
    applyDueLocked();
    if (infoFails_) return nullptr;
    return std::make_unique<Info>(source_, infos_);
}

std::optional<std::string> SimulatedPower::providingPowerSourceType(const power::PowerSourcesInfo& info) {
    // An info object not made by this class yields no source.
    const auto* ours = dynamic_cast<const Info*>(&info);
    return ours ? ours->type : std::nullopt;
}

power::io_registry_entry_t SimulatedPower::handOutLocked(power::io_registry_entry_t entry) {
    // Each handout adds one; the entry answers properties until objectRelease brings its count
    // back to zero.
    ++outstanding_[entry];
    return entry;
}

power::io_registry_entry_t SimulatedPower::getMatchingService(std::string_view className) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    // The battery class finds nothing while the battery is removed, the root domain is always
    // found, and any other class gets 0.
    if (className == power::kAppleSmartBatteryClass) return batteryPresent_ ? handOutLocked(kBatteryEntry) : 0;
    if (className == power::kIOPMrootDomainClass) return handOutLocked(kRootDomainEntry);
    return 0;
}

power::io_registry_entry_t SimulatedPower::registryEntryFromPath(std::string_view path) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    // Only setRootDomainPathMissing can make this lookup fail; scenario events never touch that
    // flag.
    if (path == power::kIOPMrootDomainPath && !rootPathMissing_) return handOutLocked(kRootDomainEntry);
    return 0;
}

// Precedence is removal, then override, then a value derived from the spec. Dereferencing
// profileBattery_ relies on the caller having checked batteryPresent_, which can only be true when
// the profile has a battery.
PropertyValue SimulatedPower::batteryPropertyLocked(std::string_view key) const {
    if (removed_.count(key)) return {};
    if (const auto it = overrides_.find(key); it != overrides_.end()) return it->second;
    const BatterySpec& spec = *profileBattery_;
    const bool onAC = source_ == std::string(power::kIOPMACPowerKey);
    const bool onBattery = source_ == std::string(power::kIOPMBatteryPowerKey);
    if (key == "Amperage" || key == "InstantAmperage") {
        // The battery carries the machine's whole draw when it is the source.
        if (onBattery) return PropertyValue::number(-mac_->systemWatts() * 1e6 / spec.voltage);
        // On AC without charging, or with no recognised source, the amperage is 0.
        if (onAC && charging_) return PropertyValue::number(spec.chargeAmperage);
        return PropertyValue::number(0);
    }
    if (key == "Voltage") return PropertyValue::number(spec.voltage);
    if (key == "AppleRawMaxCapacity") return PropertyValue::number(spec.rawMaxCapacity);
    if (key == "MaxCapacity") return PropertyValue::number(spec.maxCapacity);
    if (key == "IsCharging") return PropertyValue::boolean(onAC && charging_);
    if (key == "ExternalConnected") return PropertyValue::boolean(onAC);
    if (key == "Temperature" && !spec.thermalNode.empty()) {
        // Only when the spec names a thermal node. Example: the node at 31.25 °C reads 3125.
        return PropertyValue::number(mac_->temperature(spec.thermalNode) * 100);  // hundredths of °C
    }
    return {};
}

PropertyValue SimulatedPower::registryEntryProperty(power::io_registry_entry_t entry, std::string_view key) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    // Entries that were released or never handed out answer nothing, even if the number matches.
    if (!outstanding_.count(entry)) return {};  // not a live object
    if (entry == kBatteryEntry) {
        if (!batteryPresent_) return {};
        return batteryPropertyLocked(key);
    }
    // The clamshell state is only answered on a machine with a lid; a desktop gets an empty value.
    if (entry == kRootDomainEntry && key == power::kAppleClamshellStateKey && hasLid_) {
        return PropertyValue::boolean(lidClosed_);
    }
    return {};
}

// Releasing an unknown entry, or one already fully released, is ignored.
void SimulatedPower::objectRelease(power::io_registry_entry_t entry) {
    std::lock_guard lock(mutex_);
    const auto it = outstanding_.find(entry);
    if (it == outstanding_.end()) return;
    if (--it->second == 0) outstanding_.erase(it);
}

// ---- controls ----------------------------------------------------------------------

void SimulatedPower::setSource(std::optional<std::string> providingType) {
    // Due events are applied first, so one that fell due earlier cannot later overwrite this
    // value; events due later still will.
    std::lock_guard lock(mutex_);
    applyDueLocked();
    source_ = std::move(providingType);
}

void SimulatedPower::setCharging(bool charging) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    charging_ = charging;
}

void SimulatedPower::setLidClosed(bool closed) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    // Goes through applyLocked, so closing the lid also gives a desktop a lid, just as a scripted
    // setLid does.
    applyLocked({0, Action::setLid, std::nullopt, closed, {}, {}});
}

void SimulatedPower::setBatteryProperty(const std::string& key, PropertyValue value) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    applyLocked({0, Action::setProperty, std::nullopt, false, key, std::move(value)});
}

void SimulatedPower::removeBatteryProperty(const std::string& key) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    applyLocked({0, Action::removeProperty, std::nullopt, false, key, {}});
}

void SimulatedPower::setBatteryPresent(bool present) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    // Going through applyLocked means inserting a battery into a profile without one throws
    // SimulationError.
    applyLocked({0, present ? Action::insertBattery : Action::removeBattery, std::nullopt, false, {}, {}});
}

void SimulatedPower::setPowerSourcesFail(bool fail) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    infoFails_ = fail;
}

void SimulatedPower::setRootDomainPathMissing(bool missing) {
    // No event changes this flag, so there are no due events to apply first.
    std::lock_guard lock(mutex_);
    rootPathMissing_ = missing;
}

bool SimulatedPower::hasBattery() {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    return batteryPresent_;
}

std::size_t SimulatedPower::outstandingEntries() const {
    std::lock_guard lock(mutex_);
    // Sums the counts, so an entry handed out twice and released once still counts 1.
    std::size_t n = 0;
    for (const auto& [entry, count] : outstanding_) n += count;
    return n;
}

// Read without the lock: the counter is atomic and is shared with the Info objects, which update
// it on their own.
std::size_t SimulatedPower::outstandingInfos() const { return infos_->load(); }

}  // namespace brevanto::sim
