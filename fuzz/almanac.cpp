// The thermal almanac file: any text loads as an almanac or fails with
// DecodingError (an empty almanac for the store), the loaded one yields its
// profiles and outlook without fault, and saves and loads back equal.
#include "BrevantoApp/Engine/ThermalAlmanac.h"
#include "BrevantoShared/JsonCoding.h"
#include "FuzzSupport.h"
#include "Platform/Foundation/Clock.h"

using namespace brevanto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ManualWallClock calendar(WallTime{} + std::chrono::hours(24 * 20000), 3600);
    ThermalAlmanac almanac;
    try {
        almanac = ThermalAlmanac::fromJson(JsonCoding::parse(fuzz::text(data, size)));
    } catch (const DecodingError&) {
        return 0;
    }
    for (int hour = 0; hour < 24; ++hour) {
        if (const auto p = almanac.profile(hour)) FUZZ_CHECK(p->sampleCount > 0);
    }
    if (const auto outlook = almanac.outlook(calendar.now(), calendar, 72.0)) FUZZ_CHECK(!outlook->line.empty());
    almanac.record(80.5, calendar.now(), calendar);
    FUZZ_CHECK(almanac.days.size() <= 14);

    std::string text;
    try {
        text = JsonCoding::dump(toJson(almanac));
    } catch (const EncodingError&) {
        return 0;
    }
    FUZZ_CHECK(ThermalAlmanac::fromJson(JsonCoding::parse(text)) == almanac);
    return 0;
}
