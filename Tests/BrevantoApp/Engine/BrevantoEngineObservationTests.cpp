// Observation: the tracked-field mechanism on its own, then the engine's
// fields of every kind the notification rule distinguishes.
#include "BrevantoApp/Engine/Tracked.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brevanto {
namespace {

// A small owner whose side effects leave a trace in the same log as the
// notifications, so their relative order shows.
class Owner {
public:
    // The hook writes each phase into the same log that the side effects append to, as "will
    // <field>" or "did <field>". Expected vectors can therefore pin notifications and effects into
    // a single order.
    Owner() {
        registrar.setHook([this](std::string_view field, ObservationRegistrar::Phase phase) {
            log.push_back((phase == ObservationRegistrar::Phase::willChange ? "will " : "did ") + std::string(field));
        });
    }

    // Gives each field its owner, the shared registrar and a name. That name is the text the hook
    // logs, so "level" appears as "will level".
    FieldContext<Owner> field(const char* name) { return {this, &registrar, name}; }

    // Members are initialized in declaration order, so log and registrar exist before the field
    // initializers below call field() with the registrar's address.
    std::vector<std::string> log;
    ObservationRegistrar registrar;
    // Its side effect mirrors it into `mirror`, so it nests one assignment.
    Assignable<int, Owner> level{field("level"), 0, &Owner::levelDidSet};
    // This field is written only from level's side effect. Its own effect logs, so a change to
    // level shows a complete will/did mirror pair nested inside level's pair.
    Tracked<int, Owner> mirror{field("mirror"), 0, &Owner::mirrorDidSet};
    // This field uses the default comparison. Assigning an equal map is silent, but modify() is
    // heard even when the map ends up unchanged, as the ChangeInPlace test shows.
    Assignable<std::map<int, double>, Owner> targets{field("targets"), {}};
    // Comparison::always skips the equality check. Each assignment notifies, even two empty
    // vectors in a row.
    Assignable<std::vector<int>, Owner, Comparison::always> samples{field("samples"), {}};
    // Two assignments of the same handle are silent, while a fresh default-constructed TaskHandle
    // is heard. Equality therefore tells separate tasks apart even though both are default-built.
    Assignable<std::optional<TaskHandle>, Owner> task{field("task"), std::nullopt};

private:
    // This runs after level has stored its value. Copying into mirror makes a nested assignment
    // happen while level's notification is still open.
    void levelDidSet() {
        log.push_back("effect level=" + std::to_string(level()));
        mirror.assign(level());
    }
    void mirrorDidSet() { log.push_back("effect mirror=" + std::to_string(mirror())); }
};

// An equal assignment still stores the value and runs the side effect but produces no will/did and
// no signal. A different value wraps the effect, and the nested mirror pair, between "will level"
// and "did level". The onChange signal fires after that.
TEST(TrackedFieldTest, AssignmentOrderAndNestedSideEffects) {
    Owner owner;
    int emitted = 0;
    // The QObject is the context object for the onChange connection.
    QObject receiver;
    owner.level.onChange(&receiver, [&] { owner.log.push_back("signal level"); ++emitted; });

    owner.level.assign(0);  // equal: stored, side effect runs, nobody hears
    // Both effects run because mirror.assign(0) is also an equal assignment: effects, but no
    // will/did for either field.
    EXPECT_EQ(owner.log, (std::vector<std::string>{"effect level=0", "effect mirror=0"}));

    owner.log.clear();
    owner.level.assign(3);
    // The order is: will level, level's effect, the whole mirror change, then did level, and the
    // signal last.
    EXPECT_EQ(owner.log, (std::vector<std::string>{"will level", "effect level=3", "will mirror", "effect mirror=3",
                                                   "did mirror", "did level", "signal level"}));
    // The nested mirror change does not produce a second level signal.
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(owner.mirror(), 3);
}

TEST(TrackedFieldTest, ChangeInPlaceAlwaysNotifies) {
    Owner owner;
    owner.targets.modify([](auto& map) { map[0] = 1200; });
    // The map is already {0: 1200} after the first modify, yet this call is heard.
    owner.targets.modify([](auto& map) { map[0] = 1200; });  // no real change, still heard
    owner.targets.assign({{0, 1200}});                       // equal: not heard
    EXPECT_EQ(owner.log, (std::vector<std::string>{"will targets", "did targets", "will targets", "did targets"}));
}

TEST(TrackedFieldTest, NeverComparedFieldAndTaskIdentity) {
    Owner owner;
    owner.samples.assign({});
    owner.samples.assign({});
    // Four entries means two will/did pairs, one per assignment, even though both values are
    // empty.
    EXPECT_EQ(owner.log.size(), 4u);

    owner.log.clear();
    TaskHandle first;
    owner.task.assign(first);
    owner.task.assign(first);           // the same task
    owner.task.assign(TaskHandle());    // another task
    owner.task.assign(std::nullopt);
    owner.task.assign(std::nullopt);
    // Three pairs result: nullopt to first, first to the new handle, and the handle to nullopt.
    // The repeat of first and the second nullopt are silent.
    EXPECT_EQ(owner.log, (std::vector<std::string>{"will task", "did task", "will task", "did task", "will task",
                                                   "did task"}));
}

// The engine's fields of every kind the notification rule tells apart, each
// assigned an equal value, a different one, and changed in place.
TEST(EngineNotificationTest, EachKindOfFieldNotifiesByItsRule) {
    using Access = TrackedTestAccess;
    using HelperState = BrevantoEngine::HelperState;
    using test::heard;
    test::EngineRig rig;
    BrevantoEngine& engine = *rig;
    // NaN never compares equal to itself, so assigning NaN over NaN is still heard.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const FanStatus fan{0, 1800, 1200, 6000, 1800, false, true};
    // Holding the same shared_ptr makes the reassignment silent. A different object built over the
    // same bridge is heard, so the poller field compares pointers, not contents.
    const auto firstPoller = engine.poller();
    const auto secondPoller = std::make_shared<SensorPoller>(nullptr, rig.clocks.clocks().continuous);

    // Each step has a label for SCOPED_TRACE, an action, and the field names expected in the log.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> expected;
    };
    // The steps run in order, and each relies on the state the previous one left. For example,
    // "optional, the same value" is silent only because the step before stored that string. The
    // pipeline and fan-health steps are heard even when the value is none again or freshly built.
    const std::vector<Step> steps{
        {"Boolean, equal", [&] { Access::assign(engine.isControlling, false); }, {}},
        {"Boolean, different", [&] { Access::assign(engine.isControlling, true); }, heard("isControlling")},
        {"Boolean, in place", [&] { Access::modify(engine.isControlling, [](bool&) {}); }, heard("isControlling")},
        {"optional, none again", [&] { Access::assign(engine.lastError, std::nullopt); }, {}},
        {"optional, a value", [&] { Access::assign(engine.lastError, std::string("write failed: x")); },
         heard("lastError")},
        {"optional, the same value", [&] { Access::assign(engine.lastError, std::string("write failed: x")); }, {}},
        {"optional, none", [&] { Access::assign(engine.lastError, std::nullopt); }, heard("lastError")},
        {"map, empty again", [&] { Access::assign(engine.fans, std::map<int, FanStatus>{}); }, {}},
        {"map, an entry", [&] { Access::assign(engine.fans, std::map<int, FanStatus>{{0, fan}}); }, heard("fans")},
        {"map, equal entries", [&] { Access::assign(engine.fans, std::map<int, FanStatus>{{0, fan}}); }, {}},
        {"map, an entry set in place to what it was",
         [&] { Access::modify(engine.fans, [&](auto& fans) { fans[0] = fan; }); }, heard("fans")},
        {"helper state, same case", [&] { Access::assign(engine.helperState, HelperState::notRegistered()); }, {}},
        {"helper state, unavailable",
         [&] { Access::assign(engine.helperState, HelperState::unavailable("cannot open AppleSMC")); },
         heard("helperState")},
        {"helper state, same reason",
         [&] { Access::assign(engine.helperState, HelperState::unavailable("cannot open AppleSMC")); }, {}},
        {"helper state, another reason",
         [&] { Access::assign(engine.helperState, HelperState::unavailable("helper timed out")); },
         heard("helperState")},
        {"double, equal", [&] { Access::assign(engine.controlTemperature, 0.0); }, {}},
        {"double, NaN", [&] { Access::assign(engine.controlTemperature, nan); }, heard("controlTemperature")},
        {"double, NaN again", [&] { Access::assign(engine.controlTemperature, nan); }, heard("controlTemperature")},
        {"poller, the same object", [&] { Access::assign(engine.poller, firstPoller); }, {}},
        {"poller, another over the same bridge", [&] { Access::assign(engine.poller, secondPoller); },
         heard("poller")},
        {"pipeline, none again", [&] { Access::assign(engine.pipeline, std::nullopt); }, heard("pipeline")},
        {"fan-health monitor, a fresh one", [&] { Access::assign(engine.fanHealth, FanHealthMonitor()); },
         heard("fanHealth")},
    };

