/*
 * Turns a scenario document into a Scenario: the machine profile it names, an optional ambient
 * temperature and seed, a scripted load or the word "host", and a list of timed events. fromFile
 * reads the text, fromText parses it, and fromJson checks each section with a json::Reader,
 * failing on the first value out of range or key not allowed. Each event's allowed keys depend on
 * its action, so readEvent resolves the action name before checking anything else. The events are
 * then sorted by time. LoadScript::at later turns the checked load points into a CPU and GPU load
 * for any moment.
 */
#include "Simulated/Scenario.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "Platform/Foundation/Format.h"
#include "Simulated/SimJson.h"
#include "Simulated/SimulationError.h"

namespace brevanto::sim {
namespace {

using json::at;
using json::dot;

// The one table of action names. readEvent, actionName and actionList all search it, so a new
// ScenarioAction needs an entry here (and the array size raised) as well as a case in readEvent's
// switch.
constexpr std::array<std::pair<ScenarioAction, std::string_view>, 12> kActionNames{{
    {ScenarioAction::smcPresent, "smcPresent"},
    {ScenarioAction::smcAbsent, "smcAbsent"},
    {ScenarioAction::smcHeldByAnotherProgram, "smcHeldByAnotherProgram"},
    {ScenarioAction::stallFan, "stallFan"},
    {ScenarioAction::unstallFan, "unstallFan"},
    {ScenarioAction::failKey, "failKey"},
    {ScenarioAction::restoreKey, "restoreKey"},
    {ScenarioAction::failCalls, "failCalls"},
    {ScenarioAction::restoreCalls, "restoreCalls"},
    {ScenarioAction::setAmbient, "setAmbient"},
    {ScenarioAction::setLoad, "setLoad"},
    {ScenarioAction::followHostLoad, "followHostLoad"},
}};

// Joins the names in table order, for the message about an unknown action.
std::string actionList() {
    std::string s;
    for (const auto& [action, name] : kActionNames) {
        if (!s.empty()) s += ", ";
        s += name;
    }
    return s;
}

// Accepts 0 and 1 themselves; 1.2 or -0.1 fails.
double fraction(const json::Reader& r, const nlohmann::json& v, std::string_view where) {
    const double d = r.number(v, where);
    if (d < 0 || d > 1) r.fail(where, "a load is a fraction from 0 to 1, got " + Format::shortest(d));
    return d;
}

// Seconds from the scenario's start, from 0 up to json::range::maxSeconds inclusive.
double time(const json::Reader& r, const nlohmann::json& v, std::string_view where) {
    const double d = r.number(v, where);
    if (d < 0) r.fail(where, "times are seconds from the start and cannot be negative");
    if (d > json::range::maxSeconds) {
        r.fail(where, "times are at most " + Format::shortest(json::range::maxSeconds) + " s from the start, got " +
                          Format::shortest(d));
    }
    return d;
}

LoadScript readLoad(const json::Reader& r, const nlohmann::json& v) {
    const auto& obj = r.object(v, "load");
    r.onlyKeys(obj, {"points", "repeat"}, "load");
    LoadScript script;
    script.repeat = r.has(obj, "repeat") ? r.boolean(obj.at("repeat"), "load.repeat") : false;
    const auto& points = r.array(r.member(obj, "points", "load"), "load.points");
    if (points.empty()) r.fail("load.points", "needs at least one point");
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::string w = at("load.points", i);
        const auto& p = r.object(points[i], w);
        r.onlyKeys(p, {"at", "cpu", "gpu"}, w);
        LoadPoint point;
        point.at = time(r, r.member(p, "at", w), dot(w, "at"));
        point.cpu = fraction(r, r.member(p, "cpu", w), dot(w, "cpu"));
        // Without "gpu" the GPU follows the CPU scaled by kGpuShareOfCpuLoad.
        point.gpu = r.has(p, "gpu") ? fraction(r, p.at("gpu"), dot(w, "gpu")) : point.cpu * kGpuShareOfCpuLoad;
        // Times must strictly rise: a repeated time fails, so LoadScript::at never divides by a
        // zero gap between neighbouring points.
        if (!script.points.empty() && point.at <= script.points.back().at) {
            r.fail(dot(w, "at"), "times must rise from point to point");
        }
        script.points.push_back(point);
    }
    // The last point's time is the repeat period in LoadScript::at, so a repeating script whose
    // only point is at 0 would have no period.
    if (script.repeat && !(script.points.back().at > 0)) {
        r.fail("load.repeat", "a repeating load needs a last point after 0 s");
    }
    return script;
}

ScenarioEvent readEvent(const json::Reader& r, const nlohmann::json& v, const std::string& w) {
    const auto& e = r.object(v, w);
    ScenarioEvent ev;
    ev.at = time(r, r.member(e, "at", w), dot(w, "at"));
    const std::string name = r.string(r.member(e, "action", w), dot(w, "action"));
    bool known = false;
    // There is no break, but the names are distinct, so at most one entry matches.
    for (const auto& [action, actionText] : kActionNames) {
        if (actionText == name) {
            ev.action = action;
            known = true;
        }
    }
    if (!known) r.fail(dot(w, "action"), "unknown action \"" + name + "\" (" + actionList() + ")");
    switch (ev.action) {
    case ScenarioAction::smcPresent:
    case ScenarioAction::smcAbsent:
    case ScenarioAction::smcHeldByAnotherProgram:
    case ScenarioAction::restoreCalls:
    case ScenarioAction::followHostLoad:
        r.onlyKeys(e, {"at", "action"}, w);
        break;
    case ScenarioAction::stallFan:
    case ScenarioAction::unstallFan:
        r.onlyKeys(e, {"at", "action", "fan"}, w);
        ev.fan = static_cast<int>(r.integer(r.member(e, "fan", w), dot(w, "fan"), 0, 9));
        break;
    case ScenarioAction::failKey:
    case ScenarioAction::restoreKey:
        r.onlyKeys(e, {"at", "action", "key", "result"}, w);
        ev.key = r.string(r.member(e, "key", w), dot(w, "key"));
        if (ev.key.size() != 4) r.fail(dot(w, "key"), "a key is four characters, got \"" + ev.key + "\"");
        if (r.has(e, "result")) {
            if (ev.action == ScenarioAction::restoreKey) r.fail(dot(w, "result"), "only failKey takes a result");
            // A result is allowed only on failKey and must be 1 to 255; without it ev.result keeps
            // its default.
            ev.result = static_cast<std::uint8_t>(r.integer(e.at("result"), dot(w, "result"), 1, 255));
        }
        break;
    case ScenarioAction::failCalls:
        r.onlyKeys(e, {"at", "action", "kernelReturn"}, w);
        // kIOReturnError unless the scenario names another non-zero kernel return.
        ev.kernelReturn = static_cast<std::int32_t>(0xE00002BC);
        if (r.has(e, "kernelReturn")) {
            // Both the signed and unsigned 32-bit spellings are accepted and give the same bits:
            // 3758097084 and -536870212 both become 0xE00002BC.
            const auto k = r.integer(e.at("kernelReturn"), dot(w, "kernelReturn"), INT32_MIN, UINT32_MAX);
            if (k == 0) r.fail(dot(w, "kernelReturn"), "a failure needs a non-zero kernel return");
            ev.kernelReturn = static_cast<std::int32_t>(static_cast<std::uint32_t>(k));
        }
        break;
    case ScenarioAction::setAmbient:
        r.onlyKeys(e, {"at", "action", "celsius"}, w);
        ev.celsius = r.number(r.member(e, "celsius", w), dot(w, "celsius"));
        if (ev.celsius < json::range::minAmbient || ev.celsius > json::range::maxAmbient) {
            r.fail(dot(w, "celsius"), "ambient air from -40 to 60 °C");
        }
        break;
    case ScenarioAction::setLoad:
        r.onlyKeys(e, {"at", "action", "cpu", "gpu"}, w);
        ev.cpu = fraction(r, r.member(e, "cpu", w), dot(w, "cpu"));
        // "gpu" is optional here and ev.gpu is set only when it is given.
        if (r.has(e, "gpu")) ev.gpu = fraction(r, e.at("gpu"), dot(w, "gpu"));
        break;
    }
    return ev;
}

}  // namespace

