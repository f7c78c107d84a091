#pragma once
// The simulated Mac for one run of the desktop program or the terminal view.
#include "Platform/Foundation/Log.h"

#include <QDBusConnection>

#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "BrevantoApp/Engine/OrderlyQuit.h"
#include "Platform/Linux/DBusNotificationCenter.h"
#include "Platform/Linux/ProcfsProcessInfoSource.h"
#include "Simulated/SimulatedSession.h"
#include "Simulated/SimulationError.h"

namespace brevanto::tools {

// The session with this host's process table and, on a session bus, the
// desktop's notifications; none when the machine cannot start, the reason
// printed for the user.
inline std::unique_ptr<sim::SimulatedSession> startSimulatedSession(const std::optional<std::string>& profile) {
    try {
        sim::SimulatedSessionOptions simulation;
        simulation.profile = profile;
        simulation.processes = std::make_shared<ProcfsProcessInfoSource>();
        if (QDBusConnection::sessionBus().isConnected()) {
            simulation.notifications = std::make_shared<DBusNotificationCenter>();
        }
        return std::make_unique<sim::SimulatedSession>(std::move(simulation));
    } catch (const sim::SimulationError& e) {
        std::cerr << "brevanto: " << e.what() << "\n";
    } catch (const std::exception& e) {
        // Every reader reports its own errors; this is the last guard, so the
        // program still ends with a message and an error status, not an abort.
        std::cerr << "brevanto: the simulated Mac could not start: " << e.what() << "\n";
    }
    return nullptr;
}

// A program's last step, once its engine and driver are gone
// (releaseEngineThenDriver): the session goes, its last log line saying how
// the fans were left, then `report` prints what the program prints at its
// end. When work on the thread pool outlived the quit's bound, that work may
// still read the session's backends: the same line is logged with the
// session in place, and after `report` the program ends at once with
// `exitCode` (endWithoutWaitingForThePool).
inline void endSession(std::unique_ptr<sim::SimulatedSession>& session, int exitCode,
                       const std::function<void()>& report) {
    if (workLeftOnThePool()) {
        session->logFanModesAtExit();
        report();
        endWithoutWaitingForThePool(exitCode);
    }
    session.reset();
    report();
}

}  // namespace brevanto::tools
