/*
 * Reads power state through a PowerServices backend, either the injected one or the process's own.
 * The providing source comes from the power-source info; battery current, voltage, charge flag and
 * capacity come from the smart battery registry entry; the lid flag comes from the
 * power-management root entry. Registry entries are held by EntryHolder, so each non-zero one is
 * released on every return path. readInBackground copies the observer into a thread-pool job.
 */
#include "BrevantoApp/Engine/PowerStateObserver.h"

#include "Platform/Concurrency/Background.h"

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>

namespace brevanto {
namespace {

// A numeric property as a double; absent unless the value is a number.
std::optional<double> numberProperty(power::PowerServices& ps, power::io_registry_entry_t entry,
                                     std::string_view key) {
    return ps.registryEntryProperty(entry, key).asNumber();
}

// The first of `keys` that holds a number, else 0.
double firstNumber(power::PowerServices& ps, power::io_registry_entry_t entry,
                   std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys) {
        // Keys are tried in order, so Amperage wins over InstantAmperage when both hold numbers.
        if (const auto n = numberProperty(ps, entry, key)) return *n;
    }
    return 0;
}

// True only for a Boolean true or a number whose Boolean value is true.
bool flagProperty(power::PowerServices& ps, power::io_registry_entry_t entry, std::string_view key) {
    const PropertyValue value = ps.registryEntryProperty(entry, key);
    if (const auto b = value.asBoolean()) return *b;
    if (const auto n = value.asNumber()) return *n != 0;
    return false;
}

// Releases a registry entry when the scope ends.
class EntryHolder {
public:
    EntryHolder(power::PowerServices& ps, power::io_registry_entry_t entry) : ps_(ps), entry_(entry) {}
    ~EntryHolder() {
        // Zero means the lookup found nothing, so there is nothing to release.
        if (entry_ != 0) ps_.objectRelease(entry_);
    }
    // Copying is forbidden so that an entry is never released twice.
    EntryHolder(const EntryHolder&) = delete;
    EntryHolder& operator=(const EntryHolder&) = delete;
    power::io_registry_entry_t get() const { return entry_; }

private:
    power::PowerServices& ps_;
    power::io_registry_entry_t entry_;
};

}  // namespace

std::shared_ptr<power::PowerServices> PowerStateObserver::backend() const {
    return services_ ? services_ : power::powerServices();
}

PowerStateObserver::Reading PowerStateObserver::read() const {
    const auto ps = backend();
    const BatteryElectrical battery = batteryElectrical(*ps);
    Reading reading;
    reading.telemetry.source = providingSource(*ps);
    reading.telemetry.systemWatts = battery.watts;
    reading.telemetry.isCharging = battery.charging;
    reading.telemetry.isClamshell = false;
    reading.telemetry.batteryWattHours = battery.wattHours;
    reading.clamshell = clamshellClosed(*ps);
    return reading;
}

QCoro::Task<PowerStateObserver::Reading> PowerStateObserver::readInBackground() const {
    // Owns its copy of the observer, so it is named (see Platform/Concurrency/AwaitedBody.h).
    const auto job = [observer = *this] { return observer.read(); };
    return runInBackground(job);
}

PowerSource PowerStateObserver::providingSource(power::PowerServices& ps) const {
    const std::unique_ptr<power::PowerSourcesInfo> info = ps.copyPowerSourcesInfo();
    if (!info) return PowerSource::unknown;
    const std::optional<std::string> type = ps.providingPowerSourceType(*info);
    if (!type) return PowerSource::unknown;
    // Any other type string, or missing info, is reported as unknown.
    if (*type == power::kIOPMACPowerKey) return PowerSource::ac;
    if (*type == power::kIOPMBatteryPowerKey) return PowerSource::battery;
    return PowerSource::unknown;
}

PowerStateObserver::BatteryElectrical PowerStateObserver::batteryElectrical(power::PowerServices& ps) const {
    const EntryHolder battery(ps, ps.getMatchingService(power::kAppleSmartBatteryClass));
    // Without a smart battery entry the figures stay at zero and not charging.
    if (battery.get() == 0) return {};

    const double current = firstNumber(ps, battery.get(), {"Amperage", "InstantAmperage"});  // mA
    const double voltage = firstNumber(ps, battery.get(), {"Voltage"});                        // mV
    const bool charging = flagProperty(ps, battery.get(), "IsCharging");
    const double capacity = firstNumber(ps, battery.get(), {"AppleRawMaxCapacity", "MaxCapacity"});  // mAh

    BatteryElectrical figures;
    // mA times mV is microwatts: -1500 mA at 12000 mV gives 18000000, so 18 W. fabs drops the
    // current's sign, so the direction comes only from IsCharging.
    figures.watts = std::fabs(current * voltage) / 1'000'000;
    figures.charging = charging;
    // mAh times mV over a million is Wh: 5000 mAh at 11400 mV gives 57 Wh. A missing capacity or
    // voltage gives 0.
    figures.wattHours = capacity * voltage / 1'000'000;
    return figures;
}

bool PowerStateObserver::clamshellClosed(power::PowerServices& ps) const {
    // The root domain is looked up by path first and by class only when that returns 0; when
    // neither finds it, the lid reads as open.
    power::io_registry_entry_t entry = ps.registryEntryFromPath(power::kIOPMrootDomainPath);
    if (entry == 0) entry = ps.getMatchingService(power::kIOPMrootDomainClass);
    const EntryHolder root(ps, entry);
    if (root.get() == 0) return false;
    return flagProperty(ps, root.get(), power::kAppleClamshellStateKey);
}

}  // namespace brevanto
