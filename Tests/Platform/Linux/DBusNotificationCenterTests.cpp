/*
 * Checks DBusNotificationCenter, which posts notifications as Notify calls on the freedesktop
 * notification interface. The message builder is tested on its own: eight typed arguments, a body
 * escaped only for markup servers, sound turned off through a hint, and long bodies cut before
 * escaping. A connection that never reaches a bus must refuse authorisation and fail posts. On a
 * private bus, a QDBusVirtualObject fake shows that capabilities are queried once per center and
 * that a failed query is remembered for capabilityRetryInterval on an injected ManualClock. The
 * same setup shows that D-Bus errors are logged and thrown with their names.
 */
#include "Platform/Foundation/Log.h"

#include "Platform/Linux/DBusNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Linux/PrivateBus.h"

namespace brevanto {
namespace {

// The body holds &, < and > plus a non-ASCII degree sign, so both escaping and UTF-8 conversion
// show in the message.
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
    // The third argument of notifyMessage says whether the server takes body markup, and only then
    // is the body escaped. Sound off adds suppress-sound=true, while sound on adds no hint.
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
        // Notify's arguments in order: app name, replaces id, icon, summary, body, actions, hints
        // and expire timeout.
        ASSERT_EQ(args.size(), 8) << c.label;
        EXPECT_EQ(args[0].toString(), QStringLiteral("Brevanto"));
        // Type matters as well as value, because D-Bus marshals by the variant's type. The
        // replaces id must be a uint (0 asks for a new notification), and the timeout must be an
        // int.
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
        // A timeout of -1 leaves the display time to the server.
        EXPECT_EQ(args[7].toInt(), -1) << c.label;
    }
}

// A long body is cut before it is escaped: a service that cuts what is too
// long never gets half an entity, and a character is never split.
TEST(DBusNotifyMessage, ALongBodyIsCappedBeforeItIsEscaped) {
    NotificationRequest request = sample(true);
    request.content.body = std::string(50'000, '&');
    const QString body = DBusNotificationCenter::notifyMessage(request, QStringLiteral("Brevanto"), true).arguments()[4].toString();
    // The cap keeps maxBodyLength - 1 characters and appends an ellipsis (U+2026) before escaping.
    // Each & therefore becomes a whole &amp; with no entity cut in half, and the escaped text may
    // end up to five times longer than the cap.
    EXPECT_EQ(body, QStringLiteral("&amp;").repeated(DBusNotificationCenter::maxBodyLength - 1) + QChar(0x2026));

    // Each flame is a surrogate pair of two UTF-16 units. 4094 units is 2047 whole pairs, so the
    // cut lands on a character boundary and never inside a pair.
    const QString flames = QString::fromUtf8("\U0001F525").repeated(3000);  // 6000 code units
    EXPECT_EQ(DBusNotificationCenter::cappedBody(flames), flames.left(4094) + QChar(0x2026));
    const QString fits = QString(DBusNotificationCenter::maxBodyLength, QLatin1Char('x'));
    // A body exactly maxBodyLength long is left untouched, since the cap only acts past that
    // length.
    EXPECT_EQ(DBusNotificationCenter::cappedBody(fits), fits);
}

// A bus address where nothing listens: a connection that never connects.
class NoBus {
public:
    // Connecting to a socket path that does not exist yields a named but unconnected
    // QDBusConnection.
    NoBus()
        : connection_(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/brevanto-no-bus"),
                                                    QStringLiteral("brevanto-test-no-bus"))) {}
    // Qt keeps named connections registered until they are disconnected, so the name is released
    // for later tests.
    ~NoBus() { QDBusConnection::disconnectFromBus(QStringLiteral("brevanto-test-no-bus")); }
    const QDBusConnection& connection() const { return connection_; }

private:
    QDBusConnection connection_;
};

TEST(DBusNotificationCenter, WithoutABusPermissionIsNotGrantedAndPostsFail) {
    NoBus bus;
    ASSERT_FALSE(bus.connection().isConnected());
    DBusNotificationCenter center(bus.connection());
    // Without a bus, authorisation is refused and the status stays notDetermined rather than
    // becoming denied.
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
    // add on a center that was never granted fails with notificationsNotAllowed.
    EXPECT_EQ(error, UserNotificationErrors::notificationsNotAllowed());
}

// A stand-in notification service, for machines that have a session bus
// (a developer's desktop, or a run under dbus-run-session). Skipped elsewhere.
class FakeNotificationService : public QDBusVirtualObject {
public:
    // The tests set and read this state: the arguments of the last Notify, the count of handled
    // calls on the interface, and switches that make GetCapabilities or Notify answer with an
    // error.
    QVariantList lastNotify;
    int calls = 0;
    bool failCapabilities = false;
    bool refuseNotify = false;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Messages for other interfaces are left unhandled and are not counted in calls.
        if (message.interface() != QStringLiteral("org.freedesktop.Notifications")) return false;
        ++calls;
        if (message.member() == QStringLiteral("GetCapabilities")) {
            if (failCapabilities) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                         QStringLiteral("no capabilities today")));
            } else {
                // Advertising body-markup is what makes the center escape the body, as the later
                // test checks.
                connection.send(message.createReply(
                    QVariant(QStringList{QStringLiteral("body"), QStringLiteral("body-markup")})));
            }
            return true;
        }
        if (message.member() == QStringLiteral("Notify")) {
            lastNotify = message.arguments();
            if (refuseNotify) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                                         QStringLiteral("not now")));
            } else {
                // A successful Notify answers with a uint notification id.
                connection.send(message.createReply(QVariant(static_cast<uint>(17))));
            }
            return true;
        }
        return false;
    }
};

