#include "FakeStatusNotifierWatcher.h"

#include <QDBusConnectionInterface>

#include "Platform/Concurrency/ThreadContext.h"

namespace brevanto::test {
namespace {

constexpr const char* kConnection = "fake-status-notifier-watcher";

// Runs `fn` on the thread of `context` and waits for it. Qt hands the call
// over and back with a semaphore ThreadSanitizer cannot see (Qt is not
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

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() { stop(); }

bool FakeStatusNotifierWatcher::start() {
    if (running_) return true;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(kConnection));
    if (!bus.isConnected() || bus.interface() == nullptr) {
        QDBusConnection::disconnectFromBus(QString::fromLatin1(kConnection));
        return false;
    }
    // The object is made, registered, unregistered and deleted on the
    // thread where Qt runs the connection's own work (its interface object
    // lives there), which is also where Qt reads the object: when it
    // delivers a call and when the connection goes. Qt's own hand-offs are
    // invisible to ThreadSanitizer; this way every touch of the object is on
    // that one thread, or behind the hand-off onThread makes.
    dbusThread_ = bus.interface();
    bool registered = false;
    onThread(dbusThread_, [this, &bus, &registered] {
        object_ = new WatcherObject;
        registered = bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), object_,
                                        QDBusConnection::ExportScriptableContents |
                                            QDBusConnection::ExportAllProperties);
    });
    running_ = true;
    if (!registered || !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        stop();
        return false;
    }
    return true;
}

void FakeStatusNotifierWatcher::stop() {
    if (!running_) return;
    {
        QDBusConnection bus(QString::fromLatin1(kConnection));
        bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        onThread(dbusThread_, [this, &bus] {
            bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
            // The connection hears of a registered object's end over a
            // blocking hand-off to its own thread, which is this one: once
            // the object is unregistered it needs to hear nothing.
            QObject::disconnect(object_, &QObject::destroyed, nullptr, nullptr);
            delete object_;
            object_ = nullptr;
        });
    }
    dbusThread_ = nullptr;
    QDBusConnection::disconnectFromBus(QString::fromLatin1(kConnection));
    running_ = false;
}

}  // namespace brevanto::test
