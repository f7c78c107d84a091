/*
 * Implements edge-triggered alerts. update and updateRule spot a false-to-true change for each
 * kind and record it at once. They then pass a firing closure to afterPermission, which runs it
 * directly or after the run's single authorization request. The firing methods check per-kind
 * spacing through claimSlot and hand the title and body to deliver. deliver either posts a
 * notification from a spawned task or falls back to the in-app alert. Spawned tasks hold a
 * QPointer and write back only while the manager still exists.
 */
#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/AlertsManager.h"

#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Concurrency/Tasks.h"
#include "Platform/Concurrency/ThreadContext.h"

#include <QPointer>

#include <exception>

namespace brevanto {

namespace {

// Prefers a PlatformError's own description over what(), so logs carry its fuller text whenever
// the exception is of that type.
std::string describe(const std::exception& error) {
    if (const auto* platform = dynamic_cast<const PlatformError*>(&error)) return platform->description();
    return error.what();
}

}  // namespace

AlertsManager::AlertsManager() : AlertsManager(currentNotificationCenter(), Clocks::system().continuous) {}

AlertsManager::AlertsManager(std::shared_ptr<UserNotificationCenter> center,
                             std::shared_ptr<MonotonicClock> continuousClock)
    : center_(std::move(center)), clock_(std::move(continuousClock)) {}

AlertsManager::~AlertsManager() = default;

bool AlertsManager::canUseNotificationCenter() { return mainBundleIdentifier() == applicationIdentifier; }

std::string AlertsManager::overheatBody(const std::string& sensorName, double temp) {
    return sensorName + " is running hot at " + Format::fixed(temp, 0) + "\u00B0C";
}

void AlertsManager::setInAppAlert(std::optional<std::string> text) {
    BREVANTO_ASSERT_MAIN_THREAD();
    // Comparing the optionals means equal text, or nullopt against nullopt, emits nothing;
    // dismissing twice emits once.
    if (text == inAppAlert_) return;
    inAppAlert_ = std::move(text);
    emit inAppAlertChanged();
}

void AlertsManager::update(bool isOverheating, const std::string& hottestSensorName, double hottestTemp) {
    BREVANTO_ASSERT_MAIN_THREAD();
    // The flag is set before the closure runs, so a permission request still pending cannot let
    // the next pass fire the same edge again.
    if (isOverheating && !wasOverheating_) {
        afterPermission([this, name = hottestSensorName, hottestTemp] { fireAlert(name, hottestTemp); });
        wasOverheating_ = true;
    } else {
        // Covers steady states and the falling edge; going false rearms the next rise.
        wasOverheating_ = isOverheating;
    }
}

void AlertsManager::updateRule(const std::string& key, bool isTriggered, const std::string& title,
                               const std::string& message) {
    BREVANTO_ASSERT_MAIN_THREAD();
    // operator[] inserts false for a key seen for the first time, so a new key that arrives
    // already triggered counts as a rising edge.
    auto& wasTriggered = ruleWasTriggered_[key];
    if (isTriggered && !wasTriggered) {
        afterPermission([this, key, title, message] { fireRuleAlert(key, title, message); });
        wasTriggered = true;
    } else {
        wasTriggered = isTriggered;
    }
}

void AlertsManager::afterPermission(std::function<void()> fire) {
    // The flag flips on the first edge of any kind, so later edges fire at once even while the
    // request is pending; notificationsAuthorized_ is still false then, so deliver shows them
    // in-app.
    if (authorizationRequested_) {
        fire();
        return;
    }
    authorizationRequested_ = true;
    // Outside the application's own identifier no request is made and notificationsAuthorized_
    // stays false, so every alert becomes in-app text.
    if (!canUseNotificationCenter()) {
        fire();
        return;
    }
    // The centre is captured by shared_ptr for the task's life. A failed request leaves granted
    // false, so the alert still fires, in-app. The QPointer check skips both the write and the
    // firing if the manager is gone.
    spawn([self = QPointer<AlertsManager>(this), center = center_, fire = std::move(fire)]() -> QCoro::Task<void> {
        const NotificationAuthorizationOptions options{.alert = true, .sound = true};
        bool granted = false;
        try {
            granted = co_await center->requestAuthorization(options);
        } catch (const std::exception& error) {
            Log::alerts().error("notification authorization request failed: %{public}s", describe(error));
        }
        if (!self) co_return;
        self->notificationsAuthorized_ = granted;
        fire();
    });
}

// With the 60 s spacing, a post at 100 s blocks until 160 s: a try at 159 s returns false and
// leaves last at 100 s, so that edge is lost.
bool AlertsManager::claimSlot(std::optional<Instant>& last) {
    const Instant now = clock_->now();
    if (last && now - *last < minInterval) return false;
    last = now;
    return true;
}

void AlertsManager::fireAlert(const std::string& sensorName, double temp) {
    if (!claimSlot(lastNotificationDate_)) return;
    deliver(std::string(overheatTitle), overheatBody(sensorName, temp), "notification post failed: %{public}s");
}

void AlertsManager::fireRuleAlert(const std::string& key, const std::string& title, const std::string& message) {
    // operator[] gives each key its own empty slot on first use, so every rule is spaced apart
    // from other rules and from the overheat alert.
    if (!claimSlot(ruleLastNotificationDate_[key])) return;
    deliver(title, message, "rule notification post failed: %{public}s");
}

void AlertsManager::deliver(const std::string& title, const std::string& body, std::string_view failureLog) {
    if (!canUseNotificationCenter() || !notificationsAuthorized_) {
        setInAppAlert(body);
        return;
    }
    // A fresh random identifier per request keeps each post a separate notification.
    NotificationRequest request{Uuid::random().toString(), {title, body, /*defaultSound=*/true}};
    spawn([self = QPointer<AlertsManager>(this), center = center_, request = std::move(request),
           failureLog = std::string(failureLog)]() -> QCoro::Task<void> {
        try {
            co_await center->add(request);
        } catch (const std::exception& error) {
            Log::alerts().error(failureLog, describe(error));
            // The failed post's body becomes the in-app alert, but only if the manager survived
            // the await.
            if (self) self->setInAppAlert(request.content.body);
        }
    });
}

}  // namespace brevanto
