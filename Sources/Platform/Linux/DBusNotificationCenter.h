#pragma once
// Desktop notifications over D-Bus (org.freedesktop.Notifications) on the
// session bus.
//
// There is no permission prompt on the desktop: permission counts as granted
// once the notification service answers, and as not granted when there is no
// session bus or no service (nothing waits longer than one call's time-out).
// The body is escaped when the service reads markup in it, so a sensor or
// process name is always shown as the text it is; it is held to a few
// kilobytes first, so a service that cuts long bodies never cuts an escape in
// half. A capability query that failed (no service, or a hung one that costs
// a whole time-out) is remembered for a while rather than asked again on every
// post. A failed call carries the D-Bus error's name in its description.
#include "Platform/Foundation/Clock.h"
#include "Platform/UserNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace brevanto {

class DBusNotificationCenter final : public UserNotificationCenter {
public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* objectPath = "/org/freedesktop/Notifications";
    static constexpr const char* interface = "org.freedesktop.Notifications";
    // The longest one call may take before it counts as failed.
    static constexpr int callTimeoutMs = 5000;
    // The most of a body that is sent, in UTF-16 code units, "…" included.
    static constexpr qsizetype maxBodyLength = 4096;
    // How long a failed capability query stands before the service is asked again.
    static constexpr Duration capabilityRetryInterval = std::chrono::minutes(5);

    // `connection` defaults to the session bus; `applicationName` is the
    // notification's application name; `clock` (the system's continuous clock
    // when none) times the memory of a failed capability query.
    explicit DBusNotificationCenter(QDBusConnection connection = QDBusConnection::sessionBus(),
                                    QString applicationName = QStringLiteral("Brevanto"),
                                    std::shared_ptr<MonotonicClock> clock = nullptr);

    QCoro::Task<bool> requestAuthorization(NotificationAuthorizationOptions options) override;
    QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() override;
    QCoro::Task<void> add(NotificationRequest request) override;

    // The Notify call for `request`: the body escaped when `bodyMarkup` (the
    // service's "body-markup" capability), the sound suppressed unless asked for,
    // the server's default expiry.
    static QDBusMessage notifyMessage(const NotificationRequest& request, const QString& applicationName,
                                      bool bodyMarkup);
    // `text` with '&', '<' and '>' written as entities.
    static QString escapedMarkup(const QString& text);
    // `text` when it fits maxBodyLength; else its start, cut between two
    // characters (never inside a surrogate pair), and "…".
    static QString cappedBody(const QString& text);

private:
    // The service's capabilities; none when there is no bus or no service.
    QCoro::Task<std::optional<QStringList>> capabilities();
    // Sends `message` and awaits the reply; a D-Bus error is thrown as PlatformError.
    QCoro::Task<QDBusMessage> call(QDBusMessage message);

    QDBusConnection connection_;
    QString applicationName_;
    std::shared_ptr<MonotonicClock> clock_;
    std::optional<QStringList> capabilities_;
    // When the last capability query failed; none once one succeeded.
    std::optional<Instant> capabilitiesFailedAt_;
    NotificationAuthorizationStatus status_ = NotificationAuthorizationStatus::notDetermined;
};

}  // namespace brevanto
