#include "BrevantoApp/Engine/OrderlyQuit.h"

#include <QCoreApplication>

#include <utility>

#include "Platform/Concurrency/Tasks.h"
#include "Platform/Concurrency/ThreadContext.h"

namespace brevanto {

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

void releaseEngineThenDriver(std::unique_ptr<BrevantoEngine>& engine, std::shared_ptr<SMCDriverActor>& driver) {
    BREVANTO_ASSERT_MAIN_THREAD();
    const auto drain = [] {
        for (int round = 0; round < 20; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    engine.reset();
    drain();
    driver.reset();
    drain();
}

}  // namespace brevanto
