/*
 * Finds the default input device through the system audio object, then asks whether that device is
 * running in any process. A failed query or an unknown device means not in use. The background
 * variant copies the monitor, injected backend pointer included, into a thread-pool job.
 */
#include "BrevantoApp/Engine/MicActivityMonitor.h"

#include "Platform/Concurrency/Background.h"

#include <cstdint>
#include <optional>

namespace brevanto {
namespace {

// A 4-byte property of an object; none on any error.
std::optional<std::uint32_t> readUInt32(coreaudio::AudioObjects& audio, coreaudio::AudioObjectID object,
                                        std::uint32_t selector) {
    const coreaudio::AudioObjectPropertyAddress address{selector, coreaudio::kAudioObjectPropertyScopeGlobal,
                                                        coreaudio::kAudioObjectPropertyElementMain};
    std::uint32_t value = 0;
    // The size goes in as the buffer's capacity; a query that fails returns none rather than the
    // zeroed value.
    std::uint32_t size = sizeof value;
    if (audio.getPropertyData(object, address, &size, &value) != coreaudio::kAudioHardwareNoError) return std::nullopt;
    return value;
}

}  // namespace

bool MicActivityMonitor::isMicrophoneInUse() const {
    const auto audio = audio_ ? audio_ : coreaudio::audioObjects();
    const auto device = readUInt32(*audio, coreaudio::kAudioObjectSystemObject,
                                   coreaudio::kAudioHardwarePropertyDefaultInputDevice);
    // With no default input device there is nothing that could be in use.
    if (!device || *device == coreaudio::kAudioObjectUnknown) return false;
    const auto running = readUInt32(*audio, *device, coreaudio::kAudioDevicePropertyDeviceIsRunningSomewhere);
    return running && *running != 0;
}

QCoro::Task<bool> MicActivityMonitor::isMicrophoneInUseInBackground() const {
    // Owns its copy of the monitor, so it is named (see Platform/Concurrency/AwaitedBody.h).
    const auto job = [monitor = *this] { return monitor.isMicrophoneInUse(); };
    return runInBackground(job);
}

}  // namespace brevanto
