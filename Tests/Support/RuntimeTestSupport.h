#pragma once
// Helpers for the concurrency runtime's tests: a bare actor and a way to turn
// the main thread's event loop until something has happened.
#include "Platform/Concurrency/Actor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <functional>
#include <string>
#include <utility>

namespace brevanto::test {

// Turns the calling thread's event loop until `done()` holds. The bound is only
// a safety net against a hang: every test condition is met in milliseconds.
inline bool pumpUntil(const std::function<bool()>& done, int safetyMs = 10000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > safetyMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::yieldCurrentThread();
    }
    return true;
}

// Turns the event loop for a few rounds, for tests that check something has
// NOT happened (nothing they wait for depends on time passing).
inline void pumpBriefly(int rounds = 20) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::yieldCurrentThread();
    }
}

// An actor with its hop exposed, for driving arbitrary bodies onto its thread.
class TestActor : public Actor {
public:
    explicit TestActor(const std::string& name = "test.actor") : Actor(name) {}
    ~TestActor() override { stopActor(); }
    using Actor::stopActor;

    template <typename F>
    auto run(F&& body) {
        return onActor(std::forward<F>(body));
    }
    template <typename F>
    TaskHandle spawnHere(F&& body) {
        return spawnOnActor(std::forward<F>(body));
    }
};

}  // namespace brevanto::test
