#pragma once
// Fixtures for the simulated Mac's tests: a small machine whose numbers are
// easy to reason about, and a user client opened on a simulated Mac.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BrevantoShared/SMCDataCodec.h"
#include "BrevantoShared/SMCParamStruct.h"
#include "Simulated/SimulatedIOKit.h"
#include "Simulated/SimulatedMac.h"
#include "Simulated/SimulatedStartup.h"
#include "Simulated/SimulationError.h"
#include "Support/TestSupport.h"

namespace brevanto::sim::test {

// One die, one fan (flt keys), an sp78 sensor, a 40-byte key, a key that
// refuses reads, a writable constant.
inline const char* kSmallMachine = R"({
  "name": "small",
  "sysctl": {"hw.perflevel0.physicalcpu": 2},
  "thermal": {
    "ambient": 20,
    "nodes": [{"id": "die", "capacity": 50, "conductance": 0.5, "airflowConductance": 1.5,
               "idleWatts": 5, "loadWatts": 40, "load": "cpu"}]
  },
  "fans": [{"index": 0, "minimum": 1000, "maximum": 5000, "automatic": {"node": "die", "curve": [[20, 1000], [80, 5000]]}}],
  "keys": [
    {"key": "#KEY", "type": "ui32", "size": 4, "source": "keyCount"},
    {"key": "FNum", "type": "ui8", "size": 1, "source": "fanCount"},
    {"key": "F0Ac", "type": "flt", "size": 4, "source": "fan", "fan": 0, "field": "current"},
    {"key": "F0Mn", "type": "flt", "size": 4, "source": "fan", "fan": 0, "field": "minimum"},
    {"key": "F0Mx", "type": "flt", "size": 4, "source": "fan", "fan": 0, "field": "maximum"},
    {"key": "F0Tg", "type": "flt", "size": 4, "source": "fan", "fan": 0, "field": "target", "writable": true},
    {"key": "F0Md", "type": "ui8", "size": 1, "source": "fan", "fan": 0, "field": "mode", "writable": true},
    {"key": "TC0P", "type": "sp78", "size": 2, "source": "thermal", "node": "die"},
    {"key": "Tp01", "type": "flt", "size": 4, "source": "thermal", "node": "die", "offset": 1.5},
    {"key": "PSTR", "type": "flt", "size": 4, "source": "power"},
    {"key": "RVBF", "type": "ch8*", "size": 40, "source": "constant",
     "bytes": "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728"},
    {"key": "TZ0R", "type": "flt", "size": 4, "source": "thermal", "node": "die", "readable": false},
    {"key": "Ftst", "type": "ui8", "size": 1, "source": "constant", "value": 0, "writable": true}
  ]
})";

inline MachineProfile smallMachine() { return MachineProfile::fromText(kSmallMachine, "profile small"); }

// A profile shipped with the program (built into it).
inline MachineProfile shippedProfile(const std::string& name) { return loadProfile(name); }

// A simulated Mac on a manual clock with its IOKit backend (not installed).
struct Rig {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<SimulatedMac> mac;
    std::shared_ptr<SimulatedIOKit> iokit;

    explicit Rig(MachineProfile profile, const Scenario* scenario = nullptr, SimulatedMacOptions options = {})
        : mac(std::make_shared<SimulatedMac>(std::move(profile), clock, scenario, std::move(options))),
          iokit(std::make_shared<SimulatedIOKit>(mac)) {}

    // Looks up and opens the service as the SMC transport does; 0 when refused.
    iokit::io_connect_t open() {
        const iokit::io_service_t service = iokit->getMatchingService("AppleSMC");
        if (service == 0) return 0;
        iokit::io_connect_t c = 0;
        const auto kr = iokit->serviceOpen(service, 0, &c);
        iokit->objectRelease(service);
        return kr == iokit::kIOReturnSuccess ? c : 0;
    }

    // One structured call; the kernel return and the answer record.
    std::pair<iokit::kern_return_t, SMCParamStruct> call(iokit::io_connect_t c, const SMCParamStruct& request) {
        SMCParamStruct answer;
        std::size_t size = sizeof answer;
        const auto kr =
            iokit->connectCallStructMethod(c, iokit::kSMCUserClientSelector, &request, sizeof request, &answer, &size);
        return {kr, answer};
    }
};

inline SMCParamStruct request(SMCCommand command, const std::string& key = {}, std::uint32_t size = 0) {
    SMCParamStruct r;
    if (!key.empty()) r.key = FourCC::code(key);
    r.keyInfo.dataSize = size;
    r.setCommand(command);
    return r;
}

}  // namespace brevanto::sim::test
