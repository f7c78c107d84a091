/*
 * Matches the running applications' bundle identifiers against the fixed table and keeps the first
 * match's name on a monitor, which emits nameChanged only when that name actually differs. Once
 * started, the monitor checks again and restarts its re-check run on every SMC availability
 * change. The re-check coroutine loops on sleep and refresh only if the SMC was unavailable when
 * it began. Each restart cancels the previous run's token, and stop cancels it for good.
 */
#include "BrevantoApp/Views/MainWindow/CompetingFanControllers.h"

#include <QPointer>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "Platform/Concurrency/Tasks.h"
#include "Platform/Workspace.h"

namespace brevanto {

std::optional<std::string_view> competingFanControllerName(const std::set<std::string>& runningBundleIDs) {
    // The loop walks the table, not the set, so table order alone decides which name wins when
    // several run.
    for (const CompetingFanController& row : knownCompetingFanControllers) {
        if (runningBundleIDs.contains(std::string(row.bundleIdentifier))) return row.displayName;
    }
    return std::nullopt;
}

CompetingFanControllerMonitor::CompetingFanControllerMonitor(BrevantoEngine& engine,
                                                             std::shared_ptr<MonotonicClock> clock, QObject* parent)
    : QObject(parent), engine_(engine), clock_(clock ? std::move(clock) : engine.continuousClock()) {
    // Changes before start or after stop are ignored, so nothing runs while the content is away.
    engine_.smcAvailable.onChange(this, [this] {
        if (!started_) return;
        refresh();
        restartRecheck();
    });
}

CompetingFanControllerMonitor::~CompetingFanControllerMonitor() { stop(); }

void CompetingFanControllerMonitor::start() {
    if (started_) return;
    started_ = true;
    refresh();
    restartRecheck();
}

void CompetingFanControllerMonitor::stop() {
    started_ = false;
    rechecking_ = false;
    if (recheck_) recheck_->cancel();
    recheck_.reset();
}

void CompetingFanControllerMonitor::refresh() {
    std::set<std::string> running;
    for (const workspace::RunningApplication& application : workspace::sharedWorkspace()->runningApplications()) {
        if (application.bundleIdentifier) running.insert(*application.bundleIdentifier);
    }
    std::optional<QString> name;
    if (const auto found = competingFanControllerName(running)) {
        name = QString::fromUtf8(found->data(), qsizetype(found->size()));
    }
    // Two empty optionals compare equal, so "still none found" emits nothing.
    if (name == name_) return;
    name_ = std::move(name);
    emit nameChanged();
}

void CompetingFanControllerMonitor::restartRecheck() {
    if (recheck_) recheck_->cancel();
    // Each run gets its own token; the cancelled one still held by an older coroutine ends that
    // run at its next wake.
    recheck_ = CancellationToken();
    rechecking_ = false;
    // The run reads the SMC state once as it starts; only cancellation ends it.
    spawn(this, [self = QPointer<CompetingFanControllerMonitor>(this), clock = clock_,
                 token = *recheck_]() -> QCoro::Task<void> {
        // With the SMC available at the start, the run ends at once and rechecking_ stays false
        // until the next availability change restarts it.
        if (!self || token.isCancelled() || self->engine_.smcAvailable()) co_return;
        self->rechecking_ = true;
        while (true) {
            auto sleeping = sleepFor(recheckInterval, *clock, token);
            const bool slept = co_await std::move(sleeping);
            if (!self) co_return;
            if (!slept || token.isCancelled()) break;
            self->refresh();
        }
        // Only the current run clears the flag; a stale run finishing after a restart leaves the
        // newer run's flag alone.
        if (self->recheck_ == token) self->rechecking_ = false;
    });
}

}  // namespace brevanto