// A bus of the test's own (a private dbus-daemon), where the fake takes the
// notification service's name once `serve()` is called: tests that take the
// name run side by side, and a real notification service is never in the way.
class NotificationServiceTest : public ::testing::Test {
protected:
    // The fixture opens two connections to the private bus. bus_ will own the service name and
    // client_ carries the center's calls, so every call passes through the daemon.
    void SetUp() override {
        if (!private_.isUp()) GTEST_SKIP() << "no dbus-daemon to run a private bus";
        bus_ = private_.connect(QString::fromLatin1(serviceBusName));
        client_ = private_.connect(QStringLiteral("brevanto-test-notification-client"));
        ASSERT_TRUE(bus_.isConnected());
        ASSERT_TRUE(client_.isConnected());
    }
    // Only what serve() registered is unregistered, so a skipped test, or one that never served,
    // leaves the bus as it was.
    void TearDown() override {
        if (serving_) {
            bus_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
            bus_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        }
    }
    // A failed ASSERT inside this void helper returns only from serve(), and the calling test then
    // carries on.
    void serve() {
        ASSERT_TRUE(bus_.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &fake));
        ASSERT_TRUE(bus_.registerService(QStringLiteral("org.freedesktop.Notifications")));
        serving_ = true;
    }
    // The error `add` ends with, if any.
    static std::optional<PlatformError> addFailure(DBusNotificationCenter& center) {
        // waitFor does not pass exceptions out, so the PlatformError is caught inside the
        // coroutine and returned as a value.
        return QCoro::waitFor([&]() -> QCoro::Task<std::optional<PlatformError>> {
            try {
                co_await center.add(sample(true));
            } catch (const PlatformError& e) {
                co_return e;
            }
            co_return std::nullopt;
        }());
    }

    static constexpr const char* serviceBusName = "brevanto-test-notifier";
    FakeNotificationService fake;
    // The client's connection, for the center under test.
    QDBusConnection client_{QString()};

private:
    test::PrivateBus private_;
    QDBusConnection bus_{QString()};
    bool serving_ = false;
};

// The first center is scoped so that it is gone before the service takes its name on the shared
// client_ connection.
TEST_F(NotificationServiceTest, PostsToTheNotificationServiceOnItsBus) {
    // A bus without a notification service: not granted, and nothing hangs.
    {
        DBusNotificationCenter noService(client_);
        EXPECT_FALSE(QCoro::waitFor(noService.requestAuthorization({true, true, false})));
    }

    serve();
    DBusNotificationCenter center(client_);
    // Authorisation is granted because GetCapabilities now answers. The fake listed body-markup,
    // so the posted body comes out escaped.
    EXPECT_TRUE(QCoro::waitFor(center.requestAuthorization({true, true, false})));
    EXPECT_EQ(QCoro::waitFor(center.authorizationStatus()), NotificationAuthorizationStatus::authorized);
    QCoro::waitFor(center.add(sample(true)));
    ASSERT_EQ(fake.lastNotify.size(), 8);
    EXPECT_EQ(fake.lastNotify[3].toString(), QStringLiteral("Brevanto: Overheating"));
    EXPECT_EQ(fake.lastNotify[4].toString(),
              QString::fromUtf8("Tom &amp; Jerry &lt;i&gt;Helper&lt;/i&gt; is running hot at 97\u00B0C"));
    EXPECT_EQ(fake.calls, 2);  // capabilities once, then the notification
}

// A failed capability query is not repeated on every post (a hung service
// would cost a whole time-out each time) until a while has passed, and every
// failure names the D-Bus error.
TEST_F(NotificationServiceTest, AFailedQueryIsRememberedForAWhileAndErrorsAreNamed) {
    serve();
    fake.failCapabilities = true;
    // ManualClock lets the test step time up to and past the retry interval without sleeping.
    auto clock = std::make_shared<ManualClock>();
    ScopedLogCapture log;
    DBusNotificationCenter center(client_, QStringLiteral("Brevanto"), clock);
    EXPECT_FALSE(QCoro::waitFor(center.requestAuthorization({true, true, false})));
    // The log line is the D-Bus error message followed by its error name in parentheses.
    EXPECT_EQ(log.sink().messages(),
              std::vector<std::string>{"notification service capability query failed: no capabilities today "
                                       "(org.freedesktop.DBus.Error.Failed)"});
    // The failed query leaves the center unauthorised, and add does not query again, so calls
    // stays at 1.
    EXPECT_EQ(addFailure(center), UserNotificationErrors::notificationsNotAllowed());
    // One second short of capabilityRetryInterval, the remembered failure still stands and no new
    // query is made.
    clock->advance(DBusNotificationCenter::capabilityRetryInterval - std::chrono::seconds(1));
    EXPECT_FALSE(QCoro::waitFor(center.requestAuthorization({true, true, false})));
    EXPECT_EQ(fake.calls, 1);

    // Exactly capabilityRetryInterval has now passed, which is already enough for the next request
    // to query again.
    clock->advance(std::chrono::seconds(1));
    fake.failCapabilities = false;
    fake.refuseNotify = true;
    EXPECT_TRUE(QCoro::waitFor(center.requestAuthorization({true, true, false})));
    // The new query is call 2 and the refused Notify is call 3. The thrown error carries the
    // message and name in the same form as the log line.
    const auto refused = addFailure(center);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->description(), "not now (org.freedesktop.DBus.Error.AccessDenied)");
    EXPECT_EQ(fake.calls, 3);
}

}  // namespace
}  // namespace brevanto
