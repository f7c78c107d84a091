// Raw requests to the simulated SMC through its user client, as any program
// on the machine could send them: any selector, any input and output sizes,
// any bytes in the record, with time passing between calls. Every answer is a
// kernel return and, for a well-formed call, an 80-byte record.
#include <algorithm>
#include <memory>
#include <vector>

#include "BrevantoShared/SMCParamStruct.h"
#include "FuzzSupport.h"
#include "Platform/Foundation/Clock.h"
#include "Simulated/SimulatedIOKit.h"
#include "Simulated/SimulatedMac.h"
#include "Simulated/SimulatedStartup.h"

using namespace brevanto;

namespace {

struct Machine {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<sim::SimulatedMac> mac;
    std::shared_ptr<sim::SimulatedIOKit> iokit;
    iokit::io_service_t service = 0;

    explicit Machine(const char* profile)
        : mac(std::make_shared<sim::SimulatedMac>(sim::loadProfile(profile), clock)),
          iokit(std::make_shared<sim::SimulatedIOKit>(mac)),
          service(iokit->getMatchingService("AppleSMC")) {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Machine laptop("laptop-two-fans");
    static Machine desktop("intel-desktop");
    if (size < 1) return 0;
    Machine& m = data[0] & 1 ? desktop : laptop;
    iokit::io_connect_t connection = 0;
    if (m.iokit->serviceOpen(m.service, 0, &connection) != iokit::kIOReturnSuccess) return 0;

    // Calls of [selector, input size, output size, time step, input bytes...].
    std::size_t at = 1;
    while (at + 4 <= size) {
        const std::uint32_t selectors[] = {iokit::kSMCUserClientSelector, 0, 1, 3, 5, 0xFFFFFFFF};
        const std::uint32_t selector = selectors[data[at] % 6];
        const std::size_t inputSize = data[at + 1] % 97;
        std::size_t outputSize = data[at + 2] % 97;
        const int milliseconds = data[at + 3] * 8;
        at += 4;
        std::vector<std::uint8_t> input(inputSize, 0);
        const std::size_t available = std::min(inputSize, size - at);
        std::copy_n(data + at, available, input.begin());
        at += available;
        std::vector<std::uint8_t> output(outputSize + 1, 0xA5);
        const std::size_t outputCapacity = outputSize;
        const auto kr = m.iokit->connectCallStructMethod(connection, selector, input.data(), inputSize, output.data(),
                                                         &outputSize);
        FUZZ_CHECK(outputSize <= outputCapacity);
        FUZZ_CHECK(output[outputCapacity] == 0xA5);  // nothing written past the caller's buffer
        if (kr == iokit::kIOReturnSuccess) FUZZ_CHECK(outputSize == sizeof(SMCParamStruct));
        m.clock->advance(std::chrono::milliseconds(milliseconds));
    }
    m.iokit->serviceClose(connection);
    return 0;
}
