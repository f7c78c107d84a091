/*
 * Implements desktop notifications over D-Bus. requestAuthorization and add both go through
 * capabilities(), which asks the service once and caches the answer; after a failure it stays
 * silent for capabilityRetryInterval, timed by the injected clock. add builds its Notify message
 * with notifyMessage. Every round trip goes through call(), which turns the pending call's
 * finished signal into an awaitable result through a FirstWinsGuard and maps error replies to
 * PlatformError.
 */
#include "Platform/Foundation/Log.h"

#include "Platform/Linux/DBusNotificationCenter.h"

#include "Platform/Concurrency/FirstWinsGuard.h"

#include <QDBusError>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

namespace brevanto {

DBusNotificationCenter::DBusNotificationCenter(QDBusConnection connection, QString applicationName,
                                               std::shared_ptr<MonotonicClock> clock)
    : connection_(std::move(connection)),
      applicationName_(std::move(applicationName)),
      clock_(clock ? std::move(clock) : std::make_shared<SystemContinuousClock>()) {}

QCoro::Task<bool> DBusNotificationCenter::requestAuthorization(
    [[maybe_unused]] NotificationAuthorizationOptions options) {
    // Once granted, authorization is never asked again, even if the service later goes away.
    if (status_ == NotificationAuthorizationStatus::authorized) co_return true;
    // Awaited into a variable: g++ 12 leaks the frame of a co_await inside a condition.
    const auto caps = co_await capabilities();
    // No bus, no service, or a failure still inside its retry window leaves the status
    // notDetermined and answers false.
    if (!caps) co_return false;
    status_ = NotificationAuthorizationStatus::authorized;
    co_return true;
}

QCoro::Task<NotificationAuthorizationStatus> DBusNotificationCenter::authorizationStatus() { co_return status_; }

QCoro::Task<void> DBusNotificationCenter::add(NotificationRequest request) {
    const auto caps = co_await capabilities();
    // add does not look at status_: each post checks capabilities itself, so posting without
    // asking for authorization still works when the service answers.
    if (!caps) throw UserNotificationErrors::notificationsNotAllowed();
    const bool bodyMarkup = caps->contains(QStringLiteral("body-markup"));
    co_await call(notifyMessage(request, applicationName_, bodyMarkup));
}

QDBusMessage DBusNotificationCenter::notifyMessage(const NotificationRequest& request, const QString& applicationName,
                                                   bool bodyMarkup) {
    auto message = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(objectPath),
                                                  QString::fromLatin1(interface), QStringLiteral("Notify"));
    // Held to its size before escaping: a service that cuts what is too long
    // then never cuts an entity in half.
    const QString body = cappedBody(QString::fromStdString(request.content.body));
    QVariantMap hints;
    // Only a request without the default sound gets the suppress-sound hint; otherwise the server
    // decides.
    if (!request.content.defaultSound) hints.insert(QStringLiteral("suppress-sound"), true);
    message << applicationName                                 // app_name
            << static_cast<uint>(0)                            // replaces_id: a new notification
            << QString()                                       // app_icon
            << QString::fromStdString(request.content.title)  // summary: never markup
            << (bodyMarkup ? escapedMarkup(body) : body)       // body
            << QStringList()                                   // actions
            << hints                                           // hints
            << static_cast<int>(-1);                           // expire_timeout: the server's default
    return message;
}

QString DBusNotificationCenter::escapedMarkup(const QString& text) { return text.toHtmlEscaped(); }

QString DBusNotificationCenter::cappedBody(const QString& text) {
    if (text.size() <= maxBodyLength) return text;
    // Example: a 5000-unit body keeps units 0–4094 plus the ellipsis, 4096 in all. If unit 4095 is
    // a low surrogate, unit 4094 is its high half, so keep drops to 4094 and the whole pair is
    // left out.
    qsizetype keep = maxBodyLength - 1;
    if (text.at(keep).isLowSurrogate()) --keep;
    return text.left(keep) + QChar(0x2026);
}

// The member is returned as a copy: QCoro's co_return of a non-const lvalue moves from it.
QCoro::Task<std::optional<QStringList>> DBusNotificationCenter::capabilities() {
    // A cached list is answered without a call; an empty list still counts as a successful answer.
    if (capabilities_) co_return std::optional<QStringList>(capabilities_);
    if (!connection_.isConnected()) co_return std::nullopt;
    // Example: after a failure at t=0, every query before t=5 min answers nothing without touching
    // the bus; the first query after that asks again.
    if (capabilitiesFailedAt_ && clock_->now() - *capabilitiesFailedAt_ < capabilityRetryInterval) {
        co_return std::nullopt;
    }
    const auto message = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(objectPath),
                                                        QString::fromLatin1(interface),
                                                        QStringLiteral("GetCapabilities"));
    try {
        const QDBusMessage reply = co_await call(message);
        QStringList caps;
        // A reply with no arguments is stored as an empty list, which still grants authorization
        // but turns body markup off.
        if (!reply.arguments().isEmpty()) caps = reply.arguments().constFirst().toStringList();
        capabilities_ = caps;
        capabilitiesFailedAt_.reset();
    } catch (const PlatformError& e) {
        Log::alerts().error("notification service capability query failed: %{public}s", e.description());
        capabilitiesFailedAt_ = clock_->now();
        co_return std::nullopt;
    }
    co_return std::optional<QStringList>(capabilities_);
}

QCoro::Task<QDBusMessage> DBusNotificationCenter::call(QDBusMessage message) {
    if (!connection_.isConnected()) throw UserNotificationErrors::notificationsNotAllowed();
    const QDBusPendingCall pending = connection_.asyncCall(message, callTimeoutMs);
    auto outcome = FirstWinsGuard<QDBusMessage>::create();
    // The watcher has no parent; it removes itself with deleteLater once finished.
    auto* watcher = new QDBusPendingCallWatcher(pending);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [outcome](QDBusPendingCallWatcher* w) {
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            // The error's name says most about what went wrong: it is part of the description.
            const QDBusError error(reply);
            const std::string name = error.name().toStdString();
            const std::string text = error.message().toStdString();
            // Example: an error named org.freedesktop.DBus.Error.ServiceUnknown with message "X"
            // is described as "X (org.freedesktop.DBus.Error.ServiceUnknown)"; with an empty
            // message, the name alone.
            outcome->reject(PlatformError(name, static_cast<long>(error.type()),
                                          text.empty() ? name : text + " (" + name + ")"));
        } else {
            outcome->resolve(reply);
        }
        w->deleteLater();
    });
    co_return co_await outcome->wait();
}

}  // namespace brevanto
