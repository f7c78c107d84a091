/*
 * Keeps the installed notification centre and the application's identifier in one mutex-guarded
 * static. Until a centre is installed, an unavailable centre refuses permission, reports the
 * status as never asked, and throws notificationsNotAllowed from every add.
 */
#include "Platform/UserNotificationCenter.h"

#include <mutex>

namespace brevanto {

namespace UserNotificationErrors {

// Builds a new error on each call from the shared domain, code and description constants.
PlatformError notificationsNotAllowed() {
    return PlatformError(std::string(domain), notificationsNotAllowedCode,
                         std::string(notificationsNotAllowedDescription));
}

}  // namespace UserNotificationErrors

namespace {

class UnavailableNotificationCenter final : public UserNotificationCenter {
public:
    QCoro::Task<bool> requestAuthorization([[maybe_unused]] NotificationAuthorizationOptions options) override {
        co_return false;
    }
    QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() override {
        co_return NotificationAuthorizationStatus::notDetermined;
    }
    QCoro::Task<void> add([[maybe_unused]] NotificationRequest request) override {
        // The throw happens inside the coroutine, so the caller sees the error when it awaits the
        // task; the co_return is what makes this function a coroutine.
        throw UserNotificationErrors::notificationsNotAllowed();
        co_return;
    }
};

struct Installed {
    std::mutex mutex;
    std::shared_ptr<UserNotificationCenter> center;
    std::optional<std::string> bundleIdentifier;
};

Installed& installed() {
    static Installed state;
    return state;
}

}  // namespace

std::shared_ptr<UserNotificationCenter> currentNotificationCenter() {
    // A single unavailable centre is made on the first call and shared; the caller gets its own
    // shared_ptr, so its centre stays alive even if another is installed later.
    static const auto unavailable = std::make_shared<UnavailableNotificationCenter>();
    auto& state = installed();
    std::lock_guard lock(state.mutex);
    return state.center ? state.center : unavailable;
}

void installNotificationCenter(std::shared_ptr<UserNotificationCenter> center) {
    auto& state = installed();
    std::lock_guard lock(state.mutex);
    state.center = std::move(center);
}

std::optional<std::string> mainBundleIdentifier() {
    auto& state = installed();
    std::lock_guard lock(state.mutex);
    return state.bundleIdentifier;
}

void setMainBundleIdentifier(std::optional<std::string> identifier) {
    auto& state = installed();
    std::lock_guard lock(state.mutex);
    state.bundleIdentifier = std::move(identifier);
}

}  // namespace brevanto
