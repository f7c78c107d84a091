// Machine profiles of the simulated Mac: any text is a profile or a
// SimulationError that names the file. A profile that loads builds its
// machine and every section the simulated Mac reads, runs for a second,
// and answers a read of each of its keys through the SMC user client as the
// application's client would: with a result code, never an escaping error.
#include <memory>

#include "BrevantoShared/SMCParamStruct.h"
#include "FuzzSupport.h"
#include "Platform/Foundation/Clock.h"
#include "Simulated/MachineProfile.h"
#include "Simulated/SimulatedIOKit.h"
#include "Simulated/SimulatedMac.h"
#include "Simulated/SimulatedStartup.h"
#include "Simulated/SimulationError.h"

using namespace brevanto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<sim::MachineProfile> profile;
    try {
        profile = sim::MachineProfile::fromText(fuzz::text(data, size), "machine profile fuzz.json");
        sim::checkAllSections(*profile, nullptr);
    } catch (const sim::SimulationError& error) {
        FUZZ_CHECK(std::string_view(error.what()).starts_with("machine profile fuzz.json"));
        return 0;
    }
    auto clock = std::make_shared<ManualClock>();
    auto mac = std::make_shared<sim::SimulatedMac>(std::move(*profile), clock);
    sim::SimulatedIOKit iokit(mac);
    mac->advanceSeconds(1);

    const auto service = iokit.getMatchingService("AppleSMC");
    iokit::io_connect_t connection = 0;
    FUZZ_CHECK(iokit.serviceOpen(service, 0, &connection) == iokit::kIOReturnSuccess);
    for (const auto& key : mac->profile().keys) {
        SMCParamStruct request{};
        request.key = key.code;
        request.keyInfo.dataSize = key.size;
        request.setCommand(SMCCommand::readBytes);
        SMCParamStruct answer{};
        std::size_t answerSize = sizeof answer;
        FUZZ_CHECK(iokit.connectCallStructMethod(connection, iokit::kSMCUserClientSelector, &request, sizeof request,
                                                 &answer, &answerSize) == iokit::kIOReturnSuccess);
    }
    iokit.serviceClose(connection);
    return 0;
}
