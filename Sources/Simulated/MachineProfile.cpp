/*
 * Builds a MachineProfile from a JSON document and checks it thoroughly. ProfileReader reads the
 * parts in a fixed order: name and displayName, optional sysctl, the required thermal section,
 * optional fans, then the required keys. Later parts refer to earlier ones: fans and key sources
 * name thermal nodes, and fan keys name fans. Problems are reported through the json::Reader's
 * fail, with a location naming the member at fault. After the nodes and couplings are read, the
 * network is checked for a stable time step and a heat path to ambient. Keys are sorted by code so
 * MachineProfile::key can binary-search them.
 */
#include "Simulated/MachineProfile.h"

#include <algorithm>

#include "Platform/Foundation/Format.h"
#include "Simulated/SimJson.h"

namespace brevanto::sim {
namespace {

using json::at;
using json::dot;

// Gives 0 to 15 for a hex digit of either case, and −1 for any other character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two digits per byte, high digit first; "0aFF" gives {10, 255}. An odd length or a non-hex
// character gives none.
std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexDigit(text[i]);
        const int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return out;
}

// Always "0x" followed by eight uppercase hex digits, high nibble first; 0x1F gives "0x0000001F".
std::string hexName(std::uint32_t code) {
    static const char* digits = "0123456789ABCDEF";
    std::string s = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) s += digits[(code >> shift) & 0xF];
    return s;
}

// A code counts as printable only when each of its four bytes lies in 0x20 to 0x7E.
bool isPrintableKey(std::uint32_t code) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>((code >> shift) & 0xFF);
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

// Only the three listed strings are accepted; anything else is reported with the allowed names.
LoadChannel parseChannel(const json::Reader& r, const nlohmann::json& v, std::string_view where) {
    const std::string s = r.string(v, where);
    if (s == "none") return LoadChannel::none;
    if (s == "cpu") return LoadChannel::cpu;
    if (s == "gpu") return LoadChannel::gpu;
    r.fail(where, "expected \"none\", \"cpu\" or \"gpu\", got \"" + s + "\"");
}

FanField parseFanField(const json::Reader& r, const nlohmann::json& v, std::string_view where) {
    const std::string s = r.string(v, where);
    if (s == "current") return FanField::current;
    if (s == "minimum") return FanField::minimum;
    if (s == "maximum") return FanField::maximum;
    if (s == "target") return FanField::target;
    if (s == "mode") return FanField::mode;
    r.fail(where, "expected \"current\", \"minimum\", \"maximum\", \"target\" or \"mode\", got \"" + s + "\"");
}

namespace range = json::range;

// An optional member within [lo, hi], `fallback` when absent.
double optionalNumber(const json::Reader& r, const nlohmann::json& obj, std::string_view key, std::string_view where,
                      double fallback, double lo, double hi) {
    // Only presence is decided here; a present member that is not a number, or lies outside [lo,
    // hi], is reported by number().
    if (!r.has(obj, key)) return fallback;
    return r.number(obj.at(std::string(key)), dot(where, key), lo, hi);
}

// A required member within [lo, hi].
double requiredNumber(const json::Reader& r, const nlohmann::json& obj, std::string_view key, std::string_view where,
                      double lo, double hi) {
    return r.number(r.member(obj, key, where), dot(where, key), lo, hi);
}

class ProfileReader {
public:
    ProfileReader(const nlohmann::json& doc, std::string_view origin) : doc_(doc), r_(std::string(origin)) {}

    // The order matters: nodes must exist before fans and keys resolve node names, and fans before
    // keys check fan numbers.
    MachineProfile read() {
        r_.object(doc_, "");
        p_.document = doc_;
        p_.origin = r_.origin();
        p_.name = r_.string(r_.member(doc_, "name", ""), "name");
        if (p_.name.empty()) r_.fail("name", "must not be empty");
        // displayName falls back to name when absent.
        p_.displayName = r_.has(doc_, "displayName") ? r_.string(doc_.at("displayName"), "displayName") : p_.name;
        readSysctl();
        readThermal();
        readFans();
        readKeys();
        return std::move(p_);
    }

private:
    void readSysctl() {
        if (!r_.has(doc_, "sysctl")) return;
        const auto& s = r_.object(doc_.at("sysctl"), "sysctl");
        for (auto it = s.begin(); it != s.end(); ++it) {
            // Each member becomes one sysctl entry under its own name, and any value in the int64
            // range is accepted.
            p_.sysctl[it.key()] = r_.integer(it.value(), dot("sysctl", it.key()), INT64_MIN, INT64_MAX);
        }
    }

