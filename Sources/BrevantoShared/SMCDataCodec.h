#pragma once
// Conversions between the SMC's representation and plain numbers: four-character
// codes, the SMC data types, and decoding/encoding of value bytes. Pure functions,
// no state.
//
// Byte orders are mixed on purpose: every integer and fixed-point type is
// big-endian, while `flt` is little-endian.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brevanto {

namespace FourCC {
// The name's four bytes folded first to last: the first character lands in the
// most significant byte. Precondition: exactly four UTF-8 bytes.
std::uint32_t code(std::string_view name);
// The four bytes from most to least significant, decoded as UTF-8 with repair
// (an invalid sequence becomes U+FFFD, so the result may exceed four bytes;
// zero bytes stay as NUL characters).
std::string string(std::uint32_t code);
}  // namespace FourCC

// The SMC data types the system handles; any other type is kept as `other` with
// its raw code.
class SMCDataType {
public:
    enum class Kind : std::uint8_t { fpe2, sp78, flt, ui8, ui16, ui32, flag, other };

    static const SMCDataType fpe2;
    static const SMCDataType sp78;
    static const SMCDataType flt;
    static const SMCDataType ui8;
    static const SMCDataType ui16;
    static const SMCDataType ui32;
    static const SMCDataType flag;
    static constexpr SMCDataType other(std::uint32_t rawCode) { return SMCDataType(Kind::other, rawCode); }

    // Compares the code with "fpe2", "sp78", "flt ", "ui8 ", "ui16", "ui32" and
    // "flag", in that order; any other code gives `other(rawType)`.
    static SMCDataType fromRawType(std::uint32_t rawType);

    constexpr Kind kind() const { return kind_; }
    // The code of `other`; 0 for the handled types.
    constexpr std::uint32_t otherCode() const { return otherCode_; }
    // The type's four-character code, as the SMC reports it.
    std::uint32_t rawCode() const;
    // The type's four-character name ("fpe2", "flt ", or the raw code's text).
    std::string name() const;
    // How many value bytes the codec reads and writes for this type; 0 for `other`.
    std::size_t valueSize() const;

    constexpr bool operator==(const SMCDataType&) const = default;

private:
    constexpr SMCDataType(Kind kind, std::uint32_t otherCode) : kind_(kind), otherCode_(otherCode) {}
    Kind kind_;
    std::uint32_t otherCode_;
};

inline constexpr SMCDataType SMCDataType::fpe2{Kind::fpe2, 0};
inline constexpr SMCDataType SMCDataType::sp78{Kind::sp78, 0};
inline constexpr SMCDataType SMCDataType::flt{Kind::flt, 0};
inline constexpr SMCDataType SMCDataType::ui8{Kind::ui8, 0};
inline constexpr SMCDataType SMCDataType::ui16{Kind::ui16, 0};
inline constexpr SMCDataType SMCDataType::ui32{Kind::ui32, 0};
inline constexpr SMCDataType SMCDataType::flag{Kind::flag, 0};

class SMCCodecError : public std::exception {
public:
    enum class Kind { sizeMismatch, unsupportedType, valueOutOfRange };

    static SMCCodecError sizeMismatch(int expected, int got);
    static SMCCodecError unsupportedType(std::string typeName);
    static SMCCodecError valueOutOfRange(double value);

    Kind kind() const { return kind_; }
    int expected() const { return expected_; }
    int got() const { return got_; }
    const std::string& typeName() const { return typeName_; }
    double value() const { return value_; }

    // The case name with its payload, labels included:
    // sizeMismatch(expected: 2, got: 1), unsupportedType("ch8*"), valueOutOfRange(inf).
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    // Equal cases with equal payloads (a NaN payload equals nothing, as doubles do).
    bool operator==(const SMCCodecError& other) const;

private:
    explicit SMCCodecError(Kind kind) : kind_(kind) {}
    Kind kind_;
    int expected_ = 0;
    int got_ = 0;
    std::string typeName_;
    double value_ = 0;
    std::string description_;
};

namespace SMCDataCodec {
// Throws SMCCodecError. Bytes beyond the ones the type needs are ignored.
double decode(std::span<const std::uint8_t> bytes, SMCDataType type);
// Throws SMCCodecError. Rounds to the nearest integer, halves away from zero.
std::vector<std::uint8_t> encode(double value, SMCDataType type);
}  // namespace SMCDataCodec

}  // namespace brevanto
