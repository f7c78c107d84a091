#pragma once
// Small pure helpers that turn model state into the words and colours several
// views show, so the dashboard, the panel, the fan meters and the sensor rows
// name fans and colour readings and helper states alike.
#include <QString>

#include <optional>
#include <span>
#include <string_view>

#include "BrevantoApp/Engine/SMCDriverActor.h"
#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

// The name of fan `id` among the machine's fans (`sortedIDs`, ascending):
// "Fan" when there is one, "Left Fan" / "Right Fan" when there are two (any
// id other than the first is the right one), else "Fan " and id + 1.
QString fanDisplayName(int id, std::span<const int> sortedIDs);

// The accent colour of a device-sensor reading, by its id: CPU readings blue,
// GPU purple, power orange, battery green, SSD gray, Thunderbolt ports cyan,
// the proximity sensors teal, anything else the secondary colour. Prefixes and
// keys match case-sensitively.
const Theme::AdaptiveColor& sensorTint(std::string_view readingID);

// The colour of a helper state: not registered secondary, requires approval
// orange, enabled the current accent, connected green, unavailable (any
// reason) a warm red.
Theme::AdaptiveColor severityTint(const SMCDriverActor::HelperState& state);
// The colour a state's symbol is drawn in on glass: its tint, except that the
// warning orange, which fades into light glass, gives way to the warning
// symbol orange.
Theme::AdaptiveColor severitySymbolColor(const Theme::AdaptiveColor& tint);
// The colour of the words that name a state: the warning text colour when
// they warn (approval needed) or report a failure (unavailable), the healthy
// text green when connected, else the secondary text colour (the symbol
// beside it carries the state's tint).
Theme::AdaptiveColor severityTextColor(const SMCDriverActor::HelperState& state);
// The warm red of an unavailable helper: hue 0.009, saturation 0.773, brightness 1.
QColor unavailableRed();

// What the dashboard's helper banner and the panel's status line say about
// fan control, from the helper state and whether the SMC is open. One rule
// for both, so they always use the same words:
//  - with the SMC closed (and the helper not connected) the SMC is the
//    problem: "SMC unavailable" (": " and the reason when the helper state is
//    unavailable), "Readings and fan control are both unavailable.", in the
//    unavailable red; the helper's step is still offered (an unavailable
//    helper is installed again), so the banner always has a way forward;
//  - with the SMC open an unavailable helper (a failed handshake or
//    registration) is a helper problem: "Fan-control helper unavailable: "
//    and the reason, "Readings are live. Fan control is unavailable.";
//  - every other state has its own words and offers its step.
struct HelperStatusWording {
    QString title;
    QString subtitle;
    // The panel's status line; none while the helper is connected.
    std::optional<QString> statusLine;
    Theme::AdaptiveColor tint;
    // Whether the helper's next step (install, approve, refresh) is offered.
    bool offersHelperStep = true;
    bool operator==(const HelperStatusWording&) const = default;
};
HelperStatusWording helperStatusWording(const SMCDriverActor::HelperState& state, bool smcAvailable);

}  // namespace brevanto
