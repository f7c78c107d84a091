#pragma once
// Turns temperature conditions into user notifications.
//
// The engine feeds it on every pass of its loop: the overheat condition and
// keyed rule conditions (alert rules "group.<category>", fan-health warnings
// "fanhealth.<fan>"). Each kind alerts on its rising edge only, at most once
// per 60 s; an edge inside that spacing is dropped, not deferred. Permission is
// asked once per run, on the first edge of any kind. When a notification
// cannot be posted (not permitted, not running as the application itself, or
// the post fails) its text becomes the in-app alert the dashboard shows.
//
// The spacing is measured on the continuous clock, so setting the wall clock
// back cannot silence alerts.
//
// Main thread only.
#include "Platform/Foundation/Clock.h"
#include "Platform/UserNotificationCenter.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brevanto {

class AlertsManager : public QObject {
    Q_OBJECT

public:
    // The least time between two alerts of the same kind.
    static constexpr std::chrono::seconds minInterval{60};
    static constexpr std::string_view overheatTitle = "Brevanto: Overheating";
    static constexpr std::string_view applicationIdentifier = "com.brevanto.app";

    // Over the installed notification centre and the system's continuous clock.
    AlertsManager();
    AlertsManager(std::shared_ptr<UserNotificationCenter> center, std::shared_ptr<MonotonicClock> continuousClock);
    ~AlertsManager() override;

    // This pass's overheat condition, with the hottest sensor's name and temperature in °C.
    void update(bool isOverheating, const std::string& hottestSensorName, double hottestTemp);
    // This pass's keyed condition, with the texts to show if it fires.
    void updateRule(const std::string& key, bool isTriggered, const std::string& title, const std::string& message);

    // The text of the last alert that was not posted as a notification.
    const std::optional<std::string>& inAppAlert() const { return inAppAlert_; }
    // The banner clears it; notifies only when the text changes.
    void setInAppAlert(std::optional<std::string> text);
    void dismissInAppAlert() { setInAppAlert(std::nullopt); }

    bool authorizationRequested() const { return authorizationRequested_; }
    bool notificationsAuthorized() const { return notificationsAuthorized_; }

    // True only when the application runs under its own identifier, "com.brevanto.app".
    static bool canUseNotificationCenter();

    // "<name> is running hot at <whole degrees>°C".
    static std::string overheatBody(const std::string& sensorName, double temp);

signals:
    void inAppAlertChanged();

private:
    // Runs `fire` at once, or after the one permission request of the run.
    void afterPermission(std::function<void()> fire);
    void fireAlert(const std::string& sensorName, double temp);
    void fireRuleAlert(const std::string& key, const std::string& title, const std::string& message);
    // The spacing check: false when the last alert of this kind is less than a
    // minute old; otherwise stamps `last` with now.
    bool claimSlot(std::optional<Instant>& last);
    void deliver(const std::string& title, const std::string& body, std::string_view failureLog);

    std::shared_ptr<UserNotificationCenter> center_;
    std::shared_ptr<MonotonicClock> clock_;

    std::optional<std::string> inAppAlert_;
    bool wasOverheating_ = false;
    std::optional<Instant> lastNotificationDate_;
    bool authorizationRequested_ = false;
    bool notificationsAuthorized_ = false;
    std::map<std::string, bool> ruleWasTriggered_;
    std::map<std::string, std::optional<Instant>> ruleLastNotificationDate_;
};

}  // namespace brevanto
