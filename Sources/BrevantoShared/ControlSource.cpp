/*
 * Maps each ControlSource case to its raw string and its display name, and converts cases from raw
 * strings and to and from JSON.
 */
#include "BrevantoShared/ControlSource.h"
#include "Platform/Foundation/RawValue.h"

namespace brevanto {

std::string_view ControlSource::rawValue() const {
    switch (value_) {
        case hottest: return "hottest";
        case cpuAverage: return "cpuAverage";
        case cpuPerformance: return "cpuPerformance";
        case cpuEfficiency: return "cpuEfficiency";
        case gpuAverage: return "gpuAverage";
    }
    // Reached only for a value outside the five enumerators, which gives an empty string.
    return "";
}

std::string_view ControlSource::displayName() const {
    switch (value_) {
        case hottest: return "Hottest Sensor";
        case cpuAverage: return "CPU Core Average";
        case cpuPerformance: return "CPU Performance";
        case cpuEfficiency: return "CPU Efficiency";
        case gpuAverage: return "GPU Average";
    }
    return "";
}

const std::array<ControlSource, 5>& ControlSource::allCases() {
    static const std::array<ControlSource, 5> cases{hottest, cpuAverage, cpuPerformance, cpuEfficiency, gpuAverage};
    return cases;
}

std::optional<ControlSource> ControlSource::fromRaw(std::string_view raw) {
    return caseWithRawValue<ControlSource>(raw);
}

ControlSource ControlSource::fromJson(const Json& value) {
    return JsonCoding::decodeRawValue<ControlSource>(value, "ControlSource");
}

// The raw value is written as a JSON string, so cpuAverage becomes "cpuAverage".
Json toJson(ControlSource source) { return Json(std::string(source.rawValue())); }

}  // namespace brevanto
