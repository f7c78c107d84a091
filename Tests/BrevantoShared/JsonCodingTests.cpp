/*
 * Pins the JSON decoding rules shared by the stored records: which literals count as integers,
 * doubles, strings, booleans and UUIDs, how keyed lookups tell a missing key from a null or
 * wrongly typed value, which text parse refuses, and which values encoding refuses. Decoding
 * failures surface as DecodingError with a kind and a description. decodingErrorOf runs a decode
 * and returns the kind, so each case can state which kind it expects. Alternating pairs store a
 * map as a flat key, value array, and odd or mistyped arrays are refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "BrevantoShared/JsonCoding.h"

namespace brevanto {
namespace {

using namespace JsonCoding;
using Kind = DecodingError::Kind;

// Runs `decode` and returns the kind of DecodingError it throws (fails the test
// when it throws nothing).
template <class F>
std::optional<Kind> decodingErrorOf(F decode) {
    // Only DecodingError is caught here; any other exception escapes to the test framework. Every
    // caught error must carry a non-empty description.
    try {
        decode();
    } catch (const DecodingError& error) {
        EXPECT_FALSE(error.description().empty());
        return error.kind();
    }
    // When nothing is thrown, nullopt compares unequal to any expected kind in the callers'
    // EXPECT_EQ.
    return std::nullopt;
}

TEST(JsonCodingTests, IntegersAreTakenOnlyWhenWrittenAsIntegersWithinRange) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;  // none: must be refused
    };
    // -0 reads as 0, and the exact int64 bounds pass. Anything written as a fraction or exponent,
    // such as 2.0 or 1e3, is refused even when its value is whole, and so are non-numbers.
    const Case cases[] = {
        {"0", 0},
        {"-0", 0},
        {"42", 42},
        {"-7", -7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},     // above INT64_MAX as an unsigned
        {"18446744073709551615", std::nullopt},    // largest unsigned
        {"18446744073709551616", std::nullopt},    // beyond 64 bits: parsed as a float
        {"-9223372036854775809", std::nullopt},    // below INT64_MIN: parsed as a float
        {"2.0", std::nullopt},
        {"2.5", std::nullopt},
        {"1e3", std::nullopt},
        {"\"2\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"[]", std::nullopt},
    };
    for (const auto& c : cases) {
        Json value = parse(c.text);
        if (c.expected) {
            EXPECT_EQ(asInt64(value), *c.expected) << c.text;
        } else {
            EXPECT_THROW(asInt64(value), DecodingError) << c.text;
        }
    }
}

TEST(JsonCodingTests, IntRefusesValuesBeyondItsRange) {
    // asInt takes the 32-bit range. 2147483647 is its maximum, and values one above it or one
    // below -2147483648 are refused.
    EXPECT_EQ(asInt(parse("2147483647")), 2147483647);
    EXPECT_THROW(asInt(parse("2147483648")), DecodingError);
    EXPECT_THROW(asInt(parse("-2147483649")), DecodingError);
}

TEST(JsonCodingTests, DoublesAcceptEveryNumberAndNothingElse) {
    // asDouble takes integer literals too, even 18446744073709551615 beyond int64, and converts
    // them. The loop shows that non-numbers fail with typeMismatch.
    EXPECT_EQ(asDouble(parse("2")), 2.0);
    EXPECT_EQ(asDouble(parse("-2")), -2.0);
    EXPECT_EQ(asDouble(parse("2.5")), 2.5);
    EXPECT_EQ(asDouble(parse("18446744073709551615")), 18446744073709551615.0);
    EXPECT_EQ(asDouble(parse("1e300")), 1e300);
    for (const char* text : {"\"2.5\"", "true", "null", "{}", "[1]"}) {
        EXPECT_EQ(decodingErrorOf([&] { asDouble(parse(text)); }), Kind::typeMismatch) << text;
    }
}

TEST(JsonCodingTests, StringsBooleansAndIdsAreNotConverted) {
    EXPECT_EQ(asString(parse("\"a\"")), "a");
    EXPECT_THROW(asString(parse("1")), DecodingError);
    EXPECT_THROW(asString(parse("null")), DecodingError);
    EXPECT_TRUE(asBool(parse("true")));
    EXPECT_THROW(asBool(parse("1")), DecodingError);
    EXPECT_THROW(asBool(parse("\"true\"")), DecodingError);
    // The lowercase a in the input comes back as an uppercase A from toString.
    EXPECT_EQ(asUuid(parse("\"00000000-0000-0000-0000-00000000000a\"")).toString(),
              "00000000-0000-0000-0000-00000000000A");
    // Bad text inside a string is dataCorrupted, while a value that is not a string is
    // typeMismatch.
    EXPECT_EQ(decodingErrorOf([] { asUuid(parse("\"not-an-id\"")); }), Kind::dataCorrupted);
    EXPECT_EQ(decodingErrorOf([] { asUuid(parse("17")); }), Kind::typeMismatch);
}

TEST(JsonCodingTests, KeyedMembersDistinguishMissingNullAndWrongType) {
    Json object = parse(R"({"n": 3, "s": "x", "z": null, "b": false, "o": {}, "a": []})");
    EXPECT_EQ(requireInt64(object, "n"), 3);
    EXPECT_EQ(requireString(object, "s"), "x");
    EXPECT_FALSE(requireBool(object, "b"));
    EXPECT_TRUE(requireObject(object, "o").is_object());
    EXPECT_TRUE(requireArray(object, "a").is_array());
    // Three distinct kinds: an absent key is keyNotFound, a null value is valueNotFound, and a
    // present value of the wrong type is typeMismatch. Searching a non-object for a key is
    // typeMismatch too.
    EXPECT_EQ(decodingErrorOf([&] { requireInt64(object, "missing"); }), Kind::keyNotFound);
    EXPECT_EQ(decodingErrorOf([&] { requireInt64(object, "z"); }), Kind::valueNotFound);
    EXPECT_EQ(decodingErrorOf([&] { requireInt64(object, "s"); }), Kind::typeMismatch);
    EXPECT_EQ(decodingErrorOf([&] { requireObject(object, "a"); }), Kind::typeMismatch);
    EXPECT_EQ(decodingErrorOf([] { requireString(parse("[1]"), "s"); }), Kind::typeMismatch);

    // optionalMember returns nullptr for both a missing key and a null value, so callers treat
    // null as absent. Only a non-object container throws.
    EXPECT_NE(optionalMember(object, "n"), nullptr);
    EXPECT_EQ(optionalMember(object, "missing"), nullptr);
    EXPECT_EQ(optionalMember(object, "z"), nullptr);
    EXPECT_THROW(optionalMember(parse("3"), "n"), DecodingError);
}

TEST(JsonCodingTests, ErrorsUnderAKeyNameTheKey) {
    try {
        // 2.5 is refused as an integer, and the description must quote the key so the failing
        // field can be found.
        requireInt64(parse(R"({"mode": 2.5})"), "mode");
        FAIL() << "no error";
    } catch (const DecodingError& error) {
        EXPECT_NE(error.description().find("\"mode\""), std::string::npos) << error.description();
    }
}

TEST(JsonCodingTests, OneCaseKeyIsRequiredAmongTheCaseKeys) {
    // Exactly one of the listed case keys must be present. Keys outside the list, such as "other",
    // do not count.
    EXPECT_EQ(requireOneCaseKey(parse(R"({"floor": {}})"), {"floor", "fixed"}), "floor");
    EXPECT_EQ(requireOneCaseKey(parse(R"({"fixed": {}, "other": 1})"), {"floor", "fixed"}), "fixed");
    // Zero case keys, only foreign keys, and two case keys all give the same typeMismatch and
    // message.
    for (const char* text : {"{}", R"({"other": 1})", R"({"floor": {}, "fixed": {}})"}) {
        try {
            requireOneCaseKey(parse(text), {"floor", "fixed"});
            ADD_FAILURE() << text;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), Kind::typeMismatch);
            EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.");
        }
    }
}

TEST(JsonCodingTests, MalformedTextIsADecodingError) {
    // Empty text, an unclosed object, a missing value, a trailing comma, a number too large for a
    // double and a string holding an invalid UTF-8 byte all fail as dataCorrupted.
    for (const char* text : {"", "{", "{\"a\": }", "[1,]", "1e400", "\"\xff\""}) {
        EXPECT_EQ(decodingErrorOf([&] { parse(text); }), Kind::dataCorrupted) << text;
    }
    // Nesting beyond any stored record is refused before a value is built: a
    // copy of such a value would recurse once per level and overflow the stack.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    EXPECT_EQ(decodingErrorOf([&] { parse(deep); }), Kind::dataCorrupted);
    try {
        // 257 levels (one array plus 256 objects) hit the limit before parse reaches the missing
        // closers. The depth message therefore wins over an end-of-input error.
        parse("[" + std::string(256, '{'));
        ADD_FAILURE() << "accepted";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.description(), "The given data was not valid JSON: nested deeper than 256 levels.");
    }
    // Exactly 256 levels is still accepted.
    EXPECT_NO_THROW(parse(std::string(256, '[') + std::string(256, ']')));
}

TEST(JsonCodingTests, NonFiniteNumbersAreNotEncoded) {
    // Only finite doubles encode; NaN and both infinities throw EncodingError.
    EXPECT_EQ(dump(encodeDouble(1.5)), "1.5");
    EXPECT_THROW(encodeDouble(std::nan("")), EncodingError);
    EXPECT_THROW(encodeDouble(std::numeric_limits<double>::infinity()), EncodingError);
    EXPECT_THROW(encodeDouble(-std::numeric_limits<double>::infinity()), EncodingError);
    // Invalid UTF-8 in a string is caught when dumping, not when the Json value is built.
    EXPECT_THROW(dump(Json(std::string("\xff"))), EncodingError);
}

TEST(JsonCodingTests, AlternatingPairsRoundTripAndRefuseOddArrays) {
    std::map<std::string, std::int64_t> map{{"a", 1}, {"b", 2}};
    // Pairs follow the map's key order, giving ["a",1,"b",2].
    Json encoded = encodeAlternatingPairs(map, [](const std::string& k) { return Json(k); },
                                          [](std::int64_t v) { return Json(v); });
    EXPECT_EQ(dump(encoded), R"(["a",1,"b",2])");
    auto pairs = decodeAlternatingPairs<std::string, std::int64_t>(encoded, asString, asInt64);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1], (std::pair<std::string, std::int64_t>{"b", 2}));
    // Three inputs are refused: an odd-length array, a value the value decoder rejects, and an
    // object in place of an array.
    EXPECT_THROW((decodeAlternatingPairs<std::string, std::int64_t>(parse(R"(["a",1,"b"])"), asString, asInt64)),
                 DecodingError);
    EXPECT_THROW((decodeAlternatingPairs<std::string, std::int64_t>(parse(R"(["a",1.5])"), asString, asInt64)),
                 DecodingError);
    EXPECT_THROW((decodeAlternatingPairs<std::string, std::int64_t>(parse(R"({"a":1})"), asString, asInt64)),
                 DecodingError);
}

}  // namespace
}  // namespace brevanto
