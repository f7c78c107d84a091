#pragma once
// Small readers for the simulated Mac's JSON files. Every failure names where
// in the file it happened ("keys[12].node") so a bad profile or scenario gets
// a message a person can act on.
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "Platform/Simulated/SimulationError.h"

namespace brevanto::sim::json {

using Json = nlohmann::json;

// `origin` names the file ("profile /path/x.json"); `where` the place inside it.
class Reader {
public:
    explicit Reader(std::string origin) : origin_(std::move(origin)) {}

    [[noreturn]] void fail(std::string_view where, std::string_view what) const;

    // Parses text; a syntax error is reported with its line and column.
    Json parse(std::string_view text) const;

    const Json& object(const Json& value, std::string_view where) const;
    const Json& array(const Json& value, std::string_view where) const;
    // A required member of an object.
    const Json& member(const Json& object, std::string_view key, std::string_view where) const;
    bool has(const Json& object, std::string_view key) const { return object.contains(std::string(key)); }

    std::string string(const Json& value, std::string_view where) const;
    double number(const Json& value, std::string_view where) const;
    // A number with no fraction within [lo, hi].
    std::int64_t integer(const Json& value, std::string_view where, std::int64_t lo, std::int64_t hi) const;
    bool boolean(const Json& value, std::string_view where) const;

    // Members of `object` must all be in `allowed`.
    void onlyKeys(const Json& object, std::initializer_list<std::string_view> allowed, std::string_view where) const;

    // The "at" time of one scripted event, in seconds from the start: never
    // negative and never before the previous event's (`last`, updated here).
    double eventTime(const Json& event, std::string_view where, double& last) const;

    const std::string& origin() const { return origin_; }

private:
    std::string origin_;
};

// "keys" + "[3]" → "keys[3]"; "fans[0]" + "minimum" → "fans[0].minimum".
std::string at(std::string_view where, std::size_t index);
std::string dot(std::string_view where, std::string_view key);

}  // namespace brevanto::sim::json
