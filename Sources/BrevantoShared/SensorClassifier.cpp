/*
 * Maps an SMC key, its data type and an optional sample to a sensor class and a display name.
 * classify dispatches on the key's first character. Only keys starting with 'T' are renamed,
 * through humanName, which looks the key's prefix up in the table and appends the rest of the key
 * with its leading zeros dropped. Every other key keeps the key itself as its name.
 */
#include "BrevantoShared/SensorClassifier.h"

#include <array>
#include <utility>

namespace brevanto::SensorClassifier {
namespace {

using PrefixName = std::pair<std::string_view, std::string_view>;

const std::array<PrefixName, 16>& temperaturePrefixNames() {
    // Prefixes are unique, so within one length the row order does not decide the match; "Tne" is
    // the only three-character row.
    static const std::array<PrefixName, 16> table{{
        {"Tp", "P-Core"},
        {"Te", "E-Core"},
        {"Tg", "GPU"},
        {"TG", "GPU"},
        {"Tm", "Memory"},
        {"TM", "Memory"},
        {"TB", "Battery"},
        {"Tb", "Battery"},
        {"TA", "Ambient"},
        {"Ta", "Ambient"},
        {"Ts", "Enclosure"},
        {"TS", "Enclosure"},
        {"Tf", "SoC Fabric"},
        {"Tne", "Neural Engine"},
        {"TC", "CPU"},
        {"TH", "Storage"},
    }};
    return table;
}

// "0P" → "P", "09" → "9", "10" stays, "00" → "".
std::string_view trimLeadingZeros(std::string_view s) {
    const auto first = s.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : s.substr(first);
}

// The longer prefix is tried first, and only when something follows it.
std::string humanName(std::string_view key) {
    for (std::size_t length : {std::size_t{3}, std::size_t{2}}) {
        // A key no longer than the prefix is skipped: "Tp" stays "Tp", while "Tp09" misses "Tp0",
        // matches "Tp" and becomes "P-Core 9".
        if (key.size() <= length) continue;
        const std::string_view prefix = key.substr(0, length);
        for (const auto& [rowPrefix, name] : temperaturePrefixNames()) {
            if (rowPrefix != prefix) continue;
            // A suffix of only zeros trims to nothing, so "Tne0" becomes plain "Neural Engine".
            const std::string_view rest = trimLeadingZeros(key.substr(length));
            std::string result(name);
            if (!rest.empty()) {
                result += ' ';
                result += rest;
            }
            return result;
        }
    }
    // No prefix matched, so the name equals the key, which SensorSelection::isNamed treats as
    // unnamed.
    return std::string(key);
}

}  // namespace

bool isPlausibleTemperature(double celsius) {
    return celsius >= plausibleTemperatureMin && celsius <= plausibleTemperatureMax;
}

Classification classify(std::string_view key, SMCDataType type, std::optional<double> sample) {
    // Checked first because front() and back() below are undefined on an empty key.
    if (key.empty()) return {SensorClass::other, std::string(key)};
    const bool isFloat = type == SMCDataType::flt;
    switch (key.front()) {
    case 'T': {
        const bool temperatureType = type == SMCDataType::sp78 || isFloat;
        // Without a sample a key is never a temperature, even with type sp78, though it still gets
        // its prefix name.
        const bool plausible = sample && isPlausibleTemperature(*sample);
        return {temperatureType && plausible ? SensorClass::temperature : SensorClass::other, humanName(key)};
    }
    case 'P':
        return {isFloat ? SensorClass::power : SensorClass::other, std::string(key)};
    case 'V':
        return {isFloat ? SensorClass::voltage : SensorClass::other, std::string(key)};
    case 'I':
        return {isFloat ? SensorClass::current : SensorClass::other, std::string(key)};
    case 'F':
        // key.back() is safe because empty keys returned earlier; "F0Ac" is a fan whatever its
        // type.
        if (key.back() == 'c') return {SensorClass::fan, std::string(key)};
        break;
    default:
        break;
    }
    return {SensorClass::other, std::string(key)};
}

}  // namespace brevanto::SensorClassifier
