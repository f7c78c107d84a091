#pragma once
// Start-up of the simulated Mac: find its files, read the scenario the
// environment names (BREVANTO_SIM_SCENARIO) or take the default profile, build
// the machine and install it as the process's IOKit backend.
//
// The shipped profiles and scenarios are built into the program. A folder of
// the user's own (BREVANTO_RESOURCES, holding "machines" and "scenarios") is
// looked at first, so a file there adds to the built-in ones or stands in for
// one of the same name; a scenario may also be named by its path.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Simulated/MachineProfile.h"
#include "Simulated/Scenario.h"
#include "Simulated/SimulatedIOKit.h"
#include "Simulated/SimulatedMac.h"

namespace brevanto::sim {

// The profile run when no scenario names one: an Apple-silicon laptop with two fans.
inline constexpr std::string_view kDefaultProfileName = "laptop-two-fans";
// Names a scenario: a file path, or the name of a scenario.
inline constexpr const char* kScenarioVariable = "BREVANTO_SIM_SCENARIO";
// Names the user's own folder of profiles and scenarios.
inline constexpr const char* kResourcesVariable = "BREVANTO_RESOURCES";

// $BREVANTO_RESOURCES when set; none otherwise.
std::optional<std::filesystem::path> userResourcesDirectory();

// Names of the profiles in `resources`/machines, sorted.
std::vector<std::string> profileNames(const std::filesystem::path& resources);
// Every profile and scenario that can be run by name: the user's folder's and
// the built-in ones, sorted, each name once.
std::vector<std::string> profileNames();
std::vector<std::string> scenarioNames();

// The profile `name` from `resources`/machines/<name>.json. A name is letters,
// digits, "-" and "_" only. SimulationError when missing or bad.
MachineProfile loadProfile(std::string_view name, const std::filesystem::path& resources);
// The profile `name` from the user's folder, else the built-in one.
MachineProfile loadProfile(std::string_view name);

// A scenario by path (anything with a "/" or ending in ".json") or by name in
// `resources`/scenarios. SimulationError when missing or bad.
Scenario loadScenario(std::string_view pathOrName, const std::filesystem::path& resources);
// A scenario by path, or by name from the user's folder, else the built-in one.
Scenario loadScenario(std::string_view pathOrName);

// Reads every section of `scenario` (when given) and of `profile` that parts
// of the simulated Mac read later on their own (HID services, battery and
// power, audio, workspace, helper), also those this program does not use yet,
// so a mistake anywhere fails at start with the file and the key named.
// SimulationError for the first mistake.
void checkAllSections(const MachineProfile& profile, const Scenario* scenario);

struct SimulatedMacStart {
    std::shared_ptr<SimulatedMac> mac;
    std::shared_ptr<SimulatedIOKit> iokit;
    std::optional<Scenario> scenario;
};

// Builds the simulated Mac the environment asks for and installs it as the
// IOKit backend: the scenario named by BREVANTO_SIM_SCENARIO, else
// `profileName` (the default profile when empty) with the load following this
// computer's CPU use. Every section of the profile and scenario is checked
// first. Throws SimulationError with a message fit for a person.
SimulatedMacStart startSimulatedMac(std::shared_ptr<MonotonicClock> clock,
                                    std::optional<std::string> profileName = std::nullopt,
                                    SimulatedMacOptions options = {});

}  // namespace brevanto::sim
