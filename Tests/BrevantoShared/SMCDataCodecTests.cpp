/*
 * Pins the byte-level contract of the SMC value codec: four-character codes fold into 32-bit
 * numbers and back to text, raw type codes map to handled types, each handled type's bytes decode
 * and encode with range checks and rounding, and codec errors compare and print in a fixed form.
 * Decode and encode run through tables where an absent expected value means an error is expected.
 * For decoding that error is compared whole. For encoding it is compared whole or checked by kind
 * and payload. A last group checks the fan key names built from a fan index.
 */
#include "BrevantoShared/FanKey.h"
#include "BrevantoShared/SMCDataCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include "Support/TestSupport.h"

namespace brevanto {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::kInf;
using test::kNaN;

// Takes exactly the first four characters of the literal and drops its terminating NUL; an
// embedded "\0", as in "flt\0", still counts as the fourth character and yields a code whose last
// byte is zero.
std::uint32_t code(const char (&s)[5]) { return FourCC::code(std::string_view(s, 4)); }

// The first character lands in the top byte, so "#KEY" reads '#' (0x23) first, then K, E, Y. A
// zero code gives four NUL characters, not an empty string.
TEST(FourCCTest, FoldsFirstCharacterIntoMostSignificantByte) {
    EXPECT_EQ(code("#KEY"), 0x234B4559u);
    EXPECT_EQ(FourCC::string(code("#KEY")), "#KEY");
    EXPECT_EQ(FourCC::string(code("flt ")), "flt ");
    EXPECT_EQ(FourCC::string(0), std::string(4, '\0'));
}

// Each code is split into its four bytes from high to low, and every ill-formed part is replaced
// by U+FFFD, written as the three bytes in `fffd`, so the result can be longer or shorter than
// four bytes.
TEST(FourCCTest, RepairsInvalidUtf8WithReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::uint32_t code;
        std::string expected;
    };
    const Case cases[] = {
        {0x54FF3050u, "T" + fffd + "0P"},                 // a byte that never starts UTF-8
        {0x80414243u, fffd + "ABC"},                      // a lone continuation byte
        {0xC3A94142u, "\xC3\xA9" "AB"},                   // a valid two-byte sequence is kept
        {0xF09F9841u, fffd + "A"},                        // a cut four-byte sequence is one replacement
        {0xE0804142u, fffd + fffd + "AB"},                // overlong lead: lead and byte replaced apart
        {0xEDA08041u, fffd + fffd + fffd + "A"},          // a surrogate is not UTF-8
        {0xF09F9880u, "\xF0\x9F\x98\x80"},                // a full four-byte character is one character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FourCC::string(c.code), c.expected) << std::hex << c.code;
    }
}

// Only exact four-byte codes map to the named cases; anything else becomes other(code), which
// keeps its raw code, so rawCode() and name() still give it back and two different unknown codes
// stay unequal.
TEST(SMCDataTypeTest, RecognisesHandledTypesAndKeepsOthersRaw) {
    EXPECT_EQ(SMCDataType::fromRawType(code("fpe2")), SMCDataType::fpe2);
    EXPECT_EQ(SMCDataType::fromRawType(code("sp78")), SMCDataType::sp78);
    EXPECT_EQ(SMCDataType::fromRawType(code("flt ")), SMCDataType::flt);
    EXPECT_EQ(SMCDataType::fromRawType(code("ui8 ")), SMCDataType::ui8);
    EXPECT_EQ(SMCDataType::fromRawType(code("ui16")), SMCDataType::ui16);
    EXPECT_EQ(SMCDataType::fromRawType(code("ui32")), SMCDataType::ui32);
    EXPECT_EQ(SMCDataType::fromRawType(code("flag")), SMCDataType::flag);
    // Without the trailing space these are different types.
    EXPECT_EQ(SMCDataType::fromRawType(code("flt\0")), SMCDataType::other(code("flt\0")));
    EXPECT_EQ(SMCDataType::fromRawType(code("ch8*")), SMCDataType::other(code("ch8*")));
    EXPECT_NE(SMCDataType::other(code("ch8*")), SMCDataType::other(code("{fds")));
    EXPECT_EQ(SMCDataType::flt.rawCode(), code("flt "));
    EXPECT_EQ(SMCDataType::other(code("ch8*")).name(), "ch8*");
}

