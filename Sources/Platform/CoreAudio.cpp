/*
 * Keeps the process's audio backend in a BackendSlot whose fallback is NoAudioDevices, and lets
 * callers read or replace it.
 */
#include "Platform/CoreAudio.h"

#include "Platform/BackendSlot.h"

#include <cstring>
#include <mutex>
#include <utility>

namespace brevanto::coreaudio {
namespace {

// No devices: the system object answers "no default input device".
class NoAudioDevices final : public AudioObjects {
public:
    // Checks the object first, then the selector, then the buffer. A buffer smaller than an
    // AudioObjectID is refused before anything is written.
    OSStatus getPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address,
                             std::uint32_t* ioDataSize, void* outData) override {
        if (object != kAudioObjectSystemObject) return kAudioHardwareBadObjectError;
        if (address.selector != kAudioHardwarePropertyDefaultInputDevice) return kAudioHardwareUnknownPropertyError;
        if (!ioDataSize || !outData || *ioDataSize < sizeof(AudioObjectID)) return kAudioHardwareBadPropertySizeError;
        const AudioObjectID none = kAudioObjectUnknown;
        // Copying bytes rather than assigning through a cast puts no alignment demand on outData.
        std::memcpy(outData, &none, sizeof none);
        *ioDataSize = sizeof none;
        return kAudioHardwareNoError;
    }
};

// A function-local static, built on first use.
BackendSlot<AudioObjects, NoAudioDevices>& audioSlot() {
    static BackendSlot<AudioObjects, NoAudioDevices> slot;
    return slot;
}

}  // namespace

std::shared_ptr<AudioObjects> audioObjects() {
    return audioSlot().get();
}

void installAudioObjects(std::shared_ptr<AudioObjects> backend) {
    audioSlot().install(std::move(backend));
}

}  // namespace brevanto::coreaudio
