/*
 * Builds the session's backends in a fixed order: the simulated Mac with its IOKit, then the
 * observers, the system controls, the helper, the process table and the notification centre. A
 * single tearDown undoes all of them, both when construction throws and when the session is
 * destroyed. tearDown tests each member before uninstalling it, so a partly built session
 * uninstalls only what it installed. Every member is reset afterwards, so a second call does
 * nothing.
 */
#include "Simulated/SimulatedSession.h"

#include "Platform/IOKit.h"
#include "Simulated/SimulatedMac.h"
#include "Simulated/SimulatedNotificationCenter.h"
#include "Simulated/SimulatedProcessTable.h"
#include "Simulated/SimulatedSystemControls.h"
#include "Platform/SystemControls.h"

#include <utility>

namespace brevanto::sim {

SimulatedSession::SimulatedSession(SimulatedSessionOptions options) {
    // A throw from any step after some backends are installed lands in the catch, which uninstalls
    // those backends before rethrowing.
    try {
        std::shared_ptr<MonotonicClock> clock =
            options.clock ? std::move(options.clock) : std::make_shared<SystemContinuousClock>();
        machine_ = startSimulatedMac(std::move(clock), std::move(options.profile), std::move(options.machine));
        // The scenario is handed over by address from machine_, which outlives the observers:
        // tearDown drops the observers, and the destructor clears machine_ only after that.
        observers_ = installSimulatedObservers(machine_.mac, machine_.scenario ? &*machine_.scenario : nullptr);
        systemControls_ = SimulatedSystemControls::install(machine_.mac);
        helper_ = SimulatedHelper::startOn(machine_, std::move(options.registrationFile));
        helper_.install();
        processes_ = options.processes ? std::move(options.processes) : std::make_shared<SimulatedProcessTable>();
        installProcessInfoSource(processes_);
        notifications_ = options.notifications ? std::move(options.notifications)
                                               : std::make_shared<SimulatedNotificationCenter>();
        installNotificationCenter(notifications_);
    } catch (...) {
        tearDown();
        throw;
    }
}

SimulatedSession::~SimulatedSession() {
    // This is read before tearDown, and the fans' line is logged only when the machine was built.
    // tearDown leaves machine_.mac in place, so fanModes can still read it afterwards.
    const bool started = machine_.mac != nullptr;
    tearDown();
    if (started) logFanModesAtExit();
    // The machine itself goes last: nothing reaches it any more.
    machine_ = {};
}

void SimulatedSession::tearDown() {
    // The helper first: once its backends are uninstalled and it is dropped,
    // nothing can change a fan, and its daemon's thread has ended.
    if (helper_.daemon || helper_.xpc || helper_.serviceManagement) SimulatedHelper::uninstall();
    helper_ = {};
    if (observers_.hid || observers_.power || observers_.audio || observers_.workspace) SimulatedObservers::uninstall();
    observers_ = {};
    if (systemControls_) sysctl::installSystemControls(nullptr);
    systemControls_.reset();
    if (processes_) installProcessInfoSource(nullptr);
    processes_.reset();
    if (notifications_) installNotificationCenter(nullptr);
    notifications_.reset();
    if (machine_.iokit) iokit::installServices(nullptr);
    machine_.iokit.reset();
}

void SimulatedSession::logFanModesAtExit() const {
    Log::category("simulation").notice("simulated fans at exit: %{public}s", fanModes());
}

std::string SimulatedSession::fanModes() const {
    if (!machine_.mac || machine_.mac->fanCount() == 0) return "none";
    std::string text;
    for (int fan = 0; fan < machine_.mac->fanCount(); ++fan) {
        if (!text.empty()) text += ' ';
        text += "fan" + std::to_string(fan) + '=' + (machine_.mac->fan(fan).forced ? "forced" : "automatic");
    }
    return text;
}

}  // namespace brevanto::sim
