#pragma once
// The simulated Mac's facilities outside the SMC: HID temperature services,
// power sources and the power registry, audio input and the workspace, built
// for one simulated machine and its scenario, and installed as the process's
// backends for those interfaces.
#include <memory>

#include "Simulated/SimulatedAudio.h"
#include "Simulated/SimulatedHID.h"
#include "Simulated/SimulatedPower.h"
#include "Simulated/SimulatedWorkspace.h"

namespace brevanto::sim {

class SimulatedMac;
struct Scenario;

struct SimulatedObservers {
    std::shared_ptr<SimulatedHID> hid;
    std::shared_ptr<SimulatedPower> power;
    std::shared_ptr<SimulatedAudio> audio;
    std::shared_ptr<SimulatedWorkspace> workspace;

    // Reads the profile's "hid" and "battery" sections and the scenario's
    // "hid", "power", "audio" and "workspace" sections. SimulationError for a
    // bad section.
    static SimulatedObservers make(const std::shared_ptr<SimulatedMac>& mac, const Scenario* scenario = nullptr);
    // Makes this set the process's HID, power, audio and workspace backends.
    void install() const;
    // Leaves the process with no HID, power, audio or workspace backend.
    static void uninstall();
};

// Builds the set for `mac` and installs it.
SimulatedObservers installSimulatedObservers(const std::shared_ptr<SimulatedMac>& mac,
                                             const Scenario* scenario = nullptr);

}  // namespace brevanto::sim
