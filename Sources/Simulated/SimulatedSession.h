#pragma once
// One run of the application on the simulated Mac, from start-up to exit: the
// machine the environment asks for (see SimulatedStartup.h) with its IOKit,
// HID, power, audio, workspace and system-control backends, its privileged
// helper daemon with the XPC and service-management backends, a process table
// and a notification centre, all installed as the process's backends while
// the session lives.
//
// When the session goes, every backend it installed is uninstalled and
// dropped — the helper daemon's thread ends there, not in a static destructor
// after main() returns — and the last line logged states each simulated fan's
// mode ("simulated fans at exit: fan0=automatic fan1=automatic"), so anyone
// can see from outside whether the fans were handed back.
//
// Whatever talks to the backends (the engine, the driver) goes first: a
// program declares the session before them, or releases them before it.
//
// Log.h comes first: it has a member named like Qt's `emit` keyword macro.
#include "Platform/Foundation/Log.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Clock.h"
#include "Platform/ProcessInfoSource.h"
#include "Simulated/SimulatedHelperDaemon.h"
#include "Simulated/SimulatedObservers.h"
#include "Simulated/SimulatedServiceManagement.h"
#include "Simulated/SimulatedStartup.h"
#include "Platform/UserNotificationCenter.h"

namespace brevanto::sim {

class SimulatedSystemControls;

struct SimulatedSessionOptions {
    // The machine's and its helper's clock; none: the system's continuous clock.
    std::shared_ptr<MonotonicClock> clock;
    // The machine profile asked for (a scenario names its own); none: the default.
    std::optional<std::string> profile;
    SimulatedMacOptions machine;
    // Where the helper's registration is kept; none keeps it in memory only.
    std::optional<std::filesystem::path> registrationFile = SimulatedServiceManagement::defaultStateFile();
    // The process table and notification centre to install (this host's, for
    // a program); none: an empty simulated process table, a simulated centre.
    std::shared_ptr<ProcessInfoSource> processes;
    std::shared_ptr<UserNotificationCenter> notifications;
};

class SimulatedSession {
public:
    // Builds and installs everything above. Throws SimulationError with a
    // message fit for a person (a bad scenario or profile); nothing stays
    // installed then.
    explicit SimulatedSession(SimulatedSessionOptions options = {});
    // Uninstalls and drops every backend the session installed, then logs the
    // fans' modes.
    ~SimulatedSession();

    SimulatedSession(const SimulatedSession&) = delete;
    SimulatedSession& operator=(const SimulatedSession&) = delete;

    const SimulatedMacStart& machine() const { return machine_; }
    SimulatedMac& mac() const { return *machine_.mac; }
    const SimulatedHelper& helper() const { return helper_; }
    const SimulatedObservers& observers() const { return observers_; }

    // Each fan's mode, "fan0=automatic fan1=forced"; "none" without fans.
    std::string fanModes() const;
    // Logs the line the session's end logs, for a program that ends without
    // letting the session go (see OrderlyQuit.h).
    void logFanModesAtExit() const;

private:
    // Uninstalls and drops everything; idempotent.
    void tearDown();

    SimulatedMacStart machine_;
    SimulatedObservers observers_;
    std::shared_ptr<SimulatedSystemControls> systemControls_;
    SimulatedHelper helper_;
    std::shared_ptr<ProcessInfoSource> processes_;
    std::shared_ptr<UserNotificationCenter> notifications_;
};

}  // namespace brevanto::sim
