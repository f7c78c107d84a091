/*
 * These tests check how SMCFanReader counts fans and reads each fan's values through a real
 * SMCKernelBridge and IOKitSMCTransport over a FakeSMC. A usable FNum sets the count: it is
 * truncated, held between 0 and 10, and believed even when it is 0. If FNum is absent, refused,
 * beyond any integer or NaN, the reader probes F0Ac to F9Ac instead. Any fan value that cannot be
 * read falls back to a default instead of failing the whole read.
 */
#include "BrevantoSMC/IOKitSMCTransport.h"
#include "BrevantoSMC/SMCFanReader.h"
#include "BrevantoSMC/SMCKernelBridge.h"
#include "Support/FakeSMC.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

namespace brevanto {
namespace {

using test::FakeSMC;

// The bridge takes ownership of a transport that refers to the fake. The fake therefore has to
// outlive the reader built on top of it.
std::shared_ptr<SMCKernelBridge> bridgeOver(FakeSMC& fake) {
    return std::make_shared<SMCKernelBridge>(std::make_unique<IOKitSMCTransport>(fake));
}

TEST(SMCFanReaderTest, FanCount) {
    struct Case {
        const char* what;
        std::function<void(FakeSMC&)> setUp;
        int expected;
    };
    const Case cases[] = {
        {"FNum 2", [](FakeSMC& f) { f.addKey("FNum", "ui8 ", FakeSMC::ui8(2)); }, 2},
        {"FNum 12 is held to 10", [](FakeSMC& f) { f.addKey("FNum", "ui8 ", FakeSMC::ui8(12)); }, 10},
        {"FNum -1 is 0", [](FakeSMC& f) { f.addKey("FNum", "flt ", FakeSMC::flt(-1)); }, 0},
        {"FNum 2.9 truncates", [](FakeSMC& f) { f.addKey("FNum", "flt ", FakeSMC::flt(2.9f)); }, 2},
        {"FNum 0 trusts the SMC", [](FakeSMC& f) {
             f.addKey("FNum", "ui8 ", FakeSMC::ui8(0));
             f.addKey("F0Ac", "fpe2", FakeSMC::fpe2(1200));
         }, 0},
        {"missing FNum probes with gaps", [](FakeSMC& f) {
             // With F0Ac and F2Ac present, the count is the highest index found plus one, which is
             // 3. The gap at F1 does not end the probing.
             f.addKey("F0Ac", "fpe2", FakeSMC::fpe2(1200));
             f.addKey("F2Ac", "fpe2", FakeSMC::fpe2(1300));
         }, 3},
        {"missing FNum and no fans", [](FakeSMC&) {}, 0},
        {"missing FNum, tenth fan only", [](FakeSMC& f) { f.addKey("F9Ac", "flt ", FakeSMC::flt(900)); }, 10},
        {"FNum refused probes", [](FakeSMC& f) {
             f.addKey("FNum", "ui8 ", FakeSMC::ui8(2));
             f.setFault("FNum", FakeSMC::Fault::read(kSMCResultNotReadable));
             f.addKey("F0Ac", "fpe2", FakeSMC::fpe2(1200));
         }, 1},
        {"FNum beyond any integer probes", [](FakeSMC& f) {
             f.addKey("FNum", "flt ", FakeSMC::flt(1e30f));
             f.addKey("F0Ac", "fpe2", FakeSMC::fpe2(1200));
         }, 1},
        {"FNum not a number probes", [](FakeSMC& f) {
             f.addKey("FNum", "flt ", FakeSMC::flt(std::numeric_limits<float>::quiet_NaN()));
         }, 0},
    };
    // Each case gets a fresh fake and reader. allFans must return exactly as many entries as
    // fanCount reports.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSMC fake;
        c.setUp(fake);
        SMCFanReader reader(bridgeOver(fake));
        EXPECT_EQ(reader.fanCount(), c.expected);
        EXPECT_EQ(reader.allFans().size(), static_cast<std::size_t>(c.expected));
    }
    // A reader with a null bridge counts no fans.
    EXPECT_EQ(SMCFanReader(nullptr).fanCount(), 0);
}

TEST(SMCFanReaderTest, ReadsEachFanAndDefaultsWhatFails) {
    FakeSMC fake;
    fake.addKey("FNum", "ui8 ", FakeSMC::ui8(3));
    // Fan 0: everything readable, under manual control.
    fake.addKey("F0Ac", "fpe2", FakeSMC::fpe2(2000.5));
    fake.addKey("F0Mn", "fpe2", FakeSMC::fpe2(1200));
    fake.addKey("F0Mx", "fpe2", FakeSMC::fpe2(6000));
    fake.addKey("F0Tg", "fpe2", FakeSMC::fpe2(2500));
    fake.addKey("F0Md", "ui8 ", FakeSMC::ui8(1));
    // Fan 1: no target and no mode.
    fake.addKey("F1Ac", "flt ", FakeSMC::flt(1800));
    fake.addKey("F1Mn", "flt ", FakeSMC::flt(1000));
    fake.addKey("F1Mx", "flt ", FakeSMC::flt(5000));
    // Fan 2: the current speed refused, bounds missing, automatic.
    fake.addKey("F2Ac", "flt ", FakeSMC::flt(900));
    // Fan 2's current speed is refused, and its bounds are missing. Everything read as 0, and its
    // last value becomes false. That last value is false only for this fan, the one whose current
    // speed failed.
    fake.setFault("F2Ac", FakeSMC::Fault::read(kSMCResultNotReadable));
    fake.addKey("F2Md", "ui8 ", FakeSMC::ui8(0));

    const SMCFanReader reader(bridgeOver(fake));
    const std::vector<FanStatus> expected{
        {0, 2000.5, 1200, 6000, 2500, true, true},
        {1, 1800, 1000, 5000, 1800, false, true},
        {2, 0, 0, 0, 0, false, false},
    };
    // The fpe2 keys of fan 0 and the flt keys of fan 1 both decode to plain numbers, such as
    // 2000.5.
    EXPECT_EQ(reader.allFans(), expected);
    EXPECT_EQ(reader.status(1), expected[1]);
    // Index 10 is past the fan count, yet status still returns an entry carrying that index, with
    // every other value left at its default.
    EXPECT_EQ(reader.status(10), (FanStatus{10, 0, 0, 0, 0, false, false}));
}

}  // namespace
}  // namespace brevanto
