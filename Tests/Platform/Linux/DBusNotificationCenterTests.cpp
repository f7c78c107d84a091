#include "Platform/Foundation/Log.h"

#include "Platform/Linux/DBusNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <cstdlib>

namespace brevanto {
namespace {

NotificationRequest sample(bool sound) {
    return {"6F1C0E8A-3B2D-4C4E-9F00-1A2B3C4D5E6F",
            {"Brevanto: Overheating", "Tom & Jerry <i>Helper</i> is running hot at 97\u00B0C", sound}};
}

TEST(DBusNotifyMessage, CarriesTheNotificationAsPlainText) {
    struct Case {
        const char* label;
        bool sound;
        bool markup;
        QString body;
        QVariantMap hints;
    };
    const QString raw = QString::fromUtf8("Tom & Jerry <i>Helper</i> is running hot at 97\u00B0C");
    const QString escaped = QString::fromUtf8("Tom &amp; Jerry &lt;i&gt;Helper&lt;/i&gt; is running hot at 97\u00B0C");
    const std::vector<Case> cases = {
        {"markup server, sound", true, true, escaped, {}},
        {"plain server, sound", true, false, raw, {}},
        {"no sound", false, false, raw, {{QStringLiteral("suppress-sound"), true}}},
    };
    for (const auto& c : cases) {
        const auto message = DBusNotificationCenter::notifyMessage(sample(c.sound), QStringLiteral("Brevanto"), c.markup);
        EXPECT_EQ(message.type(), QDBusMessage::MethodCallMessage) << c.label;
        EXPECT_EQ(message.service(), QStringLiteral("org.freedesktop.Notifications")) << c.label;
        EXPECT_EQ(message.path(), QStringLiteral("/org/freedesktop/Notifications")) << c.label;
        EXPECT_EQ(message.interface(), QStringLiteral("org.freedesktop.Notifications")) << c.label;
        EXPECT_EQ(message.member(), QStringLiteral("Notify")) << c.label;
        const auto args = message.arguments();
        ASSERT_EQ(args.size(), 8) << c.label;
        EXPECT_EQ(args[0].toString(), QStringLiteral("Brevanto"));
        EXPECT_EQ(args[1].metaType(), QMetaType::fromType<uint>());
        EXPECT_EQ(args[1].toUInt(), 0u);
        EXPECT_EQ(args[2].toString(), QString());
        // The summary is never markup.
        EXPECT_EQ(args[3].toString(), QStringLiteral("Brevanto: Overheating")) << c.label;
        EXPECT_EQ(args[4].toString(), c.body) << c.label;
        EXPECT_EQ(args[5].metaType(), QMetaType::fromType<QStringList>());
        EXPECT_EQ(args[5].toStringList(), QStringList()) << c.label;
        EXPECT_EQ(args[6].metaType(), QMetaType::fromType<QVariantMap>());
        EXPECT_EQ(args[6].toMap(), c.hints) << c.label;
        EXPECT_EQ(args[7].metaType(), QMetaType::fromType<int>());
        EXPECT_EQ(args[7].toInt(), -1) << c.label;
    }
}

// A bus address where nothing listens: a connection that never connects.
class NoBus {
public:
    NoBus()
        : connection_(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/brevanto-no-bus"),
                                                    QStringLiteral("brevanto-test-no-bus"))) {}
    ~NoBus() { QDBusConnection::disconnectFromBus(QStringLiteral("brevanto-test-no-bus")); }
    const QDBusConnection& connection() const { return connection_; }

private:
    QDBusConnection connection_;
};

TEST(DBusNotificationCenter, WithoutABusPermissionIsNotGrantedAndPostsFail) {
    NoBus bus;
    ASSERT_FALSE(bus.connection().isConnected());
    DBusNotificationCenter center(bus.connection());
    const bool granted = QCoro::waitFor(center.requestAuthorization({true, true, false}));
    EXPECT_FALSE(granted);
    EXPECT_EQ(QCoro::waitFor(center.authorizationStatus()), NotificationAuthorizationStatus::notDetermined);
    // waitFor does not carry exceptions: catch inside the awaited coroutine.
    const auto error = QCoro::waitFor([&]() -> QCoro::Task<std::optional<PlatformError>> {
        try {
            co_await center.add(sample(true));
        } catch (const PlatformError& e) {
            co_return e;
        }
        co_return std::nullopt;
    }());
    EXPECT_EQ(error, UserNotificationErrors::notificationsNotAllowed());
}

// A stand-in notification service, for machines that have a session bus
// (a developer's desktop, or a run under dbus-run-session). Skipped elsewhere.
class FakeNotificationService : public QDBusVirtualObject {
public:
    QVariantList lastNotify;
    int calls = 0;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QStringLiteral("org.freedesktop.Notifications")) return false;
        ++calls;
        if (message.member() == QStringLiteral("GetCapabilities")) {
            connection.send(message.createReply(
                QVariant(QStringList{QStringLiteral("body"), QStringLiteral("body-markup")})));
            return true;
        }
        if (message.member() == QStringLiteral("Notify")) {
            lastNotify = message.arguments();
            connection.send(message.createReply(QVariant(static_cast<uint>(17))));
            return true;
        }
        return false;
    }
};

TEST(DBusNotificationCenter, PostsToTheNotificationServiceOnTheSessionBus) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected()) {
        GTEST_SKIP() << "no session bus";
    }
    const QString serviceName = QStringLiteral("brevanto-test-notifier");
    auto serviceBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, serviceName);
    if (serviceBus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"))) {
        QDBusConnection::disconnectFromBus(serviceName);
        GTEST_SKIP() << "a real notification service is running";
    }
    // A bus without a notification service: not granted, and nothing hangs.
    {
        DBusNotificationCenter noService(QDBusConnection::sessionBus());
        EXPECT_FALSE(QCoro::waitFor(noService.requestAuthorization({true, true, false})));
    }

    FakeNotificationService fake;
    ASSERT_TRUE(serviceBus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &fake));
    ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    DBusNotificationCenter center(QDBusConnection::sessionBus());
    EXPECT_TRUE(QCoro::waitFor(center.requestAuthorization({true, true, false})));
    EXPECT_EQ(QCoro::waitFor(center.authorizationStatus()), NotificationAuthorizationStatus::authorized);
    QCoro::waitFor(center.add(sample(true)));
    ASSERT_EQ(fake.lastNotify.size(), 8);
    EXPECT_EQ(fake.lastNotify[3].toString(), QStringLiteral("Brevanto: Overheating"));
    EXPECT_EQ(fake.lastNotify[4].toString(),
              QString::fromUtf8("Tom &amp; Jerry &lt;i&gt;Helper&lt;/i&gt; is running hot at 97\u00B0C"));
    EXPECT_EQ(fake.calls, 2);  // capabilities once, then the notification

    serviceBus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    serviceBus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(serviceName);
}

}  // namespace
}  // namespace brevanto
