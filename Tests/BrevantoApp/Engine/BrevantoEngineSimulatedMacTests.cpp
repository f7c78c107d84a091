// The overrides through the real control loop on the simulated Mac and its
// helper daemon, under the manual clock: the dust cycle's pulses and ends, a
// cooldown's hand-back, quiet hours across midnight, meeting quiet with the
// microphone, a stalled fan's notice, and the trend and weather of a heat-up.
#include "LoopMachine.h"
#include "OverrideTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace brevanto {
namespace {

using namespace std::chrono_literals;

class SimulatedMacTest : public ::testing::Test {
protected:
    SimulatedMacTest() : machine(true, true) {
        machine.startAndSettle();
        EXPECT_TRUE(test::pumpUntil([&] { return engine().helperState().isConnected(); }));
        run(2s);  // the fans are published
    }

    BrevantoEngine& engine() { return *machine.engine; }
    // Passes of the loop for `d`, a tenth of a second at a time; `watch` after each.
    template <class Watch>
    void run(Duration d, Watch watch) {
        for (Duration t{0}; t < d; t += 100ms) {
            machine.advance(100ms);
            watch();
        }
    }
    void run(Duration d) {
        run(d, [] {});
    }
    // Where a fan's forced target sits in its range; none while the system drives it.
    std::optional<double> forcedFraction(int fan) {
        const sim::FanReading reading = machine.mac->fan(fan);
        if (!reading.forced) return std::nullopt;
        return (reading.targetRPM - reading.minimumRPM) / (reading.maximumRPM - reading.minimumRPM);
    }
    std::size_t restores() {
        return machine.helper.daemon->messagesReceived(BrevantoXPCProtocol::restoreAutomaticControlSelector);
    }
    // Runs a dust cycle to its end; answers the highest forced fraction each
    // fan reached in each high phase of the pattern, and when the cycle ended.
    struct DustRun {
        std::map<int, std::vector<double>> peaks{{0, std::vector<double>(5, 0.0)}, {1, std::vector<double>(5, 0.0)}};
        Instant endedAt{};
    };
    DustRun dustCycle() {
        DustRun result;
        engine().startDustCycle();
        EXPECT_TRUE(engine().isDustCycleRunning());
        const Instant start = machine.clocks.continuous().now();
        const std::size_t restoresBefore = restores();
        bool pulsing = false;
        while (engine().isDustCycleRunning() && machine.clocks.continuous().now() - start < 27s) {
            machine.advance(100ms);
            const double elapsed = seconds(machine.clocks.continuous().now() - start);
            if (!engine().isDustCycleRunning()) break;
            // The cycle's own end hands back to the selection from before, so
            // only what reaches the helper while the cycle still runs counts.
            EXPECT_EQ(restores(), restoresBefore) << "no hand-back while the cycle runs, at " << elapsed << " s";
            const int block = static_cast<int>(elapsed / 5);
            const bool high = elapsed - block * 5 <= 3;
            for (int fan : {0, 1}) {
                const auto fraction = forcedFraction(fan);
                pulsing = pulsing || fraction.has_value();
                // Once the pattern has the fans, nothing hands them back before its end.
                EXPECT_TRUE(fraction.has_value() || !pulsing) << "fan " << fan << " handed back at " << elapsed << " s";
                if (fraction && high && block < 5) result.peaks[fan][block] = std::max(result.peaks[fan][block], *fraction);
            }
        }
        result.endedAt = machine.clocks.continuous().now();
        return result;
    }

