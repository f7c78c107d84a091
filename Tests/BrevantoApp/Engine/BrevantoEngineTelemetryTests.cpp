// Telemetry with the overheat check, fan health with its warnings and
// notices, the history export and pins.
#include "OverrideTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using test::fan;
using test::refreshed;
using test::sensor;
using test::Steps;

class TelemetryTest : public ::testing::Test {
protected:
    BrevantoEngine& engine() { return rig.engine(); }
    void record(const SensorPoller::Snapshot& snapshot) {
        Steps::recordTelemetry(engine(), snapshot);
        test::pumpBriefly();
    }

    test::OverrideRig rig;
};

TEST_F(TelemetryTest, RecordsTheHottestNamedSensorAndJudgesOverheating) {
    PowerTelemetry power;
    power.systemWatts = 12.5;
    TrackedTestAccess::assign(engine().powerTelemetry, power);
    SMCSensor unnamed = sensor("TZ9X", "TZ9X", SensorCategory::cpu, 99);  // the key map could not name it
    record(refreshed({sensor("TC0P", "CPU Die", SensorCategory::cpu, 70), unnamed,
                      sensor("TC1P", "CPU Core", SensorCategory::cpu, 70), sensor("TG0P", "GPU", SensorCategory::gpu, 60)},
                     {fan(0, 2000), fan(1, 2500, 1000, 5500)}));
    const auto history = engine().telemetry().history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].maxTemp, 70);
    EXPECT_EQ(history[0].fanRPM, 2500);
    EXPECT_EQ(history[0].systemWatts, 12.5);
    EXPECT_EQ(history[0].fanWatts, PowerTelemetry::totalFanWatts({{2000, 6000}, {2500, 5500}}));
    EXPECT_EQ(engine().lastMaxTempSample(), 70);
    EXPECT_FALSE(engine().isOverheating());

    // A refresh-less pass records nothing and judges nothing.
    SensorPoller::Snapshot stale = refreshed({sensor("TC0P", "CPU Die", SensorCategory::cpu, 99)});
    stale.sensorsRefreshed = false;
    record(stale);
    EXPECT_EQ(engine().telemetry().history().size(), 1u);
    EXPECT_FALSE(engine().isOverheating());

    // At the threshold, the first of two equally hot sensors is named.
    engine().overheatThreshold.assign(80);
    record(refreshed({sensor("TC0P", "CPU Die", SensorCategory::cpu, 80), sensor("TC1P", "CPU Core", SensorCategory::cpu, 80)}));
    EXPECT_TRUE(engine().isOverheating());
    ASSERT_EQ(rig.center->delivered().size(), 1u);
    EXPECT_EQ(rig.center->delivered()[0].content.title, "Brevanto: Overheating");
    EXPECT_EQ(rig.center->delivered()[0].content.body, "CPU Die is running hot at 80\u00B0C");
}

// A sensor without a value is passed over: it neither wins nor hides the
// hottest reading from the overheat check.
TEST_F(TelemetryTest, AnUnreadSensorCannotHideOverheating) {
    engine().overheatThreshold.assign(90);
    const double none = std::numeric_limits<double>::quiet_NaN();
    record(refreshed({sensor("TC0P", "CPU Die", SensorCategory::cpu, none), sensor("TC1P", "CPU Core", SensorCategory::cpu, 95),
                      sensor("TC2P", "CPU Edge", SensorCategory::cpu, none)}));
    EXPECT_EQ(engine().lastMaxTempSample(), 95);
    EXPECT_TRUE(engine().isOverheating());
    ASSERT_EQ(rig.center->delivered().size(), 1u);
    EXPECT_EQ(rig.center->delivered()[0].content.body, "CPU Core is running hot at 95\u00B0C");

    record(refreshed({sensor("TC0P", "CPU Die", SensorCategory::cpu, none)}, {fan(0, none)}));
    EXPECT_EQ(engine().lastMaxTempSample(), 0);
    EXPECT_EQ(engine().telemetry().history().back().fanRPM, 0);
}

