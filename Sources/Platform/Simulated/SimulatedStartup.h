#pragma once
// Start-up of the simulated Mac: find its files, read the scenario the
// environment names (BREVANTO_SIM_SCENARIO) or take the default profile, build
// the machine and install it as the process's IOKit backend.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Clock.h"
#include "Platform/Simulated/MachineProfile.h"
#include "Platform/Simulated/Scenario.h"
#include "Platform/Simulated/SimulatedIOKit.h"
#include "Platform/Simulated/SimulatedMac.h"

namespace brevanto::sim {

// The profile run when no scenario names one: an Apple-silicon laptop with two fans.
inline constexpr std::string_view kDefaultProfileName = "laptop-two-fans";
// Names a scenario: a file path, or the name of a file in Resources/scenarios.
inline constexpr const char* kScenarioVariable = "BREVANTO_SIM_SCENARIO";
// Overrides where Resources/ is.
inline constexpr const char* kResourcesVariable = "BREVANTO_RESOURCES";

// $BREVANTO_RESOURCES when set; else the nearest folder "Resources" holding
// "machines" above the running program (the build tree sits in the source
// tree); else "Resources" in the working folder.
std::filesystem::path resourcesDirectory();

// Names of the profiles in `resources`/machines, sorted.
std::vector<std::string> profileNames(const std::filesystem::path& resources);

// The profile `name` from `resources`/machines/<name>.json. A name is letters,
// digits, "-" and "_" only. SimulationError when missing or bad.
MachineProfile loadProfile(std::string_view name, const std::filesystem::path& resources);

// A scenario by path (anything with a "/" or ending in ".json") or by name in
// `resources`/scenarios. SimulationError when missing or bad.
Scenario loadScenario(std::string_view pathOrName, const std::filesystem::path& resources);

struct SimulatedMacStart {
    std::shared_ptr<SimulatedMac> mac;
    std::shared_ptr<SimulatedIOKit> iokit;
    std::optional<Scenario> scenario;
};

// Builds the simulated Mac the environment asks for and installs it as the
// IOKit backend: the scenario named by BREVANTO_SIM_SCENARIO, else
// `profileName` (the default profile when empty) with the load following this
// computer's CPU use. Throws SimulationError with a message fit for a person.
SimulatedMacStart startSimulatedMac(std::shared_ptr<MonotonicClock> clock,
                                    std::optional<std::string> profileName = std::nullopt,
                                    SimulatedMacOptions options = {});

}  // namespace brevanto::sim
