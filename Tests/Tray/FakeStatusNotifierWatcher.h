#pragma once
// A StatusNotifierWatcher with a host, as a desktop panel provides, on a
// session-bus connection of its own, its object living on the thread where Qt
// runs the bus connections' work (so the item's calls to it are answered
// while the main thread waits on them). It records the items that register
// and can be started and stopped during a test.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

#include <mutex>

namespace brevanto::test {

class WatcherObject final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    QStringList items() const;
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    // The registered item's bus name (the sender when the item gave a path).
    QStringList services() const;

public slots:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message);
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString& service);

signals:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString& service);
    Q_SCRIPTABLE void StatusNotifierItemUnregistered(const QString& service);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();

private:
    mutable std::mutex mutex_;
    QStringList items_;
    QStringList services_;
};

class FakeStatusNotifierWatcher {
public:
    FakeStatusNotifierWatcher() = default;
    ~FakeStatusNotifierWatcher();
    FakeStatusNotifierWatcher(const FakeStatusNotifierWatcher&) = delete;
    FakeStatusNotifierWatcher& operator=(const FakeStatusNotifierWatcher&) = delete;
    // Owns "org.kde.StatusNotifierWatcher" on the session bus; false when it cannot.
    bool start();
    void stop();
    QStringList services() const { return object_ ? object_->services() : QStringList(); }

private:
    QObject* dbusThread_ = nullptr;  // an object of the connection's, on Qt's D-Bus thread
    WatcherObject* object_ = nullptr;  // lives on that thread
    bool running_ = false;
};

}  // namespace brevanto::test
