#pragma once
// The simulated Mac for one run of the desktop program or the terminal view.
#include "Platform/Foundation/Log.h"

#include <QDBusConnection>

#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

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

}  // namespace brevanto::tools
