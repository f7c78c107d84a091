// The settings file: any text reads as a set of values (entries this version
// cannot read kept as they were) or as unreadable (the file is then moved
// aside), and what was read writes and reads back the same.
#include "FuzzSupport.h"
#include "Platform/Foundation/UserDefaults.h"

using namespace brevanto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string problem;
    const auto values = JsonFileUserDefaults::decode(fuzz::text(data, size), &problem);
    if (!values) {
        FUZZ_CHECK(!problem.empty());
        return 0;
    }
    const std::string written = JsonFileUserDefaults::encode(*values);
    const auto again = JsonFileUserDefaults::decode(written);
    FUZZ_CHECK(again.has_value());
    // Compared as text: a stored NaN equals itself only there.
    FUZZ_CHECK(JsonFileUserDefaults::encode(*again) == written);
    return 0;
}