    test::BundleIdentifierGuard bundle;
    test::LoopMachine machine;
};

// Each high phase pushes every fan to at least 0.75 of its range at the
// default spool rate, under a curve preset and under the system's control; the
// outcome shows until idle 1.5 s later, with the selection from before back.
//
// The pulses ramp at the spool rate like every fan write. Under the system's
// control the first high phase starts from a slow fan (and from the loop's
// idle second), so 0.75 of the range is not reached there before the phase
// ends; from the second on it is.
TEST_F(SimulatedMacTest, TheDustCyclePulsesTheFansAndHandsBack) {
    ASSERT_EQ(engine().spoolRate(), BrevantoEngine::defaultSpoolRate);
    for (const bool underBalanced : {true, false}) {
        SCOPED_TRACE(underBalanced ? "Balanced" : "automatic control");
        if (underBalanced) engine().selectPreset(FanPreset::auto_);
        run(5s);
        const DustRun dust = dustCycle();
        for (const auto& [fan, phases] : dust.peaks) {
            for (std::size_t phase = underBalanced ? 0 : 1; phase < phases.size(); ++phase) {
                EXPECT_GE(phases[phase], 0.75) << "fan " << fan << ", high phase " << phase;
            }
        }
        EXPECT_FALSE(engine().isDustCycleRunning());
        EXPECT_EQ(engine().dustCycleState(), DustCycleUIState::completed());
        run(1400ms);
        EXPECT_EQ(engine().dustCycleState(), DustCycleUIState::completed());
        run(100ms);
        EXPECT_EQ(machine.clocks.continuous().now() - dust.endedAt, 1500ms);
        // The hold's timer has fired; its task resumes on a later turn.
        EXPECT_TRUE(test::pumpUntil([&] { return engine().dustCycleState() == DustCycleUIState::idle(); }));
        if (underBalanced) {
            EXPECT_EQ(engine().activePreset(), FanPreset::auto_);
            const std::size_t before = restores();
            engine().selectProfile(FanProfile::appleAuto());
            // The hand-back travels to the helper in real time, while the
            // manual clock races ahead: wait for it, so it is not counted as
            // one sent during the next cycle.
            EXPECT_TRUE(test::pumpUntil([&] { return restores() > before; }));
        } else {
            EXPECT_EQ(engine().activeProfile(), FanProfile::appleAuto());
            run(1s);
            EXPECT_FALSE(forcedFraction(0).has_value());
            EXPECT_FALSE(forcedFraction(1).has_value());
        }
    }
}

TEST_F(SimulatedMacTest, TheDustCycleAbortsWhenTooHot) {
    engine().selectPreset(FanPreset::quiet);
    machine.mac->setLoad(1.0, 1.0);
    machine.mac->setAmbient(110);
    for (int pass = 0; pass < 1200 && engine().controlTemperature() < 78; ++pass) run(100ms);
    ASSERT_GE(engine().controlTemperature(), 78);
    engine().startDustCycle();
    bool ran = false;
    for (int pass = 0; pass < 250 && engine().isDustCycleRunning(); ++pass) {
        run(100ms);
        ran = ran || engine().dustCycleState().kind == DustCycleUIState::Kind::running;
    }
    EXPECT_TRUE(ran);
    EXPECT_FALSE(engine().isDustCycleRunning());
    EXPECT_EQ(engine().dustCycleState(), DustCycleUIState::aborted());
    EXPECT_GE(engine().controlTemperature(), 85);
    EXPECT_EQ(engine().activePreset(), FanPreset::quiet);
}

TEST_F(SimulatedMacTest, TheDustCycleAbortsWhenTheHelperIsLost) {
    engine().selectPreset(FanPreset::auto_);
    run(1s);
    engine().startDustCycle();
    run(3s);
    machine.helper.daemon->setLoaded(false);  // the daemon stops and is not relaunched
    bool aborted = false;
    run(5s, [&] { aborted = aborted || engine().dustCycleState() == DustCycleUIState::aborted(); });
    EXPECT_TRUE(aborted);
    EXPECT_FALSE(engine().isDustCycleRunning());
    EXPECT_FALSE(engine().helperState().isConnected());
    EXPECT_EQ(engine().activePreset(), FanPreset::auto_);
}

TEST_F(SimulatedMacTest, ACooldownEndsOnTimeAndHandsBackTheSelection) {
    engine().selectPreset(FanPreset::quiet);
    run(1s);
    engine().startCooldown(60);
    run(10s);
    EXPECT_NEAR(*forcedFraction(0), 1.0, 1e-9);
    EXPECT_NEAR(*forcedFraction(1), 1.0, 1e-9);
    run(49s);
    EXPECT_TRUE(engine().isCoolingDown());
    run(1s);
    EXPECT_FALSE(engine().isCoolingDown());
    EXPECT_FALSE(engine().isTurboEngaged());
    EXPECT_EQ(engine().activePreset(), FanPreset::quiet);
    run(10s);
    EXPECT_LT(*forcedFraction(0), 0.56);  // back on the quiet curve's cap
}

// The window 22:00 to 08:00 on the wall clock: Quiet at its start, the
// selection back at its end; a choice made inside a window lasts to its end,
// and the next window switches again.
TEST_F(SimulatedMacTest, QuietHoursAcrossMidnight) {
    engine().selectPreset(FanPreset::auto_);
    engine().quietHoursEnabled.assign(true);
    const auto nextMinuteTurnsTo = [&](int day, int hour, int minute) {
        LocalDateTime local = machine.clocks.wall().localNow();
        local.day += day;
        local.hour = hour;
        local.minute = minute;
        local.second = 0;
        machine.clocks.wall().set(machine.clocks.wall().fromLocal(local) - 2s);
        run(3s);
    };
    nextMinuteTurnsTo(0, 22, 0);
    EXPECT_EQ(engine().activePreset(), FanPreset::quiet);
    nextMinuteTurnsTo(1, 8, 0);
    EXPECT_EQ(engine().activePreset(), FanPreset::auto_);

    nextMinuteTurnsTo(0, 22, 0);
    engine().selectPreset(FanPreset::max);
    nextMinuteTurnsTo(0, 23, 0);
    EXPECT_EQ(engine().activePreset(), FanPreset::max);
    nextMinuteTurnsTo(1, 8, 0);
    EXPECT_EQ(engine().activePreset(), FanPreset::max);
    nextMinuteTurnsTo(0, 22, 0);
    EXPECT_EQ(engine().activePreset(), FanPreset::quiet);
    nextMinuteTurnsTo(1, 8, 0);
    EXPECT_EQ(engine().activePreset(), FanPreset::max);
}

TEST_F(SimulatedMacTest, MeetingQuietFollowsTheMicrophone) {
    engine().selectPreset(FanPreset::max);
    engine().meetingQuietEnabled.assign(true);
    run(10s);
    machine.parts.audio->setMicrophoneInUse(true);
    run(10s);
    EXPECT_EQ(engine().activePreset(), FanPreset::quiet);
    EXPECT_TRUE(engine().meetingQuietActive());
    machine.parts.audio->setMicrophoneInUse(false);
    run(10s);
    EXPECT_EQ(engine().activePreset(), FanPreset::max);
    EXPECT_FALSE(engine().meetingQuietActive());
}

TEST_F(SimulatedMacTest, AStalledFanRaisesExactlyOneNotice) {
    engine().selectPreset(FanPreset::auto_);
    run(5s);
    machine.mac->setFanStalled(1, true);
    run(150s);
    EXPECT_EQ(engine().fanHealthWarnings(),
              (std::map<int, FanHealthMonitor::Warning>{{1, FanHealthMonitor::Warning::stalled}}));
    std::vector<std::string> titles;
    for (const auto& request : machine.center->delivered()) titles.push_back(request.content.title);
    EXPECT_EQ(titles, std::vector<std::string>{"Brevanto: Fan May Have Failed"});
    ASSERT_EQ(machine.center->delivered().size(), 1u);
    EXPECT_TRUE(machine.center->delivered()[0].content.body.starts_with("Right Fan is commanded to "));
}

// A machine put under full load: the trend turns to rising towards the
// overheat threshold and the weather reports the build-up.
TEST_F(SimulatedMacTest, TrendAndWeatherFollowAHeatUp) {
    run(30s);
    EXPECT_EQ(engine().forecastChip().labelWord, "Steady");
    const double before = engine().controlTemperature();
    machine.mac->setLoad(1.0, 1.0);
    bool rising = false;
    bool building = false;
    run(90s, [&] {
        rising = rising || engine().thermalTrend().isRising();
        const WeatherCondition condition = engine().weatherSnapshot().condition;
        building = building || condition == WeatherCondition::building || condition == WeatherCondition::heatFront;
    });
    EXPECT_GT(engine().controlTemperature(), before + 5);
    EXPECT_TRUE(rising);
    EXPECT_TRUE(building);
    EXPECT_GT(engine().weatherSmoother().sampleCount, 100);
}

}  // namespace
}  // namespace brevanto