    // Turns a node name into the index of a node read earlier. A name not in the list so far
    // fails, so references only reach nodes listed in thermal.nodes.
    std::size_t nodeRef(const nlohmann::json& v, std::string_view where) const {
        const std::string id = r_.string(v, where);
        if (auto i = p_.nodeIndex(id)) return *i;
        r_.fail(where, "no thermal node \"" + id + "\"");
    }

    void readThermal() {
        const auto& t = r_.object(r_.member(doc_, "thermal", ""), "thermal");
        // Unknown members are rejected, which catches misspelt keys instead of silently ignoring
        // them.
        r_.onlyKeys(t, {"ambient", "nodes", "couplings"}, "thermal");
        p_.ambientCelsius = requiredNumber(r_, t, "ambient", "thermal", range::minAmbient, range::maxAmbient);
        const auto& nodes = r_.array(r_.member(t, "nodes", "thermal"), "thermal.nodes");
        if (nodes.empty()) r_.fail("thermal.nodes", "a machine needs at least one thermal node");
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const std::string w = at("thermal.nodes", i);
            const auto& n = r_.object(nodes[i], w);
            r_.onlyKeys(n,
                        {"id", "capacity", "conductance", "airflowConductance", "idleWatts", "loadWatts",
                         "loadExponent", "load", "throttleCelsius"},
                        w);
            ThermalNodeSpec spec;
            spec.id = r_.string(r_.member(n, "id", w), dot(w, "id"));
            // The duplicate check runs before the push, so nodeIndex only sees earlier nodes and
            // finds a second use of the same id.
            if (p_.nodeIndex(spec.id)) r_.fail(dot(w, "id"), "duplicate node \"" + spec.id + "\"");
            spec.capacity = requiredNumber(r_, n, "capacity", w, 0, range::maxCapacity);
            // Zero passes the range check but is refused here, since checkStability divides
            // capacity by conductance to get a time constant.
            if (!(spec.capacity > 0)) r_.fail(dot(w, "capacity"), "must be above zero");
            spec.conductance = optionalNumber(r_, n, "conductance", w, 0, 0, range::maxConductance);
            spec.airflowConductance = optionalNumber(r_, n, "airflowConductance", w, 0, 0, range::maxConductance);
            spec.idleWatts = optionalNumber(r_, n, "idleWatts", w, 0, 0, range::maxWatts);
            spec.loadWatts = optionalNumber(r_, n, "loadWatts", w, 0, 0, range::maxWatts);
            spec.loadExponent = optionalNumber(r_, n, "loadExponent", w, 1, 0, range::maxLoadExponent);
            // loadExponent defaults to 1; a value of 0 is in range but refused.
            if (!(spec.loadExponent > 0)) r_.fail(dot(w, "loadExponent"), "must be above zero");
            if (r_.has(n, "load")) spec.load = parseChannel(r_, n.at("load"), dot(w, "load"));
            if (r_.has(n, "throttleCelsius")) {
                // The member is known to be present here, so the fallback of 0 is never used; this
                // call only reads and range-checks it.
                spec.throttleCelsius = optionalNumber(r_, n, "throttleCelsius", w, 0, range::minCelsius, range::maxCelsius);
            }
            p_.nodes.push_back(std::move(spec));
        }
        if (r_.has(t, "couplings")) {
            const auto& cs = r_.array(t.at("couplings"), "thermal.couplings");
            for (std::size_t i = 0; i < cs.size(); ++i) {
                const std::string w = at("thermal.couplings", i);
                const auto& c = r_.object(cs[i], w);
                r_.onlyKeys(c, {"between", "conductance"}, w);
                const auto& between = r_.array(r_.member(c, "between", w), dot(w, "between"));
                if (between.size() != 2) r_.fail(dot(w, "between"), "expected two node ids");
                CouplingSpec spec;
                spec.a = nodeRef(between[0], at(dot(w, "between"), 0));
                spec.b = nodeRef(between[1], at(dot(w, "between"), 1));
                // Both ends naming one node would add that node's coupling conductance twice and
                // couple it to nothing.
                if (spec.a == spec.b) r_.fail(dot(w, "between"), "a node cannot be coupled to itself");
                spec.conductance = requiredNumber(r_, c, "conductance", w, 0, range::maxConductance);
                if (!(spec.conductance > 0)) r_.fail(dot(w, "conductance"), "must be above zero");
                p_.couplings.push_back(spec);
            }
        }
        checkStability();
        checkReachesAmbient();
    }

    // Explicit integration is smooth only when every node's time constant spans
    // several steps; a faster node would ring.
    void checkStability() const {
        // Each node's total conductance is its own plus its airflow conductance plus every
        // coupling touching it. The time constant, capacity divided by that total, must be at
        // least four physics steps. For example, capacity 10 with total 5 gives 2 s.
        for (std::size_t i = 0; i < p_.nodes.size(); ++i) {
            const auto& n = p_.nodes[i];
            double total = n.conductance + n.airflowConductance;
            for (const auto& c : p_.couplings) {
                if (c.a == i || c.b == i) total += c.conductance;
            }
            // A node with no conductance has no time constant to check; checkReachesAmbient
            // reports it instead.
            if (total <= 0) continue;
            const double tau = n.capacity / total;
            if (tau < 4 * kPhysicsStepSeconds) {
                r_.fail("thermal.nodes", "node \"" + n.id +
                                             "\" responds faster than the simulation step: capacity / conductance = " +
                                             Format::shortest(tau) + " s, needs at least " +
                                             Format::shortest(4 * kPhysicsStepSeconds) + " s");
            }
        }
    }

    // A node with no path to the ambient air would heat without bound.
    void checkReachesAmbient() const {
        const std::size_t n = p_.nodes.size();
        std::vector<bool> reached(n, false);
        for (std::size_t i = 0; i < n; ++i) {
            // A node is seeded as reached when it loses heat directly, through its own or its
            // airflow conductance.
            reached[i] = p_.nodes[i].conductance > 0 || p_.nodes[i].airflowConductance > 0;
        }
        for (bool changed = true; changed;) {
            changed = false;
            for (const auto& c : p_.couplings) {
                // Couplings carry heat both ways, so when exactly one end is reached both become
                // reached. Passes repeat until one changes nothing. For example, with A–B and B–C
                // couplings where only A is seeded, B and then C become reached.
                if (reached[c.a] != reached[c.b]) {
                    reached[c.a] = reached[c.b] = true;
                    changed = true;
                }
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (!reached[i]) {
                r_.fail("thermal", "node \"" + p_.nodes[i].id + "\" has no heat path to the ambient air");
            }
        }
    }

    void readFans() {
        if (!r_.has(doc_, "fans")) return;
        const auto& fans = r_.array(doc_.at("fans"), "fans");
        // Ten fans match the allowed index range of 0 to 9.
        if (fans.size() > 10) r_.fail("fans", "at most ten fans");
        for (std::size_t i = 0; i < fans.size(); ++i) {
            const std::string w = at("fans", i);
            const auto& f = r_.object(fans[i], w);
            r_.onlyKeys(f, {"index", "minimum", "maximum", "watts", "timeConstant", "jitter", "automatic"}, w);
            FanSpec spec;
            spec.index = static_cast<int>(r_.integer(r_.member(f, "index", w), dot(w, "index"), 0, 9));
            // A fan's index must equal its position, so fan i is fans[i]; fan sources rely on this
            // to index into the list.
            if (spec.index != static_cast<int>(i)) {
                r_.fail(dot(w, "index"), "fans are listed in index order from 0");
            }
            spec.minimumRPM = requiredNumber(r_, f, "minimum", w, 0, range::maxRPM);
            spec.maximumRPM = requiredNumber(r_, f, "maximum", w, 0, range::maxRPM);
            if (!(spec.maximumRPM > 0) || spec.maximumRPM < spec.minimumRPM) {
                r_.fail(dot(w, "maximum"), "must be above zero and at least the minimum");
            }
            spec.watts = optionalNumber(r_, f, "watts", w, 0, 0, range::maxWatts);
            spec.timeConstant = optionalNumber(r_, f, "timeConstant", w, 1.5, 0, range::maxTimeConstant);
            // timeConstant defaults to 1.5 s, and like a thermal node it must span at least four
            // physics steps.
            if (spec.timeConstant < 4 * kPhysicsStepSeconds) {
                r_.fail(dot(w, "timeConstant"), "must span at least four simulation steps (0.2 s)");
            }
            spec.jitterRPM = optionalNumber(r_, f, "jitter", w, 0, 0, range::maxRPM);
            const std::string aw = dot(w, "automatic");
            const auto& a = r_.object(r_.member(f, "automatic", w), aw);
            r_.onlyKeys(a, {"node", "curve"}, aw);
            // The control node must be a thermal node already read.
            spec.controlNode = nodeRef(r_.member(a, "node", aw), dot(aw, "node"));
            const auto& curve = r_.array(r_.member(a, "curve", aw), dot(aw, "curve"));
            if (curve.empty()) r_.fail(dot(aw, "curve"), "needs at least one point");
            for (std::size_t k = 0; k < curve.size(); ++k) {
                const std::string pw = at(dot(aw, "curve"), k);
                const auto& pt = r_.array(curve[k], pw);
                if (pt.size() != 2) r_.fail(pw, "expected [celsius, rpm]");
                FanCurvePoint point{r_.number(pt[0], at(pw, 0), range::minCelsius, range::maxCelsius),
                                    r_.number(pt[1], at(pw, 1))};
                if (point.rpm < 0 || point.rpm > spec.maximumRPM) {
                    r_.fail(at(pw, 1), "speed outside 0 to the fan's maximum");
                }
                // Temperatures must rise strictly, so two points at the same temperature fail.
                if (!spec.automaticCurve.empty() && point.celsius <= spec.automaticCurve.back().celsius) {
                    r_.fail(at(pw, 0), "temperatures must rise from point to point");
                }
                spec.automaticCurve.push_back(point);
            }
            p_.fans.push_back(std::move(spec));
        }
    }

    void readKeys() {
        const auto& keys = r_.array(r_.member(doc_, "keys", ""), "keys");
        for (std::size_t i = 0; i < keys.size(); ++i) p_.keys.push_back(readKey(keys[i], at("keys", i)));
        // Sorting by code lets key(code) use lower_bound and puts duplicates side by side for the
        // loop below. It catches a code given once as key and once as keyHex too.
        std::stable_sort(p_.keys.begin(), p_.keys.end(),
                         [](const KeySpec& a, const KeySpec& b) { return a.code < b.code; });
        for (std::size_t i = 1; i < p_.keys.size(); ++i) {
            if (p_.keys[i].code == p_.keys[i - 1].code) {
                r_.fail("keys", "key \"" + p_.keys[i].name + "\" is listed twice");
            }
        }
    }

    KeySpec readKey(const nlohmann::json& v, const std::string& w0) {
        const auto& k = r_.object(v, w0);
        r_.onlyKeys(k,
                    {"key", "keyHex", "type", "size", "source", "readable", "writable", "attributes", "value", "bytes",
                     "node", "offset", "fan", "field", "nodes", "nominal", "droop", "volts"},
                    w0);
        KeySpec spec;
        std::string w = w0;
        // The equality is true both when both members are given and when neither is, so exactly
        // one must be present.
        if (r_.has(k, "key") == r_.has(k, "keyHex")) r_.fail(w, "give exactly one of \"key\" and \"keyHex\"");
        if (r_.has(k, "key")) {
            spec.name = r_.string(k.at("key"), dot(w, "key"));
            if (spec.name.size() != 4) r_.fail(dot(w, "key"), "a key is four characters, got \"" + spec.name + "\"");
            spec.code = FourCC::code(spec.name);
        } else {
            const std::string hex = r_.string(k.at("keyHex"), dot(w, "keyHex"));
            auto bytes = parseHex(hex);
            if (!bytes || bytes->size() != 4) r_.fail(dot(w, "keyHex"), "expected eight hex digits");
            // Bytes fold high byte first, so "41424344" gives code 0x41424344.
            for (auto b : *bytes) spec.code = spec.code << 8 | b;
            // A code with all bytes printable gets its text name; any other gets the 0x form, so
            // messages can always show it.
            spec.name = isPrintableKey(spec.code) ? FourCC::string(spec.code) : hexName(spec.code);
        }
        // From here on, messages for this key carry its name in the location.
        w += " (" + spec.name + ")";

        const std::string typeName = r_.string(r_.member(k, "type", w), dot(w, "type"));
        // Names shorter than four characters are padded with spaces.
        auto typeCode = typeCodeFromName(typeName);
        if (!typeCode) r_.fail(dot(w, "type"), "a type is one to four characters, got \"" + typeName + "\"");
        spec.typeCode = *typeCode;
        spec.type = SMCDataType::fromRawType(spec.typeCode);
        spec.size = static_cast<std::uint32_t>(r_.integer(r_.member(k, "size", w), dot(w, "size"), 1, 255));
        spec.readable = r_.has(k, "readable") ? r_.boolean(k.at("readable"), dot(w, "readable")) : true;
        spec.writable = r_.has(k, "writable") ? r_.boolean(k.at("writable"), dot(w, "writable")) : false;
        // Without explicit attributes, 0x80 marks readable and 0x40 writable. The defaults,
        // readable and not writable, give 0x80.
        spec.attributes = r_.has(k, "attributes")
                              ? static_cast<std::uint8_t>(r_.integer(k.at("attributes"), dot(w, "attributes"), 0, 255))
                              : static_cast<std::uint8_t>((spec.readable ? 0x80 : 0) | (spec.writable ? 0x40 : 0));
        spec.source = readSource(k, w, spec);
        return spec;
    }

    ValueSource readSource(const nlohmann::json& k, const std::string& w, const KeySpec& spec) {
        ValueSource s;
        const std::string kind = r_.string(r_.member(k, "source", w), dot(w, "source"));
        // A valueSize of 0 means the codec cannot encode the type. Computed sources need a type
        // the codec encodes, whose size equals the declared size.
        const auto natural = static_cast<std::uint32_t>(spec.type.valueSize());
        auto needsCodecType = [&] {
            if (natural == 0) {
                r_.fail(dot(w, "type"), "a computed value needs a type the codec encodes, not \"" +
                                            FourCC::string(spec.typeCode) + "\"");
            }
            if (spec.size != natural) {
                r_.fail(dot(w, "size"), "type \"" + FourCC::string(spec.typeCode) + "\" is " +
                                            Format::integer(natural) + " bytes, not " + Format::integer(spec.size));
            }
        };
        auto notWritable = [&] {
            if (spec.writable) r_.fail(dot(w, "writable"), "only constants and a fan's target and mode take writes");
        };
        // Without a nodes member the source covers all nodes. With one, each entry is resolved to
        // a node index; an empty array gives an empty list, not all nodes.
        auto nodeList = [&] {
            if (!r_.has(k, "nodes")) {
                s.allNodes = true;
                return;
            }
            const auto& ns = r_.array(k.at("nodes"), dot(w, "nodes"));
            for (std::size_t i = 0; i < ns.size(); ++i) s.nodes.push_back(nodeRef(ns[i], at(dot(w, "nodes"), i)));
        };
        if (kind == "constant") {
            s.kind = ValueSourceKind::constant;
            // Same exactly-one rule as key and keyHex: both present or both absent fails.
            if (r_.has(k, "bytes") == r_.has(k, "value"))
                r_.fail(w, "a constant gives exactly one of \"value\" and \"bytes\"");
            if (r_.has(k, "bytes")) {
                auto bytes = parseHex(r_.string(k.at("bytes"), dot(w, "bytes")));
                if (!bytes) r_.fail(dot(w, "bytes"), "expected hex digits, two per byte");
                // Raw bytes need no codec type, but they must fill the key's declared size
                // exactly.
                if (bytes->size() != spec.size) {
                    r_.fail(dot(w, "bytes"), Format::integer(static_cast<long long>(bytes->size())) +
                                                 " bytes given for a key of size " + Format::integer(spec.size));
                }
                s.bytes = std::move(*bytes);
            } else {
                needsCodecType();
                s.value = r_.number(k.at("value"), dot(w, "value"));
                // Encoding is attempted only to check that the value fits the type; the bytes are
                // discarded and the number is kept.
                try {
                    (void)SMCDataCodec::encode(s.value, spec.type);
                } catch (const SMCCodecError& e) {
                    r_.fail(dot(w, "value"), "does not fit the key's type: " + e.description());
                }
            }
        } else if (kind == "thermal") {
            needsCodecType();
            notWritable();
            s.kind = ValueSourceKind::thermal;
            s.node = nodeRef(r_.member(k, "node", w), dot(w, "node"));
            s.offset = optionalNumber(r_, k, "offset", w, 0, -range::maxOffset, range::maxOffset);
        } else if (kind == "fan") {
            needsCodecType();
            s.kind = ValueSourceKind::fan;
            s.fan = static_cast<int>(r_.integer(r_.member(k, "fan", w), dot(w, "fan"), 0, 9));
            // Fans are read before keys, so the fan count is already known here.
            if (s.fan >= static_cast<int>(p_.fans.size())) {
                r_.fail(dot(w, "fan"), "no fan " + Format::integer(s.fan) + " in this profile");
            }
            s.field = parseFanField(r_, r_.member(k, "field", w), dot(w, "field"));
            // Only a fan's target and mode may be writable; the other fields are read-only.
            if (s.field != FanField::target && s.field != FanField::mode) notWritable();
        } else if (kind == "fanCount" || kind == "keyCount") {
            needsCodecType();
            notWritable();
            s.kind = kind == "fanCount" ? ValueSourceKind::fanCount : ValueSourceKind::keyCount;
        } else if (kind == "power") {
            needsCodecType();
            notWritable();
            s.kind = ValueSourceKind::power;
            nodeList();
        } else if (kind == "voltage") {
            needsCodecType();
            notWritable();
            s.kind = ValueSourceKind::voltage;
            s.nominal = requiredNumber(r_, k, "nominal", w, 0, range::maxVolts);
            s.droop = optionalNumber(r_, k, "droop", w, 0, -range::maxVolts, range::maxVolts);
        } else if (kind == "current") {
            needsCodecType();
            notWritable();
            s.kind = ValueSourceKind::current;
            s.volts = requiredNumber(r_, k, "volts", w, 0, range::maxVolts);
            if (!(s.volts > 0)) r_.fail(dot(w, "volts"), "must be above zero");
            nodeList();
        } else {
            r_.fail(dot(w, "source"), "unknown source \"" + kind +
                                          "\" (constant, thermal, fan, fanCount, keyCount, power, voltage, current)");
        }
        return s;
    }

    const nlohmann::json& doc_;
    json::Reader r_;
    MachineProfile p_;
};

}  // namespace

