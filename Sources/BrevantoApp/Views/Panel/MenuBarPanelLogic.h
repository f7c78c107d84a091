#pragma once
// The values the menu-bar panel's parts derive from the engine, computed
// afresh from its current state each time they are asked (nothing cached):
// the fans in id order, the span of their speeds, whether a fixed speed or
// per-fan targets hold the fans, which preset tab stands active, a fan's
// place in its own range, the slider's mapping between its position and a
// speed, and where the slider stands after the engine changed. Pure: plain
// values in, plain values out.
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "BrevantoShared/FanProfile.h"
#include "BrevantoShared/SensorModels.h"

namespace brevanto::MenuBarPanelLogic {

// The constant speed that stands for "full speed" (Max and turbo).
inline constexpr std::int64_t fullSpeedRPM = INT64_MAX;

// The engine's fans ordered by id (a stable sort).
std::vector<FanStatus> sortedFans(const std::map<int, FanStatus>& fans);
// Their ids, in the same order.
std::vector<int> sortedIDs(std::span<const FanStatus> sortedFans);

// The lowest minimum and the highest maximum over the fans, each on its own;
// 1200...6000 without fans. A bound that is not a number is passed over (and
// a side with no number at all keeps its default); a maximum below the
// minimum is passed on as it is.
struct FanBounds {
    double min = 1200;
    double max = 6000;
    bool operator==(const FanBounds&) const = default;
};
FanBounds fanBounds(std::span<const FanStatus> fans);

// Per-fan targets, or a constant speed other than full speed.
bool isManualControl(const std::map<int, double>& manualFanTargets, const std::optional<FanProfile>& activeProfile);

// The preset whose tab is active: the selected one, else the preset whose
// built-in profile has the active profile's id, else none.
std::optional<FanPreset> activeTier(const std::optional<FanPreset>& activePreset,
                                    const std::optional<FanProfile>& activeProfile);

// (speed − minimum) / max(maximum − minimum, 1), within 0...1; 0 for a speed
// or range that is not a number.
double rangeFraction(double rpm, double minRPM, double maxRPM);
// The fan's current speed as such a fraction.
inline double speedFraction(const FanStatus& fan) { return rangeFraction(fan.currentRPM, fan.minRPM, fan.maxRPM); }

// The whole speed the slider position `position` stands for: min +
// position × (max − min), the position held to 0...1 (not a number: 0),
// rounded half away from zero and saturated to a 64-bit integer.
std::int64_t rpmAt(double position, const FanBounds& bounds);
// The position of a locked speed: capped at max, over a span of at least
// 1 RPM, within 0...1.
double positionOf(double lockedRPM, const FanBounds& bounds);
// rpmAt(position) followed by " RPM".
QString rpmText(double position, const FanBounds& bounds);

// Where the slider goes when the panel appears, the active profile changes or
// the manual targets change; none leaves it where it is (a drag under way, or
// no fans to take a mean over).
struct SliderSync {
    bool dragging = false;
    std::optional<FanProfile> activeProfile;
    std::map<int, double> manualFanTargets;
    std::vector<FanStatus> fans;
};
std::optional<double> syncedSliderValue(const SliderSync& input);

// The largest current speed among the fans whose reading is a number; none
// without any.
std::optional<double> fastestSpeed(std::span<const FanStatus> fans);
// Its whole part in plain digits (the fraction dropped), or "--" when there
// is none or it lies beyond a 64-bit integer.
QString wholeSpeedText(std::optional<double> rpm);

}  // namespace brevanto::MenuBarPanelLogic
