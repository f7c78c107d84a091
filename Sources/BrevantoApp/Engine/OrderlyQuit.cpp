#include "BrevantoApp/Engine/OrderlyQuit.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "Platform/Concurrency/Tasks.h"
#include "Platform/Concurrency/ThreadContext.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"

namespace brevanto {
namespace {

// Whether the last release of an engine and its driver left work on the pool
// after its bound (main thread only).
bool poolOutlivedRelease = false;

}  // namespace

OrderlyQuit::OrderlyQuit(BrevantoEngine& engine, std::function<void()> finish, QObject* parent)
    : QObject(parent), engine_(&engine), finish_(std::move(finish)) {}

void OrderlyQuit::request() {
    BREVANTO_ASSERT_MAIN_THREAD();
    if (requested_) return;
    requested_ = true;
    spawn(this, [self = QPointer<OrderlyQuit>(this), engine = engine_]() -> QCoro::Task<void> {
        if (engine) {
            // Logs its own error line when the helper does not confirm in time.
            auto handingBack = engine->stopAndHandBackFans();
            co_await std::move(handingBack);
        }
        if (self && self->finish_) self->finish_();
    });
}

bool releaseEngineThenDriver(std::unique_ptr<BrevantoEngine>& engine, std::shared_ptr<SMCDriverActor>& driver) {
    BREVANTO_ASSERT_MAIN_THREAD();
    // A turn of the loop that also waits a moment, so a reply on its way back
    // from another thread (a hop the engine or the driver was waiting on)
    // arrives and its task ends, instead of leaving its frame behind.
    const auto turn = [] {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(5), &loop, &QEventLoop::quit);
        loop.exec();
    };
    const std::weak_ptr<SMCDriverActor> driverGone = driver;
    // The sensor reads run on a thread of their own: a pass that was waiting
    // on one ends, and lets the poller go, once the read comes back, which on
    // a busy machine may take more than a few turns.
    const std::weak_ptr<SensorPoller> pollerGone = engine ? engine->poller() : nullptr;
    engine.reset();
    for (int round = 0; round < 10; ++round) turn();
    for (int round = 0; round < 200 && !pollerGone.expired(); ++round) turn();
    driver.reset();
    // The tasks still holding the driver end as their replies come in; at most about a second.
    for (int round = 0; round < 200 && !driverGone.expired(); ++round) turn();
    // Work on the global thread pool (an almanac save on a slow disk, the
    // power probe, an export) resumes the task awaiting it once it is done;
    // ended here, that task would stay suspended and its frame be left
    // behind. Waited for, and the loop turned so those tasks end, about as
    // long as for the driver; a turn may start more work, waited for alike.
    QThreadPool& pool = *QThreadPool::globalInstance();
    const QDeadlineTimer bound(std::chrono::seconds(1));
    bool ended = false;
    while (!ended && !bound.hasExpired()) {
        const bool done = pool.waitForDone(5);
        turn();
        ended = done && pool.waitForDone(0);
    }
    for (int round = 0; round < 4; ++round) turn();
    poolOutlivedRelease = !ended;
    return ended;
}

bool workLeftOnThePool() {
    BREVANTO_ASSERT_MAIN_THREAD();
    return poolOutlivedRelease && !QThreadPool::globalInstance()->waitForDone(0);
}

void endWithoutWaitingForThePool(int exitCode) {
    BREVANTO_ASSERT_MAIN_THREAD();
    // After main() returns the exit handlers would save them; they do not run here.
    UserDefaults::flushStandard();
    Log::engine().error("quit: work on another thread did not end within a second; the program ends without it");
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

}  // namespace brevanto
