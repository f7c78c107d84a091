// Custom modes and manual control. Selecting either only changes the
// engine's state; the fans follow at the control loop's next pass.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <algorithm>

namespace brevanto {

const CustomMode* BrevantoEngine::findActiveCustomMode() const {
    const std::optional<Uuid>& id = activeCustomModeID();
    if (!id) return nullptr;
    const std::vector<CustomMode>& modes = customModes();
    const auto found = std::find_if(modes.begin(), modes.end(), [&](const CustomMode& m) { return m.id() == *id; });
    return found != modes.end() ? &*found : nullptr;
}

std::optional<CustomMode> BrevantoEngine::activeCustomMode() const {
    if (const CustomMode* mode = findActiveCustomMode()) return *mode;
    return std::nullopt;
}

void BrevantoEngine::addCustomMode(const CustomMode& mode) {
    customModes.modify([&](std::vector<CustomMode>& modes) { modes.push_back(mode); });
}

void BrevantoEngine::updateCustomMode(const CustomMode& mode) {
    const std::vector<CustomMode>& modes = customModes();
    const auto found =
        std::find_if(modes.begin(), modes.end(), [&](const CustomMode& m) { return m.id() == mode.id(); });
    if (found == modes.end()) return;
    const auto position = found - modes.begin();
    customModes.modify([&](std::vector<CustomMode>& stored) { stored[static_cast<std::size_t>(position)] = mode; });
}

void BrevantoEngine::deleteCustomMode(const Uuid& id) {
    // Written also when nothing was removed.
    customModes.modify([&](std::vector<CustomMode>& modes) {
        std::erase_if(modes, [&](const CustomMode& m) { return m.id() == id; });
    });
    if (activeCustomModeID() == id) selectPreset(FanPreset::auto_);
}

void BrevantoEngine::selectCustomMode(const Uuid& id) {
    if (fans().empty()) return;
    const std::vector<CustomMode>& modes = customModes();
    if (std::none_of(modes.begin(), modes.end(), [&](const CustomMode& m) { return m.id() == id; })) return;
    if (activePreset()) activePreset.assign(std::nullopt);
    activeCustomModeID.assign(id);
    // The mode runs on the balanced curve; its speed and sensor are read on every pass.
    applyProfile(FanProfile::brevaStandard());
}

void BrevantoEngine::enterManualControl() {
    if (isManualControl() || fans().empty()) return;
    isTurboEngaged.assign(false);
    profileBeforeTurbo.assign(std::nullopt);
    if (presetBeforeTurbo()) presetBeforeTurbo.assign(std::nullopt);
    // A rule's boost no longer holds turbo: its later falling edge must not end
    // a turbo the user presses after taking the fans by hand.
    turboEngagedByAutoBoost.assign(false);
    autoBoostHolders.assign({});
    if (activePreset()) activePreset.assign(std::nullopt);
    activeCustomModeID.assign(std::nullopt);
    clearCooldownState();
    activeProfile.assign(std::nullopt);
    pipeline.assign(std::nullopt);
    deadbands.assign({});

    // Every fan is held at about its present speed. A fan whose reading failed
    // is held where the engine last sent it, else at its minimum.
    std::map<int, double> ramps = rampedTargets();
    std::map<int, double> seeds;
    for (const auto& [id, fan] : fans()) {
        if (fan.currentRPMValid) {
            ramps[id] = fan.currentRPM;
            seeds[id] = fan.currentRPM > 0 ? fan.currentRPM : fan.minRPM;
        } else {
            const auto last = ramps.find(id);
            const double held = last != ramps.end() ? last->second : fan.minRPM;
            ramps[id] = held;
            seeds[id] = held;
        }
    }
    rampedTargets.assign(std::move(ramps));
    manualFanTargets.assign(std::move(seeds));
}

void BrevantoEngine::setFanTarget(int fan, double rpm) {
    if (!isManualControl()) enterManualControl();
    if (!manualFanTargets().contains(fan)) return;
    manualFanTargets.modify([&](std::map<int, double>& targets) { targets[fan] = rpm; });
}

double BrevantoEngine::manualTarget(int fan) const {
    if (const auto manual = manualFanTargets().find(fan); manual != manualFanTargets().end()) return manual->second;
    if (const auto known = fans().find(fan); known != fans().end()) return known->second.currentRPM;
    return 0.0;
}

}  // namespace brevanto
