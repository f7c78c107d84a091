/*
 * Tests AlertsManager against a simulated notification center and manual clocks. Only a rising
 * edge of the overheat condition or of a keyed rule alerts. The first edge triggers one
 * asynchronous permission request, and only when the process identifier is exactly the app's. When
 * permission is granted, the alert is posted as a system notification with a fresh UUID
 * identifier. A denial, a failed request or post, a foreign identifier or a still-open question
 * puts the message in the in-app alert instead, and repeat edges of one key closer than 60 s on
 * the continuous clock are dropped.
 */
#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/AlertsManager.h"
#include "Platform/Foundation/Uuid.h"
#include "Support/RuntimeTestSupport.h"
#include "Simulated/SimulatedNotificationCenter.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace brevanto {
namespace {

// Sets the identifier the process runs under for one test.
class BundleIdentifierGuard {
public:
    // Saves the current identifier before replacing it, so the destructor can put it back; a
    // nullopt argument runs the test with no identifier at all.
    explicit BundleIdentifierGuard(std::optional<std::string> identifier) : saved_(mainBundleIdentifier()) {
        setMainBundleIdentifier(std::move(identifier));
    }
    // Also runs when an ASSERT returns early, so a failing test still restores the identifier for
    // the next one.
    ~BundleIdentifierGuard() { setMainBundleIdentifier(saved_); }

private:
    std::optional<std::string> saved_;
};

// Fixture that builds one AlertsManager wired to a simulated center and manual clocks.
class AlertsTest : public ::testing::Test {
protected:
    // The default identifier is the one that allows system notifications; InAppAlertsTest passes
    // another to force in-app alerts.
    explicit AlertsTest(std::optional<std::string> bundle = "com.brevanto.app")
        : bundle_(std::move(bundle)),
          center_(std::make_shared<SimulatedNotificationCenter>()),
          alerts_(center_, clocks_.clocks().continuous) {}

    // Lets the spawned permission and post tasks run.
    static void settle() { test::pumpBriefly(); }

    // Overheat edges always use the "CPU Die" sensor name, with 97 degrees unless a test gives
    // another temperature.
    void overheat(bool on, double temp = 97.0) { alerts_.update(on, "CPU Die", temp); }
    void rule(const std::string& key, bool on) {
        // Every rule message states 80 degrees whatever the key, so tests can predict the in-app
        // text.
        alerts_.updateRule(key, on, "Brevanto: " + key + " Hot", key + " is running hot at 80\u00B0C");
    }
    std::size_t delivered() const { return center_->delivered().size(); }

