#pragma once
// Small readers for the simulated Mac's JSON files. Every failure names where
// in the file it happened ("keys[12].node") so a bad profile or scenario gets
// a message a person can act on.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "Simulated/SimulationError.h"

namespace brevanto::sim::json {

using Json = nlohmann::json;

// The ranges the numbers of profiles and scenarios must keep: far beyond any
// real machine, and small enough that the physics, the clocks and every
// number shown stay finite and meaningful.
namespace range {
inline constexpr double maxSeconds = 1e7;  // event times: about 115 days after the start
inline constexpr double minAmbient = -40;
inline constexpr double maxAmbient = 60;
inline constexpr double minCelsius = -273.15;  // a component, sensor or curve temperature
inline constexpr double maxCelsius = 1000;
inline constexpr double maxOffset = 200;        // K added to a node's temperature, either way
inline constexpr double maxWatts = 10000;       // heat or electrical power of one part
inline constexpr double maxCapacity = 1e7;      // J/K
inline constexpr double maxConductance = 1e4;   // W/K
inline constexpr double maxLoadExponent = 10;
inline constexpr double maxRPM = 100000;
inline constexpr double maxTimeConstant = 3600;  // s
inline constexpr double maxVolts = 1000;
inline constexpr double maxLatency = 3600;       // s a reply of the helper may take
inline constexpr double maxRegistryNumber = 2147483647;  // battery registry numbers are 32-bit
}  // namespace range

// `origin` names the file ("profile /path/x.json"); `where` the place inside it.
class Reader {
public:
    explicit Reader(std::string origin) : origin_(std::move(origin)) {}

    [[noreturn]] void fail(std::string_view where, std::string_view what) const;

    // Parses text; a syntax error is reported with its line and column, a
    // number beyond a double and nesting deeper than JsonText::maxDepth as such.
    Json parse(std::string_view text) const;

    const Json& object(const Json& value, std::string_view where) const;
    const Json& array(const Json& value, std::string_view where) const;
    // A required member of an object.
    const Json& member(const Json& object, std::string_view key, std::string_view where) const;
    bool has(const Json& object, std::string_view key) const { return object.contains(std::string(key)); }

    std::string string(const Json& value, std::string_view where) const;
    double number(const Json& value, std::string_view where) const;
    // A number within [lo, hi].
    double number(const Json& value, std::string_view where, double lo, double hi) const;
    // A number with no fraction within [lo, hi].
    std::int64_t integer(const Json& value, std::string_view where, std::int64_t lo, std::int64_t hi) const;
    bool boolean(const Json& value, std::string_view where) const;

    // Members of `object` must all be in `allowed`.
    void onlyKeys(const Json& object, std::initializer_list<std::string_view> allowed, std::string_view where) const;

    // The "at" time of one scripted event, in seconds from the start: never
    // negative, never before the previous event's (`last`, updated here), at
    // most range::maxSeconds.
    double eventTime(const Json& event, std::string_view where, double& last) const;

    const std::string& origin() const { return origin_; }

private:
    std::string origin_;
};

// The text of a profile or scenario file the user names (a symbolic link is
// followed). SimulationError, worded "<kind> <path>: ...", when there is no
// such file, or it is a folder, a device or a pipe, or it cannot be read.
std::string readFileText(const std::filesystem::path& file, std::string_view kind);

// "keys" + "[3]" → "keys[3]"; "fans[0]" + "minimum" → "fans[0].minimum".
std::string at(std::string_view where, std::size_t index);
std::string dot(std::string_view where, std::string_view key);

}  // namespace brevanto::sim::json