// When `value` is empty the case expects `error` instead, so every error case must fill both
// fields.
struct DecodeCase {
    const char* what;
    Bytes bytes;
    SMCDataType type;
    std::optional<double> value;  // none: expect the error
    std::optional<SMCCodecError> error = std::nullopt;
};

// Traced numbers: fpe2 reads two bytes big-endian and divides by 4, so 0x1F40 = 8000 gives 2000;
// sp78 reads a signed big-endian 16-bit value and divides by 256, so 0xFF80 = -128 gives -0.5; flt
// reads an IEEE single little-endian. Extra trailing bytes are ignored, short input is
// sizeMismatch(expected, got), and an infinite float is refused rather than returned.
TEST(SMCDataCodecTest, DecodesEachTypeInItsByteOrder) {
    const DecodeCase cases[] = {
        {"fpe2 big-endian, two fraction bits", {0x1F, 0x40}, SMCDataType::fpe2, 2000.0},
        {"fpe2 fraction", {0x00, 0x03}, SMCDataType::fpe2, 0.75},
        {"sp78 negative half", {0xFF, 0x80}, SMCDataType::sp78, -0.5},
        {"sp78 45.5", {0x2D, 0x80}, SMCDataType::sp78, 45.5},
        {"sp78 most negative", {0x80, 0x00}, SMCDataType::sp78, -128.0},
        {"flt little-endian 1.0", {0x00, 0x00, 0x80, 0x3F}, SMCDataType::flt, 1.0},
        {"flt 2000", {0x00, 0x00, 0xFA, 0x44}, SMCDataType::flt, 2000.0},
        {"ui8", {0xFE}, SMCDataType::ui8, 254.0},
        {"ui16 big-endian", {0x01, 0x2C}, SMCDataType::ui16, 300.0},
        {"ui32 big-endian", {0x00, 0x00, 0x01, 0x2C}, SMCDataType::ui32, 300.0},
        {"ui32 maximum", {0xFF, 0xFF, 0xFF, 0xFF}, SMCDataType::ui32, 4294967295.0},
        {"flag set", {0x02}, SMCDataType::flag, 1.0},
        {"flag clear", {0x00}, SMCDataType::flag, 0.0},
        {"trailing bytes ignored", {0x00, 0x00, 0x01, 0x2C, 0xFF, 0xFF}, SMCDataType::ui32, 300.0},
        {"trailing bytes ignored for sp78", {0x2D, 0x80, 0x7F}, SMCDataType::sp78, 45.5},
        {"sp78 short", {0x2D}, SMCDataType::sp78, std::nullopt, SMCCodecError::sizeMismatch(2, 1)},
        {"flt short", {0x00, 0x00, 0x80}, SMCDataType::flt, std::nullopt, SMCCodecError::sizeMismatch(4, 3)},
        {"ui8 empty", {}, SMCDataType::ui8, std::nullopt, SMCCodecError::sizeMismatch(1, 0)},
        {"flt infinity", {0x00, 0x00, 0x80, 0x7F}, SMCDataType::flt, std::nullopt,
         SMCCodecError::valueOutOfRange(kInf)},
        {"other fails whatever the bytes", {}, SMCDataType::other(code("ch8*")), std::nullopt,
         SMCCodecError::unsupportedType("ch8*")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.value) {
            EXPECT_EQ(SMCDataCodec::decode(c.bytes, c.type), *c.value);
        } else {
            try {
                SMCDataCodec::decode(c.bytes, c.type);
                ADD_FAILURE() << "no error";
            } catch (const SMCCodecError& e) {
                EXPECT_EQ(e, *c.error) << e.description();
            }
        }
    }
}

