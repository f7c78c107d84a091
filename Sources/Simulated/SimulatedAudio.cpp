/*
 * Implements coreaudio::AudioObjects for the simulated Mac, with a small state under one mutex:
 * whether the input device is present, whether the microphone is in use, and a forced failure
 * status. The constructor reads the optional scenario "audio" section into starting flags and a
 * time-ordered event list. Every later call takes the lock and first applies the events whose time
 * has come by the SimulatedMac's elapsed clock. Scripted changes therefore appear on the next
 * query or control call, not on a timer. getPropertyData answers the two properties the microphone
 * monitor asks for and counts every query.
 */
#include "Simulated/SimulatedAudio.h"

#include <cstring>
#include <utility>

#include "Simulated/SimJson.h"
#include "Simulated/SimulatedMac.h"

namespace brevanto::sim {

using json::at;
using json::dot;

// A null pointer or a JSON null section leaves the defaults: device present, microphone not in
// use, no failure and no events.
SimulatedAudio::SimulatedAudio(std::shared_ptr<SimulatedMac> mac, const nlohmann::json* scenarioSection,
                               std::string_view scenarioOrigin)
    : mac_(std::move(mac)) {
    if (!scenarioSection || scenarioSection->is_null()) return;
    const json::Reader r{std::string(scenarioOrigin)};
    const auto& section = r.object(*scenarioSection, "audio");
    r.onlyKeys(section, {"inputDevice", "microphoneInUse", "events"}, "audio");
    if (r.has(section, "inputDevice")) devicePresent_ = r.boolean(section.at("inputDevice"), "audio.inputDevice");
    if (r.has(section, "microphoneInUse")) {
        inUse_ = r.boolean(section.at("microphoneInUse"), "audio.microphoneInUse");
    }
    if (r.has(section, "events")) {
        // Maps each scenario action name to its Action; the same names are listed in the error
        // message below.
        static constexpr std::pair<std::string_view, Action> kActions[] = {
            {"microphoneStart", Action::microphoneStart}, {"microphoneStop", Action::microphoneStop},
            {"removeInputDevice", Action::removeInputDevice}, {"addInputDevice", Action::addInputDevice},
            {"failQueries", Action::failQueries}, {"restoreQueries", Action::restoreQueries}};
        const auto& list = r.array(section.at("events"), "audio.events");
        double last = 0;
        // eventTime keeps the times ascending across this list through last, so events_ is sorted
        // and applyDueLocked can stop at the first future event.
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string w = at("audio.events", i);
            const auto& e = r.object(list[i], w);
            r.onlyKeys(e, {"at", "action"}, w);
            Event ev;
            ev.at = r.eventTime(e, w, last);
            const std::string action = r.string(r.member(e, "action", w), dot(w, "action"));
            bool known = false;
            // The names are distinct, so at most one entry matches even though the loop does not
            // stop early.
            for (const auto& [name, value] : kActions) {
                if (name == action) {
                    ev.action = value;
                    known = true;
                }
            }
            if (!known) {
                r.fail(dot(w, "action"), "unknown action \"" + action +
                                             "\" (microphoneStart, microphoneStop, removeInputDevice, "
                                             "addInputDevice, failQueries, restoreQueries)");
            }
            events_.push_back(ev);
        }
    }
    // Applies events that are already due, such as those at 0, so the first query sees them. The
    // lock keeps the rule that applyDueLocked runs with mutex_ held.
    std::lock_guard lock(mutex_);
    applyDueLocked();
}

void SimulatedAudio::applyDueLocked() {
    // nextEvent_ only grows, so each event is applied once and in list order, including events
    // with equal times. For example, with events at 20 and 80 and the clock at 50, only the first
    // is applied and the loop stops at 80.
    if (nextEvent_ >= events_.size()) return;
    const double now = mac_->elapsedSeconds();
    while (nextEvent_ < events_.size() && events_[nextEvent_].at <= now) applyLocked(events_[nextEvent_++].action);
}

void SimulatedAudio::applyLocked(Action action) {
    switch (action) {
    case Action::microphoneStart: inUse_ = true; break;
    case Action::microphoneStop: inUse_ = false; break;
    case Action::removeInputDevice: devicePresent_ = false; break;
    case Action::addInputDevice: devicePresent_ = true; break;
    // A scripted failQueries always uses the unspecified error; restoreQueries sets NoError, which
    // turns the forced failure off.
    case Action::failQueries: failure_ = coreaudio::kAudioHardwareUnspecifiedError; break;
    case Action::restoreQueries: failure_ = coreaudio::kAudioHardwareNoError; break;
    }
}

coreaudio::OSStatus SimulatedAudio::getPropertyData(coreaudio::AudioObjectID object,
                                                    const coreaudio::AudioObjectPropertyAddress& address,
                                                    std::uint32_t* ioDataSize, void* outData) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    // The count grows before the failure and scope checks, so failed and rejected queries are
    // counted too.
    ++queries_;
    if (failure_ != coreaudio::kAudioHardwareNoError) return failure_;
    // Only the global scope and the main element are known; any other address is an unknown
    // property whatever the object.
    if (address.scope != coreaudio::kAudioObjectPropertyScopeGlobal ||
        address.element != coreaudio::kAudioObjectPropertyElementMain) {
        return coreaudio::kAudioHardwareUnknownPropertyError;
    }

    std::uint32_t answer = 0;
    // The system object's default input device is the built-in microphone, or kAudioObjectUnknown
    // once the device is removed. The microphone's running-somewhere flag is 1 or 0. Other
    // selectors on an existing object are unknown properties. Any other object, including the
    // microphone after removal, is a bad object.
    if (object == coreaudio::kAudioObjectSystemObject &&
        address.selector == coreaudio::kAudioHardwarePropertyDefaultInputDevice) {
        answer = devicePresent_ ? kBuiltInMicrophone : coreaudio::kAudioObjectUnknown;
    } else if (object == kBuiltInMicrophone && devicePresent_ &&
               address.selector == coreaudio::kAudioDevicePropertyDeviceIsRunningSomewhere) {
        answer = inUse_ ? 1 : 0;
    } else if (object == coreaudio::kAudioObjectSystemObject || (object == kBuiltInMicrophone && devicePresent_)) {
        return coreaudio::kAudioHardwareUnknownPropertyError;
    } else {
        return coreaudio::kAudioHardwareBadObjectError;
    }

    // The size is checked only after the property is identified, so a bad object is reported as
    // such even with a null buffer. The answer is 4 bytes, and *ioDataSize is set to 4 even when
    // the caller offered more.
    if (!ioDataSize || !outData || *ioDataSize < sizeof answer) return coreaudio::kAudioHardwareBadPropertySizeError;
    std::memcpy(outData, &answer, sizeof answer);
    *ioDataSize = sizeof answer;
    return coreaudio::kAudioHardwareNoError;
}

// Due events are applied before the change, so an older scripted event cannot overwrite this
// setting on the next call. Later scripted events still can.
void SimulatedAudio::setInputDevicePresent(bool present) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    devicePresent_ = present;
}

void SimulatedAudio::setMicrophoneInUse(bool inUse) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    inUse_ = inUse;
}

// A status of kAudioHardwareNoError turns forced failures off again.
void SimulatedAudio::failQueries(coreaudio::OSStatus status) {
    std::lock_guard lock(mutex_);
    applyDueLocked();
    failure_ = status;
}

// Reading the count does not apply due events, so it never moves the script forward.
std::uint64_t SimulatedAudio::queryCount() const {
    std::lock_guard lock(mutex_);
    return queries_;
}

}  // namespace brevanto::sim
