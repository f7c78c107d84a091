// Scenarios of the simulated Mac: any text is a scenario or a SimulationError
// that names the file. A scenario that loads has every section checked, as at
// start-up, and when it names a built-in profile its machine is built and run
// for a few seconds of its script.
#include <map>
#include <memory>

#include "FuzzSupport.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Simulated/Scenario.h"
#include "Simulated/SimulatedMac.h"
#include "Simulated/SimulatedStartup.h"
#include "Simulated/SimulationError.h"

using namespace brevanto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScopedLogCapture quiet;  // scenario events are logged as they happen
    static const std::map<std::string, sim::MachineProfile> profiles = [] {
        std::map<std::string, sim::MachineProfile> all;
        for (const auto& name : sim::profileNames()) all.emplace(name, sim::loadProfile(name));
        return all;
    }();
    quiet.sink().clear();
    try {
        const auto scenario = sim::Scenario::fromText(fuzz::text(data, size), "scenario fuzz.json");
        const auto profile = profiles.find(scenario.profile);
        if (profile == profiles.end()) return 0;
        sim::checkAllSections(profile->second, &scenario);
        auto mac = std::make_shared<sim::SimulatedMac>(profile->second, std::make_shared<ManualClock>(), &scenario);
        mac->advanceSeconds(5);
        (void)mac->cpuLoad();
    } catch (const sim::SimulationError& error) {
        FUZZ_CHECK(std::string_view(error.what()).starts_with("scenario fuzz.json"));
    }
    return 0;
}
