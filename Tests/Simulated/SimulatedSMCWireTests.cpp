// The AppleSMC user client at the byte level: what each command answers and
// where, the result codes, the kernel's size checks, and the unprivileged
// client's refused writes.
#include <cstring>
#include <set>

#include "Simulated/SimTestSupport.h"

namespace brevanto::sim::test {
namespace {

using namespace iokit;

// Offsets of the answer record that may be non-zero.
std::set<std::size_t> nonZeroOffsets(const SMCParamStruct& record) {
    // Scans the record's raw bytes and returns the offset of each non-zero byte. A field that
    // legitimately holds zero is not reported, so this bounds where an answer wrote rather than
    // proving it wrote there.
    std::set<std::size_t> out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i) {
        if (bytes[i] != 0) out.insert(i);
    }
    return out;
}

// Returns the offsets from `from` through from + count − 1; range(28, 9) is 28 to 36.
std::set<std::size_t> range(std::size_t from, std::size_t count) {
    std::set<std::size_t> out;
    for (std::size_t i = from; i < from + count; ++i) out.insert(i);
    return out;
}

// True when every reported offset is allowed, and so also when none is reported.
bool within(const std::set<std::size_t>& offsets, const std::set<std::size_t>& allowed) {
    for (auto o : offsets) {
        if (!allowed.contains(o)) return false;
    }
    return true;
}

// Each test gets a fresh single-fan machine and one connection from the application's client. rig
// is declared before connection, so it is built first and open() has a rig to run on.
class WireTest : public ::testing::Test {
protected:
    Rig rig{smallMachine()};
    io_connect_t connection = rig.open();
};

TEST_F(WireTest, EachCommandAnswersOnlyInItsOwnFields) {
    ASSERT_NE(connection, 0u);
    // Key information: size, type and attributes at 28..36, nothing else.
    auto [kr9, info] = rig.call(connection, request(SMCCommand::readKeyInfo, "TC0P"));
    ASSERT_EQ(kr9, kIOReturnSuccess);
    EXPECT_EQ(info.result, 0);
    EXPECT_EQ(info.keyInfo.dataSize, 2u);
    EXPECT_EQ(info.keyInfo.dataType, FourCC::code("sp78"));
    EXPECT_EQ(info.keyInfo.dataAttributes, 0x80);
    EXPECT_TRUE(within(nonZeroOffsets(info), range(28, 9)));

    // Read: the value bytes at 48.., in the key's own encoding.
    auto [kr5, read] = rig.call(connection, request(SMCCommand::readBytes, "TC0P", 2));
    ASSERT_EQ(kr5, kIOReturnSuccess);
    EXPECT_EQ(read.result, 0);
    EXPECT_TRUE(within(nonZeroOffsets(read), range(48, 2)));
    // sp78 carries steps of 1/256 °C, so the decoded value may differ from the die temperature by
    // at most one step.
    EXPECT_NEAR(SMCDataCodec::decode(read.valueBytes(2), SMCDataType::sp78), rig.mac->temperature("die"), 1.0 / 256);

    // Key by index: the key at 0..3.
    SMCParamStruct byIndex = request(SMCCommand::getKeyFromIndex);
    // Index 0 names #KEY; since the walk in a later test runs in ascending key codes, #KEY has the
    // lowest code in this profile.
    byIndex.data32 = 0;
    auto [kr8, key] = rig.call(connection, byIndex);
    ASSERT_EQ(kr8, kIOReturnSuccess);
    EXPECT_EQ(key.result, 0);
    EXPECT_EQ(FourCC::string(key.key), "#KEY");
    EXPECT_TRUE(within(nonZeroOffsets(key), range(0, 4)));

    // Write from the application's client: nothing but the refusal at 40.
    SMCParamStruct write = request(SMCCommand::writeBytes, "F0Tg", 4);
    write.keyInfo.dataType = FourCC::code("flt ");
    write.setValueBytes(SMCDataCodec::encode(3000, SMCDataType::flt));
    // The refusal comes back as a result code, not as a kernel error, and byte 40, the result, is
    // the only non-zero byte.
    auto [kr6, refused] = rig.call(connection, write);
    ASSERT_EQ(kr6, kIOReturnSuccess);
    EXPECT_EQ(refused.result, kSMCResultNotWritable);
    EXPECT_EQ(nonZeroOffsets(refused), std::set<std::size_t>{40});
}

TEST_F(WireTest, ResultCodes) {
    ASSERT_NE(connection, 0u);
    struct Case {
        const char* what;
        SMCParamStruct request;
        std::uint8_t result;
    };
    // The size is right but the type name is wrong: asking for the sp78 key as flt is a bad
    // argument.
    SMCParamStruct wrongType = request(SMCCommand::readBytes, "TC0P", 2);
    wrongType.keyInfo.dataType = FourCC::code("flt ");
    SMCParamStruct pastEnd = request(SMCCommand::getKeyFromIndex);
    // Indices run from 0 to the key count minus one, so the count itself is the first index out of
    // range.
    pastEnd.data32 = static_cast<std::uint32_t>(rig.mac->profile().keys.size());
    SMCParamStruct unknownCommand = request(SMCCommand::readBytes, "TC0P", 2);
    // Overwrites the command byte that request set with 7, a command the SMC does not know.
    unknownCommand.data8 = 7;
    // Through this client every write is refused as not writable, even a write to an unknown key,
    // which the privileged client reports as not found.
    const Case cases[] = {
        {"information on an unknown key", request(SMCCommand::readKeyInfo, "XXXX"), kSMCResultKeyNotFound},
        {"read of an unknown key", request(SMCCommand::readBytes, "XXXX", 4), kSMCResultKeyNotFound},
        {"read of a key that refuses reads", request(SMCCommand::readBytes, "TZ0R", 4), kSMCResultNotReadable},
        {"read with the wrong size", request(SMCCommand::readBytes, "TC0P", 4), kSMCResultKeySizeMismatch},
        {"read with no size", request(SMCCommand::readBytes, "TC0P", 0), kSMCResultKeySizeMismatch},
        {"read naming another type", wrongType, kSMCResultBadArgument},
        {"index past the last key", pastEnd, kSMCResultKeyIndexRange},
        {"unknown command", unknownCommand, kSMCResultBadCommand},
        {"write of an unknown key", request(SMCCommand::writeBytes, "XXXX", 4), kSMCResultNotWritable},
        {"write of a writable constant", request(SMCCommand::writeBytes, "Ftst", 1), kSMCResultNotWritable},
        {"write of a fan's mode", request(SMCCommand::writeBytes, "F0Md", 1), kSMCResultNotWritable},
    };
    for (const auto& c : cases) {
        auto [kr, answer] = rig.call(connection, c.request);
        // SMC errors come back in the result byte, and the kernel call itself succeeds in every
        // case.
        EXPECT_EQ(kr, kIOReturnSuccess) << c.what;
        EXPECT_EQ(answer.result, c.result) << c.what;
    }
    // The refused writes changed nothing.
    EXPECT_FALSE(rig.mac->fan(0).forced);
    EXPECT_EQ(rig.mac->keyValue("Ftst"), 0.0);
}

TEST_F(WireTest, KernelChecksTheCallItself) {
    ASSERT_NE(connection, 0u);
    const SMCParamStruct in = request(SMCCommand::readKeyInfo, "TC0P");
    SMCParamStruct out;
    // An 81-byte buffer, so the long-input case reads only memory it owns.
    std::uint8_t big[81] = {};
    struct Case {
        const char* what;
        io_connect_t connection;
        std::uint32_t selector;
        const void* input;
        std::size_t inputSize;
        std::size_t outputSize;
        bool nullOutputSize;
        kern_return_t expected;
    };
    // Each case breaks one rule: selector 2, input and output of exactly 80 bytes, a non-null
    // input and output size, and a connection that was opened.
    const Case cases[] = {
        {"selector other than 2", connection, 3, &in, 80, 80, false, kIOReturnBadArgument},
        {"short input", connection, 2, &in, 79, 80, false, kIOReturnBadArgument},
        {"long input", connection, 2, big, 81, 80, false, kIOReturnBadArgument},
        {"no input", connection, 2, nullptr, 80, 80, false, kIOReturnBadArgument},
        {"short output", connection, 2, &in, 80, 79, false, kIOReturnBadArgument},
        {"long output", connection, 2, &in, 80, 81, false, kIOReturnBadArgument},
        {"no output size", connection, 2, &in, 80, 80, true, kIOReturnBadArgument},
        {"connection never opened", connection + 100, 2, &in, 80, 80, false, kIOReturnNotOpen},
    };
    for (const auto& c : cases) {
        std::size_t outSize = c.outputSize;
        const auto kr = rig.iokit->connectCallStructMethod(c.connection, c.selector, c.input, c.inputSize, &out,
                                                           c.nullOutputSize ? nullptr : &outSize);
        EXPECT_EQ(kr, c.expected) << c.what;
    }
    EXPECT_EQ(rig.iokit->smcCallCount(), 0u) << "refused calls never reach the SMC";

    std::size_t outSize = 80;
    // A valid call succeeds and reports 80 bytes written back.
    ASSERT_EQ(rig.iokit->connectCallStructMethod(connection, 2, &in, 80, &out, &outSize), kIOReturnSuccess);
    EXPECT_EQ(outSize, 80u);
    // Once closed, the connection refuses further calls and a second close.
    EXPECT_EQ(rig.iokit->serviceClose(connection), kIOReturnSuccess);
    EXPECT_EQ(rig.iokit->connectCallStructMethod(connection, 2, &in, 80, &out, &outSize), kIOReturnNotOpen);
    EXPECT_EQ(rig.iokit->serviceClose(connection), kIOReturnNotOpen);
}

TEST_F(WireTest, KeyCountFanCountAndTheIndexWalk) {
    ASSERT_NE(connection, 0u);
    const auto& keys = rig.mac->profile().keys;
    // #KEY reads as a ui32 count of the profile's keys, and FNum as a ui8 fan count, which is 1 on
    // this machine.
    auto [kr, count] = rig.call(connection, request(SMCCommand::readBytes, "#KEY", 4));
    ASSERT_EQ(kr, kIOReturnSuccess);
    EXPECT_EQ(SMCDataCodec::decode(count.valueBytes(4), SMCDataType::ui32), static_cast<double>(keys.size()));
    auto [kr2, fans] = rig.call(connection, request(SMCCommand::readBytes, "FNum", 1));
    ASSERT_EQ(kr2, kIOReturnSuccess);
    EXPECT_EQ(SMCDataCodec::decode(fans.valueBytes(1), SMCDataType::ui8), 1.0);

    // The walk yields every key once, in the SMC's order (ascending codes).
    std::uint32_t previous = 0;
    // Each index must give a key code strictly above the one before, starting above 0, so no key
    // repeats; with the count above, every key appears exactly once.
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        SMCParamStruct r = request(SMCCommand::getKeyFromIndex);
        r.data32 = i;
        auto [k, answer] = rig.call(connection, r);
        ASSERT_EQ(answer.result, 0);
        EXPECT_GT(answer.key, previous);
        previous = answer.key;
    }
}

