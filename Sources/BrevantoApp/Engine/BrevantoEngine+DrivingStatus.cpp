// The one-line summary of what drives the fans.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include "BrevantoApp/Engine/FanDrivingStatus.h"

namespace brevanto {

std::string BrevantoEngine::DrivingStatusSubtitle::operator()() const {
    return FanDrivingStatus::subtitle(engine_.isTurboEngaged(), engine_.meetingQuietActive(), engine_.activePreset(),
                                      engine_.isManualControl(), engine_.activeProfile());
}

// Built on the first call and kept: later calls return the same signal, so the five subscriptions
// below are made only once, and every call must come from the main thread.
const FieldSignal* BrevantoEngine::DrivingStatusSubtitle::signal() const {
    BREVANTO_ASSERT_MAIN_THREAD();
    if (signal_) return signal_.get();
    signal_ = std::make_unique<FieldSignal>();
    // Seeded before any subscription, so the first input change is compared against the line
    // already showing.
    shown_ = (*this)();
    // Each input change re-reads the line; only a different line is told.
    const auto recheck = [this] {
        std::string now = (*this)();
        if (now == shown_) return;
        shown_ = std::move(now);
        emit signal_->changed();
    };
    const QObject* context = signal_.get();
    engine_.isTurboEngaged.onChange(context, recheck);
    engine_.meetingQuietActive.onChange(context, recheck);
    engine_.activePreset.onChange(context, recheck);
    // The manual-control input is watched through the manual target map rather than through
    // isManualControl itself.
    engine_.manualFanTargets.onChange(context, recheck);
    engine_.activeProfile.onChange(context, recheck);
    return signal_.get();
}

}  // namespace brevanto
