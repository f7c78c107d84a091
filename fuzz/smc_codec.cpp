// The SMC value codec over any bytes of any type: decoding never fails but
// with SMCCodecError, and a decoded value encodes back to a value that decodes
// the same.
#include <cmath>
#include <cstring>
#include <vector>

#include "BrevantoShared/SMCDataCodec.h"
#include "FuzzSupport.h"

using namespace brevanto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::uint32_t raw = std::uint32_t{data[1]} << 24 | std::uint32_t{data[2]} << 16 |
                              std::uint32_t{data[3]} << 8 | data[4];
    const SMCDataType types[] = {SMCDataType::fpe2, SMCDataType::sp78, SMCDataType::flt,  SMCDataType::ui8,
                                 SMCDataType::ui16, SMCDataType::ui32, SMCDataType::flag, SMCDataType::fromRawType(raw)};
    const SMCDataType type = types[data[0] % 8];
    const std::vector<std::uint8_t> bytes(data + 5, data + size);

    try {
        const double value = SMCDataCodec::decode(bytes, type);
        FUZZ_CHECK(std::isfinite(value));
        const auto encoded = SMCDataCodec::encode(value, type);
        FUZZ_CHECK(encoded.size() == type.valueSize());
        FUZZ_CHECK(SMCDataCodec::decode(encoded, type) == value);
    } catch (const SMCCodecError& error) {
        FUZZ_CHECK(!error.description().empty());
    }

    // The bytes as a value to encode, whatever it is (NaN, infinities, huge).
    if (bytes.size() >= sizeof(double)) {
        double value = 0;
        std::memcpy(&value, bytes.data(), sizeof value);
        try {
            const auto encoded = SMCDataCodec::encode(value, type);
            FUZZ_CHECK(encoded.size() == type.valueSize());
            (void)SMCDataCodec::decode(encoded, type);
        } catch (const SMCCodecError&) {
        }
    }
    return 0;
}
