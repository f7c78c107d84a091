/*
 * Pins the helper daemon's fixed names, timing values, build version and code-signing requirement
 * texts, and checks the shape of the XPC interface between app and daemon at compile time and run
 * time. Requirement strings are built from the team ID and returned by reference, and one test
 * compares addresses from several threads to show each is built once. RecordingDaemon implements
 * all five interface messages, logs each call by name and answers synchronously through the given
 * reply. Results can therefore be checked right after each call.
 */
#include <gtest/gtest.h>

#include <thread>
#include <type_traits>
#include <vector>

#include "BrevantoShared/BrevantoXPCProtocol.h"
#include "BrevantoShared/HelperConstants.h"

namespace brevanto {
namespace {

TEST(HelperConstantsTests, NamesTimeoutsAndVersion) {
    EXPECT_EQ(HelperConstants::machServiceName(), "com.brevanto.SMCService.xpc");
    EXPECT_EQ(HelperConstants::daemonPlistName(), "com.brevanto.SMCService.plist");
    EXPECT_EQ(HelperConstants::daemonLabel(), "com.brevanto.SMCService");
    EXPECT_EQ(HelperConstants::appBundleID(), "com.brevanto.app");
    // The timeout is twice the heartbeat interval, 5.0 against 2.5.
    EXPECT_EQ(HelperConstants::heartbeatInterval(), 2.5);
    EXPECT_EQ(HelperConstants::heartbeatTimeout(), 5.0);
    EXPECT_EQ(HelperConstants::xpcCallTimeout(), 4.0);
    EXPECT_EQ(helperBuildVersion, "1.2.0");
    const std::string& team = HelperConstants::teamID();
    // The team ID must be 10 characters, each an uppercase letter or a digit; its exact value is
    // not fixed here.
    ASSERT_EQ(team.size(), 10u);
    for (char c : team) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << team;
}

TEST(HelperConstantsTests, RequirementTexts) {
    const std::string& team = HelperConstants::teamID();
    // Both release requirements bind the identifier and the leaf certificate's subject.OU to the
    // team ID. Only the identifier differs between client and daemon.
    EXPECT_EQ(HelperConstants::clientRequirement(),
              "anchor apple generic and identifier \"com.brevanto.app\" and certificate leaf[subject.OU] = \"" +
                  team + "\"");
    EXPECT_EQ(HelperConstants::daemonRequirement(),
              "anchor apple generic and identifier \"com.brevanto.SMCService\" and certificate "
              "leaf[subject.OU] = \"" +
                  team + "\"");
    EXPECT_TRUE(HelperConstants::daemonRequirement().ends_with(team + "\""));
#ifndef NDEBUG
    EXPECT_EQ(HelperConstants::debugClientRequirement(), "identifier \"Brevanto\" or identifier \"com.brevanto.app\"");
#endif
}

// Six threads each fetch the reference. Equal addresses show that a single string is built and
// shared.
TEST(HelperConstantsTests, RequirementsAreBuiltOnceEvenFromSeveralThreads) {
    std::vector<const std::string*> seen(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &HelperConstants::daemonRequirement(); });
    }
    for (auto& t : threads) t.join();
    for (const auto* p : seen) EXPECT_EQ(p, &HelperConstants::daemonRequirement());
    EXPECT_EQ(HelperConstants::daemonRequirement(), *seen[0]);
}

// A daemon stand-in that answers every message once; it compiles only while the
// interface has exactly these five messages with these argument and reply types.
class RecordingDaemon final : public BrevantoXPCProtocol {
public:
    // Message names in call order; a message sent twice appears twice.
    std::vector<std::string> received;

    void setTargetRPM(std::int64_t fan, double rpm, SetTargetRPMReply reply) override {
        received.push_back("setTargetRPM");
        // A negative fan index answers with error code 1 and an applied rpm of 0. Otherwise the
        // requested rpm is echoed back as applied.
        if (fan < 0) {
            reply(0, XPCError{"com.brevanto.SMCService", 1, "no such fan"});
        } else {
            reply(rpm, std::nullopt);
        }
    }
    void setManualControl(std::int64_t, bool, ErrorReply reply) override {
        received.push_back("setManualControl");
        reply(std::nullopt);
    }
    void restoreAutomaticControl(ErrorReply reply) override {
        received.push_back("restoreAutomaticControl");
        reply(std::nullopt);
    }
    void heartbeat(HeartbeatReply reply) override {
        received.push_back("heartbeat");
        // A fixed value, so the caller's check on the heartbeat reply can be exact.
        reply(12.5);
    }
    void helperVersion(VersionReply reply) override {
        received.push_back("helperVersion");
        reply(std::string(helperBuildVersion));
    }
};

// These asserts fail the build if the interface stops being abstract, a reply callback signature
// changes, or the selector count moves from 5.
static_assert(std::is_abstract_v<BrevantoXPCProtocol>);
static_assert(std::is_same_v<BrevantoXPCProtocol::SetTargetRPMReply,
                             std::function<void(double, std::optional<XPCError>)>>);
static_assert(std::is_same_v<BrevantoXPCProtocol::ErrorReply, std::function<void(std::optional<XPCError>)>>);
static_assert(std::is_same_v<BrevantoXPCProtocol::HeartbeatReply, std::function<void(double)>>);
static_assert(std::is_same_v<BrevantoXPCProtocol::VersionReply, std::function<void(std::string)>>);
static_assert(BrevantoXPCProtocol::selectors.size() == 5);

TEST(BrevantoXPCProtocolTests, FiveMessagesEachAnsweredThroughItsReply) {
    RecordingDaemon daemon;
    BrevantoXPCProtocol& proxy = daemon;
    double applied = -1;
    std::optional<XPCError> error;
    proxy.setTargetRPM(0, 2400, [&](double a, std::optional<XPCError> e) {
        applied = a;
        error = e;
    });
    EXPECT_EQ(applied, 2400);
    EXPECT_FALSE(error);
    // Same message with a negative fan; only the error is captured.
    proxy.setTargetRPM(-1, 2400, [&](double, std::optional<XPCError> e) { error = e; });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 1);
    proxy.setManualControl(0, true, [](std::optional<XPCError>) {});
    proxy.restoreAutomaticControl([](std::optional<XPCError>) {});
    double uptime = 0;
    proxy.heartbeat([&](double u) { uptime = u; });
    std::string version;
    proxy.helperVersion([&](std::string v) { version = std::move(v); });
    EXPECT_EQ(uptime, 12.5);
    EXPECT_EQ(version, "1.2.0");
    // Six entries for five messages, because setTargetRPM was sent twice.
    EXPECT_EQ(daemon.received.size(), 6u);
    // Selector strings follow the interface's message order: index 0 for setTargetRPM and 1 for
    // setManualControl.
    EXPECT_EQ(BrevantoXPCProtocol::selectors[1], "setManualControlWithFan:enabled:reply:");
    EXPECT_EQ(BrevantoXPCProtocol::selectors[0], "setTargetRPMWithFan:rpm:reply:");
}

}  // namespace
}  // namespace brevanto
