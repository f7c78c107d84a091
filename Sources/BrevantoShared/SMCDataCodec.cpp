/*
 * Converts between raw SMC value bytes and doubles, and between four-character type codes and
 * their text. FourCC packs and unpacks codes. SMCDataType maps a raw code onto one of seven
 * handled kinds through the kTypeCodes table and keeps any other code as `other`. The codec then
 * uses the kind to pick the byte count, byte order and scaling. Each failure throws SMCCodecError,
 * whose factories fill in the payload and a description naming the case.
 */
#include "BrevantoShared/SMCDataCodec.h"

#include "Platform/Foundation/Format.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

namespace brevanto {

// ---------------------------------------------------------------- FourCC

std::uint32_t FourCC::code(std::string_view name) {
    // With NDEBUG the assert vanishes, and a longer name then keeps only its last four bytes,
    // since the earlier ones shift out of the 32 bits.
    assert(name.size() == 4 && "four-character codes are four UTF-8 bytes");
    std::uint32_t result = 0;
    // The first character ends up most significant: "ui16" gives 0x75693136.
    for (char c : name) result = (result << 8) | static_cast<std::uint8_t>(c);
    return result;
}

namespace {

// Appends the three-byte UTF-8 form of U+FFFD.
void appendReplacement(std::string& out) { out += "\xEF\xBF\xBD"; }

// Decodes `in` as UTF-8, replacing each maximal invalid subpart with U+FFFD.
std::string repairUtf8(const std::uint8_t* in, std::size_t size) {
    std::string out;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t lead = in[i];
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        int needed = 0;
        // The tighter first-continuation ranges below exclude overlong forms (after E0 and F0),
        // UTF-16 surrogates (after ED) and code points above U+10FFFF (after F4).
        std::uint8_t lo = 0x80, hi = 0xBF;  // range of the first continuation byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            if (lead == 0xE0) lo = 0xA0;
            if (lead == 0xED) hi = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            if (lead == 0xF0) lo = 0x90;
            if (lead == 0xF4) hi = 0x8F;
        } else {
            // C0, C1, F5 to FF and a stray continuation byte cannot start a sequence; each becomes
            // one replacement.
            appendReplacement(out);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int matched = 0;
        while (matched < needed && j < size) {
            const std::uint8_t b = in[j];
            const std::uint8_t low = matched == 0 ? lo : 0x80;
            const std::uint8_t high = matched == 0 ? hi : 0xBF;
            // The byte that breaks the sequence is not consumed, so the next pass examines it
            // again as a possible lead.
            if (b < low || b > high) break;
            ++matched;
            ++j;
        }
        if (matched == needed) {
            out.append(reinterpret_cast<const char*>(in + i), j - i);
        } else {
            // A truncated or broken sequence gives one replacement for its lead and all
            // continuations matched so far: E2 82 41 becomes U+FFFD then "A".
            appendReplacement(out);
        }
        i = j;
    }
    return out;
}

}  // namespace

std::string FourCC::string(std::uint32_t code) {
    const std::uint8_t raw[4] = {static_cast<std::uint8_t>(code >> 24), static_cast<std::uint8_t>(code >> 16),
                                 static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
    // Bytes below 0x80, zero included, pass through unchanged, so a code with zero bytes yields
    // NUL characters.
    return repairUtf8(raw, 4);
}

// ---------------------------------------------------------------- SMCDataType

namespace {
// A compile-time counterpart of FourCC::code; the five-element array parameter accepts only a
// four-character literal plus its terminator.
constexpr std::uint32_t fourcc(const char (&s)[5]) {
    return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[3]));
}

struct TypeCode {
    std::uint32_t code;
    SMCDataType type;
};
// In the order the raw code is compared.
constexpr TypeCode kTypeCodes[] = {
    {fourcc("fpe2"), SMCDataType::fpe2}, {fourcc("sp78"), SMCDataType::sp78}, {fourcc("flt "), SMCDataType::flt},
    {fourcc("ui8 "), SMCDataType::ui8},  {fourcc("ui16"), SMCDataType::ui16}, {fourcc("ui32"), SMCDataType::ui32},
    {fourcc("flag"), SMCDataType::flag},
};
}  // namespace

