/*
 * Implements the power source's raw-value mapping and JSON coding, the fan and battery estimates,
 * and the reading's JSON round trip. PowerSource decodes by its string raw value through the
 * shared enumeration helpers, and PowerTelemetry's encoder and decoder use the same five keys.
 */
#include "BrevantoShared/PowerModel.h"
#include "Platform/Foundation/RawValue.h"

namespace brevanto {

using namespace JsonCoding;

std::string_view PowerSource::rawValue() const {
    switch (value_) {
        case ac: return "ac";
        case battery: return "battery";
        case unknown: return "unknown";
    }
    // Reached only for a value outside the three cases.
    return "";
}

const std::array<PowerSource, 3>& PowerSource::allCases() {
    static const std::array<PowerSource, 3> cases{ac, battery, unknown};
    return cases;
}

std::optional<PowerSource> PowerSource::fromRaw(std::string_view raw) { return caseWithRawValue<PowerSource>(raw); }

PowerSource PowerSource::fromJson(const Json& value) {
    return JsonCoding::decodeRawValue<PowerSource>(value, "PowerSource");
}

Json toJson(PowerSource source) { return Json(std::string(source.rawValue())); }

double PowerTelemetry::fanWatts(double rpm, double maxRPM) {
    // Written as negated comparisons so NaN falls out here too.
    if (!(maxRPM > 0) || !(rpm > 0)) return 0;
    // The fraction is clamped to 1, then cubed and scaled by 2.5. For example, 3000 rpm of 6000
    // gives 0.5³ × 2.5 = 0.3125 W, and 7000 of 6000 gives the full 2.5 W.
    double fraction = rpm / maxRPM;
    if (fraction > 1) fraction = 1;
    return fraction * (fraction * (fraction * 2.5));
}

double PowerTelemetry::totalFanWatts(const std::vector<std::pair<double, double>>& fans) {
    double total = 0;
    for (const auto& [rpm, maxRPM] : fans) total += fanWatts(rpm, maxRPM);
    return total;
}

double PowerTelemetry::estimatedBatteryImpactMinutes(double batteryWh, double baselineW, double deltaW) {
    if (!(batteryWh > 0) || !(baselineW > 0) || !(deltaW >= 0)) return 0;
    // Hours at the baseline minus hours with the extra load, in minutes. 60 Wh lasts 6 h at 10 W
    // and 5 h at 12 W, so adding 2 W costs 60 minutes.
    return (batteryWh / baselineW - batteryWh / (baselineW + deltaW)) * 60;
}

PowerTelemetry PowerTelemetry::fromJson(const Json& value) {
    requireObject(value);
    // Braced-list elements are evaluated in order, so the first failing key in this order is the
    // one reported.
    return PowerTelemetry{
        requireWith(value, "source", PowerSource::fromJson),
        requireDouble(value, "systemWatts"),
        requireBool(value, "isCharging"),
        requireBool(value, "isClamshell"),
        requireDouble(value, "batteryWattHours"),
    };
}

Json toJson(const PowerTelemetry& telemetry) {
    Json j = Json::object();
    j["source"] = toJson(telemetry.source);
    // encodeDouble throws EncodingError for a non-finite wattage, so a reading holding NaN cannot
    // be written.
    j["systemWatts"] = encodeDouble(telemetry.systemWatts);
    j["isCharging"] = telemetry.isCharging;
    j["isClamshell"] = telemetry.isClamshell;
    j["batteryWattHours"] = encodeDouble(telemetry.batteryWattHours);
    return j;
}

}  // namespace brevanto
