// Fan writes: every target ramped at the spool rate and sent through the
// driver, failures turned into the last-error text; the hand-back to
// automatic control; the manual tick.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <QPointer>

#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "BrevantoApp/Engine/FailureTexts.h"
#include "Platform/Foundation/Log.h"

namespace brevanto {

namespace {

bool isTimeOut(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const SMCDriverActor::DriverError& e) {
        return e.kind() == SMCDriverActor::DriverError::Kind::timedOut;
    } catch (...) {
    }
    return false;
}

// A text this path set; texts of other origins (an export failure) stay.
bool isWriteOrRestoreFailure(const std::optional<std::string>& text) {
    return text && (text->starts_with("write failed") || text->starts_with("restore failed"));
}

}  // namespace

double BrevantoEngine::rampedTarget(int fan, double desired) {
    const double rate = spoolRate() >= spoolRateInstant ? std::numeric_limits<double>::infinity() : spoolRate();
    const SlewLimiter limiter(rate);
    double step = desired;
    if (limiter.isLimited()) {
        // From the last step or confirmed speed; else from where the fan is now
        // (a fan whose reading failed from its minimum: the reading says nothing
        // of its speed, and a start at 0 would pull a spinning fan down); a fan
        // the engine has not seen gets no ramp.
        double start = desired;
        if (const auto ramped = rampedTargets().find(fan); ramped != rampedTargets().end()) {
            start = ramped->second;
        } else if (const auto known = fans().find(fan); known != fans().end()) {
            start = known->second.currentRPMValid ? known->second.currentRPM : known->second.minRPM;
        }
        step = limiter.step(start, desired, controlTickInterval);
    }
    rampedTargets.modify([&](std::map<int, double>& ramps) { ramps[fan] = step; });
    return step;
}

QCoro::Task<void> BrevantoEngine::pushTargets(FanTargets targets) {
    const QPointer<BrevantoEngine> alive(this);
    const std::shared_ptr<SMCDriverActor> driver = driver_;
    bool failed = false;
    for (const auto& target : targets) {
        // Once the quit has begun nothing more goes to the helper: its
        // hand-back to automatic control is the last word.
        if (stoppedForQuit_) co_return;
        const int fan = target.first;
        const double step = rampedTarget(fan, target.second);
        double applied = 0;
        std::exception_ptr error;
        try {
            applied = co_await driver->setTargetRPM(fan, step);
        } catch (...) {
            error = std::current_exception();
        }
        if (!alive) co_return;
        if (!error) {
            // The next ramp starts from the speed the helper applied.
            rampedTargets.modify([&](std::map<int, double>& ramps) { ramps[fan] = applied; });
            isControlling.assign(true);
            continue;
        }
        if (isTimeOut(error)) {
            // The helper is not answering: the rest of the list waits for the next pass.
            lastError.assign(std::string(FailureTexts::writeTimedOut));
            refreshHelperStateFromTick();
            co_return;
        }
        std::string text = std::string(FailureTexts::writeFailedPrefix) + SMCDriverActor::describe(error);
        // The Settings form shows a plain sentence for this; the details go to
        // the log, once for each new failure rather than on every pass.
        if (lastError() != text) Log::engine().error("fan write failed: %s", SMCDriverActor::describeForLog(error));
        lastError.assign(std::move(text));
        failed = true;
    }
    // A failure stays visible until a whole list goes through.
    if (failed) {
        refreshHelperStateFromTick();
    } else if (isWriteOrRestoreFailure(lastError())) {
        lastError.assign(std::nullopt);
    }
}

QCoro::Task<void> BrevantoEngine::restoreAuto() {
    const QPointer<BrevantoEngine> alive(this);
    const std::shared_ptr<SMCDriverActor> driver = driver_;
    std::exception_ptr error;
    try {
        co_await driver->restoreAuto();
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive) co_return;
    if (error) {
        // Kept as it is, so the next control pass tries again.
        std::string text = std::string(FailureTexts::restoreFailedPrefix) + SMCDriverActor::describe(error);
        if (lastError() != text) {
            Log::engine().error("restore of automatic fan control failed: %s", SMCDriverActor::describeForLog(error));
        }
        lastError.assign(std::move(text));
        co_return;
    }
    isControlling.assign(false);
    rampedTargets.assign({});
    // The fans are the system's again: an earlier write or restore failure is
    // over (on the automatic profile no write list follows to clear it).
    if (isWriteOrRestoreFailure(lastError())) lastError.assign(std::nullopt);
}

QCoro::Task<void> BrevantoEngine::applyManualTick() {
    if (!helperState().isConnected()) {
        refreshHelperStateFromTick();
        co_return;
    }
    FanTargets targets(manualFanTargets().begin(), manualFanTargets().end());
    auto pushing = pushTargets(std::move(targets));
    co_await std::move(pushing);
}

}  // namespace brevanto
