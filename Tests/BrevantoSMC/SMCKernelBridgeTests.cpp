/*
 * These tests check SMCKernelBridge over IOKitSMCTransport and a FakeSMC that holds six keys. They
 * cover the exact 80-byte request records each command sends, and key-info caching: successes are
 * cached, refusals are not. They also cover how SMC refusals, failed kernel calls and codec
 * failures become SMCError values, plus key counting and keys by index. The bridge is created
 * lazily and can be reset, which lets a test change the fake first and then start with an empty
 * cache. The last test checks the text forms and the result-code mapping of SMCError on their own.
 */
#include "BrevantoSMC/IOKitSMCTransport.h"
#include "BrevantoSMC/SMCError.h"
#include "BrevantoSMC/SMCKernelBridge.h"
#include "Support/FakeSMC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <thread>

namespace brevanto {
namespace {

using test::FakeSMC;
using Bytes = std::vector<std::uint8_t>;

class SMCKernelBridgeTest : public ::testing::Test {
protected:
    // The keys are added in this order, and the order matters: the index tests expect key 0 to be
    // TC0P, key 5 to be F0Md, and a count of 6.
    SMCKernelBridgeTest() {
        fake.addKey("TC0P", "sp78", FakeSMC::sp78(45.5));
        fake.addKey("F0Tg", "flt ", FakeSMC::flt(1200.0f));
        fake.addKey("F0Mn", "ui32", FakeSMC::ui32(1000));
        // ACID's type has no codec, so it is used to test decoding and encoding failures. RPlt's
        // 40 bytes hold the values 0 to 39 in order.
        fake.addKey("ACID", "ch8*", Bytes{1, 2, 3, 4, 5, 6, 7, 8});
        Bytes big(40);
        for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i);
        fake.addKey("RPlt", "{rev", big);
        fake.addKey("F0Md", "ui8 ", FakeSMC::ui8(0));
    }

    // The bridge is built on first use. After bridge_.reset(), the next call starts a new bridge
    // with an empty key-info cache.
    SMCKernelBridge& bridge() {
        if (!bridge_) bridge_ = std::make_unique<SMCKernelBridge>(std::make_unique<IOKitSMCTransport>(fake));
        return *bridge_;
    }

    template <typename F>
    SMCError errorOf(F&& f) {
        try {
            f();
        } catch (const SMCError& e) {
            return e;
        }
        ADD_FAILURE() << "no error";
        return SMCError::serviceNotFound();
    }

