// The menu-bar label: what the status item shows, built from the engine's
// state and published only when some part of it changed.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <cmath>

#include "BrevantoApp/Engine/MenuBarItemRenderer.h"
#include "BrevantoShared/TemperatureFormat.h"
#include "Platform/Foundation/Format.h"

namespace brevanto {

void BrevantoEngine::publishMenuBarLabelState() {
    MenuBarLabelState state;
    // Without the SMC no reading is live, the cached hottest sensor included.
    const std::optional<SMCSensor>& hottest = cachedMenuBarHottestSensor();
    if (smcAvailable() && hottest && hottest->currentTemp > 0) {
        state.hottestSensorText = MenuBarItemRenderer::shortSensorName(hottest->name) + " " +
                                  TemperatureFormat::display(hottest->currentTemp, useFahrenheit(),
                                                             preciseTemperatures());
    }
    state.readout = menuBarReadout();
    state.temperatureText = menuBarTemperatureText();
    state.fanText = menuBarFanText();
    state.spinTier = menuBarSpinTier(menuBarFanFraction());
    state.animated = menuBarIconAnimated();
    menuBarLabelModel_.update(state);
}

std::string BrevantoEngine::menuBarTemperatureText() const {
    if (!smcAvailable() || !(displayedTemperature() > 0)) return "--";
    return TemperatureFormat::display(displayedTemperature(), useFahrenheit(), preciseTemperatures());
}

std::string BrevantoEngine::menuBarFanText() const {
    if (!smcAvailable()) return "--";
    std::optional<double> fastest;
    for (const auto& [id, fan] : fans()) {
        // A speed that is no number, or infinite, is no reading.
        if (!std::isfinite(fan.currentRPM)) continue;
        if (!fastest || fan.currentRPM > *fastest) fastest = fan.currentRPM;
    }
    if (!fastest) return "--";
    return Format::integer(Format::saturatingInt64(std::trunc(*fastest)));
}

}  // namespace brevanto