// Without a named sensor the hottest of all is recorded, and the rules see none.
TEST_F(TelemetryTest, UnnamedSensorsAreRecordedButNotJudgedByRules) {
    engine().setAlertRule(SensorCategory::cpu, true, 50.0, std::nullopt);
    record(refreshed({sensor("TZ9X", "TZ9X", SensorCategory::cpu, 70)}));
    EXPECT_EQ(engine().lastMaxTempSample(), 70);
    EXPECT_TRUE(engine().ruleTriggerState().empty());
    record(refreshed({}));
    EXPECT_EQ(engine().lastMaxTempSample(), 0);
    EXPECT_EQ(engine().telemetry().history().size(), 2u);

    for (int i = 0; i < 60; ++i) record(refreshed({sensor("TC0P", "CPU Die", SensorCategory::cpu, 40.0 + i)}));
    const auto history = engine().telemetry().history();
    ASSERT_EQ(history.size(), 60u);
    EXPECT_EQ(history.front().maxTemp, 40);
}

TEST(FanHealthNames, LeftRightOrNumbered) {
    EXPECT_EQ(BrevantoEngine::fanHealthDisplayName(3, {3}), "Fan");
    EXPECT_EQ(BrevantoEngine::fanHealthDisplayName(0, {0, 1}), "Left Fan");
    EXPECT_EQ(BrevantoEngine::fanHealthDisplayName(1, {0, 1}), "Right Fan");
    EXPECT_EQ(BrevantoEngine::fanHealthDisplayName(2, {0, 1, 2}), "Fan 3");
}

class FanHealthTest : public TelemetryTest {
protected:
    FanHealthTest() {
        rig.setHelperConnected(true);
        TrackedTestAccess::assign(engine().isControlling, true);
        command(3000);
    }
    void command(double rpm) {
        TrackedTestAccess::assign(engine().rampedTargets, std::map<int, double>{{0, rpm}, {1, rpm}});
    }
    // Fan 1 follows its command, fan 0 runs at `fan0`, for `seconds` of passes.
    void run(double fan0, int seconds, double fan1 = 3000) {
        for (int s = 0; s < seconds; ++s) {
            Steps::evaluateFanHealth(engine(), {fan(1, fan1, 1000, 5500), fan(0, fan0)});
            rig.clocks().advance(1s);
        }
        test::pumpBriefly();
    }
    std::vector<std::string> bodies() const {
        std::vector<std::string> texts;
        for (const auto& request : rig.center->delivered()) texts.push_back(request.content.body);
        return texts;
    }
};

// A stalled fan raises one notice however long it stays stalled; recovered
// and stalled again after the minute, it raises another.
TEST_F(FanHealthTest, AStalledFanRaisesOneNotice) {
    run(0, 25);
    EXPECT_EQ(engine().fanHealthWarnings(), (std::map<int, FanHealthMonitor::Warning>{{0, FanHealthMonitor::Warning::stalled}}));
    run(0, 120);
    EXPECT_EQ(rig.deliveredTitles(), std::vector<std::string>{"Brevanto: Fan May Have Failed"});
    EXPECT_EQ(bodies(), std::vector<std::string>{"Left Fan is commanded to 3000 RPM but isn't spinning."});

    run(2900, 1);
    EXPECT_TRUE(engine().fanHealthWarnings().empty());
    run(0, 25);
    EXPECT_EQ(rig.center->delivered().size(), 2u);
}

// Turbo asks for the largest integer; the driver holds it to the fan's
// maximum. The fan is judged against that maximum, not the request.
TEST_F(FanHealthTest, ACommandBeyondTheMaximumIsJudgedAgainstTheMaximum) {
    command(static_cast<double>(std::numeric_limits<std::int64_t>::max()));
    run(5900, 120, 5500);
    EXPECT_TRUE(engine().fanHealthWarnings().empty());
    run(3000, 100, 5500);
    EXPECT_EQ(bodies(), std::vector<std::string>{
                            "Left Fan only reaches 3000 of 6000 RPM. Dust or an obstruction may be limiting it."});
}

