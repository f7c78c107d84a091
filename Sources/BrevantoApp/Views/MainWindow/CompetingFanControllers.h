#pragma once
// Other makers' fan utilities that may hold the SMC while it cannot be
// opened, and the main window's watch for them.
//
// The table is fixed and ordered by preference; a running application is
// matched by its bundle identifier exactly (case-sensitive), and the first
// row found wins whatever the order the applications run in. The names are
// the table's own plain text, never taken from the running application.
//
// The monitor keeps the name of the one found (none when none runs):
//   - once when started (the window content appears),
//   - once whenever the engine's SMC availability changes, either way,
//   - and every 5 s (on the continuous clock) while the SMC stays unavailable.
// When the SMC is available nothing runs between those triggers. Stopping it
// (the content going away) ends the re-checks.
#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Platform/Concurrency/Cancellation.h"
#include "Platform/Foundation/Clock.h"

namespace brevanto {

class BrevantoEngine;

struct CompetingFanController {
    std::string_view bundleIdentifier;
    std::string_view displayName;
};

inline constexpr std::array<CompetingFanController, 4> knownCompetingFanControllers{{
    {"com.crystalidea.macsfancontrol", "Macs Fan Control"},
    {"com.tunabellysoftware.TGPro", "TG Pro"},
    {"com.bjango.istatmenus6", "iStat Menus"},
    {"com.bjango.istatmenus", "iStat Menus"},
}};

// The display name of the first table row whose identifier is in the set.
std::optional<std::string_view> competingFanControllerName(const std::set<std::string>& runningBundleIDs);

class CompetingFanControllerMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr Duration recheckInterval = std::chrono::seconds(5);

    // Over the engine, which must outlive the monitor; the re-checks sleep on
    // `clock` (none: the engine's continuous clock).
    explicit CompetingFanControllerMonitor(BrevantoEngine& engine, std::shared_ptr<MonotonicClock> clock = nullptr,
                                           QObject* parent = nullptr);
    ~CompetingFanControllerMonitor() override;

    // The window content appeared: one check now, then the re-checks follow the SMC.
    void start();
    // The window content went away: no more checks.
    void stop();
    bool isStarted() const { return started_; }
    // Whether the 5-second re-check runs now.
    bool isRechecking() const { return rechecking_; }

    const std::optional<QString>& name() const { return name_; }
    // One check now: the running applications against the table.
    void refresh();

signals:
    void nameChanged();

private:
    void restartRecheck();

    BrevantoEngine& engine_;
    std::shared_ptr<MonotonicClock> clock_;
    std::optional<QString> name_;
    std::optional<CancellationToken> recheck_;
    bool started_ = false;
    bool rechecking_ = false;
};

}  // namespace brevanto
