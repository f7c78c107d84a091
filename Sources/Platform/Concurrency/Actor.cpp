#include "Platform/Foundation/Log.h"

#include "Platform/Concurrency/Actor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <condition_variable>
#include <mutex>

namespace brevanto {

namespace {
// How long a stopping actor waits for its operations to end. Cancelled waits
// end at once; this only bounds an operation stuck on something that never
// answers and cannot be cancelled.
constexpr int drainLimitMs = 5000;
}  // namespace

// Runs the event loop with the context object alive on this thread for exactly
// as long as the context is open, so nothing posted to it can run after.
class Actor::Thread final : public QThread {
public:
    explicit Thread(ContextHandle handle) : handle_(std::move(handle)) {}

    void startAndWaitForContext() {
        start();
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return opened_; });
    }

protected:
    void run() override {
        {
            detail::ContextObject context(handle_);
            ThreadContextScope scope(handle_);
            handle_.open(&context);
            {
                std::lock_guard lock(mutex_);
                opened_ = true;
            }
            ready_.notify_all();
            exec();
            drain();
            handle_.close();
            // The context dies here: work still queued is dropped, and a hop
            // dropped this way resumes its caller with a CancellationError.
        }
#if defined(__SANITIZE_THREAD__)
        detail::tsanRelease(this);  // acquired by stopActor once the join returns
#endif
    }

private:
    // After quit: lets the operations still running end (their waits have been
    // cancelled) before the context closes.
    void drain() {
        if (handle_.runningTasks() == 0) return;
        QElapsedTimer elapsed;
        elapsed.start();
        QTimer limit;  // wakes the wait below when the bound is reached
        limit.setSingleShot(true);
        limit.start(drainLimitMs);
        while (handle_.runningTasks() > 0) {
            if (elapsed.elapsed() >= drainLimitMs) {
                Log::lifecycle().error("actor %{public}s stopped with %d operations still running",
                                       objectName().toStdString(), handle_.runningTasks());
                return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }

    const ContextHandle handle_;
    std::mutex mutex_;
    std::condition_variable ready_;
    bool opened_ = false;
};

Actor::Actor(const std::string& name) : handle_(ContextHandle::make()), thread_(std::make_unique<Thread>(handle_)) {
    thread_->setObjectName(QString::fromStdString(name));
    thread_->startAndWaitForContext();
}

Actor::~Actor() { stopActor(); }

QThread* Actor::thread() const { return thread_.get(); }

bool Actor::isOnActorThread() const { return QThread::currentThread() == thread_.get(); }

void Actor::stopActor() {
    // Cancels every wait registered on the actor's thread (and every wait that
    // registers from now on) and the tokens of its spawned tasks.
    handle_.beginStop();
    thread_->quit();
    thread_->wait();
#if defined(__SANITIZE_THREAD__)
    // QThread::wait synchronises through Qt; everything the thread did happens
    // before this point.
    detail::tsanAcquire(thread_.get());
#endif
}

}  // namespace brevanto