// Not driving, or with the helper gone, nothing is judged; a warning in force
// is lifted without a notice and its notice re-armed.
TEST_F(FanHealthTest, OnlyDrivenFansBehindAConnectedHelperAreJudged) {
    rig.setHelperConnected(false);
    run(0, 60);
    EXPECT_TRUE(engine().fanHealthWarnings().empty());
    rig.setHelperConnected(true);
    run(0, 25);
    ASSERT_EQ(engine().fanHealthWarnings().size(), 1u);

    TrackedTestAccess::assign(engine().isControlling, false);
    run(0, 1);
    EXPECT_TRUE(engine().fanHealthWarnings().empty());
    EXPECT_EQ(rig.center->delivered().size(), 1u);

    TrackedTestAccess::assign(engine().isControlling, true);
    rig.clocks().advance(2min);
    run(0, 25);
    EXPECT_EQ(rig.center->delivered().size(), 2u);

    engine().fanHealthWarningsEnabled.assign(false);
    EXPECT_TRUE(engine().fanHealthWarnings().empty());
    run(0, 60);
    EXPECT_TRUE(engine().fanHealthWarnings().empty());
    EXPECT_EQ(rig.center->delivered().size(), 2u);
}

class ExportTest : public TelemetryTest {
protected:
    std::optional<std::filesystem::path> exportCSV() {
        return test::Running<std::optional<std::filesystem::path>>(engine().exportHistoryCSV()).value();
    }
};

TEST_F(ExportTest, WritesTheHistoryAndSavesItWhereChosen) {
    const std::string header = "timestamp,maxTempC,fanRPM,systemWatts,fanWatts\n";
    const auto empty = exportCSV();
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->filename(), "Brevanto-History-1800000000.csv");
    EXPECT_EQ(empty->parent_path(), rig.exportFolder.path() / "tmp");
    EXPECT_EQ(test::readText(*empty), header);

    record(refreshed({sensor("TC0P", "CPU Die", SensorCategory::cpu, 61.234)}, {fan(0, 2000)}));
    const auto exported = exportCSV();
    ASSERT_TRUE(exported.has_value());
    EXPECT_EQ(*exported, *empty);  // the same second: the same name, replaced
    EXPECT_EQ(test::readText(*exported), TelemetryStore::csv(engine().telemetry().history()));

    test::TempDir chosen;
    const std::filesystem::path destination = chosen.path() / "my history.csv";
    EXPECT_TRUE(test::Running<bool>(engine().saveHistoryExport(*exported, destination)).value());
    const std::string saved = test::readText(destination);
    EXPECT_TRUE(saved.starts_with(header));
    EXPECT_EQ(saved, test::readText(*exported));
    EXPECT_FALSE(engine().lastError().has_value());
}

