/*
 * Tests for the defaults before any backend is installed. currentNotificationCenter() returns a
 * center that refuses permission, reports notDetermined and fails every post with a fixed
 * PlatformError. The main bundle identifier is a global that stays nullopt until set and goes back
 * to nullopt when cleared.
 */
#include "Platform/UserNotificationCenter.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace brevanto {
namespace {

TEST(UserNotificationCenterBackend, UntilOneIsInstalledPermissionIsRefusedAndPostsFail) {
    auto center = currentNotificationCenter();
    ASSERT_NE(center, nullptr);
    EXPECT_FALSE(QCoro::waitFor(center->requestAuthorization({true, true, false})));
    EXPECT_EQ(QCoro::waitFor(center->authorizationStatus()), NotificationAuthorizationStatus::notDetermined);
    // waitFor does not carry exceptions: catch inside the awaited coroutine.
    const NotificationRequest request{"id", {"title", "body", true}};
    // The lambda is called at once and its task is awaited; the error is returned as a value
    // because waitFor would not carry the exception out.
    const auto error = QCoro::waitFor([&]() -> QCoro::Task<std::optional<PlatformError>> {
        try {
            co_await center->add(request);
        } catch (const PlatformError& e) {
            co_return e;
        }
        co_return std::nullopt;
    }());
    // The refusal carries a fixed domain, code and text, all three of which must match.
    EXPECT_EQ(error, PlatformError("UNErrorDomain", 1, "Notifications are not allowed for this application"));
}

TEST(MainBundleIdentifier, NoneUntilSet) {
    EXPECT_EQ(mainBundleIdentifier(), std::nullopt);
    setMainBundleIdentifier("com.brevanto.app");
    EXPECT_EQ(mainBundleIdentifier(), "com.brevanto.app");
    setMainBundleIdentifier(std::nullopt);
    EXPECT_EQ(mainBundleIdentifier(), std::nullopt);
}

}  // namespace
}  // namespace brevanto