TEST_F(WireTest, AKeyLongerThanTheRecordFillsAllThirtyTwoBytes) {
    // RVBF is asked for 40 bytes, more than the record's 32-byte value field, and the answer fills
    // all 32 bytes with 1 to 32 in order.
    auto [kr, answer] = rig.call(connection, request(SMCCommand::readBytes, "RVBF", 40));
    ASSERT_EQ(kr, kIOReturnSuccess);
    ASSERT_EQ(answer.result, 0);
    for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(answer.bytes[i], i + 1);
}

TEST_F(WireTest, ServiceAbsentOrHeldSwitchesWhileRunning) {
    ASSERT_NE(connection, 0u);
    // Held by another program: the service is found, opening it is refused, and
    // the connection made before keeps working.
    rig.mac->setSMCPresence(SMCPresence::heldByAnotherProgram);
    const io_service_t service = rig.iokit->getMatchingService("AppleSMC");
    ASSERT_NE(service, 0u);
    // 99 is set first so the test can see the refused open reset the handle to 0.
    io_connect_t refused = 99;
    EXPECT_EQ(rig.iokit->serviceOpen(service, 0, &refused), kIOReturnExclusiveAccess);
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(rig.iokit->objectRelease(service), kIOReturnSuccess);
    EXPECT_EQ(rig.call(connection, request(SMCCommand::readKeyInfo, "TC0P")).first, kIOReturnSuccess);

    // Released: a new open succeeds.
    rig.mac->setSMCPresence(SMCPresence::present);
    const io_connect_t second = rig.open();
    EXPECT_NE(second, 0u);

    // Gone: no service, and calls on open connections fail, also after it returns.
    rig.mac->setSMCPresence(SMCPresence::absent);
    // With the SMC absent, no service matches and open connections answer kIOReturnNoDevice. That
    // connection stays dead after the SMC returns; only a new open reaches it again.
    EXPECT_EQ(rig.iokit->getMatchingService("AppleSMC"), 0u);
    EXPECT_EQ(rig.call(second, request(SMCCommand::readKeyInfo, "TC0P")).first, kIOReturnNoDevice);
    rig.mac->setSMCPresence(SMCPresence::present);
    EXPECT_EQ(rig.call(second, request(SMCCommand::readKeyInfo, "TC0P")).first, kIOReturnNoDevice);
    const io_connect_t third = rig.open();
    ASSERT_NE(third, 0u);
    EXPECT_EQ(rig.call(third, request(SMCCommand::readKeyInfo, "TC0P")).first, kIOReturnSuccess);

    // Other classes are not there; every service object was released.
    EXPECT_EQ(rig.iokit->getMatchingService("AppleSmartBatteryX"), 0u);
    // Every matched service, including those rig.open() used, was released. The three connections
    // were never closed, the dead one included.
    EXPECT_EQ(rig.iokit->outstandingServiceObjects(), 0u);
    EXPECT_EQ(rig.iokit->openConnections(), 3u);
}

