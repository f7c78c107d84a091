// Linked into copies of the desktop program and the terminal view for their
// end-to-end tests: every save of the thermal almanac, once it holds the file,
// hangs as on a disk that stopped answering, after saying so on standard error.
// A later save (the one at termination) waits for it, as for any save under way.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "BrevantoApp/Engine/ThermalAlmanac.h"

namespace {

const bool savesHang = [] {
    using brevanto::ThermalAlmanacStore::SaveStep;
    brevanto::ThermalAlmanacStore::setSaveHookForTesting([](SaveStep step, std::uint64_t) {
        if (step != SaveStep::checked) return;
        std::fputs("test program: the almanac save hangs\n", stderr);
        std::fflush(stderr);
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    });
    return true;
}();

}  // namespace
