#pragma once
// Our stand-in for the power-source information and the few I/O registry
// queries the power observer makes: the providing power source, properties of
// the smart battery's registry entry, and the clamshell state of the power
// management root domain. Plain C++.
//
// The backend is chosen once at start-up (the simulated Mac by default); tests
// pass their own to the code under test.
#include "Platform/PropertyValue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brevanto::power {

using io_registry_entry_t = std::uint32_t;

// Providing power-source types.
inline constexpr std::string_view kIOPMACPowerKey = "AC Power";
inline constexpr std::string_view kIOPMBatteryPowerKey = "Battery Power";
inline constexpr std::string_view kIOPMUPSPowerKey = "UPS Power";

// Registry names the observer asks for.
inline constexpr std::string_view kAppleSmartBatteryClass = "AppleSmartBattery";
inline constexpr std::string_view kIOPMrootDomainClass = "IOPMrootDomain";
inline constexpr std::string_view kIOPMrootDomainPath = "IOPower:/IOPowerConnection/IOPMrootDomain";
inline constexpr std::string_view kAppleClamshellStateKey = "AppleClamshellState";

// A snapshot of the power-source information (the result of
// IOPSCopyPowerSourcesInfo); released when destroyed.
class PowerSourcesInfo {
public:
    virtual ~PowerSourcesInfo() = default;
};

class PowerServices {
public:
    virtual ~PowerServices() = default;

    // IOPSCopyPowerSourcesInfo(): null when the system gives no answer.
    virtual std::unique_ptr<PowerSourcesInfo> copyPowerSourcesInfo() = 0;
    // IOPSGetProvidingPowerSourceType(info): "AC Power", "Battery Power", "UPS
    // Power" or none.
    virtual std::optional<std::string> providingPowerSourceType(const PowerSourcesInfo& info) = 0;

    // IOServiceGetMatchingService(kIOMainPortDefault, IOServiceMatching(className)):
    // 0 when no such service exists.
    virtual io_registry_entry_t getMatchingService(std::string_view className) = 0;
    // IORegistryEntryFromPath(kIOMainPortDefault, path): 0 when nothing is there.
    virtual io_registry_entry_t registryEntryFromPath(std::string_view path) = 0;
    // IORegistryEntryCreateCFProperty(entry, key, kCFAllocatorDefault, 0):
    // absent when the entry has no such property.
    virtual PropertyValue registryEntryProperty(io_registry_entry_t entry, std::string_view key) = 0;
    // IOObjectRelease.
    virtual void objectRelease(io_registry_entry_t entry) = 0;
};

// The process's power backend. Until one is installed this answers nothing at
// all (no information, no registry entries).
std::shared_ptr<PowerServices> powerServices();
// Installs the backend (start-up, or a test); nullptr restores the empty one.
void installPowerServices(std::shared_ptr<PowerServices> backend);

}  // namespace brevanto::power
