// A watched setting: a write on the main thread is heard at once, one from
// another thread on the next turn of the main loop, and a watcher that is gone
// hears nothing (nor crashes) when a late write comes.
#include "Platform/UserDefaultsWatcher.h"

#include <gtest/gtest.h>

#include <thread>

#include "Support/RuntimeTestSupport.h"

namespace brevanto {
namespace {

TEST(UserDefaultsWatcherTest, MainThreadWritesAtOnceOtherThreadsOnTheNextTurn) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    UserDefaultsWatcher watcher(defaults, "selectedSection");
    int changes = 0;
    QObject::connect(&watcher, &UserDefaultsWatcher::changed, [&] { ++changes; });

    defaults->setString("selectedSection", "sensors");
    EXPECT_EQ(changes, 1);
    defaults->setString("other", "x");
    EXPECT_EQ(changes, 1);

    std::thread writer([&] { defaults->setString("selectedSection", "power"); });
    writer.join();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(test::pumpUntil([&] { return changes == 2; }));

    auto gone = std::make_unique<UserDefaultsWatcher>(defaults, "selectedSection");
    int goneChanges = 0;
    QObject::connect(gone.get(), &UserDefaultsWatcher::changed, [&] { ++goneChanges; });
    std::thread late([&] { defaults->setString("selectedSection", "modes"); });
    late.join();
    gone.reset();
    test::pumpBriefly();
    EXPECT_EQ(goneChanges, 0);
}

}  // namespace
}  // namespace brevanto
