// Quiet hours (a daily wall-clock window) and meeting quiet (while the
// microphone is in use): each switches to the Quiet preset for its span,
// remembers what it replaced and hands that back at the end, and steps aside
// when the user takes over.
//
// A take-over during a span keeps the span marked as in progress (with the
// override mark), so its end still clears the mark and the next window or
// meeting switches to Quiet again.
#include "BrevantoApp/Engine/BrevantoEngine.h"

namespace brevanto {

bool BrevantoEngine::isInQuietWindow(int minutesOfDay, int start, int end) {
    if (start == end) return false;
    if (start < end) return start <= minutesOfDay && minutesOfDay < end;
    return minutesOfDay >= start || minutesOfDay < end;
}

void BrevantoEngine::dropQuietHoursMemory() {
    hasQuietHoursMemory.assign(false);
    presetBeforeQuietHours.assign(std::nullopt);
    profileBeforeQuietHours.assign(std::nullopt);
}

void BrevantoEngine::forgetQuietHoursHold() {
    dropQuietHoursMemory();
    quietHoursOverriddenThisWindow.assign(false);
    wasInQuietWindow.assign(std::nullopt);
}

void BrevantoEngine::dropMeetingQuietMemory() {
    hasMeetingQuietMemory.assign(false);
    presetBeforeMeeting.assign(std::nullopt);
    profileBeforeMeeting.assign(std::nullopt);
    meetingQuietActive.assign(false);
}

void BrevantoEngine::forgetMeetingQuietHold() {
    dropMeetingQuietMemory();
    meetingQuietOverriddenThisMeeting.assign(false);
    micWasInUse.assign(false);
}

void BrevantoEngine::evaluateQuietHours(WallTime now) {
    const int minute = environment_.clocks.wall->local(now).minuteOfDay();
    const bool inWindow = quietHoursEnabled() && isInQuietWindow(minute, quietHoursStart(), quietHoursEnd());
    const bool wasInWindow = wasInQuietWindow().value_or(false);
    const bool onQuiet = activePreset() == FanPreset::quiet;

    if (!inWindow) {
        if (!wasInWindow) return;
        // The window ends (or the feature was switched off).
        if (hasQuietHoursMemory() && onQuiet && !isManualControl() && !isTurboEngaged()) {
            handBack(presetBeforeQuietHours(), profileBeforeQuietHours());
        }
        dropQuietHoursMemory();
        quietHoursOverriddenThisWindow.assign(false);
        wasInQuietWindow.assign(false);
        return;
    }

    if (hasQuietHoursMemory()) {
        wasInQuietWindow.assign(true);
        if (isTurboEngaged() || onQuiet) return;
        // The user chose something else during the hold: nothing is handed back.
        dropQuietHoursMemory();
        quietHoursOverriddenThisWindow.assign(true);
        return;
    }

    if (onQuiet) {
        // Quiet already (the user's or meeting quiet's): watched, not held.
        wasInQuietWindow.assign(true);
        return;
    }
    if (wasInWindow) {
        quietHoursOverriddenThisWindow.assign(true);
        return;
    }
    // The window begins; a blocked start is tried again at the next step.
    if (quietHoursOverriddenThisWindow() || isManualControl() || isTurboEngaged()) return;
    presetBeforeQuietHours.assign(activePreset());
    profileBeforeQuietHours.assign(activeProfile());
    hasQuietHoursMemory.assign(true);
    wasInQuietWindow.assign(true);
    selectPreset(FanPreset::quiet);
}

void BrevantoEngine::evaluateMeetingQuiet(bool micInUse) {
    const bool active = meetingQuietEnabled() && micInUse;
    const bool onQuiet = activePreset() == FanPreset::quiet;

    if (!active) {
        if (!micWasInUse()) return;
        // The meeting ends (or the feature was switched off).
        if (hasMeetingQuietMemory() && onQuiet && !isManualControl() && !isTurboEngaged()) {
            handBack(presetBeforeMeeting(), profileBeforeMeeting());
            // A quiet-hours window still running starts over at its next step,
            // switching to Quiet again and remembering the mode just restored.
            if (wasInQuietWindow().value_or(false) && !quietHoursOverriddenThisWindow()) wasInQuietWindow.assign(false);
        }
        forgetMeetingQuietHold();
        return;
    }

    if (hasMeetingQuietMemory()) {
        micWasInUse.assign(true);
        if (isTurboEngaged() || onQuiet) return;
        dropMeetingQuietMemory();
        meetingQuietOverriddenThisMeeting.assign(true);
        return;
    }

    if (onQuiet) {
        micWasInUse.assign(true);
        return;
    }
    if (micWasInUse()) {
        meetingQuietOverriddenThisMeeting.assign(true);
        return;
    }
    if (meetingQuietOverriddenThisMeeting() || isManualControl() || isTurboEngaged()) return;
    presetBeforeMeeting.assign(activePreset());
    profileBeforeMeeting.assign(activeProfile());
    hasMeetingQuietMemory.assign(true);
    micWasInUse.assign(true);
    meetingQuietActive.assign(true);
    selectPreset(FanPreset::quiet);
}

}  // namespace brevanto
