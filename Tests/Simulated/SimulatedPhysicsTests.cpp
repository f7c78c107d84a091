// Physics of the simulated Mac under a manual clock: fans chasing their target,
// automatic and forced modes, heat following load and airflow, determinism.
#include <cmath>

#include "Simulated/SimTestSupport.h"

namespace brevanto::sim::test {
namespace {

// Reads a key through the application's user client the way the app would. The key's size and type
// come from the machine's profile, so the key must exist there, and the readBytes request asks for
// exactly that size. Kernel and SMC failures are recorded as non-fatal expectations, so the
// decoded value is still returned to the caller.
double wireValue(Rig& rig, iokit::io_connect_t c, const char* key) {
    const KeySpec* spec = rig.mac->profile().key(std::string_view(key));
    auto [kr, answer] = rig.call(c, request(SMCCommand::readBytes, key, spec->size));
    EXPECT_EQ(kr, iokit::kIOReturnSuccess);
    EXPECT_EQ(answer.result, 0);
    return SMCDataCodec::decode(answer.valueBytes(spec->size), spec->type);
}

// The fan is forced to 1000 rpm and given 30 s, so the step to 5000 starts from a settled, known
// speed. Every later expectation is 5000 minus the 4000 rpm gap shrunk by exp(-t/1.5), which makes
// the time constant 1.5 s.
TEST(SimulatedPhysics, FanClosesSixtyThreePercentOfTheGapInOneTimeConstant) {
    Rig rig(smallMachine());
    ASSERT_TRUE(rig.mac->setFanForced(0, 1000).ok());
    rig.mac->advanceSeconds(30);
    ASSERT_NEAR(rig.mac->fan(0).currentRPM, 1000, 1e-6);

    ASSERT_TRUE(rig.mac->setFanForced(0, 5000).ok());
    rig.mac->advanceSeconds(0.75);
    // After 0.75 s, half a time constant, the gap is 4000·e^-0.5 ≈ 2426 rpm, so the fan reads
    // about 2574 rpm, within half an rpm.
    EXPECT_NEAR(rig.mac->fan(0).currentRPM, 5000 - 4000 * std::exp(-0.5), 0.5);
    rig.mac->advanceSeconds(0.75);
    // After 1.5 s the gap is 4000·e^-1 ≈ 1472 rpm, so the fan reads about 3528 rpm.
    EXPECT_NEAR(rig.mac->fan(0).currentRPM, 5000 - 4000 * std::exp(-1.0), 0.5);  // 63% of the way
    rig.mac->advanceSeconds(6);
    // After 7.5 s in all, five time constants, only about 27 rpm of the gap remains.
    EXPECT_NEAR(rig.mac->fan(0).currentRPM, 5000 - 4000 * std::exp(-5.0), 0.5);
    EXPECT_EQ(rig.mac->fan(0).targetRPM, 5000);

    // A target beyond the maximum is held as written; the rotor stops at its maximum.
    ASSERT_TRUE(rig.mac->setFanForced(0, 9000).ok());
    rig.mac->advanceSeconds(30);
    EXPECT_EQ(rig.mac->fan(0).targetRPM, 9000);
    // The rotor settles at 5000 rpm, which this test takes as the fan's maximum on smallMachine,
    // while the written target of 9000 stays visible.
    EXPECT_NEAR(rig.mac->fan(0).currentRPM, 5000, 1e-6);
}

TEST(SimulatedPhysics, WhatAReaderSeesDoesNotDependOnHowOftenItLooks) {
    Rig often(smallMachine());
    Rig once(smallMachine());
    const auto cOften = often.open();
    const auto cOnce = once.open();
    for (Rig* r : {&often, &once}) {
        r->mac->setLoad(0.9);
        ASSERT_TRUE(r->mac->setFanForced(0, 4000).ok());
    }
    // One rig advances in 300 steps of 10 ms and reads two keys after each step; the other jumps
    // the same 3 s at once. Exact equality below needs reading a key never to move the simulation,
    // and the result must not depend on how the 3 s were divided.
    for (int i = 0; i < 300; ++i) {
        often.clock->advance(std::chrono::milliseconds(10));
        (void)wireValue(often, cOften, "F0Ac");
        (void)wireValue(often, cOften, "TC0P");
    }
    once.clock->advance(std::chrono::seconds(3));
    for (const char* key : {"F0Ac", "TC0P", "Tp01", "PSTR"}) {
        // The values are compared as exact doubles, so even the measured fan speed F0Ac must be
        // identical, not merely close.
        EXPECT_EQ(wireValue(often, cOften, key), wireValue(once, cOnce, key)) << key;
    }
}

TEST(SimulatedPhysics, AutomaticModeFollowsItsCurveForcedModeHoldsItsTarget) {
    Rig rig(smallMachine());
    // This is the automatic curve as the test expects it: 1000 rpm at 20 °C, rising by 4000 rpm
    // over 60 °C. At 50 °C it gives 1000 + 30/60·4000 = 3000 rpm, and at 80 °C it gives 5000.
    auto curve = [&] { return 1000 + (rig.mac->temperature("die") - 20) / 60 * 4000; };
    FanReading f = rig.mac->fan(0);
    EXPECT_FALSE(f.forced);
    // F0Md reads 0 while the fan follows its curve and 1 once it is forced.
    EXPECT_EQ(rig.mac->keyValue("F0Md"), 0.0);
    const double idleTarget = f.targetRPM;
    EXPECT_NEAR(idleTarget, curve(), 1);
    EXPECT_NEAR(f.currentRPM, idleTarget, 1) << "a new machine starts settled";

    rig.mac->setLoad(1.0);
    rig.mac->advanceSeconds(120);
    f = rig.mac->fan(0);
    // After two minutes at full load, the die has warmed enough to lift the curve's target more
    // than 500 rpm above idle.
    EXPECT_GT(f.targetRPM, idleTarget + 500);
    EXPECT_NEAR(f.targetRPM, curve(), 40) << "the curve is read once per step";

    ASSERT_TRUE(rig.mac->setFanForced(0, 2000).ok());
    // Taken at the moment of forcing, so the later comparison shows the effect of holding 2000 rpm
    // alone.
    const double hot = rig.mac->temperature("die");
    rig.mac->advanceSeconds(120);
    f = rig.mac->fan(0);
    EXPECT_TRUE(f.forced);
    EXPECT_EQ(rig.mac->keyValue("F0Md"), 1.0);
    EXPECT_EQ(f.targetRPM, 2000);
    EXPECT_NEAR(f.currentRPM, 2000, 1);
    EXPECT_GT(rig.mac->temperature("die"), hot) << "less airflow than the curve wanted";

    // Forcing without a written target keeps the speed it had; returning to
    // automatic takes the curve again.
    ASSERT_TRUE(rig.mac->restoreAutomatic().ok());
    rig.mac->advanceSeconds(1);
    // One second after restoreAutomatic, the target is back on the curve, within the same 40 rpm
    // allowance as under load.
    EXPECT_NEAR(rig.mac->fan(0).targetRPM, curve(), 40);
    // Writes only F0Md = 1 through the privileged client, as a one-byte ui8 record with no F0Tg
    // write beside it, so the fan has no new target to take.
    SMCParamStruct mode = request(SMCCommand::writeBytes, "F0Md", 1);
    mode.keyInfo.dataType = FourCC::code("ui8 ");
    mode.bytes[0] = 1;
    const double before = rig.mac->fan(0).targetRPM;
    SMCParamStruct answer;
    ASSERT_EQ(rig.mac->privilegedCall(mode, answer), iokit::kIOReturnSuccess);
    ASSERT_EQ(answer.result, 0);
    EXPECT_TRUE(rig.mac->fan(0).forced);
    // The forced target equals the automatic target read just before, so switching the mode alone
    // does not move the fan.
    EXPECT_EQ(rig.mac->fan(0).targetRPM, before);
}

TEST(SimulatedPhysics, HeatFollowsLoadAndAirflow) {
    // Four rigs share the laptop profile. Idle is read before any time passes; the other three all
    // run at half load and differ only in their fans, held at maximum, held at minimum or stalled.
    const MachineProfile laptop = shippedProfile("laptop-two-fans");
    Rig idle(laptop);
    const double idleCore = idle.mac->temperature("pcpu");
    Rig maxFans(laptop);
    Rig minFans(laptop);
    Rig stalled(laptop);
    for (Rig* r : {&maxFans, &minFans, &stalled}) r->mac->setLoad(0.5);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(maxFans.mac->setFanForced(i, maxFans.mac->fan(i).maximumRPM).ok());
        ASSERT_TRUE(minFans.mac->setFanForced(i, minFans.mac->fan(i).minimumRPM).ok());
        stalled.mac->setFanStalled(i, true);
    }
    // Only the minimum-speed rig runs this first 30 s, so after the 600 s below it has 630 s in
    // total, while the other two have 600.
    minFans.mac->advanceSeconds(30);
    EXPECT_GT(minFans.mac->temperature("pcpu"), idleCore + 8) << "load heats within seconds";
    for (Rig* r : {&maxFans, &minFans, &stalled}) r->mac->advanceSeconds(600);
    const double coolest = maxFans.mac->temperature("pcpu");
    const double middle = minFans.mac->temperature("pcpu");
    const double hottest = stalled.mac->temperature("pcpu");
    // The ordering needs clear gaps: at least 5 °C between maximum and minimum fans, and 3 °C
    // between minimum fans and stalled ones.
    EXPECT_LT(coolest + 5, middle);
    EXPECT_LT(middle + 3, hottest);
    EXPECT_GT(maxFans.mac->systemWatts(), minFans.mac->systemWatts()) << "fans draw power";