TEST_F(WireTest, OpenChecksItsArguments) {
    // Only option 0, a non-null handle pointer and a known, unreleased service are accepted, and a
    // second release of the same service is refused as well.
    const io_service_t service = rig.iokit->getMatchingService("AppleSMC");
    io_connect_t c = 0;
    EXPECT_EQ(rig.iokit->serviceOpen(service, 1, &c), kIOReturnBadArgument);
    EXPECT_EQ(rig.iokit->serviceOpen(service, 0, nullptr), kIOReturnBadArgument);
    EXPECT_EQ(rig.iokit->serviceOpen(service + 1000, 0, &c), kIOReturnBadArgument);
    EXPECT_EQ(rig.iokit->objectRelease(service), kIOReturnSuccess);
    EXPECT_EQ(rig.iokit->objectRelease(service), kIOReturnBadArgument);
    EXPECT_EQ(rig.iokit->serviceOpen(service, 0, &c), kIOReturnBadArgument) << "a released service cannot be opened";
}

TEST_F(WireTest, ScriptedFailuresOfKeysAndCalls) {
    // failKey with no code makes reads fail as not readable while key information still answers. A
    // later call with an explicit code replaces the first, restoreKey clears it, and naming a key
    // outside the profile throws.
    rig.mac->failKey("TC0P");
    EXPECT_EQ(rig.call(connection, request(SMCCommand::readBytes, "TC0P", 2)).second.result, kSMCResultNotReadable);
    EXPECT_EQ(rig.call(connection, request(SMCCommand::readKeyInfo, "TC0P")).second.result, 0)
        << "the key still exists";
    rig.mac->failKey("TC0P", kSMCResultKeyNotFound);
    EXPECT_EQ(rig.call(connection, request(SMCCommand::readBytes, "TC0P", 2)).second.result, kSMCResultKeyNotFound);
    rig.mac->restoreKey("TC0P");
    EXPECT_EQ(rig.call(connection, request(SMCCommand::readBytes, "TC0P", 2)).second.result, 0);
    EXPECT_THROW(rig.mac->failKey("NOPE"), SimulationError);

    // failCalls makes calls return the given kernel code until restoreCalls.
    rig.mac->failCalls(kIOReturnNotPrivileged);
    EXPECT_EQ(rig.call(connection, request(SMCCommand::readKeyInfo, "TC0P")).first, kIOReturnNotPrivileged);
    rig.mac->restoreCalls();
    EXPECT_EQ(rig.call(connection, request(SMCCommand::readKeyInfo, "TC0P")).first, kIOReturnSuccess);
}

