#pragma once
// Power sources and the power-related I/O registry of the simulated Mac: the
// providing power source's text, the smart battery's registry entry (absent on
// a machine without a battery) and the root power domain's clamshell state.
//
// Profile section (null or missing: no battery, and no lid):
//   "battery": {"thermalNode": "battery", "voltage": 12600, "rawMaxCapacity": 4500,
//               "maxCapacity": 100, "chargeAmperage": 2800}
// voltage in mV, capacities in mAh. The battery's "Amperage" follows the
// machine: on battery it carries the machine's whole draw (negative, in mA),
// while charging the charge current, otherwise 0. "InstantAmperage" is the
// same figure. A property set by a test or scenario wins over the computed one.
//
// Scenario section (every member optional):
//   "power": {"source": "Battery Power", "charging": false, "lidClosed": false,
//             "events": [{"at": 30, "action": "setSource", "source": "AC Power"},
//                        {"at": 31, "action": "setCharging", "charging": true},
//                        {"at": 40, "action": "setLid", "closed": true},
//                        {"at": 50, "action": "setBatteryProperty", "key": "Amperage", "value": -1500},
//                        {"at": 55, "action": "removeBatteryProperty", "key": "Amperage"},
//                        {"at": 60, "action": "removeBattery"}, {"at": 65, "action": "insertBattery"},
//                        {"at": 70, "action": "failPowerSources"}, {"at": 75, "action": "restorePowerSources"}]}
// A source of null means the information names no providing source.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/PowerSources.h"
#include "Platform/PropertyValue.h"

namespace brevanto::sim {

class SimulatedMac;

struct BatterySpec {
    std::string thermalNode;     // the node the battery's temperature follows (may be empty)
    double voltage = 12600;      // mV
    double rawMaxCapacity = 4500;  // mAh
    double maxCapacity = 100;      // the percentage-style "MaxCapacity" of newer machines
    double chargeAmperage = 2800;  // mA while charging
};

class SimulatedPower final : public power::PowerServices {
public:
    static constexpr power::io_registry_entry_t kBatteryEntry = 0x4B01;
    static constexpr power::io_registry_entry_t kRootDomainEntry = 0x4B02;

    // The power of `mac`'s profile, scripted by the scenario's "power" section
    // when given. SimulationError for a bad section.
    SimulatedPower(std::shared_ptr<SimulatedMac> mac, const nlohmann::json* scenarioSection = nullptr,
                   std::string_view scenarioOrigin = "scenario");

    // ---- PowerServices
    std::unique_ptr<power::PowerSourcesInfo> copyPowerSourcesInfo() override;
    std::optional<std::string> providingPowerSourceType(const power::PowerSourcesInfo& info) override;
    power::io_registry_entry_t getMatchingService(std::string_view className) override;
    power::io_registry_entry_t registryEntryFromPath(std::string_view path) override;
    PropertyValue registryEntryProperty(power::io_registry_entry_t entry, std::string_view key) override;
    void objectRelease(power::io_registry_entry_t entry) override;

    // ---- controls (tests and scenarios)
    // Any text, or none (the information names no providing source).
    void setSource(std::optional<std::string> providingType);
    void setCharging(bool charging);
    // Closing the lid gives a machine without one a clamshell state too.
    void setLidClosed(bool closed);
    void setBatteryProperty(const std::string& key, PropertyValue value);
    // The property disappears (also a computed one).
    void removeBatteryProperty(const std::string& key);
    // The battery's registry entry disappears / comes back (with the profile's figures).
    void setBatteryPresent(bool present);
    // The power-source information cannot be copied while on.
    void setPowerSourcesFail(bool fail);
    // The root domain cannot be found by its path (only by class) while on.
    void setRootDomainPathMissing(bool missing);

    // ---- inspection
    bool hasBattery();
    // Registry entries and information objects handed out and not yet released.
    std::size_t outstandingEntries() const;
    std::size_t outstandingInfos() const;

private:
    class Info;
    enum class Action { setSource, setCharging, setLid, setProperty, removeProperty, removeBattery, insertBattery,
                        failPowerSources, restorePowerSources };
    struct Event {
        double at = 0;
        Action action = Action::setSource;
        std::optional<std::string> text;
        bool flag = false;
        std::string key;
        PropertyValue value;
    };

    void applyDueLocked();
    void applyLocked(const Event& e);
    power::io_registry_entry_t handOutLocked(power::io_registry_entry_t entry);
    PropertyValue batteryPropertyLocked(std::string_view key) const;

    const std::shared_ptr<SimulatedMac> mac_;
    std::optional<BatterySpec> profileBattery_;
    mutable std::mutex mutex_;
    bool batteryPresent_ = false;
    bool hasLid_ = false;
    std::optional<std::string> source_ = std::string("AC Power");
    bool charging_ = false;
    bool lidClosed_ = false;
    bool infoFails_ = false;
    bool rootPathMissing_ = false;
    std::map<std::string, PropertyValue, std::less<>> overrides_;
    std::set<std::string, std::less<>> removed_;
    std::vector<Event> events_;
    std::size_t nextEvent_ = 0;
    std::map<power::io_registry_entry_t, std::size_t> outstanding_;
    std::shared_ptr<std::atomic<std::size_t>> infos_ = std::make_shared<std::atomic<std::size_t>>(0);
};

}  // namespace brevanto::sim
