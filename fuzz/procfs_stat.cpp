// One line of /proc/<pid>/stat, an executable link's text and the name repair:
// a line parses into its fields or into nothing; repaired text is valid UTF-8
// (repairing it again changes nothing).
#include "FuzzSupport.h"
#include "Platform/Linux/ProcfsProcessInfoSource.h"
#include "Platform/ProcessInfoSource.h"

using namespace brevanto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto line = fuzz::text(data, size);
    if (const auto stat = ProcfsProcessInfoSource::parseStatLine(line)) {
        FUZZ_CHECK(stat->comm.size() < line.size());
        (void)ProcfsProcessInfoSource::ticksToNanoseconds(stat->userTicks, 100);
        (void)ProcfsProcessInfoSource::ticksToNanoseconds(stat->systemTicks, 1);
    }
    FUZZ_CHECK(ProcfsProcessInfoSource::executablePath(line).size() <= line.size());
    const std::string repaired = repairedUtf8(line);
    FUZZ_CHECK(repairedUtf8(repaired) == repaired);
    return 0;
}