SMCDataType SMCDataType::fromRawType(std::uint32_t rawType) {
    // A linear search of the seven entries. An unknown code is kept inside `other`, so rawCode
    // gives it back unchanged.
    for (const auto& entry : kTypeCodes) {
        if (entry.code == rawType) return entry.type;
    }
    return other(rawType);
}

std::uint32_t SMCDataType::rawCode() const {
    if (kind_ == Kind::other) return otherCode_;
    for (const auto& entry : kTypeCodes) {
        // Compares the whole type. Every handled kind has an entry whose otherCode is zero, so the
        // search finds it.
        if (entry.type == *this) return entry.code;
    }
    return 0;
}

// For `other`, the text is repaired UTF-8 and may contain U+FFFD where the bytes are not valid
// UTF-8.
std::string SMCDataType::name() const { return FourCC::string(rawCode()); }

// ---------------------------------------------------------------- SMCCodecError

SMCCodecError SMCCodecError::sizeMismatch(int expected, int got) {
    SMCCodecError e(Kind::sizeMismatch);
    e.expected_ = expected;
    e.got_ = got;
    e.description_ = "sizeMismatch(expected: " + Format::integer(expected) + ", got: " + Format::integer(got) + ")";
    return e;
}

std::size_t SMCDataType::valueSize() const {
    switch (kind_) {
    case SMCDataType::Kind::ui8:
    case SMCDataType::Kind::flag:
        return 1;
    case SMCDataType::Kind::fpe2:
    case SMCDataType::Kind::sp78:
    case SMCDataType::Kind::ui16:
        return 2;
    case SMCDataType::Kind::flt:
    case SMCDataType::Kind::ui32:
        return 4;
    case SMCDataType::Kind::other:
        break;
    }
    // `other` has no fixed width; decode rejects it before this size is used.
    return 0;
}

SMCCodecError SMCCodecError::unsupportedType(std::string typeName) {
    SMCCodecError e(Kind::unsupportedType);
    e.description_ = "unsupportedType(\"" + typeName + "\")";
    e.typeName_ = std::move(typeName);
    return e;
}

SMCCodecError SMCCodecError::valueOutOfRange(double value) {
    SMCCodecError e(Kind::valueOutOfRange);
    e.value_ = value;
    e.description_ = "valueOutOfRange(" + Format::shortest(value) + ")";
    return e;
}

bool SMCCodecError::operator==(const SMCCodecError& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
    case Kind::sizeMismatch:
        return expected_ == other.expected_ && got_ == other.got_;
    case Kind::unsupportedType:
        return typeName_ == other.typeName_;
    case Kind::valueOutOfRange:
        // A NaN payload compares unequal, so two valueOutOfRange(NaN) errors never match.
        return value_ == other.value_;
    }
    return false;
}

// ---------------------------------------------------------------- SMCDataCodec

namespace {

std::uint32_t bigEndian(std::span<const std::uint8_t> b, std::size_t count) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < count; ++i) v = (v << 8) | b[i];
    return v;
}

std::vector<std::uint8_t> bigEndianBytes(std::uint32_t v, std::size_t count) {
    std::vector<std::uint8_t> out(count);
    for (std::size_t i = 0; i < count; ++i) out[count - 1 - i] = static_cast<std::uint8_t>(v >> (8 * i));
    return out;
}

// The smallest double whose conversion to single precision rounds to infinity:
// halfway between FLT_MAX and the next power of two.
constexpr double kFloatOverflow = 0x1.ffffffp+127;

}  // namespace