std::optional<std::uint32_t> typeCodeFromName(std::string_view name) {
    // Type names of one to four characters are padded with spaces to four, so "ab" becomes "ab  "
    // before encoding.
    if (name.empty() || name.size() > 4) return std::nullopt;
    std::string padded(name);
    padded.resize(4, ' ');
    return FourCC::code(padded);
}

MachineProfile MachineProfile::fromJson(const nlohmann::json& document, std::string_view origin) {
    return ProfileReader(document, origin).read();
}

MachineProfile MachineProfile::fromText(std::string_view text, std::string_view origin) {
    json::Reader r{std::string(origin)};
    return fromJson(r.parse(text), origin);
}

MachineProfile MachineProfile::fromFile(const std::filesystem::path& file) {
    const std::string origin = "machine profile " + file.string();
    MachineProfile profile = fromText(json::readFileText(file, "machine profile"), origin);
    // The profile's name must equal the file name without its extension; a file m.json naming
    // itself x throws SimulationError.
    if (profile.name != file.stem().string()) {
        throw SimulationError(origin + ", name: \"" + profile.name + "\" does not match the file name \"" +
                              file.stem().string() + "\"");
    }
    return profile;
}

// A linear scan returning the first node with that id.
std::optional<std::size_t> MachineProfile::nodeIndex(std::string_view id) const {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].id == id) return i;
    }
    return std::nullopt;
}

const KeySpec* MachineProfile::key(std::uint32_t code) const {
    // The binary search relies on keys being sorted by code, as readKeys leaves them.
    auto it =
        std::lower_bound(keys.begin(), keys.end(), code, [](const KeySpec& k, std::uint32_t c) { return k.code < c; });
    return it != keys.end() && it->code == code ? &*it : nullptr;
}

const KeySpec* MachineProfile::key(std::string_view name) const {
    // Any name that is not four characters cannot match a key.
    if (name.size() != 4) return nullptr;
    return key(FourCC::code(name));
}

std::optional<long long> MachineProfile::sysctlValue(std::string_view name) const {
    auto it = sysctl.find(name);
    if (it == sysctl.end()) return std::nullopt;
    return it->second;
}

}  // namespace brevanto::sim