TEST_F(WireTest, PrivilegedClientChecksWritesStrictly) {
    // Sends a write through the privileged client, expects the kernel call to succeed and returns
    // only the SMC result byte.
    auto write = [&](const char* key, std::uint32_t size, const char* type, std::vector<std::uint8_t> bytes) {
        SMCParamStruct r = request(SMCCommand::writeBytes, key, size);
        r.keyInfo.dataType = FourCC::code(type);
        r.setValueBytes(bytes);
        SMCParamStruct answer;
        EXPECT_EQ(rig.mac->privilegedCall(r, answer), kIOReturnSuccess);
        return answer.result;
    };
    const auto rpm3000 = SMCDataCodec::encode(3000, SMCDataType::flt);
    // Unlike the application's client, this one reports an unknown key as not found. A read-only
    // key is not writable, a short size mismatches, and a wrong type, a NaN or a negative value is
    // a bad argument.
    EXPECT_EQ(write("XXXX", 4, "flt ", rpm3000), kSMCResultKeyNotFound);
    EXPECT_EQ(write("TC0P", 2, "sp78", {0x20, 0}), kSMCResultNotWritable);
    EXPECT_EQ(write("F0Tg", 2, "flt ", rpm3000), kSMCResultKeySizeMismatch);
    EXPECT_EQ(write("F0Tg", 4, "fpe2", rpm3000), kSMCResultBadArgument);
    EXPECT_EQ(write("F0Tg", 4, "flt ", {0x00, 0x00, 0xC0, 0x7F}), kSMCResultBadArgument) << "NaN";
    EXPECT_EQ(write("F0Tg", 4, "flt ", SMCDataCodec::encode(-5, SMCDataType::flt)), kSMCResultBadArgument);
    // None of the refused writes forced the fan.
    EXPECT_FALSE(rig.mac->fan(0).forced);

    // The target is written before the mode, so once F0Md switches to forced, the fan holds 3000
    // rpm.
    EXPECT_EQ(write("F0Tg", 4, "flt ", rpm3000), 0);
    EXPECT_EQ(write("F0Md", 1, "ui8 ", {1}), 0);
    EXPECT_TRUE(rig.mac->fan(0).forced);
    EXPECT_EQ(rig.mac->fan(0).targetRPM, 3000);
    // Ftst, refused through the application's client, is accepted here and takes the written
    // value.
    EXPECT_EQ(write("Ftst", 1, "ui8 ", {1}), 0);
    EXPECT_EQ(rig.mac->keyValue("Ftst"), 1.0);

    // The application's client reads what the daemon wrote.
    auto [kr, mode] = rig.call(connection, request(SMCCommand::readBytes, "F0Md", 1));
    EXPECT_EQ(mode.bytes[0], 1);
    auto [kr2, target] = rig.call(connection, request(SMCCommand::readBytes, "F0Tg", 4));
    EXPECT_EQ(SMCDataCodec::decode(target.valueBytes(4), SMCDataType::flt), 3000);

    rig.mac->setSMCPresence(SMCPresence::absent);
    // With the SMC absent, the daemon API reports the kernel's kIOReturnNoDevice rather than an
    // SMC result.
    EXPECT_EQ(rig.mac->setFanForced(0, 2000).kernelReturn, kIOReturnNoDevice);
}