    // The log is cleared before each step, so every comparison covers one action only.
    test::NotificationLog log(engine);
    int signalled = 0;
    QObject receiver;
    engine.helperState.onChange(&receiver, [&] { ++signalled; });
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        log.clear();
        step.act();
        EXPECT_EQ(log.events, step.expected);
    }
    // Two signals come from the first unavailable reason and the change to another reason. The
    // equal helper-state assignments emit nothing.
    EXPECT_EQ(signalled, 2);
    EXPECT_EQ(engine.poller(), secondPoller);
    // Only the NaN steps touched controlTemperature last, so it stays NaN.
    EXPECT_TRUE(std::isnan(engine.controlTemperature()));
}

// isManualControl follows manualFanTargets. One entry turns it on, and assigning an empty map
// turns it off.
TEST(EngineNotificationTest, ManualControlFollowsTheTargets) {
    test::EngineRig rig;
    BrevantoEngine& engine = *rig;
    EXPECT_FALSE(engine.isManualControl());
    TrackedTestAccess::modify(engine.manualFanTargets, [](auto& targets) { targets[1] = 2400; });
    EXPECT_TRUE(engine.isManualControl());
    TrackedTestAccess::assign(engine.manualFanTargets, std::map<int, double>{});
    EXPECT_FALSE(engine.isManualControl());
}

}  // namespace
}  // namespace brevanto