// Interpolates linearly between the neighbouring points. With points (0 s, cpu 0.2) and (10 s, cpu
// 0.6), t = 5 gives u = 0.5 and cpu 0.4. Before the first point the first point's loads hold, and
// after the last point the last point's loads hold. When repeating with period 10, t = 25 wraps to
// 5, but t = 10 is not wrapped. The returned point carries the possibly wrapped t.
LoadPoint LoadScript::at(double t) const {
    if (points.empty()) return {};
    if (repeat) {
        const double period = points.back().at;
        if (period > 0 && t > period) t = std::fmod(t, period);
    }
    if (t <= points.front().at) return {t, points.front().cpu, points.front().gpu};
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto& a = points[i - 1];
        const auto& b = points[i];
        if (t <= b.at) {
            const double u = (t - a.at) / (b.at - a.at);
            return {t, a.cpu + (b.cpu - a.cpu) * u, a.gpu + (b.gpu - a.gpu) * u};
        }
    }
    return {t, points.back().cpu, points.back().gpu};
}

// A single point at 0 s with repeat false, so every t gives these loads.
LoadScript LoadScript::constant(double cpu, double gpu) {
    LoadScript s;
    s.points.push_back({0, cpu, gpu});
    return s;
}

// Returns an empty name for a value that has no table entry.
std::string_view actionName(ScenarioAction action) {
    for (const auto& [a, name] : kActionNames) {
        if (a == action) return name;
    }
    return "";
}

