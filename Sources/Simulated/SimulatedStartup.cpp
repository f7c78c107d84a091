/*
 * Finds, reads and checks the machine profile and scenario the environment asks for, then builds
 * the simulated Mac and installs its IOKit backend. A lookup by name tries the user's resources
 * folder first and falls back to the text built into the program; a scenario given as a path is
 * read directly. Each failure throws SimulationError naming the file or name and, where it helps,
 * listing the names that would work. startSimulatedMac ties this together: the scenario decides
 * the profile, every section is checked on a throwaway machine, and only then is the real machine
 * built and installed.
 */
#include "Simulated/SimulatedStartup.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "Platform/Foundation/Log.h"
#include "Simulated/BuiltInResources.h"
#include "Simulated/SimulatedHelperDaemon.h"
#include "Simulated/SimulatedObservers.h"
#include "Simulated/SimulationError.h"

namespace brevanto::sim {
namespace {

namespace fs = std::filesystem;

// Only ASCII letters, digits, '-' and '_' pass, so an accepted name holds no '/' or '.'. Joined to
// a folder, it names an entry directly inside that folder; for example, "../x" is refused.
bool isPlainName(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// Whether anything at all stands at `file` (a broken or unreadable entry is
// reported by the reader, not passed over for a built-in of the same name).
bool present(const fs::path& file) {
    // symlink_status does not follow links, so a dangling link counts as present. An error other
    // than absence gives type none, which also counts as present.
    std::error_code ec;
    return fs::symlink_status(file, ec).type() != fs::file_type::not_found;
}

std::vector<std::string> jsonNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing or unreadable folder sets ec and gives an empty range, so the result is an empty
    // list, not a throw. The match on ".json" is case-sensitive.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Sorting and then unique drops a name found in both lists; for example, {b, a} merged with {a, c}
// gives {a, b, c}.
std::vector<std::string> merged(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    // Joins names with ", ": {a, b} gives "a, b", and an empty list gives "", which callers test
    // to leave the list out of a message.
    for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

void checkProfileName(std::string_view name) {
    if (!isPlainName(name)) {
        throw SimulationError("machine profile \"" + std::string(name) +
                              "\": a profile name is letters, digits, \"-\" and \"_\"");
    }
}

// "hot" is a name, while "hot.json" and "dir/hot" are paths and are read as given.
bool isScenarioPath(std::string_view text) {
    return text.find('/') != std::string_view::npos || text.ends_with(".json");
}

}  // namespace

std::optional<fs::path> userResourcesDirectory() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv(kResourcesVariable); env && *env) return fs::path(env);
    return std::nullopt;
}

std::vector<std::string> profileNames(const fs::path& resources) { return jsonNames(resources / "machines"); }

std::vector<std::string> profileNames() {
    const auto user = userResourcesDirectory();
    return merged(user ? profileNames(*user) : std::vector<std::string>{}, BuiltIn::profileNames());
}

std::vector<std::string> scenarioNames() {
    const auto user = userResourcesDirectory();
    return merged(user ? jsonNames(*user / "scenarios") : std::vector<std::string>{}, BuiltIn::scenarioNames());
}

MachineProfile loadProfile(std::string_view name, const fs::path& resources) {
    checkProfileName(name);
    const fs::path file = resources / "machines" / (std::string(name) + ".json");
    // Absence is checked first so the message can list what the folder holds; a present but broken
    // file is left to fromFile to report.
    if (!present(file)) {
        const std::string known = listed(profileNames(resources));
        throw SimulationError("machine profile \"" + std::string(name) + "\" not found in " +
                              (resources / "machines").string() + (known.empty() ? "" : " (profiles: " + known + ")"));
    }
    return MachineProfile::fromFile(file);
}

MachineProfile loadProfile(std::string_view name) {
    checkProfileName(name);
    const std::string text(name);
    // A user file of the same name shadows the built-in one. Unlike the built-in text below, its
    // name is not compared here.
    if (const auto user = userResourcesDirectory(); user && present(*user / "machines" / (text + ".json"))) {
        return MachineProfile::fromFile(*user / "machines" / (text + ".json"));
    }
    if (const auto builtIn = BuiltIn::profileText(name)) {
        MachineProfile profile = MachineProfile::fromText(*builtIn, "machine profile " + text + " (built in)");
        // A built-in profile must call itself by the name it was found under.
        if (profile.name != text) {
            throw SimulationError(profile.origin + ", name: \"" + profile.name + "\" does not match \"" + text + "\"");
        }
        return profile;
    }
    throw SimulationError("machine profile \"" + text + "\" not found (profiles: " + listed(profileNames()) + ")");
}

Scenario loadScenario(std::string_view pathOrName, const fs::path& resources) {
    const std::string text(pathOrName);
    // A path is read as given; the resources folder is not consulted.
    if (isScenarioPath(text)) return Scenario::fromFile(text);
    const fs::path file = resources / "scenarios" / (text + ".json");
    if (!present(file)) {
        throw SimulationError("scenario " + file.string() + ": no such file (" + std::string(kScenarioVariable) +
                              " takes a file path or the name of a file in " + (resources / "scenarios").string() +
                              ")");
    }
    return Scenario::fromFile(file);
}

Scenario loadScenario(std::string_view pathOrName) {
    const std::string text(pathOrName);
    if (isScenarioPath(text)) return Scenario::fromFile(text);
    if (const auto user = userResourcesDirectory(); user && present(*user / "scenarios" / (text + ".json"))) {
        return Scenario::fromFile(*user / "scenarios" / (text + ".json"));
    }
    // Only a plain name is looked up among the built-ins. For example, "a.b" (no '/', no ".json")
    // is first tried as a.b.json in the user's folder, then goes straight to the not-found error.
    if (const auto builtIn = isPlainName(text) ? BuiltIn::scenarioText(text) : std::nullopt) {
        return Scenario::fromText(*builtIn, "scenario " + text + " (built in)");
    }
    throw SimulationError("scenario \"" + text + "\" not found (" + std::string(kScenarioVariable) +
                          " takes a file path or the name of a scenario: " + listed(scenarioNames()) + ")");
}

void checkAllSections(const MachineProfile& profile, const Scenario* scenario) {
    // The parts that read the sections are built once on a quiet machine of
    // their own, with a clock of its own, and thrown away: nothing is
    // installed, logged or scheduled on the real machine.
    const auto probe = std::make_shared<SimulatedMac>(profile, std::make_shared<ManualClock>());
    (void)SimulatedObservers::make(probe, scenario);
    if (scenario) (void)SimulatedHelperOptions::fromScenario(*scenario);
}

SimulatedMacStart startSimulatedMac(std::shared_ptr<MonotonicClock> clock, std::optional<std::string> profileName,
                                    SimulatedMacOptions options) {
    SimulatedMacStart start;
    std::optional<std::string> chosen = profileName;
    // An empty variable counts as unset. With a scenario, its profile wins, and a different
    // profile asked for explicitly is an error. For example, asking for "desk" while the scenario
    // runs "laptop-two-fans" throws.
    if (const char* env = std::getenv(kScenarioVariable); env && *env) {
        start.scenario = loadScenario(env);
        if (chosen && *chosen != start.scenario->profile) {
            throw SimulationError(start.scenario->origin + ": runs machine profile \"" + start.scenario->profile +
                                  "\", but profile \"" + *chosen + "\" was asked for");
        }
        chosen = start.scenario->profile;
    }
    // kDefaultProfileName is used only when there is neither a scenario nor a requested profile.
    MachineProfile profile = loadProfile(chosen.value_or(std::string(kDefaultProfileName)));
    // The check runs before the real machine exists, so a bad section throws before anything is
    // installed or logged.
    checkAllSections(profile, start.scenario ? &*start.scenario : nullptr);
    if (start.scenario) {
        start.mac =
            std::make_shared<SimulatedMac>(std::move(profile), std::move(clock), &*start.scenario, std::move(options));
    } else {
        start.mac = std::make_shared<SimulatedMac>(std::move(profile), std::move(clock), nullptr, std::move(options));
        // Only a machine without a scenario follows the host's load; a scenario's machine is left
        // to its scenario.
        start.mac->followHostLoad();
    }
    // IOKit is installed only after every check above has passed.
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