    FakeSMC fake;
    std::unique_ptr<SMCKernelBridge> bridge_;
};

// The request bytes each command sets; every other byte of the 80 stays zero.
TEST_F(SMCKernelBridgeTest, RequestsSetOnlyTheirCommandsFields) {
    struct Case {
        const char* what;
        std::function<void(SMCKernelBridge&)> run;
        std::map<std::size_t, Bytes> expected;  // offset -> bytes
    };
    const Bytes tc0p{0x50, 0x30, 0x43, 0x54};  // "TC0P" as a host-order (little-endian) integer
    const Bytes f0tg{0x67, 0x54, 0x30, 0x46};  // "F0Tg"
    const Case cases[] = {
        {"key information", [](SMCKernelBridge& b) { b.keyInfo("TC0P"); }, {{0, tc0p}, {42, {9}}}},
        {"read value", [](SMCKernelBridge& b) { b.readRaw("TC0P"); },
         {{0, tc0p}, {28, {0x02, 0, 0, 0}}, {42, {5}}}},
        {"write value", [](SMCKernelBridge& b) { b.write("F0Tg", 2000.0); },
         {{0, f0tg}, {28, {0x04, 0, 0, 0}}, {32, {0x20, 0x74, 0x6C, 0x66}}, {42, {6}}, {48, {0x00, 0x00, 0xFA, 0x44}}}},
        {"key by index", [](SMCKernelBridge& b) {
             try {
                 // There is no key at this index, so the call throws. Only the bytes of the
                 // request are checked.
                 b.key(0x01020304);
             } catch (const SMCError&) {  // no such index; only the request matters here
             }
         }, {{42, {8}}, {44, {0x04, 0x03, 0x02, 0x01}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The bridge is rebuilt and the request log cleared for each case. Because the cache
        // starts empty, a read or write sends its key-info request first, and the record it sends
        // for itself is the last one logged.
        bridge_.reset();
        fake.clearRequests();
        c.run(bridge());
        const auto requests = fake.requests();
        ASSERT_FALSE(requests.empty());
        unsigned char expected[80] = {};
        for (const auto& [offset, bytes] : c.expected) std::memcpy(expected + offset, bytes.data(), bytes.size());
        unsigned char actual[80];
        // This copy assumes the logged SMCParamStruct is exactly the 80 bytes being compared.
        std::memcpy(actual, &requests.back(), 80);
        for (std::size_t i = 0; i < 80; ++i) EXPECT_EQ(actual[i], expected[i]) << "offset " << i;
    }
}

TEST_F(SMCKernelBridgeTest, ReadsDecodeAndKeyInformationIsAskedOnce) {
    EXPECT_EQ(bridge().read("TC0P"), 45.5);
    EXPECT_EQ(bridge().read("TC0P"), 45.5);
    // The second read of TC0P takes its key info from the cache, so there is one key-info request
    // but two byte reads.
    EXPECT_EQ(fake.requestCount(SMCCommand::readKeyInfo), 1u);
    EXPECT_EQ(fake.requestCount(SMCCommand::readBytes), 2u);

    const SMCKeyInfoData info = bridge().keyInfo("F0Tg");
    EXPECT_EQ(info.dataSize, 4u);
    EXPECT_EQ(info.dataType, FakeSMC::code("flt "));
    EXPECT_EQ(bridge().read("F0Tg"), 1200.0);
    // F0Mn is stored as ui32 1000 and decodes to 1000.0.
    EXPECT_EQ(bridge().read("F0Mn"), 1000.0);
}

TEST_F(SMCKernelBridgeTest, HasKeyFillsTheCache) {
    EXPECT_TRUE(bridge().hasKey("F0Mn"));
    EXPECT_FALSE(bridge().hasKey("F9Mn"));
    fake.clearRequests();
    bridge().keyInfo("F0Mn");
    // hasKey already stored F0Mn's key info, so the keyInfo call afterwards sends nothing to the
    // fake.
    EXPECT_EQ(fake.requestCount(), 0u);
}

TEST_F(SMCKernelBridgeTest, RawReadIsCappedAt32Bytes) {
    const auto raw = bridge().readRaw("RPlt");
    ASSERT_EQ(raw.bytes.size(), 32u);
    // Only the first 32 of RPlt's 40 bytes come back, so the last one returned is 31. An unknown
    // type code is kept as SMCDataType::other.
    EXPECT_EQ(raw.bytes[31], 31);
    EXPECT_EQ(raw.type, SMCDataType::other(FakeSMC::code("{rev")));
    EXPECT_EQ(bridge().readRaw("ACID").bytes.size(), 8u);
}

TEST_F(SMCKernelBridgeTest, RefusalsMapToErrorsAndAreNotCached) {
    EXPECT_EQ(errorOf([&] { bridge().read("TXYZ"); }), SMCError::keyNotFound("TXYZ"));
    EXPECT_EQ(errorOf([&] { bridge().read("TXYZ"); }), SMCError::keyNotFound("TXYZ"));
    // A key that is not found is not cached, so asking twice sends two key-info requests.
    EXPECT_EQ(fake.requestCount(SMCCommand::readKeyInfo), 2u);  // asked again

    fake.setFault("TC0P", FakeSMC::Fault::keyInfo(0x87));
    // Result 0x87, which is 135, has no named kind, so it becomes smcResult.
    EXPECT_EQ(errorOf([&] { bridge().keyInfo("TC0P"); }), SMCError::smcResult(135));
    fake.clearFault("TC0P");
    fake.setFault("TC0P", FakeSMC::Fault::read(kSMCResultNotReadable));
    EXPECT_EQ(errorOf([&] { bridge().read("TC0P"); }), SMCError::notReadable("TC0P"));
    fake.setFault("TC0P", FakeSMC::Fault::read(kSMCResultNotWritable));
    // A notWritable result returned on a read is reported as notWritable, even though the
    // operation was a read.
    EXPECT_EQ(errorOf([&] { bridge().read("TC0P"); }), SMCError::notWritable("TC0P"));
    fake.setFault("TC0P", FakeSMC::Fault::call(iokit::kIOReturnError));
    EXPECT_EQ(errorOf([&] { bridge().read("TC0P"); }), SMCError::callFailed(iokit::kIOReturnError));
}

TEST_F(SMCKernelBridgeTest, CodecFailuresNameTheKey) {
    // Codec errors name the direction and the key, in the form "decode KEY:" or "encode KEY:".
    EXPECT_EQ(errorOf([&] { bridge().read("ACID"); }),
              SMCError::codec("decode ACID: unsupportedType(\"ch8*\")"));
    EXPECT_EQ(errorOf([&] { bridge().write("TC0P", 200.0); }),
              SMCError::codec("encode TC0P: valueOutOfRange(200.0)"));
    EXPECT_EQ(errorOf([&] { bridge().write("ACID", 1.0); }),
              SMCError::codec("encode ACID: unsupportedType(\"ch8*\")"));
}

TEST_F(SMCKernelBridgeTest, WriteEncodesAndChecksTheSize) {
    bridge().write("F0Tg", 2000.0);
    EXPECT_EQ(fake.writtenBytes("F0Tg"), (Bytes{0x00, 0x00, 0xFA, 0x44}));
    // The bytes written through the bridge are what the fake returns on the next read, so 2000.0
    // makes the full round trip.
    EXPECT_EQ(bridge().read("F0Tg"), 2000.0);

    // The fake is told the key's size is 4, while ui16 encodes to 2 bytes. The mismatch is caught
    // before any writeBytes request is sent.
    fake.addKey("F1Tg", "ui16", Bytes{0, 0, 0, 0}, 4);  // a key whose size disagrees with its type
    fake.clearRequests();
    EXPECT_EQ(errorOf([&] { bridge().write("F1Tg", 1500.0); }),
              SMCError::codec("size mismatch for F1Tg: encoded 2 != 4"));
    EXPECT_EQ(fake.requestCount(SMCCommand::writeBytes), 0u);

    fake.addKey("F2Tg", "fpe2", FakeSMC::fpe2(0));
    fake.setFault("F2Tg", FakeSMC::Fault::call(iokit::kIOReturnNotPrivileged));
    EXPECT_EQ(errorOf([&] { bridge().write("F2Tg", 1.0); }), SMCError::callFailed(iokit::kIOReturnNotPrivileged));
}

TEST_F(SMCKernelBridgeTest, KeyCountAndKeysByIndex) {
    EXPECT_EQ(bridge().keyCount(), 6);
    EXPECT_EQ(bridge().key(0), "TC0P");
    EXPECT_EQ(bridge().key(5), "F0Md");
    // Index 6 is one past the last key. The error names the key "#IDX".
    EXPECT_EQ(errorOf([&] { bridge().key(6); }), SMCError::keyNotFound("#IDX"));
    fake.setIndexFault(2, FakeSMC::IndexFault::refused(0x87));
    EXPECT_EQ(errorOf([&] { bridge().key(2); }), SMCError::smcResult(135));

    fake.setKeyCount("flt ", FakeSMC::flt(12.9f));
    bridge_.reset();
    // The count is stored as flt 12.9 and is truncated to 12. A fresh bridge reads the new count.
    EXPECT_EQ(bridge().keyCount(), 12);
    // A count beyond any integer is reported, not truncated into nonsense.
    fake.setKeyCount("flt ", FakeSMC::flt(1e30f));
    bridge_.reset();
    const SMCError tooLarge = errorOf([&] { bridge().keyCount(); });
    EXPECT_EQ(tooLarge.kind(), SMCError::Kind::codec);
    EXPECT_EQ(tooLarge.text().rfind("key count out of range: ", 0), 0u) << tooLarge.text();
    fake.setKeyCount("flt ", FakeSMC::flt(std::numeric_limits<float>::infinity()));
    bridge_.reset();
    // Infinity is rejected while #KEY is being decoded, before the count range check runs. That is
    // why its error text differs from the one for 1e30.
    EXPECT_EQ(errorOf([&] { bridge().keyCount(); }), SMCError::codec("decode #KEY: valueOutOfRange(inf)"));
}

TEST_F(SMCKernelBridgeTest, CacheLockIsNotHeldAcrossKernelCalls) {
    bridge().keyInfo("F0Mn");  // cached from here on
    fake.setOnCall([&](const SMCParamStruct& request) {
        // The hook fires only during TC0P's own kernel call, not during the reader thread's
        // lookup.
        if (request.key != FakeSMC::code("TC0P")) return;
        // While this kernel call is in progress, a reader of a cached key gets
        // its answer (it would wait forever if the cache stayed locked).
        std::thread reader([&] { EXPECT_EQ(bridge().keyInfo("F0Mn").dataSize, 4u); });
        // join blocks inside the kernel call. If the bridge held its cache lock during the call,
        // the reader thread could never finish.
        reader.join();
    });
    EXPECT_EQ(bridge().keyInfo("TC0P").dataSize, 2u);
}

TEST(SMCErrorTest, ResultCodesAndTextForms) {
    // Result 0 means success and gives no error. 0x84 to 0x86 become named kinds carrying the key,
    // and any other nonzero result becomes smcResult.
    EXPECT_EQ(mapResult(0, "TC0P"), std::nullopt);
    EXPECT_EQ(mapResult(0x84, "TC0P"), SMCError::keyNotFound("TC0P"));
    EXPECT_EQ(mapResult(0x85, "TC0P"), SMCError::notReadable("TC0P"));
    EXPECT_EQ(mapResult(0x86, "TC0P"), SMCError::notWritable("TC0P"));
    EXPECT_EQ(mapResult(0x87, "TC0P"), SMCError::smcResult(0x87));

    const std::pair<SMCError, const char*> forms[] = {
        {SMCError::openFailed(iokit::kIOReturnNoDevice), "openFailed(-536870208)"},
        {SMCError::callFailed(5), "callFailed(5)"},
        {SMCError::keyNotFound("TC0P"), "keyNotFound(\"TC0P\")"},
        {SMCError::notReadable("#IDX"), "notReadable(\"#IDX\")"},
        {SMCError::notWritable("F0Tg"), "notWritable(\"F0Tg\")"},
        {SMCError::smcResult(135), "smcResult(135)"},
        {SMCError::codec("decode X: unsupportedType(\"ch8*\")"),
         "codec(\"decode X: unsupportedType(\\\"ch8*\\\")\")"},
        {SMCError::serviceNotFound(), "serviceNotFound"},
    };
    for (const auto& [error, text] : forms) {
        EXPECT_EQ(error.description(), text);
        // what() returns the same text as description().
        EXPECT_STREQ(error.what(), text);
    }
    EXPECT_NE(SMCError::keyNotFound("TC0P"), SMCError::notReadable("TC0P"));
    // Errors of different kinds are unequal even when they carry the same key or code.
    EXPECT_NE(SMCError::callFailed(1), SMCError::openFailed(1));
}

}  // namespace
}  // namespace brevanto
