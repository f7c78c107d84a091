// Observation: the tracked-field mechanism on its own, then the engine's
// fields of every kind the notification rule distinguishes.
#include "BrevantoApp/Engine/Tracked.h"

#include <gtest/gtest.h>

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
    Owner() {
        registrar.setHook([this](std::string_view field, ObservationRegistrar::Phase phase) {
            log.push_back((phase == ObservationRegistrar::Phase::willChange ? "will " : "did ") + std::string(field));
        });
    }

    FieldContext<Owner> field(const char* name) { return {this, &registrar, name}; }

    std::vector<std::string> log;
    ObservationRegistrar registrar;
    // Its side effect mirrors it into `mirror`, so it nests one assignment.
    Assignable<int, Owner> level{field("level"), 0, &Owner::levelDidSet};
    Tracked<int, Owner> mirror{field("mirror"), 0, &Owner::mirrorDidSet};
    Assignable<std::map<int, double>, Owner> targets{field("targets"), {}};
    Assignable<std::vector<int>, Owner, Comparison::always> samples{field("samples"), {}};
    Assignable<std::optional<TaskHandle>, Owner> task{field("task"), std::nullopt};

private:
    void levelDidSet() {
        log.push_back("effect level=" + std::to_string(level()));
        mirror.assign(level());
    }
    void mirrorDidSet() { log.push_back("effect mirror=" + std::to_string(mirror())); }
};

TEST(TrackedFieldTest, AssignmentOrderAndNestedSideEffects) {
    Owner owner;
    int emitted = 0;
    QObject receiver;
    owner.level.onChange(&receiver, [&] { owner.log.push_back("signal level"); ++emitted; });

    owner.level.assign(0);  // equal: stored, side effect runs, nobody hears
    EXPECT_EQ(owner.log, (std::vector<std::string>{"effect level=0", "effect mirror=0"}));

    owner.log.clear();
    owner.level.assign(3);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"will level", "effect level=3", "will mirror", "effect mirror=3",
                                                   "did mirror", "did level", "signal level"}));
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(owner.mirror(), 3);
}

TEST(TrackedFieldTest, ChangeInPlaceAlwaysNotifies) {
    Owner owner;
    owner.targets.modify([](auto& map) { map[0] = 1200; });
    owner.targets.modify([](auto& map) { map[0] = 1200; });  // no real change, still heard
    owner.targets.assign({{0, 1200}});                       // equal: not heard
    EXPECT_EQ(owner.log, (std::vector<std::string>{"will targets", "did targets", "will targets", "did targets"}));
}

TEST(TrackedFieldTest, NeverComparedFieldAndTaskIdentity) {
    Owner owner;
    owner.samples.assign({});
    owner.samples.assign({});
    EXPECT_EQ(owner.log.size(), 4u);

    owner.log.clear();
    TaskHandle first;
    owner.task.assign(first);
    owner.task.assign(first);           // the same task
    owner.task.assign(TaskHandle());    // another task
    owner.task.assign(std::nullopt);
    owner.task.assign(std::nullopt);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"will task", "did task", "will task", "did task", "will task",
                                                   "did task"}));
}

}  // namespace
}  // namespace brevanto
