#pragma once
// Reads, on demand, which power source feeds the machine, the battery's
// electrical figures and whether the lid is closed. Stateless: every read asks
// the system anew and keeps no connection open.
//
// A read blocks on registry and power-source queries: callers on the main
// thread use readInBackground(), which runs it on the thread pool. No probe
// throws or logs; a missing answer becomes the neutral value (source unknown,
// 0 W, 0 Wh, not charging, lid open).
#include "BrevantoShared/PowerModel.h"
#include "Platform/PowerSources.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace brevanto {

class PowerStateObserver {
public:
    struct Reading {
        PowerTelemetry telemetry;  // isClamshell is always false here: the lid travels in `clamshell`
        bool clamshell = false;    // lid closed

        bool operator==(const Reading&) const = default;
    };

    struct BatteryElectrical {
        double watts = 0;
        bool charging = false;
        double wattHours = 0;

        bool operator==(const BatteryElectrical&) const = default;
    };

    // Reads through the process's power backend.
    PowerStateObserver() = default;
    // Reads through `services` (tests).
    explicit PowerStateObserver(std::shared_ptr<power::PowerServices> services) : services_(std::move(services)) {}

    // One reading; blocks.
    Reading read() const;
    // read() on the thread pool; the awaiting coroutine resumes on its own thread.
    QCoro::Task<Reading> readInBackground() const;

private:
    PowerSource providingSource(power::PowerServices& ps) const;
    BatteryElectrical batteryElectrical(power::PowerServices& ps) const;
    bool clamshellClosed(power::PowerServices& ps) const;
    std::shared_ptr<power::PowerServices> backend() const;

    std::shared_ptr<power::PowerServices> services_;  // none: the process's backend
};

}  // namespace brevanto
