/*
 * Checks the Uuid value type: random values carry the version 4 and RFC 4122 variant bits and do
 * not repeat, and formatting gives 36 upper-case characters with hyphens. Parsing accepts either
 * case and no other form, fromLiteral dies on bad text, and std::hash agrees with equality.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_set>

#include "Platform/Foundation/Uuid.h"

namespace brevanto {
namespace {

TEST(UuidTests, RandomIsVersionFourWithTheStandardVariantAndDistinct) {
    std::set<Uuid> seen;
    for (int i = 0; i < 200; ++i) {
        Uuid u = Uuid::random();
        // The high nibble of byte 6 holds the version, and the top two bits of byte 8 hold the
        // variant (binary 10).
        EXPECT_EQ(u.bytes()[6] >> 4, 4);
        EXPECT_EQ(u.bytes()[8] & 0xC0, 0x80);
        std::string text = u.toString();
        // Index 14 is the first character after "xxxxxxxx-xxxx-", so it is the printed version
        // digit.
        EXPECT_EQ(text[14], '4');
        seen.insert(u);
    }
    // std::set orders by Uuid's comparison, so 200 entries means no two of the 200 draws compared
    // equal.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(UuidTests, FormatsUpperCaseThirtySixCharacters) {
    std::array<std::uint8_t, 16> bytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                       0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
    // Bytes print in order, two hex digits each, with hyphens after bytes 4, 6, 8 and 10.
    EXPECT_EQ(Uuid(bytes).toString(), "01234567-89AB-CDEF-FEDC-BA9876543210");
    // A default-constructed Uuid is all zero bytes, and isNil reports that.
    EXPECT_EQ(Uuid().toString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(Uuid().isNil());
    EXPECT_FALSE(Uuid(bytes).isNil());
}

TEST(UuidTests, ParsesEitherCaseAndRoundTrips) {
    auto lower = Uuid::parse("01234567-89ab-cdef-fedc-ba9876543210");
    auto upper = Uuid::parse("01234567-89AB-CDEF-FEDC-BA9876543210");
    ASSERT_TRUE(lower);
    ASSERT_TRUE(upper);
    EXPECT_EQ(*lower, *upper);
    EXPECT_EQ(lower->toString(), "01234567-89AB-CDEF-FEDC-BA9876543210");
    Uuid r = Uuid::random();
    // parse yields an optional, which is compared here directly with the Uuid it should hold.
    EXPECT_EQ(Uuid::parse(r.toString()), r);
    EXPECT_EQ(Uuid::fromLiteral("00000000-0000-0000-0000-000000000001").bytes()[15], 1);
}

TEST(UuidTests, RefusesEveryOtherForm) {
    const char* bad[] = {
        "",
        "01234567-89ab-cdef-fedc-ba987654321",    // one digit short
        "01234567-89ab-cdef-fedc-ba98765432100",  // one digit long
        "0123456789abcdeffedcba9876543210",       // no hyphens
        "{01234567-89ab-cdef-fedc-ba9876543210}", // braces
        "01234567-89ab-cdef-fedc-ba987654321g",   // not hexadecimal
        "0123456-789ab-cdef-fedc-ba9876543210",   // hyphen misplaced
        " 1234567-89ab-cdef-fedc-ba9876543210",   // blank
        "01234567_89ab_cdef_fedc_ba9876543210",   // other separator
        "+1234567-89ab-cdef-fedc-ba9876543210",
    };
    // Each form must give an empty result, and streaming the text into the failure message names
    // the form that failed.
    for (const char* text : bad) EXPECT_FALSE(Uuid::parse(text)) << text;
}

TEST(UuidTests, FromLiteralAbortsOnAMalformedLiteral) {
    // An empty pattern matches any death message, so only the abnormal exit is checked.
    EXPECT_DEATH(Uuid::fromLiteral("not-an-id"), "");
}

TEST(UuidTests, HashFollowsEquality) {
    Uuid a = Uuid::random();
    Uuid b = *Uuid::parse(a.toString());
    EXPECT_EQ(std::hash<Uuid>()(a), std::hash<Uuid>()(b));
    // Three different values, nil among them, must stay three entries, and b, parsed separately,
    // must be found as equal to a.
    std::unordered_set<Uuid> set{a, Uuid::random(), Uuid()};
    EXPECT_EQ(set.size(), 3u);
    EXPECT_TRUE(set.contains(b));
}

}  // namespace
}  // namespace brevanto
