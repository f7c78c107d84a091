#pragma once
// The one way a Brevanto program ends, whatever asks (a termination signal,
// the Quit command, a run's duration running out), so the desktop program
// and the terminal view quit alike.
//
// While the event loop runs, the first request() stops every writer of fan
// targets and hands the fans back to automatic control (bounded, see
// BrevantoEngine::stopAndHandBackFans), then runs `finish`, which ends the
// event loop; later requests do nothing. After the loop has ended,
// releaseEngineThenDriver() lets the engine go, then the driver, and waits for
// the work on the thread pool, before the backends they talk to (the simulated
// session) go. Work that outlives that wait (a save on a disk that stopped
// answering) is not waited for again: the program ends without it
// (endWithoutWaitingForThePool), since QCoreApplication's destructor would
// wait for the pool without a bound and the backends it may read would go.
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include "BrevantoApp/Engine/BrevantoEngine.h"

namespace brevanto {

class OrderlyQuit final : public QObject {
public:
    // `finish` runs on the main thread once the fans are handed back (or the
    // hand-back's bound has passed); not when this object went first.
    OrderlyQuit(BrevantoEngine& engine, std::function<void()> finish, QObject* parent = nullptr);

    void request();
    bool isRequested() const { return requested_; }

private:
    QPointer<BrevantoEngine> engine_;
    std::function<void()> finish_;
    bool requested_ = false;
};

// The engine goes, then the driver, each once the event loop has turned a few
// times so the tasks still waiting on them (the loop's sleep, the heartbeat)
// end; then the work still running on the global thread pool is waited for, and
// the loop turned, so the tasks awaiting it end too (each wait about a second
// at most). After an orderly quit no fan is taken any more, so the driver sends
// nothing as it goes. Both pointers are empty afterwards. True when the work
// on the pool ended; false when some still runs after the bound.
bool releaseEngineThenDriver(std::unique_ptr<BrevantoEngine>& engine, std::shared_ptr<SMCDriverActor>& driver);

// Whether work on the global thread pool outlived the last release's bound
// (releaseEngineThenDriver answered false) and still runs now.
bool workLeftOnThePool();

// The end of a program whose quit left work running on the thread pool, once
// the fans are handed back and what the program owns is released: the
// settings are saved as a normal exit saves them, the line "quit: work on
// another thread did not end within a second; the program ends without it"
// is logged, the output is flushed, and the process ends at once with
// `exitCode`, running no destructor and no exit handler, so nothing that work
// may still touch is destroyed under it.
[[noreturn]] void endWithoutWaitingForThePool(int exitCode);

}  // namespace brevanto