    // Back to idle: it cools again.
    maxFans.mac->setLoad(0.05);
    // Five minutes at load 0.05 must bring the core at least 10 °C below its steady temperature at
    // half load.
    maxFans.mac->advanceSeconds(300);
    EXPECT_LT(maxFans.mac->temperature("pcpu"), coolest - 10);
}

TEST(SimulatedPhysics, StalledFanStopsWhateverItsTarget) {
    Rig rig(smallMachine());
    // The twin has the same load and target but no stall, so it gives the temperature the stalled
    // rig is compared against.
    Rig twin(smallMachine());
    for (Rig* r : {&rig, &twin}) {
        r->mac->setLoad(0.8);
        ASSERT_TRUE(r->mac->setFanForced(0, 4000).ok());
    }
    rig.mac->setFanStalled(0, true);
    rig.mac->advanceSeconds(20);
    twin.mac->advanceSeconds(20);
    FanReading f = rig.mac->fan(0);
    EXPECT_TRUE(f.stalled);
    // A stalled fan reads exactly 0 rpm while keeping its forced target of 4000.
    EXPECT_EQ(f.currentRPM, 0);
    EXPECT_EQ(f.targetRPM, 4000);
    EXPECT_GT(rig.mac->temperature("die"), twin.mac->temperature("die"));
    rig.mac->setFanStalled(0, false);
    // Fifteen seconds is ten time constants of 1.5 s, so the remaining gap is 4000·e^-10 ≈ 0.2
    // rpm, inside the 1 rpm tolerance.
    rig.mac->advanceSeconds(15);
    EXPECT_NEAR(rig.mac->fan(0).currentRPM, 4000, 1);
    // smallMachine has a single fan, so index 1 is out of range and throws.
    EXPECT_THROW(rig.mac->setFanStalled(1, true), SimulationError);
}

// Rigs a and b use the default seed and c uses seed 99; all three run the same load script and
// hold fan 1 at 3000 rpm.
TEST(SimulatedPhysics, DeterministicForASeedWobbleDependsOnIt) {
    const MachineProfile laptop = shippedProfile("laptop-two-fans");
    Rig a(laptop);
    Rig b(laptop);
    SimulatedMacOptions other;
    other.seed = 99;
    Rig c(laptop, nullptr, other);
    const auto ca = a.open();
    const auto cb = b.open();
    const auto cc = c.open();
    bool wobbleDiffers = false;
    for (Rig* r : {&a, &b, &c}) {
        // Each load point gives a time in seconds, a CPU load and a GPU load. This script climbs
        // from 0.2/0.1 to 1.0/0.7 over 20 s, and false means it does not repeat.
        r->mac->setLoadScript(LoadScript{{{0, 0.2, 0.1}, {20, 1.0, 0.7}}, false});
        ASSERT_TRUE(r->mac->setFanForced(1, 3000).ok());
    }
    // Forty steps of 730 ms cover 29.2 s, past the script's last point at 20 s.
    for (int step = 0; step < 40; ++step) {
        for (Rig* r : {&a, &b, &c}) r->clock->advance(std::chrono::milliseconds(730));
        for (const auto& key : laptop.keys) {
            // Only readable keys whose names start with T, F or P are compared, and their answer
            // records must match byte for byte between the two rigs that share a seed.
            if (!key.readable ||
                (!key.name.starts_with("T") && !key.name.starts_with("F") && !key.name.starts_with("P"))) {
                continue;
            }
            auto ra = a.call(ca, request(SMCCommand::readBytes, key.name, key.size)).second;
            auto rb = b.call(cb, request(SMCCommand::readBytes, key.name, key.size)).second;
            ASSERT_EQ(ra, rb) << key.name;
        }
        // The other seed must change fan 1's measured speed at least once during the run, while
        // the Tp01 check requires that temperature to stay the same under either seed.
        if (wireValue(a, ca, "F1Ac") != wireValue(c, cc, "F1Ac")) wobbleDiffers = true;
        EXPECT_EQ(wireValue(a, ca, "Tp01"), wireValue(c, cc, "Tp01"));
    }
    EXPECT_TRUE(wobbleDiffers);
}

TEST(SimulatedPhysics, MeasuredSpeedWobblesWithinItsAmplitude) {
    Rig rig(shippedProfile("laptop-two-fans"));
    // The fan is settled at 3000 rpm for 30 s, then sampled 200 times at 50 ms steps, 10 s in all,
    // keeping the lowest and highest reading.
    ASSERT_TRUE(rig.mac->setFanForced(0, 3000).ok());
    rig.mac->advanceSeconds(30);
    double lo = 1e9;
    double hi = -1e9;
    for (int i = 0; i < 200; ++i) {
        rig.mac->advanceSeconds(0.05);
        const double v = rig.mac->fan(0).currentRPM;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    const double amplitude = rig.mac->profile().fans[0].jitterRPM;
    EXPECT_GE(lo, 3000 - amplitude);
    EXPECT_LE(hi, 3000 + amplitude);
    EXPECT_GT(hi - lo, amplitude / 4) << "the reading is not frozen";
}

TEST(SimulatedPhysics, ScriptedLoad) {
    Rig rig(smallMachine());
    EXPECT_NEAR(rig.mac->cpuLoad(), 0.1, 1e-12) << "idle by default";
    // Two seconds pass before the script is set. The half-way reading below shows that script time
    // starts at setLoadScript: counting from machine start would give 7 s and a CPU load of 0.7.
    rig.mac->advanceSeconds(2);
    // Loads are linear between 0 s (both 0) and 10 s (CPU 1.0, GPU 0.5), and true makes the script
    // repeat, so at 5 s the CPU is at 0.5 and the GPU at 0.25.
    rig.mac->setLoadScript(LoadScript{{{0, 0.0, 0.0}, {10, 1.0, 0.5}}, true});
    rig.mac->advanceSeconds(5);
    EXPECT_NEAR(rig.mac->cpuLoad(), 0.5, 1e-9);
    EXPECT_NEAR(rig.mac->gpuLoad(), 0.25, 1e-9);
    // At 15 s into a 10 s cycle, the script is again 5 s in, giving 0.5.
    rig.mac->advanceSeconds(10);
    EXPECT_NEAR(rig.mac->cpuLoad(), 0.5, 1e-9) << "repeats every 10 s";
    rig.mac->setLoad(0.6);
    // Given a single argument, setLoad derives the GPU load as the CPU load times
    // kGpuShareOfCpuLoad.
    EXPECT_NEAR(rig.mac->gpuLoad(), 0.6 * kGpuShareOfCpuLoad, 1e-12);
    // Loads above 1 are refused with SimulationError.
    EXPECT_THROW(rig.mac->setLoad(1.5), SimulationError);
}

TEST(SimulatedPhysics, LongGapEndsAtTheSteadyState) {
    const MachineProfile laptop = shippedProfile("laptop-two-fans");
    Rig left(laptop);
    left.mac->setLoad(0.7, 0.2);
    // Ten hours pass in a single advance call.
    left.mac->advanceSeconds(10 * 3600);
    // A fresh machine built from a scenario with the same constant loads must match the long-run
    // machine within 0.1 °C at every node.
    Scenario steady = Scenario::fromText(R"({"profile": "laptop-two-fans",
        "load": {"points": [{"at": 0, "cpu": 0.7, "gpu": 0.2}]}})",
                                         "scenario steady");
    Rig fresh(laptop, &steady);
    for (const auto& node : laptop.nodes) {
        EXPECT_NEAR(left.mac->temperature(node.id), fresh.mac->temperature(node.id), 0.1) << node.id;
    }
}

