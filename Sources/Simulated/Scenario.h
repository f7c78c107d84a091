#pragma once
// A scenario of the simulated Mac (Resources/scenarios/<name>.json, or any file
// named by BREVANTO_SIM_SCENARIO): which machine profile to run, how the load
// moves over time, and faults and events at given times, counted in seconds
// from the moment the simulated Mac is built.
//
//   {
//     "profile": "laptop-two-fans",
//     "description": "...",
//     "ambient": 26,
//     "seed": 7,
//     "load": {"points": [{"at": 0, "cpu": 0.1}, {"at": 30, "cpu": 0.9, "gpu": 0.5}], "repeat": false},
//     "events": [{"at": 0, "action": "smcHeldByAnotherProgram"}, {"at": 20, "action": "smcPresent"},
//                {"at": 40, "action": "stallFan", "fan": 1}, {"at": 50, "action": "failKey", "key": "Tp01"}]
//   }
//
// "load" may also be the string "host": the load follows this computer's CPU
// use, as it does when a scenario gives no load at all.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevanto::sim {

// The GPU load assumed when only a CPU load is given (host load, or a point
// without "gpu"): everyday work keeps the GPU lightly busy.
inline constexpr double kGpuShareOfCpuLoad = 0.3;

struct LoadPoint {
    double at = 0;   // seconds
    double cpu = 0;  // 0 to 1
    double gpu = 0;  // 0 to 1
};

// Load over time: linear between points, the first value before the first
// point, the last after the last (or from the start again when repeating).
struct LoadScript {
    std::vector<LoadPoint> points;  // ascending times, at least one
    bool repeat = false;            // period = the last point's time

    // cpu and gpu load at `t` seconds after the script's start.
    LoadPoint at(double t) const;
    static LoadScript constant(double cpu, double gpu);
};

enum class ScenarioAction {
    smcPresent,               // the AppleSMC service exists and opens
    smcAbsent,                // no AppleSMC service (and calls on open connections fail)
    smcHeldByAnotherProgram,  // the service exists, opening it is refused
    stallFan,                 // "fan": the rotor stops whatever the target
    unstallFan,               // "fan"
    failKey,                  // "key", optional "result" (default 0x85): reads of the key answer that code
    restoreKey,               // "key"
    failCalls,                // optional "kernelReturn": every call of the user client fails (default kIOReturnError)
    restoreCalls,
    setAmbient,      // "celsius"
    setLoad,         // "cpu", optional "gpu": a constant load from then on
    followHostLoad,  // the load follows this computer's CPU use from then on
};

struct ScenarioEvent {
    double at = 0;
    ScenarioAction action = ScenarioAction::smcPresent;
    int fan = 0;
    std::string key;
    std::uint8_t result = 0x85;
    std::int32_t kernelReturn = 0;
    double celsius = 0;
    double cpu = 0;
    std::optional<double> gpu;
};

struct Scenario {
    std::string origin;   // "scenario <path>", for messages
    std::string profile;  // machine profile name
    std::string description;
    std::optional<double> ambientCelsius;
    std::optional<std::uint64_t> seed;
    std::optional<LoadScript> load;     // none: follow the host's CPU use
    std::vector<ScenarioEvent> events;  // ascending times (stable for equal times)
    nlohmann::json document;

    // Throws SimulationError naming the file and the place of the fault.
    static Scenario fromJson(const nlohmann::json& document, std::string_view origin);
    static Scenario fromText(std::string_view text, std::string_view origin);
    static Scenario fromFile(const std::filesystem::path& file);
};

// The name an action has in a scenario file.
std::string_view actionName(ScenarioAction action);

}  // namespace brevanto::sim
