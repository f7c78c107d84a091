#pragma once
// A machine profile of the simulated Mac (Resources/machines/<name>.json): the
// thermal nodes and how they are coupled, the fans with their bounds and
// automatic curve, every SMC key with its type, size and what drives its value,
// and the answers the machine gives to sysctl. Sections for other parts of the
// simulated Mac ("hid", "battery", ...) are kept in `document` for their own
// readers.
//
// Loading checks that the profile hangs together (every number within its
// range, nodes exist, fan keys name real fans, computed values fit their type,
// the physics is stable at the simulation step); a profile that does not
// raises SimulationError.
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrevantoShared/SMCDataCodec.h"

namespace brevanto::sim {

// What a node's heat output follows.
enum class LoadChannel { none, cpu, gpu };

// One lumped thermal mass: a component and its heat path.
struct ThermalNodeSpec {
    std::string id;
    double capacity = 1;            // heat capacity, J/K
    double conductance = 0;         // to ambient in still air, W/K
    double airflowConductance = 0;  // added to `conductance` at full airflow, W/K
    double idleWatts = 0;           // heat output at zero load
    double loadWatts = 0;           // heat output added at full load
    double loadExponent = 1;        // output = idle + loadWatts * load^exponent
    LoadChannel load = LoadChannel::none;
    // Above this temperature the component slows down: its load share falls
    // linearly to a tenth over the next 10 K. None: never throttles.
    std::optional<double> throttleCelsius;
};

// Heat path between two nodes.
struct CouplingSpec {
    std::size_t a = 0;
    std::size_t b = 0;
    double conductance = 0;  // W/K
};

struct FanCurvePoint {
    double celsius;
    double rpm;
};

struct FanSpec {
    int index = 0;
    double minimumRPM = 0;
    double maximumRPM = 0;
    double watts = 0;                           // electrical draw at maximum speed (scales with the cube of speed)
    double timeConstant = 1.5;                  // seconds for 63% of a speed change
    double jitterRPM = 0;                       // amplitude of the deterministic wobble in the measured speed
    std::size_t controlNode = 0;                // the node the automatic curve reads
    std::vector<FanCurvePoint> automaticCurve;  // ascending temperatures; linear between points
};

enum class ValueSourceKind { constant, thermal, fan, fanCount, keyCount, power, voltage, current };
enum class FanField { current, minimum, maximum, target, mode };

struct ValueSource {
    ValueSourceKind kind = ValueSourceKind::constant;
    // constant: a number encoded with the key's type, or raw bytes as given.
    double value = 0;
    std::optional<std::vector<std::uint8_t>> bytes;
    // thermal: a node's temperature plus an offset.
    std::size_t node = 0;
    double offset = 0;
    // fan: one field of one fan.
    int fan = 0;
    FanField field = FanField::current;
    // power and current: the heat output of these nodes (every node and the fans when `allNodes`).
    std::vector<std::size_t> nodes;
    bool allNodes = false;
    // voltage: nominal minus droop at full CPU load; current: watts / volts.
    double nominal = 0;
    double droop = 0;
    double volts = 0;
};

struct KeySpec {
    std::uint32_t code = 0;  // the key as the SMC numbers it (first character most significant)
    std::string name;        // the four characters, or the hex form for keys that are not text
    std::uint32_t typeCode = 0;
    SMCDataType type = SMCDataType::other(0);
    std::uint32_t size = 0;
    std::uint8_t attributes = 0;
    bool readable = true;
    bool writable = false;  // for the privileged client; the application's client never writes
    ValueSource source;
};

struct MachineProfile {
    std::string origin;  // "machine profile <path>", for messages about the profile's sections
    std::string name;    // the file's name without ".json"
    std::string displayName;
    double ambientCelsius = 24;
    std::vector<ThermalNodeSpec> nodes;
    std::vector<CouplingSpec> couplings;
    std::vector<FanSpec> fans;  // fans[i].index == i
    std::vector<KeySpec> keys;  // sorted by code: the SMC's own key order
    std::map<std::string, long long, std::less<>> sysctl;
    nlohmann::json document;  // the whole file

    // Reads and checks a profile. `name` is what the file is called (without
    // ".json"); the document's own "name" must match it. `origin` prefixes
    // error messages.
    static MachineProfile fromJson(const nlohmann::json& document, std::string_view origin);
    static MachineProfile fromText(std::string_view text, std::string_view origin);
    static MachineProfile fromFile(const std::filesystem::path& file);

    std::optional<std::size_t> nodeIndex(std::string_view id) const;
    const KeySpec* key(std::uint32_t code) const;
    const KeySpec* key(std::string_view name) const;
    std::optional<long long> sysctlValue(std::string_view name) const;
};

// Simulation step of the physics, seconds. Profiles must be stable at it.
inline constexpr double kPhysicsStepSeconds = 0.05;

// Four characters of a type name as written in a profile ("flt" and "flt " are
// the same type): shorter names are padded with spaces.
std::optional<std::uint32_t> typeCodeFromName(std::string_view name);

}  // namespace brevanto::sim
