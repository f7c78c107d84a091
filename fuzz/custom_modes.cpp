// The stored list of custom modes: any data reads as some modes or none,
// every mode read keeps its speed within 0 to 1, and what is read writes and
// reads back the same.
#include "BrevantoShared/CustomMode.h"
#include "BrevantoShared/JsonCoding.h"
#include "FuzzSupport.h"
#include "Platform/Foundation/Log.h"

using namespace brevanto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScopedLogCapture quiet;  // a skipped element is logged; keep the run's output clean
    quiet.sink().clear();
    const auto decoded = CustomMode::decodeList(fuzz::text(data, size));
    for (const auto& mode : decoded.modes) {
        FUZZ_CHECK(mode.speed().percentage() >= 0 && mode.speed().percentage() <= 1);
    }
    try {
        const auto again = CustomMode::decodeList(CustomMode::encodeList(decoded.modes));
        FUZZ_CHECK(again.isComplete());
        FUZZ_CHECK(again.modes == decoded.modes);
    } catch (const EncodingError&) {
        // Names that are not UTF-8 cannot be written; the caller then stores nothing.
    }
    return 0;
}
