#include "Platform/CoreAudio.h"

#include <cstring>
#include <mutex>
#include <utility>

namespace brevanto::coreaudio {
namespace {

// No devices: the system object answers "no default input device".
class NoAudioDevices final : public AudioObjects {
public:
    OSStatus getPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address,
                             std::uint32_t* ioDataSize, void* outData) override {
        if (object != kAudioObjectSystemObject) return kAudioHardwareBadObjectError;
        if (address.selector != kAudioHardwarePropertyDefaultInputDevice) return kAudioHardwareUnknownPropertyError;
        if (!ioDataSize || !outData || *ioDataSize < sizeof(AudioObjectID)) return kAudioHardwareBadPropertySizeError;
        const AudioObjectID none = kAudioObjectUnknown;
        std::memcpy(outData, &none, sizeof none);
        *ioDataSize = sizeof none;
        return kAudioHardwareNoError;
    }
};

std::mutex backendMutex;
std::shared_ptr<AudioObjects>& backendSlot() {
    static std::shared_ptr<AudioObjects> slot = std::make_shared<NoAudioDevices>();
    return slot;
}

}  // namespace

std::shared_ptr<AudioObjects> audioObjects() {
    std::lock_guard lock(backendMutex);
    return backendSlot();
}

void installAudioObjects(std::shared_ptr<AudioObjects> backend) {
    std::lock_guard lock(backendMutex);
    backendSlot() = backend ? std::move(backend) : std::make_shared<NoAudioDevices>();
}

}  // namespace brevanto::coreaudio
