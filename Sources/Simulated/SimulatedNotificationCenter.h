#pragma once
// The simulated notification centre: it records every permission request and
// every notification, and answers as configured. By default the user grants
// permission and every post is delivered. Answers to permission requests can
// be held back and released later, to show what happens while the question is
// still open. Used on the main thread.
#include "Platform/Concurrency/FirstWinsGuard.h"
#include "Platform/UserNotificationCenter.h"

#include <memory>
#include <optional>
#include <vector>

namespace brevanto {

class SimulatedNotificationCenter final : public UserNotificationCenter {
public:
    enum class Answer { grant, deny, fail };

    QCoro::Task<bool> requestAuthorization(NotificationAuthorizationOptions options) override;
    QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() override;
    QCoro::Task<void> add(NotificationRequest request) override;

    // How the user answers the first request (later ones repeat the decision);
    // `fail` throws `failure` instead and leaves the status undetermined.
    void setAnswer(Answer answer, PlatformError failure = PlatformError("UNErrorDomain", 1));
    // While held, permission requests wait until releaseAnswers().
    void holdAnswers();
    void releaseAnswers();
    // Every later post fails with `error` (none: posts are delivered again).
    void setPostFailure(std::optional<PlatformError> error);

    // What the application asked for and posted, in order.
    const std::vector<NotificationAuthorizationOptions>& authorizationRequests() const { return requests_; }
    const std::vector<NotificationRequest>& delivered() const { return delivered_; }
    int postAttempts() const { return postAttempts_; }
    // Whether the user has been asked yet (the prompt appears once).
    bool prompted() const { return status_ != NotificationAuthorizationStatus::notDetermined; }

private:
    Answer answer_ = Answer::grant;
    PlatformError failure_{"UNErrorDomain", 1};
    bool held_ = false;
    std::vector<std::shared_ptr<FirstWinsGuard<void>>> waiting_;
    std::optional<PlatformError> postFailure_;
    NotificationAuthorizationStatus status_ = NotificationAuthorizationStatus::notDetermined;
    std::vector<NotificationAuthorizationOptions> requests_;
    std::vector<NotificationRequest> delivered_;
    int postAttempts_ = 0;
};

}  // namespace brevanto
