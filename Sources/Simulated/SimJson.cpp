/*
 * Implements the Reader checks for the simulated Mac's JSON files. Each accessor tests one value's
 * kind or range and either returns it or throws SimulationError through fail, naming the file's
 * origin, the place inside it and the problem. Callers chain member, object, number, integer and
 * onlyKeys to read a section, so any bad field stops reading with one message. at and dot build
 * the places ("hid.events[2].service"). readFileText checks the path's type before reading the
 * file through SupportFolder, with a 16 MiB cap.
 */
#include "Simulated/SimJson.h"

#include <cmath>

#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/JsonText.h"
#include "Platform/Foundation/SupportFolder.h"

namespace brevanto::sim::json {

// The message reads "<origin>, <where>: <what>", or "<origin>: <what>" when where is empty. For
// example: "scenario x.json, load.points[1].cpu: expected a number".
void Reader::fail(std::string_view where, std::string_view what) const {
    std::string message = origin_;
    if (!where.empty()) {
        message += ", ";
        message += where;
    }
    message += ": ";
    message += what;
    throw SimulationError(message);
}

Json Reader::parse(std::string_view text) const {
    auto parsed = JsonText::parse(text);
    // A nesting-depth failure's own error text is used as it stands; any other parse failure gets
    // the "not valid JSON: " prefix.
    if (!parsed) fail("", parsed.tooDeep ? parsed.error : "not valid JSON: " + parsed.error);
    return std::move(*parsed.value);
}

const Json& Reader::object(const Json& value, std::string_view where) const {
    if (!value.is_object()) fail(where, "expected an object");
    return value;
}

const Json& Reader::array(const Json& value, std::string_view where) const {
    if (!value.is_array()) fail(where, "expected an array");
    return value;
}

const Json& Reader::member(const Json& object, std::string_view key, std::string_view where) const {
    auto it = object.find(std::string(key));
    if (it == object.end()) fail(where, "missing field \"" + std::string(key) + "\"");
    return *it;
}

std::string Reader::string(const Json& value, std::string_view where) const {
    if (!value.is_string()) fail(where, "expected a string");
    return value.get<std::string>();
}

double Reader::number(const Json& value, std::string_view where) const {
    if (!value.is_number()) fail(where, "expected a number");
    // JSON integers also pass is_number and are read as a double here. Infinite values are refused
    // next.
    const double d = value.get<double>();
    if (!std::isfinite(d)) fail(where, "expected a finite number");
    return d;
}

double Reader::number(const Json& value, std::string_view where, double lo, double hi) const {
    const double d = number(value, where);
    // Both bounds are inclusive, so lo and hi themselves are accepted. NaN cannot reach this test,
    // because number already refused non-finite values.
    if (d < lo || d > hi) {
        fail(where, "expected a number from " + Format::shortest(lo) + " to " + Format::shortest(hi) + ", got " +
                        Format::shortest(d));
    }
    return d;
}

std::int64_t Reader::integer(const Json& value, std::string_view where, std::int64_t lo, std::int64_t hi) const {
    std::int64_t v = 0;
    if (value.is_number_integer()) {
        // An unsigned value above INT64_MAX would turn negative if read as int64, so it is refused
        // first. For example, 18446744073709551615 fails with "integer out of range" rather than
        // becoming -1. A value such as 3.0 is not an integer in the JSON value and fails with
        // "expected a whole number".
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            fail(where, "integer out of range");
        }
        v = value.get<std::int64_t>();
    } else {
        fail(where, "expected a whole number");
    }
    if (v < lo || v > hi) {
        fail(where, "expected a whole number from " + Format::integer(lo) + " to " + Format::integer(hi) + ", got " +
                        Format::integer(v));
    }
    return v;
}

bool Reader::boolean(const Json& value, std::string_view where) const {
    if (!value.is_boolean()) fail(where, "expected true or false");
    return value.get<bool>();
}

double Reader::eventTime(const Json& event, std::string_view where, double& last) const {
    // Times run from 0 to maxSeconds inclusive, and equal times are allowed: after last = 20, an
    // "at" of 20 is accepted and 19.5 is refused. The caller starts last at 0 and passes the same
    // variable for every event of one list.
    const double t = number(member(event, "at", where), dot(where, "at"), 0, range::maxSeconds);
    if (t < last) fail(dot(where, "at"), "event times are ascending seconds from 0");
    last = t;
    return t;
}

void Reader::onlyKeys(const Json& object, std::initializer_list<std::string_view> allowed,
                      std::string_view where) const {
    // Every member of the object must equal one of the allowed names. The first unknown member
    // stops reading with its name.
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (auto a : allowed) {
            if (it.key() == a) {
                known = true;
                break;
            }
        }
        if (!known) fail(where, "unknown field \"" + it.key() + "\"");
    }
}

std::string readFileText(const std::filesystem::path& file, std::string_view kind) {
    const std::string origin = std::string(kind) + " " + file.string();
    // Profiles and scenarios are a few kilobytes; this is far beyond any.
    constexpr std::size_t maxBytes = 16u * 1024u * 1024u;
    std::error_code error;
    // This overload reports through error instead of throwing. When the status cannot be read, the
    // type checks below are skipped and readFile reports the problem itself.
    const auto status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found) throw SimulationError(origin + ": no such file");
    if (status.type() == std::filesystem::file_type::directory) {
        throw SimulationError(origin + ": is a folder, not a file");
    }
    // The "not a regular file" message is given only when the status was actually read.
    if (!error && status.type() != std::filesystem::file_type::regular) {
        throw SimulationError(origin + ": is not a regular file (a device, pipe or socket)");
    }
    // std::filesystem::status also follows links, so the type checked above is the type of the
    // link's target.
    const ReadResult read = SupportFolder::readFile(file, maxBytes, SupportFolder::Links::follow);
    if (!read) throw SimulationError(origin + ": " + read.error);
    return std::move(*read.bytes);
}

std::string at(std::string_view where, std::size_t index) {
    return std::string(where) + "[" + Format::integer(static_cast<long long>(index)) + "]";
}

std::string dot(std::string_view where, std::string_view key) {
    // An empty where gives the bare key, so top-level fields read "at" rather than ".at".
    if (where.empty()) return std::string(key);
    return std::string(where) + "." + std::string(key);
}

}  // namespace brevanto::sim::json