    // Declaration order matters: bundle_ is set before alerts_ is constructed and, since members
    // are destroyed in reverse, is restored only after alerts_ is gone; clocks_ and center_ must
    // also exist before alerts_ takes them.
    BundleIdentifierGuard bundle_;
    ManualClocks clocks_;
    std::shared_ptr<SimulatedNotificationCenter> center_;
    AlertsManager alerts_;
};

TEST_F(AlertsTest, FirstOverheatAsksOnceThenPostsTheNotification) {
    overheat(true, 97.4);
    EXPECT_TRUE(center_->delivered().empty());  // nothing before the answer
    settle();
    ASSERT_EQ(center_->authorizationRequests().size(), 1u);
    // The options must match this exact triple; a second request would already fail the size check
    // above.
    EXPECT_EQ(center_->authorizationRequests()[0], (NotificationAuthorizationOptions{true, true, false}));
    ASSERT_EQ(delivered(), 1u);
    const auto& request = center_->delivered()[0];
    EXPECT_EQ(request.content, (NotificationContent{"Brevanto: Overheating", "CPU Die is running hot at 97\u00B0C", true}));
    // The identifier must parse as a UUID.
    EXPECT_TRUE(Uuid::parse(request.identifier).has_value());
    // A delivered notification leaves no in-app alert behind.
    EXPECT_FALSE(alerts_.inAppAlert().has_value());

    // Later edges do not ask again, and each notification has its own identifier.
    overheat(false);
    // 61 s on the continuous clock puts the second edge past the 60 s spacing.
    clocks_.advance(61s);
    overheat(true);
    settle();
    EXPECT_EQ(center_->authorizationRequests().size(), 1u);
    ASSERT_EQ(delivered(), 2u);
    EXPECT_NE(center_->delivered()[0].identifier, center_->delivered()[1].identifier);
}

// Each row is one run: the identifier the process runs under, the user's
// answer, whether posting fails; and where the alert ends up.
TEST(AlertsPermissionFlow, Table) {
    using Answer = SimulatedNotificationCenter::Answer;
    // The refusal error is given to every row's center but surfaces only in the fail row; the post
    // error is installed only where postFails is true.
    const PlatformError refused("UNErrorDomain", 1, "Notifications are not allowed for this application");
    const PlatformError postError("UNErrorDomain", 1401, "post refused");
    struct Row {
        const char* label;
        std::optional<std::string> bundle;
        Answer answer;
        bool postFails;
        std::size_t requests;
        std::size_t delivered;
        bool inApp;
        const char* log;  // expected error line, or nullptr for none
    };
    const std::vector<Row> rows = {
        {"granted", "com.brevanto.app", Answer::grant, false, 1, 1, false, nullptr},
        {"denied", "com.brevanto.app", Answer::deny, false, 1, 0, true, nullptr},
        {"request fails", "com.brevanto.app", Answer::fail, false, 1, 0, true,
         "notification authorization request failed: Notifications are not allowed for this application"},
        {"post fails", "com.brevanto.app", Answer::grant, true, 1, 0, true, "notification post failed: post refused"},
        {"other identifier", "com.example.other", Answer::grant, false, 0, 0, true, nullptr},
        {"identifier differs in case", "com.Brevanto.app", Answer::grant, false, 0, 0, true, nullptr},
        {"no identifier", std::nullopt, Answer::grant, false, 0, 0, true, nullptr},
    };
    // Each row builds a fresh guard, clocks, center and manager inside the loop, so nothing
    // carries over between rows.
    for (const auto& row : rows) {
        ScopedLogCapture log;
        BundleIdentifierGuard bundle(row.bundle);
        ManualClocks clocks;
        auto center = std::make_shared<SimulatedNotificationCenter>();
        center->setAnswer(row.answer, refused);
        if (row.postFails) center->setPostFailure(postError);
        AlertsManager alerts(center, clocks.clocks().continuous);

        alerts.update(true, "GPU", 95.0);
        test::pumpBriefly();
        // The flag is set in every row, including rows where the identifier check keeps any
        // request from reaching the center.
        EXPECT_TRUE(alerts.authorizationRequested()) << row.label;
        EXPECT_EQ(center->authorizationRequests().size(), row.requests) << row.label;
        EXPECT_EQ(center->delivered().size(), row.delivered) << row.label;
        // Authorized only when the user grants and a request was made; the "other identifier" row
        // grants but makes no request, so it stays false.
        EXPECT_EQ(alerts.notificationsAuthorized(), row.answer == Answer::grant && row.requests == 1) << row.label;
        if (row.inApp) {
            EXPECT_EQ(alerts.inAppAlert(), "GPU is running hot at 95\u00B0C") << row.label;
        } else {
            EXPECT_FALSE(alerts.inAppAlert().has_value()) << row.label;
        }
        const auto records = log.sink().records();
        if (row.log) {
            // Exactly one error record in the "alerts" category is expected, so a second log line
            // for the same failure fails the row.
            ASSERT_EQ(records.size(), 1u) << row.label;
            EXPECT_EQ(records[0], (LogRecord{"com.brevanto.app", "alerts", LogLevel::error, row.log})) << row.label;
        } else {
            EXPECT_TRUE(records.empty()) << row.label;
        }
    }
}

// A failed rule post falls back to the rule's own message, not the overheat body, and logs with a
// "rule" prefix.
TEST_F(AlertsTest, RulePostFailureFallsBackToTheRuleMessage) {
    ScopedLogCapture log;
    center_->setPostFailure(PlatformError("UNErrorDomain", 1401, "post refused"));
    rule("group.gpu", true);
    settle();
    EXPECT_EQ(alerts_.inAppAlert(), "group.gpu is running hot at 80\u00B0C");
    EXPECT_TRUE(log.sink().contains("rule notification post failed: post refused"));
}

// holdAnswers keeps the permission question open until releaseAnswers.
TEST_F(AlertsTest, EdgeDuringThePendingRequestBecomesAnInAppAlert) {
    center_->holdAnswers();
    overheat(true);
    settle();
    EXPECT_TRUE(center_->delivered().empty());
    // The question is still open: the rule's edge does not ask again and,
    // with no permission yet, shows in the application.
    rule("group.cpu", true);
    EXPECT_EQ(alerts_.inAppAlert(), "group.cpu is running hot at 80\u00B0C");
    EXPECT_EQ(center_->authorizationRequests().size(), 1u);

    center_->releaseAnswers();
    settle();
    // Only the overheat notification is posted once answered; the rule edge shown in-app during
    // the wait is not replayed as a notification.
    ASSERT_EQ(delivered(), 1u);
    EXPECT_EQ(center_->delivered()[0].content.title, "Brevanto: Overheating");
}

// The answer arrives after the manager is destroyed, and nothing may be posted on its behalf.
TEST_F(AlertsTest, ManagerGoneBeforeTheAnswerDoesNothing) {
    center_->holdAnswers();
    {
        AlertsManager shortLived(center_, clocks_.clocks().continuous);
        shortLived.update(true, "CPU", 99);
        settle();
    }
    center_->releaseAnswers();
    settle();
    EXPECT_TRUE(center_->delivered().empty());
}

// One step: move the continuous clock, then report the conditions of one pass.
struct Step {
    // Deltas are cumulative: each step moves the continuous clock on from where the previous step
    // left it.
    std::chrono::seconds advance;
    bool overheating;
    std::vector<std::pair<std::string, bool>> rules = {};
    std::chrono::seconds wallJump = 0s;  // the wall clock alone moves by this first
};

struct SpacingCase {
    const char* label;
    std::vector<Step> steps;
    std::vector<std::string> titles;  // the notifications posted after the first one, in order
};

TEST(AlertsEdgesAndSpacing, Table) {
    const std::string overheat = "Brevanto: Overheating";
    // Times add up step by step. A fall at 20 s and a rise at 50 s is under 60 s, so dropped; a
    // rise at 60 s alerts. In the not-deferred case, the dropped rise at 50 s and the hold to 170
    // s post nothing, and only the fresh rise at 185 s alerts. For per-key spacing, group.gpu at
    // 10 s has its own timer, while group.cpu's second rise at 20 s is only 20 s after its first.
    const std::vector<SpacingCase> cases = {
        {"held ten minutes alerts once", {{0s, true}, {60s, true}, {120s, true}, {420s, true}}, {overheat}},
        {"second edge within 50 s is dropped",
         {{0s, true}, {20s, false}, {30s, true}},
         {overheat}},
        {"dropped edge is not deferred: nothing until it falls and rises again",
         {{0s, true}, {20s, false}, {30s, true}, {120s, true}, {10s, false}, {5s, true}},
         {overheat, overheat}},
        {"edge after the spacing alerts again", {{0s, true}, {30s, false}, {30s, true}}, {overheat, overheat}},
        {"edge at 59 s is still too soon", {{0s, true}, {30s, false}, {29s, true}}, {overheat}},
        {"wall clock set back does not silence alerts",
         {{0s, true}, {30s, false}, {31s, true, {}, -3600s}},
         {overheat, overheat}},
        {"wall clock set forward does not shorten the spacing",
         {{0s, true}, {10s, false}, {10s, true, {}, 3600s}},
         {overheat}},
        {"two rule keys in one pass alert separately",
         {{0s, false, {{"group.cpu", true}, {"group.gpu", true}}}},
         {"Brevanto: group.cpu Hot", "Brevanto: group.gpu Hot"}},
        {"overheat and a rule in one pass are both delivered",
         {{0s, true, {{"fanhealth.0", true}}}},
         {overheat, "Brevanto: fanhealth.0 Hot"}},
        {"spacing is per rule key",
         {{0s, false, {{"group.cpu", true}}},
          {10s, false, {{"group.cpu", false}, {"group.gpu", true}}},
          {10s, false, {{"group.cpu", true}}}},
         {"Brevanto: group.cpu Hot", "Brevanto: group.gpu Hot"}},
        {"rule marked untriggered alerts on its next edge",
         {{0s, false, {{"fanhealth.1", true}}}, {70s, false, {{"fanhealth.1", false}}}, {1s, false, {{"fanhealth.1", true}}}},
         {"Brevanto: fanhealth.1 Hot", "Brevanto: fanhealth.1 Hot"}},
        {"held rule alerts once", {{0s, false, {{"group.battery", true}}}, {90s, false, {{"group.battery", true}}}},
         {"Brevanto: group.battery Hot"}},
    };
    for (const auto& c : cases) {
        BundleIdentifierGuard bundle("com.brevanto.app");
        ManualClocks clocks;
        auto center = std::make_shared<SimulatedNotificationCenter>();
        AlertsManager alerts(center, clocks.clocks().continuous);
        // Permission is settled by an earlier alert of another kind, so no edge
        // of the case meets an open permission question.
        alerts.updateRule("setup", true, "setup", "setup");
        // Lets the setup post finish before the case starts, so the count check below sees it.
        test::pumpBriefly();
        ASSERT_EQ(center->delivered().size(), 1u);
        for (const auto& step : c.steps) {
            // The wall jump comes before the continuous advance, so a clock set back or forward is
            // already in effect at the step's update.
            clocks.wall().advance(step.wallJump);
            clocks.advance(step.advance);
            // Overheat is reported on every step, even steps that only vary rules, so a held true
            // keeps the condition up without a new edge.
            alerts.update(step.overheating, "CPU Die", 96.0);
            for (const auto& [key, on] : step.rules) {
                alerts.updateRule(key, on, "Brevanto: " + key + " Hot", key + " message");
            }
            test::pumpBriefly();
        }
        std::vector<std::string> titles;
        // Starts at 1 to skip the setup notification.
        for (std::size_t i = 1; i < center->delivered().size(); ++i) titles.push_back(center->delivered()[i].content.title);
        EXPECT_EQ(titles, c.titles) << c.label;
        // With permission granted, no case should fall back to the in-app alert, dropped edges
        // included.
        EXPECT_FALSE(alerts.inAppAlert().has_value()) << c.label;
    }
}

class InAppAlertsTest : public AlertsTest {
protected:
    // A foreign identifier means no permission request is made, so every alert in these tests goes
    // in-app.
    InAppAlertsTest() : AlertsTest("com.example.other") {}
};

TEST_F(InAppAlertsTest, EachAlertReplacesTheBannerAndDismissClearsIt) {
    int changes = 0;
    // Counts inAppAlertChanged emissions to check that only real changes signal.
    QObject::connect(&alerts_, &AlertsManager::inAppAlertChanged, [&] { ++changes; });
    overheat(true, 89.5);
    EXPECT_EQ(alerts_.inAppAlert(), "CPU Die is running hot at 90\u00B0C");
    rule("group.memory", true);
    EXPECT_EQ(alerts_.inAppAlert(), "group.memory is running hot at 80\u00B0C");
    // One signal per replacement: the rule's text overwrites the overheat text rather than queuing
    // behind it.
    EXPECT_EQ(changes, 2);

    alerts_.dismissInAppAlert();
    EXPECT_FALSE(alerts_.inAppAlert().has_value());
    EXPECT_EQ(changes, 3);
    alerts_.dismissInAppAlert();
    EXPECT_EQ(changes, 3);  // no change, no signal

    overheat(false);
    // Exactly 60 s is enough spacing for the overheat key to alert again.
    clocks_.advance(60s);
    overheat(true, 91.0);
    EXPECT_EQ(alerts_.inAppAlert(), "CPU Die is running hot at 91\u00B0C");
    // After several alerts the manager still has not asked for permission under this identifier.
    EXPECT_TRUE(center_->authorizationRequests().empty());
    EXPECT_TRUE(center_->delivered().empty());
}

TEST(AlertsBody, WholeDegreesWithoutUnitConversion) {
    // 89.5 rounds up to 90, and the value is printed as given, with no unit conversion.
    EXPECT_EQ(AlertsManager::overheatBody("CPU Die", 89.5), "CPU Die is running hot at 90\u00B0C");
    EXPECT_EQ(AlertsManager::overheatBody("Unknown sensor", 100.2), "Unknown sensor is running hot at 100\u00B0C");
    // Sensor names go into the text verbatim; percent signs and angle brackets are neither escaped
    // nor treated as format markers.
    EXPECT_EQ(AlertsManager::overheatBody("50% fan <b>", 70.0), "50% fan <b> is running hot at 70\u00B0C");
}

}  // namespace
}  // namespace brevanto
