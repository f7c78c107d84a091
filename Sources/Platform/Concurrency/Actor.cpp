#include "Platform/Concurrency/Actor.h"

#include <QString>

#include <condition_variable>
#include <mutex>

namespace brevanto {

// Runs the event loop with the context object alive on this thread for exactly
// as long as the loop, so nothing posted to the context can run after it.
class Actor::Thread final : public QThread {
public:
    QObject* startAndWaitForContext() {
        start();
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return context_ != nullptr; });
        return context_;
    }

protected:
    void run() override {
        QObject context;
        ThreadContextScope scope(&context);
        {
            std::lock_guard lock(mutex_);
            context_ = &context;
        }
        ready_.notify_all();
        exec();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    QObject* context_ = nullptr;
};

Actor::Actor(const std::string& name) : thread_(std::make_unique<Thread>()) {
    thread_->setObjectName(QString::fromStdString(name));
    context_ = thread_->startAndWaitForContext();
}

Actor::~Actor() { stopActor(); }

QThread* Actor::thread() const { return thread_.get(); }

bool Actor::isOnActorThread() const { return QThread::currentThread() == thread_.get(); }

void Actor::stopActor() {
    if (!context_) return;
    thread_->quit();
    thread_->wait();
    // The context died with the loop; later hops fail instead of posting to it.
    context_ = nullptr;
}

}  // namespace brevanto
