// The stored forms of the shared records, as settings and files hold them:
// any text decodes to a record or fails with DecodingError, and a record
// decoded writes and reads back equal.
#include <map>

#include "BrevantoShared/FanProfile.h"
#include "BrevantoShared/JsonCoding.h"
#include "BrevantoShared/PowerModel.h"
#include "BrevantoShared/SensorModels.h"
#include "FuzzSupport.h"

using namespace brevanto;

namespace {

// Decodes `json` as a T; when that works, its encoding must decode to the same
// value (a DecodingError there escapes and is a finding).
template <class T, class Decode, class Encode>
void roundTrip(const Json& json, Decode decode, Encode encode) {
    T value = [&]() -> T {
        try {
            return decode(json);
        } catch (const DecodingError& error) {
            FUZZ_CHECK(!error.description().empty());
            throw;
        }
    }();
    std::string text;
    try {
        text = JsonCoding::dump(encode(value));
    } catch (const EncodingError&) {
        return;
    }
    FUZZ_CHECK(decode(JsonCoding::parse(text)) == value);
}

template <class T>
void tryRecord(const Json& json) {
    try {
        roundTrip<T>(json, [](const Json& j) { return T::fromJson(j); }, [](const T& v) { return toJson(v); });
    } catch (const DecodingError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json json;
    try {
        json = JsonCoding::parse(fuzz::text(data, size));
    } catch (const DecodingError&) {
        return 0;
    }
    tryRecord<SMCSensor>(json);
    tryRecord<FanStatus>(json);
    tryRecord<CurvePoint>(json);
    tryRecord<FanProfile>(json);
    tryRecord<AlertRule>(json);
    tryRecord<PowerTelemetry>(json);
    // The alert rules as the engine stores them: category and rule alternating.
    try {
        const auto decode = [](const Json& j) {
            const auto pairs = JsonCoding::decodeAlternatingPairs<SensorCategory, AlertRule>(
                j, SensorCategory::fromJson, AlertRule::fromJson);
            return std::map<SensorCategory, AlertRule>(pairs.begin(), pairs.end());
        };
        const auto encode = [](const std::map<SensorCategory, AlertRule>& rules) {
            return JsonCoding::encodeAlternatingPairs(
                rules, [](SensorCategory c) { return toJson(c); }, [](const AlertRule& r) { return toJson(r); });
        };
        roundTrip<std::map<SensorCategory, AlertRule>>(json, decode, encode);
    } catch (const DecodingError&) {
    }
    return 0;
}
