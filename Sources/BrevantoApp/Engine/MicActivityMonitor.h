#pragma once
// Answers, on demand, whether the default audio input device is in use by any
// process. Stateless; keeps no connection to the audio server between calls.
// Never throws or logs: no default input device, or any failed query, answers
// "not in use".
#include "Platform/CoreAudio.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace brevanto {

class MicActivityMonitor {
public:
    // Asks the process's audio backend.
    MicActivityMonitor() = default;
    // Asks `audio` (tests).
    explicit MicActivityMonitor(std::shared_ptr<coreaudio::AudioObjects> audio) : audio_(std::move(audio)) {}

    // Blocks on the audio server.
    bool isMicrophoneInUse() const;
    // isMicrophoneInUse() on the thread pool; the awaiting coroutine resumes on its own thread.
    QCoro::Task<bool> isMicrophoneInUseInBackground() const;

private:
    std::shared_ptr<coreaudio::AudioObjects> audio_;  // none: the process's backend
};

}  // namespace brevanto