double SMCDataCodec::decode(std::span<const std::uint8_t> bytes, SMCDataType type) {
    if (type.kind() == SMCDataType::Kind::other) {
        // The type is checked before the size, so an unsupported type is reported even when there
        // are too few bytes.
        throw SMCCodecError::unsupportedType(FourCC::string(type.otherCode()));
    }
    const std::size_t needed = type.valueSize();
    // Only a shortfall fails; extra trailing bytes are ignored.
    if (bytes.size() < needed) {
        throw SMCCodecError::sizeMismatch(static_cast<int>(needed), static_cast<int>(bytes.size()));
    }
    switch (type.kind()) {
    case SMCDataType::Kind::fpe2:
        // An unsigned 16-bit value with two fraction bits: bytes 0F A0 are 4000, which decodes as
        // 1000.0.
        return bigEndian(bytes, 2) / 4.0;
    case SMCDataType::Kind::sp78:
        // Reinterpreted as signed before dividing by 256: bytes FF 80 are -128, which decodes as
        // -0.5.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(bigEndian(bytes, 2))) / 256.0;
    case SMCDataType::Kind::flt: {
        // Little-endian, unlike the other types: bytes[0] is the least significant byte.
        const std::uint32_t bits = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                   (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                   (static_cast<std::uint32_t>(bytes[3]) << 24);
        const double value = std::bit_cast<float>(bits);
        // NaN and the infinities are refused rather than returned.
        if (!std::isfinite(value)) throw SMCCodecError::valueOutOfRange(value);
        return value;
    }
    case SMCDataType::Kind::ui8:
        return bytes[0];
    case SMCDataType::Kind::ui16:
        return bigEndian(bytes, 2);
    case SMCDataType::Kind::ui32:
        return bigEndian(bytes, 4);
    case SMCDataType::Kind::flag:
        return bytes[0] != 0 ? 1.0 : 0.0;
    case SMCDataType::Kind::other:
        break;
    }
    // Reached only for `other`, which the first check already rejects.
    throw SMCCodecError::unsupportedType(type.name());
}

std::vector<std::uint8_t> SMCDataCodec::encode(double value, SMCDataType type) {
    // This check applies to every type, flag included, so NaN is never encoded.
    if (!std::isfinite(value)) throw SMCCodecError::valueOutOfRange(value);
    switch (type.kind()) {
    case SMCDataType::Kind::fpe2: {
        // 16383.75 is 65535/4, the largest fpe2 value. 1000.3 scales to 4001.2, rounds to 4001 and
        // is written as 0F A1.
        if (!(value >= 0 && value <= 16383.75)) throw SMCCodecError::valueOutOfRange(value);
        return bigEndianBytes(static_cast<std::uint32_t>(std::round(value * 4)), 2);
    }
    case SMCDataType::Kind::sp78: {
        if (!(value >= -128 && value <= 127.99609375)) throw SMCCodecError::valueOutOfRange(value);
        // The bounds are -32768/256 and 32767/256, so the rounded product always fits int16; -0.5
        // gives -128, written as FF 80.
        const auto raw = static_cast<std::int16_t>(std::round(value * 256));
        return bigEndianBytes(static_cast<std::uint16_t>(raw), 2);
    }
    case SMCDataType::Kind::flt: {
        // Below kFloatOverflow the narrowing rounds to a finite float; at or above it the float
        // would be infinite, so the value is refused.
        if (std::fabs(value) >= kFloatOverflow) throw SMCCodecError::valueOutOfRange(value);
        const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
        // Written little-endian to mirror decode.
        return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    }
    case SMCDataType::Kind::ui8:
    case SMCDataType::Kind::ui16:
    case SMCDataType::Kind::ui32: {
        const std::size_t size = type.valueSize();
        const double limit = size == 1 ? 255.0 : size == 2 ? 65535.0 : 4294967295.0;
        const double rounded = std::round(value);
        // The range is tested after rounding, so for ui8 255.4 encodes as 255 while 255.5 rounds
        // to 256 and is refused; -0.4 rounds to -0 and passes as 0. The error carries the
        // unrounded value.
        if (!(rounded >= 0 && rounded <= limit)) throw SMCCodecError::valueOutOfRange(value);
        return bigEndianBytes(static_cast<std::uint32_t>(rounded), size);
    }
    case SMCDataType::Kind::flag:
        // Any nonzero value, negative ones included, becomes 1.
        return {static_cast<std::uint8_t>(value != 0 ? 1 : 0)};
    case SMCDataType::Kind::other:
        break;
    }
    // Reached only for `other`; its name carries the raw code's text.
    throw SMCCodecError::unsupportedType(type.name());
}

}  // namespace brevanto
