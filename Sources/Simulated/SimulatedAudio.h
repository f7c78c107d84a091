#pragma once
// The audio hardware of the simulated Mac, as far as the microphone monitor
// sees it: the system object's default input device (a built-in microphone
// unless the scenario removes it) and whether that device is running in any
// process.
//
// Scenario section (every member optional):
//   "audio": {"inputDevice": true, "microphoneInUse": false,
//             "events": [{"at": 20, "action": "microphoneStart"}, {"at": 80, "action": "microphoneStop"},
//                        {"at": 90, "action": "removeInputDevice"}, {"at": 95, "action": "addInputDevice"},
//                        {"at": 99, "action": "failQueries"}, {"at": 100, "action": "restoreQueries"}]}
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/CoreAudio.h"

namespace brevanto::sim {

class SimulatedMac;

class SimulatedAudio final : public coreaudio::AudioObjects {
public:
    static constexpr coreaudio::AudioObjectID kBuiltInMicrophone = 0x49;

    // SimulationError for a bad section.
    SimulatedAudio(std::shared_ptr<SimulatedMac> mac, const nlohmann::json* scenarioSection = nullptr,
                   std::string_view scenarioOrigin = "scenario");

    coreaudio::OSStatus getPropertyData(coreaudio::AudioObjectID object,
                                        const coreaudio::AudioObjectPropertyAddress& address,
                                        std::uint32_t* ioDataSize, void* outData) override;

    // ---- controls (tests and scenarios)
    void setInputDevicePresent(bool present);
    void setMicrophoneInUse(bool inUse);
    // Every query answers `status` while it is not kAudioHardwareNoError.
    void failQueries(coreaudio::OSStatus status = coreaudio::kAudioHardwareUnspecifiedError);

    // ---- inspection
    std::uint64_t queryCount() const;

private:
    enum class Action { microphoneStart, microphoneStop, removeInputDevice, addInputDevice, failQueries,
                        restoreQueries };
    struct Event {
        double at = 0;
        Action action = Action::microphoneStart;
    };
    void applyDueLocked();
    void applyLocked(Action action);

    const std::shared_ptr<SimulatedMac> mac_;
    mutable std::mutex mutex_;
    bool devicePresent_ = true;
    bool inUse_ = false;
    coreaudio::OSStatus failure_ = coreaudio::kAudioHardwareNoError;
    std::vector<Event> events_;
    std::size_t nextEvent_ = 0;
    std::uint64_t queries_ = 0;
};

}  // namespace brevanto::sim