// The saved copy is the user's document: its mode is what the umask leaves of
// 0666, as for any file the user saves, and a file already there is replaced
// by a rename (a hard link to the old file keeps the old text).
TEST_F(ExportTest, TheSavedCopyTakesTheUsersFileMode) {
    const auto exported = exportCSV();
    ASSERT_TRUE(exported.has_value());
    struct Row {
        mode_t umask;
        unsigned mode;
    };
    for (const Row row : {Row{022, 0644}, Row{077, 0600}, Row{002, 0664}}) {
        SCOPED_TRACE(row.umask);
        test::TempDir chosen;
        const std::filesystem::path destination = chosen.path() / "history.csv";
        test::writeText(destination, "what was there");
        std::filesystem::create_hard_link(destination, chosen.path() / "witness");

        const mode_t previous = ::umask(row.umask);
        const bool saved = test::Running<bool>(engine().saveHistoryExport(*exported, destination)).value();
        ::umask(previous);

        ASSERT_TRUE(saved);
        EXPECT_EQ(test::readText(destination), test::readText(*exported));
        EXPECT_EQ(test::readText(chosen.path() / "witness"), "what was there");
        struct stat info {};
        ASSERT_EQ(::stat(destination.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, row.mode);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(chosen.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"history.csv", "witness"}));  // no temporary file left
    }
    // The file in the private temporary folder stays this user's alone.
    struct stat info {};
    ASSERT_EQ(::stat(exported->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(ExportTest, AFailedExportSaysSoAndKeepsSaying) {
    test::writeText(rig.exportFolder.path() / "tmp", "a plain file where the folder should be");
    ScopedLogCapture log;
    EXPECT_EQ(exportCSV(), std::nullopt);
    ASSERT_TRUE(engine().lastError().has_value());
    EXPECT_TRUE(engine().lastError()->starts_with("CSV export failed: ")) << *engine().lastError();
    EXPECT_GT(engine().lastError()->size(), std::string("CSV export failed: ").size());
    // One log line, with the same text.
    EXPECT_EQ(log.sink().messages(), std::vector<std::string>{*engine().lastError()});

    std::filesystem::remove(rig.exportFolder.path() / "tmp");
    ASSERT_TRUE(exportCSV().has_value());
    EXPECT_TRUE(engine().lastError()->starts_with("CSV export failed: "));  // a success clears nothing

    EXPECT_FALSE(test::Running<bool>(engine().saveHistoryExport(rig.exportFolder.path() / "missing.csv",
                                                                rig.exportFolder.path() / "out.csv"))
                     .value());
    EXPECT_FALSE(std::filesystem::exists(rig.exportFolder.path() / "out.csv"));
    const std::vector<std::string> lines = log.sink().messages();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], *engine().lastError());
    EXPECT_TRUE(lines[1].starts_with("CSV export failed: ")) << lines[1];
}

TEST(ExportName, WholeUnixSeconds) {
    EXPECT_EQ(BrevantoEngine::historyExportFileName(WallTime{std::chrono::milliseconds(1'700'000'000'999)}),
              "Brevanto-History-1700000000.csv");
}

// The readout is the system power in tenths, halves away from zero; a change
// that does not move it tells nobody.
TEST_F(TelemetryTest, ThePowerReadoutMovesInTenths) {
    test::NotificationLog log(engine());
    const auto power = [&](double watts) {
        PowerTelemetry reading;
        reading.systemWatts = watts;
        engine().updatePowerTelemetry(reading);
        return engine().displayPowerWatts();
    };
    EXPECT_EQ(power(12.34), 12.3);
    EXPECT_EQ(log.count("displayPowerWatts"), 1);
    EXPECT_EQ(power(12.31), 12.3);
    EXPECT_EQ(log.count("displayPowerWatts"), 1);
    EXPECT_EQ(power(12.36), 12.4);
    EXPECT_EQ(power(12.25), 12.3);
    EXPECT_EQ(power(-0.25), -0.3);
    EXPECT_EQ(log.count("displayPowerWatts"), 4);
}

TEST_F(TelemetryTest, PinsToggleAndPersist) {
    {
        test::NotificationLog log(engine());
        engine().togglePin("TC0P");
        engine().togglePin("");
        EXPECT_TRUE(engine().isPinned("TC0P"));
        EXPECT_TRUE(engine().isPinned(""));
        engine().togglePin("TC0P");
        engine().togglePin("TC0P");
        EXPECT_EQ(log.count("pinnedSensorKeys"), 4);
        EXPECT_EQ(engine().pinnedSensorKeys(), (std::set<std::string>{"", "TC0P"}));
    }

    const auto relaunched = rig.base.relaunch(rig.base.defaults);
    EXPECT_EQ(relaunched->pinnedSensorKeys(), (std::set<std::string>{"", "TC0P"}));
}

}  // namespace
}  // namespace brevanto
