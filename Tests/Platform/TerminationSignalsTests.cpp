// Termination signals blocked on the main thread reach the event loop as
// events, each one, a second one included.
#include "Platform/TerminationSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "Support/RuntimeTestSupport.h"

namespace brevanto {
namespace {

TEST(TerminationSignalsTest, BlockedSignalsArriveAsEventsOfTheMainLoop) {
    blockTerminationSignals();
    std::vector<int> received;
    {
        TerminationSignalSource source;
        ASSERT_TRUE(source.isValid());
        QObject::connect(&source, &TerminationSignalSource::received, [&](int signal) { received.push_back(signal); });
        // Directed at this thread, which blocks them: they wait for the signalfd.
        ::raise(SIGTERM);
        EXPECT_TRUE(test::pumpUntil([&] { return received.size() == 1; }));
        ::raise(SIGINT);
        EXPECT_TRUE(test::pumpUntil([&] { return received.size() == 2; }));
    }
    unblockTerminationSignals();
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
}

}  // namespace
}  // namespace brevanto