Scenario Scenario::fromJson(const nlohmann::json& document, std::string_view origin) {
    json::Reader r{std::string(origin)};
    // The top level must be an object; the other readers' sections are allowed here and kept in
    // s.document for them.
    r.object(document, "");
    // "hid", "power", "audio" and "workspace" are read by the simulated observers,
    // "helper" by the simulated helper daemon.
    r.onlyKeys(document,
               {"profile", "description", "ambient", "seed", "load", "events", "hid", "power", "audio", "workspace",
                "helper"},
               "");
    Scenario s;
    s.origin = std::string(origin);
    s.document = document;
    s.profile = r.string(r.member(document, "profile", ""), "profile");
    // "profile" is required and must not be the empty string.
    if (s.profile.empty()) r.fail("profile", "must name a machine profile");
    if (r.has(document, "description")) s.description = r.string(document.at("description"), "description");
    if (r.has(document, "ambient")) {
        s.ambientCelsius = r.number(document.at("ambient"), "ambient");
        if (*s.ambientCelsius < json::range::minAmbient || *s.ambientCelsius > json::range::maxAmbient) {
            r.fail("ambient", "ambient air from -40 to 60 °C");
        }
    }
    if (r.has(document, "seed")) {
        // The seed is limited to 0 through INT64_MAX, so the cast to uint64 never wraps.
        s.seed = static_cast<std::uint64_t>(r.integer(document.at("seed"), "seed", 0, INT64_MAX));
    }
    if (r.has(document, "load")) {
        const auto& load = document.at("load");
        // The string "host" leaves s.load unset; any other string fails, and any non-string goes
        // to readLoad.
        if (load.is_string()) {
            if (load.get<std::string>() != "host") r.fail("load", "expected \"host\" or an object with \"points\"");
        } else {
            s.load = readLoad(r, load);
        }
    }
    if (r.has(document, "events")) {
        const auto& events = r.array(document.at("events"), "events");
        for (std::size_t i = 0; i < events.size(); ++i) s.events.push_back(readEvent(r, events[i], at("events", i)));
        // Stable, so events with the same time keep the order they have in the file.
        std::stable_sort(s.events.begin(), s.events.end(),
                         [](const ScenarioEvent& a, const ScenarioEvent& b) { return a.at < b.at; });
    }
    return s;
}

Scenario Scenario::fromText(std::string_view text, std::string_view origin) {
    json::Reader r{std::string(origin)};
    // The origin prefixes parse errors as well as errors in the contents.
    return fromJson(r.parse(text), origin);
}

Scenario Scenario::fromFile(const std::filesystem::path& file) {
    // The origin reads "scenario <path>", which prefixes every message about this file.
    return fromText(json::readFileText(file, "scenario"), "scenario " + file.string());
}

}  // namespace brevanto::sim
