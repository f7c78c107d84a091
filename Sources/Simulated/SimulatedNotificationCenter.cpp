/*
 * Records every permission request and every post, and decides the authorization status at most
 * once, while it is still undetermined. Tests can park requests on one-shot gates that
 * releaseAnswers resolves all together. Once the status is authorized or denied nothing here
 * changes it again, so later requests answer from the stored decision.
 */
#include "Simulated/SimulatedNotificationCenter.h"

namespace brevanto {

QCoro::Task<bool> SimulatedNotificationCenter::requestAuthorization(NotificationAuthorizationOptions options) {
    // Recorded before any wait, so authorizationRequests already lists a request whose answer is
    // still held.
    requests_.push_back(options);
    if (held_) {
        auto gate = FirstWinsGuard<void>::create();
        waiting_.push_back(gate);
        co_await gate->wait();
    }
    // With `fail` the throw happens before any assignment, so the status stays undetermined and a
    // later request is decided by whatever answer is set then.
    if (status_ == NotificationAuthorizationStatus::notDetermined) {
        switch (answer_) {
        case Answer::grant:
            status_ = NotificationAuthorizationStatus::authorized;
            break;
        case Answer::deny:
            status_ = NotificationAuthorizationStatus::denied;
            break;
        case Answer::fail:
            throw failure_;
        }
    }
    co_return status_ == NotificationAuthorizationStatus::authorized;
}

QCoro::Task<NotificationAuthorizationStatus> SimulatedNotificationCenter::authorizationStatus() { co_return status_; }

QCoro::Task<void> SimulatedNotificationCenter::add(NotificationRequest request) {
    // Counted before the failure check, so postAttempts includes refused posts while delivered()
    // holds only the ones that got through.
    ++postAttempts_;
    if (postFailure_) throw *postFailure_;
    delivered_.push_back(std::move(request));
    co_return;
}

void SimulatedNotificationCenter::setAnswer(Answer answer, PlatformError failure) {
    answer_ = answer;
    failure_ = std::move(failure);
}

void SimulatedNotificationCenter::holdAnswers() { held_ = true; }

void SimulatedNotificationCenter::releaseAnswers() {
    held_ = false;
    // The gates are moved out before any is resolved, so the loop runs over a list that nothing
    // else appends to.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& gate : waiting) gate->resolve({});
}

void SimulatedNotificationCenter::setPostFailure(std::optional<PlatformError> error) { postFailure_ = std::move(error); }

}  // namespace brevanto