TEST(SimulatedPhysics, SensorsStayPlausibleWhenHeatHasNowhereToGo) {
    // Throttling keeps every reading inside what the application accepts as a
    // temperature, even with the fans stopped on a hot day.
    for (const char* name : {"laptop-two-fans", "laptop-fanless", "intel-desktop"}) {
        // Each profile named here runs for an hour at 40 °C ambient, with full CPU and GPU load
        // and every fan stalled. The fanless profile reports no fans, so its stall loop does
        // nothing.
        Rig rig(shippedProfile(name));
        rig.mac->setAmbient(40);
        rig.mac->setLoad(1.0, 1.0);
        for (int i = 0; i < rig.mac->fanCount(); ++i) rig.mac->setFanStalled(i, true);
        rig.mac->advanceSeconds(3600);
        for (const auto& node : rig.mac->profile().nodes) {
            EXPECT_LT(rig.mac->temperature(node.id), 125) << name << " " << node.id;
        }
    }
}

TEST(HostLoad, ProcStatDifferences) {
    // The aggregate line totals 100+0+50+800+50 = 1000 ticks. Busy is 150, so the 800 and 50 in
    // the idle and iowait columns are left out, and the per-CPU and intr lines play no part.
    const auto a = parseProcStat("cpu  100 0 50 800 50 0 0 0 0 0\ncpu0 1 2 3 4\nintr 5\n");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->total, 1000u);
    EXPECT_EQ(a->busy, 150u);
    const auto b = parseProcStat("cpu  400 0 150 1350 100 0 0 0 0 0\n");
    ASSERT_TRUE(b);
    // Between the two samples, the total rises by 2000 − 1000 = 1000 ticks and busy by 550 − 150 =
    // 400, giving 0.4.
    EXPECT_NEAR(*busyFraction(*a, *b), 0.4, 1e-12);
    EXPECT_FALSE(busyFraction(*b, *a)) << "no time passed forward";
    // Text with no aggregate cpu line, a non-numeric field or too few fields yields nothing.
    EXPECT_FALSE(parseProcStat("cpu0 1 2 3 4\n"));
    EXPECT_FALSE(parseProcStat("cpu  1 2 x\n"));
    EXPECT_FALSE(parseProcStat("cpu  1 2 3\n"));
}

}  // namespace
}  // namespace brevanto::sim::test
