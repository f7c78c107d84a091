#include "FakeStatusNotifierWatcher.h"

#include <QDBusConnectionInterface>

#include "Platform/Concurrency/ThreadContext.h"

namespace brevanto::test {
namespace {

constexpr const char* kConnection = "fake-status-notifier-watcher";

// Runs `fn` on the watcher's thread and waits for it. Qt hands the call over
// and back with a semaphore ThreadSanitizer cannot see (Qt is not
// instrumented): the closure goes over as postTo hands work over, and what
// `fn` wrote is acquired back before the caller reads it.
template <typename F>
void onThread(QObject* context, F fn) {
#if defined(__SANITIZE_THREAD__)
    const char done = 0;
    QMetaObject::invokeMethod(
        context,
        [fn = std::move(fn), &done, sync = detail::PostedSync{}]() mutable {
            sync.acquire();
            fn();
            detail::tsanRelease(&done);
            sync.release();  // the closure's last use: Qt may free it on the caller's thread
        },
        Qt::BlockingQueuedConnection);
    detail::tsanAcquire(&done);
#else
    QMetaObject::invokeMethod(context, std::move(fn), Qt::BlockingQueuedConnection);
#endif
}

}  // namespace

QStringList WatcherObject::items() const {
    std::lock_guard lock(mutex_);
    return items_;
}

QStringList WatcherObject::services() const {
    std::lock_guard lock(mutex_);
    return services_;
}

void WatcherObject::RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
    const QString name = service.startsWith(QLatin1Char('/')) ? message.service() : service;
    {
        std::lock_guard lock(mutex_);
        items_.append(name);
        services_.append(name);
    }
    emit StatusNotifierItemRegistered(name);
}

void WatcherObject::RegisterStatusNotifierHost(const QString&) { emit StatusNotifierHostRegistered(); }

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher() {
    thread_.start();
    context_ = new QObject;
    context_->moveToThread(&thread_);
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() {
    stop();
    onThread(context_, [this] { delete context_; });
    thread_.quit();
    thread_.wait();
}

bool FakeStatusNotifierWatcher::start() {
    if (running_) return true;
    bool ok = false;
    onThread(context_, [this, &ok] {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(kConnection));
        delete object_;
        object_ = new WatcherObject;
        ok = bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), object_,
                                QDBusConnection::ExportScriptableContents | QDBusConnection::ExportAllProperties) &&
             bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    });
    running_ = ok;
    return ok;
}

void FakeStatusNotifierWatcher::stop() {
    if (!running_) return;
    onThread(context_, [this] {
        {
            QDBusConnection bus(QString::fromLatin1(kConnection));
            bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
            bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        }
        QDBusConnection::disconnectFromBus(QString::fromLatin1(kConnection));
        delete object_;
        object_ = nullptr;
    });
    running_ = false;
}

}  // namespace brevanto::test