// Checked by kind and with isnan rather than against an expected error, because NaN never equals
// itself under ==.
TEST(SMCDataCodecTest, DecodingNaNFloatFailsOutOfRange) {
    try {
        SMCDataCodec::decode(std::vector<std::uint8_t>{0x00, 0x00, 0xC0, 0x7F}, SMCDataType::flt);
        ADD_FAILURE() << "no error";
    } catch (const SMCCodecError& e) {
        EXPECT_EQ(e.kind(), SMCCodecError::Kind::valueOutOfRange);
        EXPECT_TRUE(std::isnan(e.value()));
    }
}

// With both `bytes` and `error` empty, the case expects valueOutOfRange carrying the input value.
struct EncodeCase {
    const char* what;
    double value;
    SMCDataType type;
    std::optional<Bytes> bytes;  // none: expect valueOutOfRange(value) or the given error
    std::optional<SMCCodecError> error = std::nullopt;
};

// Halves round away from zero: 0.125 in fpe2 is half a quarter and becomes 0x0001, and -1/512 in
// sp78 is half a step down and becomes 0xFFFF. The fixed-point types refuse any value past their
// exact ends even where rounding would bring it back (-0.01, 16383.750001, -128.001), while the
// integer types judge the rounded value: -0.4 is 0 and fits in ui8, but -0.5 becomes -1 and is
// refused. Non-finite input is refused before the type is looked at.
TEST(SMCDataCodecTest, EncodesWithRangeChecksAndHalfAwayRounding) {
    const EncodeCase cases[] = {
        {"fpe2 2000", 2000, SMCDataType::fpe2, Bytes{0x1F, 0x40}},
        {"fpe2 top", 16383.75, SMCDataType::fpe2, Bytes{0xFF, 0xFF}},
        {"fpe2 just above top", 16383.750001, SMCDataType::fpe2, std::nullopt},
        {"fpe2 negative", -0.01, SMCDataType::fpe2, std::nullopt},
        {"fpe2 half quarter rounds away", 0.125, SMCDataType::fpe2, Bytes{0x00, 0x01}},
        {"sp78 negative half", -0.5, SMCDataType::sp78, Bytes{0xFF, 0x80}},
        {"sp78 0.001 rounds to zero", 0.001, SMCDataType::sp78, Bytes{0x00, 0x00}},
        {"sp78 bottom", -128, SMCDataType::sp78, Bytes{0x80, 0x00}},
        {"sp78 top", 127.99609375, SMCDataType::sp78, Bytes{0x7F, 0xFF}},
        {"sp78 above top", 128, SMCDataType::sp78, std::nullopt},
        {"sp78 below bottom", -128.001, SMCDataType::sp78, std::nullopt},
        {"sp78 negative half step rounds away", -1.0 / 512, SMCDataType::sp78, Bytes{0xFF, 0xFF}},
        {"flt little-endian", 1.0, SMCDataType::flt, Bytes{0x00, 0x00, 0x80, 0x3F}},
        {"flt largest single", 3.4028234663852886e38, SMCDataType::flt, Bytes{0xFF, 0xFF, 0x7F, 0x7F}},
        {"flt overflows single precision", 1e39, SMCDataType::flt, std::nullopt},
        {"ui8 -0.4 rounds to 0", -0.4, SMCDataType::ui8, Bytes{0x00}},
        {"ui8 -0.5 rounds away to -1", -0.5, SMCDataType::ui8, std::nullopt},
        {"ui8 254.5 rounds away to 255", 254.5, SMCDataType::ui8, Bytes{0xFF}},
        {"ui8 255.5 rounds past the top", 255.5, SMCDataType::ui8, std::nullopt},
        {"ui16 big-endian", 300, SMCDataType::ui16, Bytes{0x01, 0x2C}},
        {"ui16 above top", 65535.5, SMCDataType::ui16, std::nullopt},
        {"ui32 big-endian", 300, SMCDataType::ui32, Bytes{0x00, 0x00, 0x01, 0x2C}},
        {"ui32 top", 4294967295.0, SMCDataType::ui32, Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
        {"ui32 above top", 4294967295.5, SMCDataType::ui32, std::nullopt},
        {"flag non-zero", -3, SMCDataType::flag, Bytes{0x01}},
        {"flag zero", 0, SMCDataType::flag, Bytes{0x00}},
        {"infinite flag", kInf, SMCDataType::flag, std::nullopt},
        {"NaN with other type is out of range first", kNaN, SMCDataType::other(code("ch8*")), std::nullopt},
        {"finite other is unsupported", 1, SMCDataType::other(code("ch8*")), std::nullopt,
         SMCCodecError::unsupportedType("ch8*")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bytes) {
            EXPECT_EQ(SMCDataCodec::encode(c.value, c.type), *c.bytes);
            continue;
        }
        try {
            SMCDataCodec::encode(c.value, c.type);
            ADD_FAILURE() << "no error";
        } catch (const SMCCodecError& e) {
            if (c.error) {
                EXPECT_EQ(e, *c.error) << e.description();
            } else {
                EXPECT_EQ(e.kind(), SMCCodecError::Kind::valueOutOfRange) << e.description();
                // The value passed in, not the scaled or rounded one.
                if (std::isnan(c.value)) {
                    EXPECT_TRUE(std::isnan(e.value()));
                } else {
                    EXPECT_EQ(e.value(), c.value);
                }
            }
        }
    }
}

// Only values exact in each format are used, so decode(encode(v)) must give back v itself, the
// ends of each range included.
TEST(SMCDataCodecTest, EncodedValuesDecodeBack) {
    for (double v : {0.0, 1.25, 2000.0, 16383.75}) EXPECT_EQ(SMCDataCodec::decode(SMCDataCodec::encode(v, SMCDataType::fpe2), SMCDataType::fpe2), v);
    for (double v : {-128.0, -0.5, 45.5, 127.99609375}) EXPECT_EQ(SMCDataCodec::decode(SMCDataCodec::encode(v, SMCDataType::sp78), SMCDataType::sp78), v);
    for (double v : {-1.5, 0.0, 1234.5}) EXPECT_EQ(SMCDataCodec::decode(SMCDataCodec::encode(v, SMCDataType::flt), SMCDataType::flt), v);
}

// description() gives the case name and its labelled payload, and what() returns the same text; a
// whole-number double still prints as 16384.0. Equality keeps the payload order, so expected and
// got are not interchangeable.
TEST(SMCCodecErrorTest, TextFormIsCaseNameWithLabelledPayload) {
    EXPECT_EQ(SMCCodecError::sizeMismatch(2, 1).description(), "sizeMismatch(expected: 2, got: 1)");
    EXPECT_EQ(SMCCodecError::unsupportedType("ch8*").description(), "unsupportedType(\"ch8*\")");
    EXPECT_EQ(SMCCodecError::valueOutOfRange(kInf).description(), "valueOutOfRange(inf)");
    EXPECT_EQ(SMCCodecError::valueOutOfRange(16384.0).description(), "valueOutOfRange(16384.0)");
    EXPECT_STREQ(SMCCodecError::sizeMismatch(4, 3).what(), "sizeMismatch(expected: 4, got: 3)");
    EXPECT_NE(SMCCodecError::sizeMismatch(2, 1), SMCCodecError::sizeMismatch(1, 2));
}

// Per-fan keys are 'F', the fan index and a two-letter suffix; the count and force-test keys are C
// strings, hence EXPECT_STREQ.
TEST(FanKeyTest, NamesEachFansKeys) {
    EXPECT_EQ(FanKey::current(0), "F0Ac");
    EXPECT_EQ(FanKey::minimum(3), "F3Mn");
    EXPECT_EQ(FanKey::maximum(9), "F9Mx");
    EXPECT_EQ(FanKey::target(1), "F1Tg");
    EXPECT_EQ(FanKey::mode(2), "F2Md");
    EXPECT_STREQ(FanKey::fanCount, "FNum");
    EXPECT_STREQ(FanKey::forceTest, "Ftst");
}

}  // namespace
}  // namespace brevanto
