#pragma once
// Our stand-in for the CoreAudio property call the microphone monitor makes:
// AudioObjectGetPropertyData on the system object and on a device. Plain C++.
//
// The backend is chosen once at start-up (the simulated Mac by default); tests
// pass their own to the code under test.
#include <cstdint>
#include <memory>

namespace brevanto::coreaudio {

using AudioObjectID = std::uint32_t;
using OSStatus = std::int32_t;

// A four-character code as CoreAudio writes its selectors and scopes.
constexpr std::uint32_t fourCharCode(const char (&c)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[3]));
}

inline constexpr OSStatus kAudioHardwareNoError = 0;
inline constexpr OSStatus kAudioHardwareUnspecifiedError = fourCharCode("what");
inline constexpr OSStatus kAudioHardwareUnknownPropertyError = fourCharCode("who?");
inline constexpr OSStatus kAudioHardwareBadObjectError = fourCharCode("!obj");
inline constexpr OSStatus kAudioHardwareBadPropertySizeError = fourCharCode("!siz");

inline constexpr AudioObjectID kAudioObjectUnknown = 0;
inline constexpr AudioObjectID kAudioObjectSystemObject = 1;

inline constexpr std::uint32_t kAudioHardwarePropertyDefaultInputDevice = fourCharCode("dIn ");
inline constexpr std::uint32_t kAudioDevicePropertyDeviceIsRunningSomewhere = fourCharCode("gone");
inline constexpr std::uint32_t kAudioObjectPropertyScopeGlobal = fourCharCode("glob");
inline constexpr std::uint32_t kAudioObjectPropertyElementMain = 0;

struct AudioObjectPropertyAddress {
    std::uint32_t selector = 0;
    std::uint32_t scope = kAudioObjectPropertyScopeGlobal;
    std::uint32_t element = kAudioObjectPropertyElementMain;
};

class AudioObjects {
public:
    virtual ~AudioObjects() = default;
    // AudioObjectGetPropertyData(object, address, 0, nullptr, ioDataSize, outData):
    // `*ioDataSize` holds the buffer's size on entry and the bytes written on
    // return. Answers kAudioHardwareNoError or an error code.
    virtual OSStatus getPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                     std::uint32_t* ioDataSize, void* outData) = 0;
};

// The process's audio backend. Until one is installed this is a system with
// no audio devices (the default input device is kAudioObjectUnknown).
std::shared_ptr<AudioObjects> audioObjects();
// Installs the backend (start-up, or a test); nullptr restores the empty one.
void installAudioObjects(std::shared_ptr<AudioObjects> backend);

}  // namespace brevanto::coreaudio
