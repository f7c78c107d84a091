/*
 * Checks the SMC parameter record's storage rules: value-initialising it zeroes every byte,
 * padding included, and its 32-byte value buffer is read and written through helpers that clamp
 * the count to the buffer.
 */
#include "BrevantoShared/SMCParamStruct.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <new>

namespace brevanto {
namespace {

TEST(SMCParamStructTest, NewRecordIsAllZeroIncludingGaps) {
    // Construct over dirty storage so a missed byte would show.
    alignas(SMCParamStruct) unsigned char storage[sizeof(SMCParamStruct)];
    std::memset(storage, 0xA5, sizeof storage);
    auto* record = new (storage) SMCParamStruct();
    for (std::size_t i = 0; i < sizeof storage; ++i) EXPECT_EQ(storage[i], 0) << "offset " << i;
    record->~SMCParamStruct();
}

TEST(SMCParamStructTest, ValueBytesClampsTheCount) {
    SMCParamStruct record;
    for (int i = 0; i < 32; ++i) record.bytes[i] = static_cast<std::uint8_t>(i + 1);
    // Negative and zero counts give an empty vector, and counts above 32 are cut to 32, so the
    // last byte returned is bytes[31].
    EXPECT_TRUE(record.valueBytes(-1).empty());
    EXPECT_TRUE(record.valueBytes(0).empty());
    EXPECT_EQ(record.valueBytes(2), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(record.valueBytes(32).size(), 32u);
    EXPECT_EQ(record.valueBytes(40).size(), 32u);
    EXPECT_EQ(record.valueBytes(40).back(), 32);
}

TEST(SMCParamStructTest, SetValueBytesZeroesTheRest) {
    SMCParamStruct record;
    std::memset(record.bytes, 0xFF, sizeof record.bytes);
    const std::array<std::uint8_t, 2> two{0x1F, 0x40};
    record.setValueBytes(two);
    EXPECT_EQ(record.bytes[0], 0x1F);
    EXPECT_EQ(record.bytes[1], 0x40);
    for (int i = 2; i < 32; ++i) EXPECT_EQ(record.bytes[i], 0) << i;

    std::array<std::uint8_t, 40> many{};
    many.fill(7);
    record.setValueBytes(many);  // only 32 fit; nothing beyond `bytes` is touched
    EXPECT_EQ(record.valueBytes(32), std::vector<std::uint8_t>(32, 7));
}

}  // namespace
}  // namespace brevanto
