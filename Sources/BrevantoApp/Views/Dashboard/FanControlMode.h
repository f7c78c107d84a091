#pragma once
// The five ways the Dashboard's picker names what drives the fans, which one
// the engine's state reads as, and what choosing one does.
//
//   Automatic  the system's own control (the automatic built-in profile)
//   Quiet      the built-in quiet curve, uncapped
//   Balanced   the built-in balanced curve, uncapped (custom modes run on it)
//   Max        full speed (the max built-in, turbo, a cooldown)
//   Manual     per-fan targets, or a speed fixed below full
//
// The picker never selects a preset: its curves apply in full, with no
// preset active, where the panel's tabs select the capped presets.
#include <QString>

#include <array>
#include <optional>

#include "BrevantoShared/FanProfile.h"

namespace brevanto {

class BrevantoEngine;

enum class FanMode { automatic, silent, balanced, max, manual };

namespace FanControlMode {

// In the picker's order.
inline constexpr std::array<FanMode, 5> allModes{FanMode::automatic, FanMode::silent, FanMode::balanced,
                                                 FanMode::max, FanMode::manual};

// "Automatic", "Quiet", "Balanced", "Max", "Manual".
QString title(FanMode mode);
// The position in allModes.
int index(FanMode mode);

// The mode the state reads as, first match wins: manual targets give Manual;
// no profile, or the automatic built-in's id, Automatic; the quiet, balanced
// and max built-ins' ids their segments; turbo Max; another constant-speed
// profile Max at full speed (the largest 64-bit integer), else Manual; none
// otherwise. Profiles are told apart by id only.
std::optional<FanMode> current(bool hasManualTargets, const std::optional<FanProfile>& activeProfile,
                               bool turboEngaged);
std::optional<FanMode> current(const BrevantoEngine& engine);

// Manual: the engine's manual control (nothing when already on or without
// fans). Any other: the mode's built-in profile chosen directly (no preset,
// no custom mode), which ends manual control, turbo and a cooldown.
void select(BrevantoEngine& engine, FanMode mode);

}  // namespace FanControlMode

}  // namespace brevanto
