// Whether the default input device is running somewhere; every failure is
// "not in use".
#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/MicActivityMonitor.h"
#include "Platform/Concurrency/ThreadContext.h"

#include <gtest/gtest.h>

#include <ostream>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <cstring>
#include <functional>

namespace brevanto {
namespace {

using namespace coreaudio;

// Answers only the two properties at the global scope and main element.
class FakeAudio final : public AudioObjects {
public:
    // A non-zero id, so the default-input answer names a real device. The running query only
    // answers for this same object, and a zero id is refused there.
    AudioObjectID defaultInput = 0x51;
    std::uint32_t running = 0;
    OSStatus defaultInputStatus = kAudioHardwareNoError;
    OSStatus runningStatus = kAudioHardwareNoError;
    std::atomic<bool> askedOnMainThread = false;

    OSStatus getPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& a, std::uint32_t* size,
                             void* out) override {
        if (isMainThread()) askedOnMainThread = true;
        // Anything other than the global scope, element 0 and a four-byte buffer is an unknown
        // property, so the monitor must ask with exactly this shape to get answers.
        if (a.scope != fourCharCode("glob") || a.element != 0 || *size != 4) return kAudioHardwareUnknownPropertyError;
        std::uint32_t answer = 0;
        // Object 1 is the one asked for the default input device under the "dIn " selector.
        if (object == 1 && a.selector == fourCharCode("dIn ")) {
            if (defaultInputStatus != kAudioHardwareNoError) return defaultInputStatus;
            answer = defaultInput;
        } else if (object == defaultInput && object != 0 && a.selector == fourCharCode("gone")) {
            if (runningStatus != kAudioHardwareNoError) return runningStatus;
            answer = running;
        } else {
            return kAudioHardwareBadObjectError;
        }
        // Copies exactly four bytes, which the size check above guarantees the caller's buffer
        // holds.
        std::memcpy(out, &answer, 4);
        return kAudioHardwareNoError;
    }
};

struct MicCase {
    const char* what;
    std::function<void(FakeAudio&)> setUp;
    bool inUse;
};

// Lets gtest print each parameter by its `what` text, so failures name the case.
void PrintTo(const MicCase& c, std::ostream* os) { *os << c.what; }

class MicTable : public ::testing::TestWithParam<MicCase> {};

TEST_P(MicTable, AnswersWhetherTheDefaultInputRuns) {
    auto fake = std::make_shared<FakeAudio>();
    GetParam().setUp(*fake);
    EXPECT_EQ(MicActivityMonitor(fake).isMicrophoneInUse(), GetParam().inUse) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MicTable,
    ::testing::Values(MicCase{"device running", [](FakeAudio& f) { f.running = 1; }, true},
                      MicCase{"any non-zero answer counts", [](FakeAudio& f) { f.running = 7; }, true},
                      MicCase{"device idle", [](FakeAudio&) {}, false},
                      MicCase{"no default input device",
                              [](FakeAudio& f) {
                                  // Running stays set, so a false result can only come from the
                                  // missing device, not from an idle one.
                                  f.defaultInput = 0;
                                  f.running = 1;
                              },
                              false},
                      MicCase{"the default-device query fails",
                              [](FakeAudio& f) {
                                  f.running = 1;
                                  // The running flag is set, so only the failed query can make the
                                  // answer false.
                                  f.defaultInputStatus = kAudioHardwareUnspecifiedError;
                              },
                              false},
                      MicCase{"the running query fails",
                              [](FakeAudio& f) {
                                  f.running = 1;
                                  f.runningStatus = kAudioHardwareBadObjectError;
                              },
                              false}));

TEST(MicActivityMonitor, BackgroundProbeRunsOffTheMainThread) {
    auto fake = std::make_shared<FakeAudio>();
    fake->running = 1;
    // waitFor blocks this thread until the coroutine finishes, so the flag read on the next line
    // is final.
    EXPECT_TRUE(QCoro::waitFor(MicActivityMonitor(fake).isMicrophoneInUseInBackground()));
    EXPECT_FALSE(fake->askedOnMainThread);
}

TEST(MicActivityMonitor, ProcessBackendWithoutDevicesIsIdle) {
    // With no backend passed, the monitor uses the process-wide one; with no devices behind it,
    // the answer is false.
    EXPECT_FALSE(MicActivityMonitor().isMicrophoneInUse());
}

}  // namespace
}  // namespace brevanto