TEST_F(WireTest, DaemonApiForcesAndRestores) {
    EXPECT_TRUE(rig.mac->setFanForced(0, 4200).ok());
    FanReading f = rig.mac->fan(0);
    EXPECT_TRUE(f.forced);
    EXPECT_EQ(f.targetRPM, 4200);
    // Forcing sets both the target and the mode key F0Md.
    EXPECT_EQ(rig.mac->keyValue("F0Md"), 1.0);

    // A target beyond what the key's type carries is refused, the fan keeps its target.
    EXPECT_EQ(rig.mac->setFanForced(0, -1).smcResult, kSMCResultBadArgument);
    EXPECT_EQ(rig.mac->fan(0).targetRPM, 4200);
    // Fan index 3 has no keys on this machine, so the SMC reports the key as not found.
    EXPECT_EQ(rig.mac->setFanForced(3, 2000).smcResult, kSMCResultKeyNotFound);

    EXPECT_TRUE(rig.mac->restoreAutomatic().ok());
    f = rig.mac->fan(0);
    EXPECT_FALSE(f.forced);
    // restoreAutomatic puts the curve target in place at once, without time passing, so the
    // tolerance is 1e-6 rather than the 40 rpm needed once a step has run.
    EXPECT_NEAR(f.targetRPM, 1000 + (rig.mac->temperature("die") - 20) / 60 * 4000, 1e-6);
    EXPECT_TRUE(rig.mac->setFanForced(0, 2500).ok());
    // setFanAutomatic returns a single fan to automatic.
    EXPECT_TRUE(rig.mac->setFanAutomatic(0).ok());
    EXPECT_FALSE(rig.mac->fan(0).forced);
}

}  // namespace
}  // namespace brevanto::sim::test
