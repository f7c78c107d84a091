/*
 * Builds the four simulated backends (HID, power, audio, workspace) for one SimulatedMac. Each
 * backend is handed its own section of the scenario document, or null, together with the
 * scenario's origin for error messages. install makes the set the process-wide backends, and
 * uninstall clears all four.
 */
#include "Simulated/SimulatedObservers.h"

#include "Simulated/Scenario.h"
#include "Simulated/SimulatedMac.h"

namespace brevanto::sim {
namespace {

// Null when there is no scenario, when its document is not a JSON object, or when it has no member
// named `key`; the backend then receives no scenario section.
const nlohmann::json* section(const Scenario* scenario, const char* key) {
    if (!scenario || !scenario->document.is_object()) return nullptr;
    const auto it = scenario->document.find(key);
    return it == scenario->document.end() ? nullptr : &*it;
}

}  // namespace

SimulatedObservers SimulatedObservers::make(const std::shared_ptr<SimulatedMac>& mac, const Scenario* scenario) {
    // Without a scenario, the origin given to the backends is the plain word "scenario".
    const std::string origin = scenario ? scenario->origin : std::string("scenario");
    SimulatedObservers set;
    set.hid = SimulatedHID::make(mac, section(scenario, "hid"), origin);
    set.power = std::make_shared<SimulatedPower>(mac, section(scenario, "power"), origin);
    set.audio = std::make_shared<SimulatedAudio>(mac, section(scenario, "audio"), origin);
    set.workspace = SimulatedWorkspace::make(mac, section(scenario, "workspace"), origin);
    return set;
}

void SimulatedObservers::install() const {
    hid::installEventSystem(hid);
    power::installPowerServices(power);
    coreaudio::installAudioObjects(audio);
    workspace::installWorkspace(workspace);
}

// Static: it clears the process-wide backends no matter which set installed them.
void SimulatedObservers::uninstall() {
    hid::installEventSystem(nullptr);
    power::installPowerServices(nullptr);
    coreaudio::installAudioObjects(nullptr);
    workspace::installWorkspace(nullptr);
}

SimulatedObservers installSimulatedObservers(const std::shared_ptr<SimulatedMac>& mac, const Scenario* scenario) {
    SimulatedObservers set = SimulatedObservers::make(mac, scenario);
    set.install();
    return set;
}

}  // namespace brevanto::sim
