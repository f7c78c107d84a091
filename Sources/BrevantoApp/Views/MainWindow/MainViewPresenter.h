#pragma once
// What the main window's shell shows beyond its pages, as plain records: the
// sidebar's status footer, the toolbar's Turbo button and its thermal-forecast
// chip. Pure: engine values in, texts, colours and flags out.
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "BrevantoApp/Engine/EngineReadouts.h"
#include "BrevantoApp/Engine/SMCDriverActor.h"
#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

class BrevantoEngine;

struct SidebarFooterState {
    QString text;
    Theme::AdaptiveColor dot;
    bool operator==(const SidebarFooterState&) const = default;
};

struct TurboButtonState {
    bool present = false;  // only while there are fans
    bool engaged = false;
    std::string symbol;    // "flame.fill" engaged, "flame" otherwise
    QString accessibleValue;  // "On" / "Off"
    bool operator==(const TurboButtonState&) const = default;
};

struct ForecastChipPresentation {
    struct Run {
        QString text;
        bool urgent = false;  // drawn in the threshold's heat colour
        bool figure = false;  // a changing number: its digits at one advance
        bool operator==(const Run&) const = default;
    };
    std::string symbol;
    std::vector<Run> runs;
    Theme::AdaptiveColor urgentColor;
    QString accessibleValue;
    QString text() const;
    bool operator==(const ForecastChipPresentation&) const = default;
};

namespace MainViewPresenter {

inline const QString kForecastAccessibleName = QStringLiteral("Thermal forecast");
inline const QString kTurbo = QStringLiteral("Turbo");
// The dimmest ground of the chip's urgent minute, which its heat colour is
// held to: the toolbar lies on the window's bare backdrop, 0.58 in luminance
// where the chip stands at the dimmest over every scene; a grey a little
// dimmer still.
inline constexpr Theme::Rgb kForecastDimmestLightGround{0.7804, 0.7804, 0.7804, 1};
// The palest ground of the urgent minute in the dark appearance: 0.12 in
// luminance where the chip stands at the palest over every scene (the winter
// sky); a grey a little paler still.
inline constexpr Theme::Rgb kForecastPalestDarkGround{0.3922, 0.3922, 0.3922, 1};

// "Fan control active" (green) with the SMC open and the helper connected;
// "Connecting…" (orange) with the SMC open and the helper in any other state;
// "Sensors unavailable" (orange) with the SMC closed.
SidebarFooterState sidebarFooter(bool smcAvailable, const SMCDriverActor::HelperState& helper);

// Always enabled: turbo that an alert rule engages during a dust cycle must
// be possible to end there.
TurboButtonState turboButton(bool hasFans, bool engaged);

// The chip: the trend's word, or "Rising · ~" the minutes (in the heat colour
// of the threshold when urgent) " min to " and the threshold, whole degrees in
// the display unit. Its value for assistive technologies says the same in words.
ForecastChipPresentation forecastChip(const ForecastChipState& chip, double overheatThreshold, bool fahrenheit);

SidebarFooterState sidebarFooter(const BrevantoEngine& engine);
TurboButtonState turboButton(const BrevantoEngine& engine);
ForecastChipPresentation forecastChip(const BrevantoEngine& engine);

}  // namespace MainViewPresenter

}  // namespace brevanto
