// A run's simulated Mac: every backend installed while the session lives,
// none left behind (and the helper daemon ended) when it goes, and the last
// log line naming each fan's mode.
#include "Platform/Foundation/Log.h"

#include "Platform/CoreAudio.h"
#include "Platform/HIDEventSystem.h"
#include "Platform/PowerSources.h"
#include "Platform/ServiceManagement.h"
#include "Simulated/SimTestSupport.h"
#include "Simulated/SimulatedNotificationCenter.h"
#include "Simulated/SimulatedProcessTable.h"
#include "Simulated/SimulatedSession.h"
#include "Simulated/SimulatedSystemControls.h"
#include "Platform/SystemControls.h"
#include "Platform/Workspace.h"
#include "Platform/XPC.h"

namespace brevanto::sim::test {
namespace {

using brevanto::test::ScopedEnv;

SimulatedSessionOptions quietOptions() {
    SimulatedSessionOptions options;
    // A manual clock keeps the session's simulated time still unless a test advances it, and the
    // registration file is left unset.
    options.clock = std::make_shared<ManualClock>();
    options.registrationFile = std::nullopt;
    return options;
}

TEST(SimulatedSession, InstallsEveryBackendWhileItLivesAndLeavesNoneBehind) {
    // The helper-outdated scenario is chosen through the environment, and the daemon's 0.3 s
    // latency checked below comes from it.
    ScopedEnv scenario(kScenarioVariable, "helper-outdated");
    ScopedLogCapture log;
    auto processes = std::make_shared<SimulatedProcessTable>();
    // Weak pointers taken inside the scope let the test prove, once it closes, that only the
    // session kept the daemon and the machine alive.
    std::weak_ptr<SimulatedHelperDaemon> daemon;
    std::weak_ptr<SimulatedMac> mac;
    {
        SimulatedSessionOptions options = quietOptions();
        options.processes = processes;
        SimulatedSession session(std::move(options));
        daemon = session.helper().daemon;
        mac = session.machine().mac;
        EXPECT_EQ(session.helper().daemon->faults().latencySeconds, 0.3) << "the scenario's helper runs";
        // While the session lives, each global backend accessor returns the session's own object.
        EXPECT_EQ(xpc::services(), session.helper().xpc);
        EXPECT_EQ(servicemanagement::backend(), session.helper().serviceManagement);
        EXPECT_EQ(hid::eventSystem(), session.observers().hid);
        EXPECT_EQ(power::powerServices(), session.observers().power);
        EXPECT_EQ(coreaudio::audioObjects(), session.observers().audio);
        EXPECT_EQ(workspace::sharedWorkspace(), session.observers().workspace);
        EXPECT_NE(std::dynamic_pointer_cast<SimulatedSystemControls>(sysctl::systemControls()), nullptr);
        EXPECT_EQ(processInfoSource(), processes) << "the caller's process table";
        EXPECT_NE(std::dynamic_pointer_cast<SimulatedNotificationCenter>(currentNotificationCenter()), nullptr);
        EXPECT_NE(dynamic_cast<SimulatedIOKit*>(&iokit::services()), nullptr);

        ASSERT_TRUE(session.mac().setFanForced(1, 3000).ok());
        // Fan modes are listed in index order as fanN=mode, separated by spaces.
        EXPECT_EQ(session.fanModes(), "fan0=automatic fan1=forced");
    }
    EXPECT_TRUE(daemon.expired()) << "the daemon ends with the session, not after main() returns";
    EXPECT_TRUE(mac.expired());
    // After the session, no simulated backend is left installed, and the HID accessor still
    // returns a non-null event system.
    EXPECT_EQ(std::dynamic_pointer_cast<SimulatedXPCServices>(xpc::services()), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<SimulatedServiceManagement>(servicemanagement::backend()), nullptr);
    EXPECT_NE(hid::eventSystem(), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<SimulatedSystemControls>(sysctl::systemControls()), nullptr);
    EXPECT_NE(processInfoSource(), processes);
    EXPECT_EQ(std::dynamic_pointer_cast<SimulatedNotificationCenter>(currentNotificationCenter()), nullptr);
    EXPECT_EQ(dynamic_cast<SimulatedIOKit*>(&iokit::services()), nullptr);

    // The last log line names each fan's mode as it was when the session ended.
    const std::vector<std::string> messages = log.sink().messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "simulated fans at exit: fan0=automatic fan1=forced");
}

TEST(SimulatedSession, AMachineWithoutFansSaysSo) {
    // Unsetting the scenario variable runs the fanless profile with no scenario, and its last log
    // line reports no fans.
    ScopedEnv noScenario(kScenarioVariable, nullptr);
    ScopedLogCapture log;
    {
        SimulatedSessionOptions options = quietOptions();
        options.profile = "laptop-fanless";
        SimulatedSession session(std::move(options));
    }
    EXPECT_EQ(log.sink().messages().back(), "simulated fans at exit: none");
}

}  // namespace
}  // namespace brevanto::sim::test
