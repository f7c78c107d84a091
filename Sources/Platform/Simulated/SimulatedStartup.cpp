/*
 * Locates the simulated Mac's resource folder, loads a machine profile and an optional scenario
 * from it, and builds and installs the machine. In startSimulatedMac, a scenario named in the
 * environment decides the profile. The profile is then loaded by name, and the resulting
 * SimulatedMac is handed to installSimulatedIOKit. Every lookup failure becomes a SimulationError
 * whose text names the file or folder involved.
 */
#include "Platform/Simulated/SimulatedStartup.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "Platform/Foundation/Log.h"
#include "Platform/Simulated/SimulationError.h"

namespace brevanto::sim {
namespace {

namespace fs = std::filesystem;

// Rejects empty names and anything beyond ASCII letters, digits, '-' and '_', so a name like
// "../x" cannot leave the machines folder.
bool isPlainName(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

bool hasMachines(const fs::path& dir) {
    // The error_code overload turns a missing or unreadable folder into false instead of an
    // exception.
    std::error_code ec;
    return fs::is_directory(dir / "machines", ec);
}

}  // namespace

fs::path resourcesDirectory() {
    if (const char* env = std::getenv(kResourcesVariable); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Walks from the executable's folder up toward the root, taking the first Resources folder
        // that has a machines subfolder.
        for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (hasMachines(dir / "Resources")) return dir / "Resources";
            // The root's parent is the root itself, so without this break the loop would never
            // end.
            if (dir == dir.root_path()) break;
        }
    }
    // On failure current_path yields an empty path, so the result falls back to the relative path
    // "Resources".
    return fs::current_path(ec) / "Resources";
}

std::vector<std::string> profileNames(const fs::path& resources) {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing folder sets `ec` and leaves the range empty, giving no names.
    for (const auto& entry : fs::directory_iterator(resources / "machines", ec)) {
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

MachineProfile loadProfile(std::string_view name, const fs::path& resources) {
    if (!isPlainName(name)) {
        throw SimulationError("machine profile \"" + std::string(name) +
                              "\": a profile name is letters, digits, \"-\" and \"_\"");
    }
    const fs::path file = resources / "machines" / (std::string(name) + ".json");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        std::string known;
        // Joins the known names with ", ": profiles a and b give "(profiles: a, b)". The hint is
        // dropped when there are none.
        for (const auto& n : profileNames(resources)) known += (known.empty() ? "" : ", ") + n;
        throw SimulationError("machine profile \"" + std::string(name) + "\" not found in " +
                              (resources / "machines").string() + (known.empty() ? "" : " (profiles: " + known + ")"));
    }
    return MachineProfile::fromFile(file);
}

Scenario loadScenario(std::string_view pathOrName, const fs::path& resources) {
    const std::string text(pathOrName);
    // "idle" becomes resources/scenarios/idle.json. "idle.json" or "x/idle" is used as given,
    // relative to the working folder.
    const bool isPath = text.find('/') != std::string::npos || text.ends_with(".json");
    const fs::path file = isPath ? fs::path(text) : resources / "scenarios" / (text + ".json");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        throw SimulationError("scenario " + file.string() + ": no such file" +
                              (isPath ? ""
                                      : " (" + std::string(kScenarioVariable) +
                                            " takes a file path or the name of a file in " +
                                            (resources / "scenarios").string() + ")"));
    }
    return Scenario::fromFile(file);
}

SimulatedMacStart startSimulatedMac(std::shared_ptr<MonotonicClock> clock, std::optional<std::string> profileName,
                                    SimulatedMacOptions options) {
    const fs::path resources = resourcesDirectory();
    SimulatedMacStart start;
    std::optional<std::string> chosen = profileName;
    if (const char* env = std::getenv(kScenarioVariable); env && *env) {
        start.scenario = loadScenario(env, resources);
        // An explicit profile that differs from the scenario's is an error rather than being
        // silently overridden.
        if (chosen && *chosen != start.scenario->profile) {
            throw SimulationError(start.scenario->origin + ": runs machine profile \"" + start.scenario->profile +
                                  "\", but profile \"" + *chosen + "\" was asked for");
        }
        chosen = start.scenario->profile;
    }
    MachineProfile profile = loadProfile(chosen.value_or(std::string(kDefaultProfileName)), resources);
    if (start.scenario) {
        start.mac =
            std::make_shared<SimulatedMac>(std::move(profile), std::move(clock), &*start.scenario, std::move(options));
    } else {
        start.mac = std::make_shared<SimulatedMac>(std::move(profile), std::move(clock), nullptr, std::move(options));
        // Only a machine without a scenario follows the host's load.
        start.mac->followHostLoad();
    }
    start.iokit = installSimulatedIOKit(start.mac);
    if (start.scenario) {
        Log::category("simulation")
            .notice("simulated Mac \"%{public}s\" running %{public}s", start.mac->profile().name,
                    start.scenario->origin);
    } else {
        Log::category("simulation")
            .notice("simulated Mac \"%{public}s\" running, load following this computer", start.mac->profile().name);
    }
    return start;
}

}  // namespace brevanto::sim
