#pragma once
// Our stand-in for the user-notification centre: ask the user once for
// permission to show alerts (and play sounds), read the decision, and post a
// notification that is delivered at once.
//
// Asynchronous operations are coroutines awaited on the main thread; failures
// cross co_await as PlatformError. The backend is chosen once at start-up
// (desktop notifications over D-Bus on Linux, the simulated centre in tests);
// until one is installed the centre is unavailable: permission is refused and
// posting fails.
//
// Pass a named request or options to these coroutines, not a braced temporary
// inside the co_await expression: g++ 12 destroys such a temporary twice.
#include "Platform/PlatformError.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brevanto {

// What the application asks permission for.
struct NotificationAuthorizationOptions {
    bool alert = false;
    bool sound = false;
    bool badge = false;
    bool operator==(const NotificationAuthorizationOptions&) const = default;
};

enum class NotificationAuthorizationStatus {
    notDetermined,  // never asked, or the question could not be put
    denied,
    authorized,
};

// What a notification shows. Texts are plain text, never markup.
struct NotificationContent {
    std::string title;
    std::string body;
    bool defaultSound = false;  // play the system's default notification sound
    bool operator==(const NotificationContent&) const = default;
};

// A notification with no trigger: it is delivered as soon as it is added.
struct NotificationRequest {
    std::string identifier;
    NotificationContent content;
    bool operator==(const NotificationRequest&) const = default;
};

class UserNotificationCenter {
public:
    virtual ~UserNotificationCenter() = default;

    // Asks for permission; the user is asked once and later requests answer the
    // decision already made. True when granted. Throws PlatformError when the
    // question cannot be put.
    virtual QCoro::Task<bool> requestAuthorization(NotificationAuthorizationOptions options) = 0;
    // The decision so far.
    virtual QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() = 0;
    // Delivers the notification at once; throws PlatformError when it cannot be posted.
    virtual QCoro::Task<void> add(NotificationRequest request) = 0;
};

// The errors and texts of the notification stand-ins, kept in one place.
namespace UserNotificationErrors {

inline constexpr std::string_view domain = "UNErrorDomain";
inline constexpr long notificationsNotAllowedCode = 1;
inline constexpr std::string_view notificationsNotAllowedDescription =
    "Notifications are not allowed for this application";

PlatformError notificationsNotAllowed();

}  // namespace UserNotificationErrors

// The process's centre; until one is installed, one that refuses permission and fails every post.
std::shared_ptr<UserNotificationCenter> currentNotificationCenter();
// Installs the centre (start-up, or a test); nullptr restores the unavailable one.
void installNotificationCenter(std::shared_ptr<UserNotificationCenter> center);

// The identifier the application runs under (the main bundle's identifier);
// none until start-up sets it. Notifications are used only under the
// application's own identifier.
std::optional<std::string> mainBundleIdentifier();
void setMainBundleIdentifier(std::optional<std::string> identifier);

}  // namespace brevanto
