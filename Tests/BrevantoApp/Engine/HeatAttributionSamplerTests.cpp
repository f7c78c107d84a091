/*
 * Tests HeatAttributionLedger, its static helpers for names, aggregation and day strings, and the
 * sampler that runs passes asynchronously. The ledger reads per-process CPU time from a process
 * table on each pass. It turns the growth since the previous pass into live heat sources and daily
 * totals, and keeps the totals in one JSON file per local day. The fixture pairs a manual wall
 * clock two hours east of UTC with a simulated process table and a folder inside a temporary
 * directory. Tests launch processes, burn CPU time between passes, then check snapshots, stored
 * totals and the files left on disk.
 */
#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/HeatAttributionSampler.h"
#include "Platform/Foundation/SupportFolder.h"
#include "Simulated/SimulatedProcessTable.h"
#include "Platform/Concurrency/ThreadContext.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <fstream>
#include <set>
#include <sstream>

using namespace std::chrono_literals;

namespace brevanto {
namespace {

namespace fs = std::filesystem;

// Two hours east of UTC, so local days and UTC days differ.
constexpr int utcOffset = 2 * 3600;

// Builds a local calendar time field by field; unset time parts default to midnight.
LocalDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    LocalDateTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}


class HeatAttributionTest : public ::testing::Test {
protected:
    HeatAttributionTest()
        : calendar_(std::make_shared<ManualWallClock>(WallTime{}, utcOffset)),
          processes_(std::make_shared<SimulatedProcessTable>()),
          folder_(temp_.path() / "Brevanto") {}

    // Converts a local calendar time, two hours east of UTC, to an absolute WallTime.
    WallTime time(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) const {
        return calendar_->fromLocal(at(year, month, day, hour, minute, second));
    }

    // Each call makes a new ledger over the same folder, calendar and process table, so a second
    // call acts as a restart.
    HeatAttributionLedger makeLedger(WallTime now) { return HeatAttributionLedger(folder_, now, calendar_, processes_); }

    fs::path dayFile(int year, int month, int day) const {
        // Uses the ledger's own naming rule, so tests do not hard-code the file name format.
        return folder_ / HeatAttributionLedger::fileName(time(year, month, day), *calendar_);
    }

    void writeDayFile(int year, int month, int day, const std::string& text) {
        // Creates the folder with the product's helper, then writes the text as raw bytes so
        // malformed JSON reaches disk unchanged.
        ASSERT_TRUE(SupportFolder::ensurePrivateFolder(folder_));
        std::ofstream(dayFile(year, month, day), std::ios::binary) << text;
    }

    nlohmann::json storedTotals(int year, int month, int day) const {
        // Parses the whole day file; at() throws if the totals key is missing.
        const auto json = nlohmann::json::parse(test::readText(dayFile(year, month, day)));
        return json.at("totals");
    }

    // A process burning `seconds` of user time since the last call.
    void burn(std::int32_t pid, double seconds) {
        // Seconds become whole nanoseconds, and anything finer is truncated.
        processes_->addCPUTime(pid, std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9)));
    }

    test::TempDir temp_;
    std::shared_ptr<ManualWallClock> calendar_;
    std::shared_ptr<SimulatedProcessTable> processes_;
    fs::path folder_;
};

TEST_F(HeatAttributionTest, CountsTheDifferenceToThePreviousPassFromTheSecondSightingOn) {
    auto ledger = makeLedger(time(2024, 5, 1, 12));
    processes_->launch(100, "/Applications/Xcode.app/Contents/MacOS/Xcode");
    burn(100, 30);  // time used before the first sighting is never counted

    auto first = ledger.sample(time(2024, 5, 1, 12, 0, 5));
    // The first pass only records baselines, so nothing is live and nothing joins today.
    EXPECT_TRUE(first.live.empty());
    EXPECT_TRUE(first.today.empty());

    burn(100, 2.5);
    processes_->launch(200, "/usr/bin/clang");  // new in this pass: a baseline only
    burn(200, 9);
    auto second = ledger.sample(time(2024, 5, 1, 12, 0, 10));
    ASSERT_EQ(second.live.size(), 1u);
    // Xcode burnt 2.5 s between the passes, the whole live share of 1.0. clang's 9 s fell before
    // its first sighting.
    EXPECT_EQ(second.live[0], (HeatSource{"Xcode", 1.0, 2.5, 100}));

    burn(100, 1);
    burn(200, 3);
    auto third = ledger.sample(time(2024, 5, 1, 12, 0, 15));
    // Live shares cover this pass only: clang has 3 of 4 s and Xcode 1 of 4. Today adds up both
    // passes: Xcode has 2.5 + 1 = 3.5 s and clang 3 s of 6.5 s, sorted by seconds.
    EXPECT_EQ(third.live, (std::vector<HeatSource>{{"clang", 0.75, 3.0, 200}, {"Xcode", 0.25, 1.0, 100}}));
    EXPECT_EQ(third.today, (std::vector<HeatSource>{{"Xcode", 3.5 / 6.5, 3.5, 100}, {"clang", 3.0 / 6.5, 3.0, 200}}));
}

TEST_F(HeatAttributionTest, ReusedPidCountsOnlyThePartThatGrew) {
    auto ledger = makeLedger(time(2024, 5, 1, 12));
    processes_->setProcess({300, 5'000'000'000, 1'000'000'000, "/bin/old", "old"});
    // Baseline for pid 300: 5 s user time and 1 s system time.
    ledger.sample(time(2024, 5, 1, 12, 0, 5));
    // Same pid, a new process: user time went down, system time went up by 0.5 s.
    processes_->setProcess({300, 1'000'000'000, 1'500'000'000, "/bin/new", "new"});
    const auto snapshot = ledger.sample(time(2024, 5, 1, 12, 0, 10));
    // Only the 0.5 s of system growth counts and the fall in user time adds nothing; the name
    // comes from the new process.
    EXPECT_EQ(snapshot.live, (std::vector<HeatSource>{{"new", 1.0, 0.5, 300}}));
}

TEST_F(HeatAttributionTest, EndedProcessesAreForgottenAndAnUnavailableListKeepsTheBaseline) {
    auto ledger = makeLedger(time(2024, 5, 1, 12));
    processes_->launch(10, "/bin/a");
    processes_->launch(11, "/bin/b");
    ledger.sample(time(2024, 5, 1, 12, 0, 1));

    processes_->setListUnavailable(true);
    burn(10, 1);
    // With the list unavailable nothing is live, but the pass keeps the baselines.
    EXPECT_TRUE(ledger.sample(time(2024, 5, 1, 12, 0, 2)).live.empty());

    // The baseline of the last good pass still holds: a's second counts.
    processes_->setListUnavailable(false);
    processes_->terminate(11);
    // a's second, burnt during the failed pass, counts now; b has ended and is forgotten.
    EXPECT_EQ(ledger.sample(time(2024, 5, 1, 12, 0, 3)).live, (std::vector<HeatSource>{{"a", 1.0, 1.0, 10}}));

    // b ended and was forgotten: when its pid comes back it is new again.
    processes_->setProcess({11, 9'000'000'000, 0, "/bin/b", "b"});
    // Pid 11 returns with 9 s already used; as a new sighting it only sets a baseline.
    EXPECT_TRUE(ledger.sample(time(2024, 5, 1, 12, 0, 4)).live.empty());
}

// A middle pass in which processes cannot be read; a and b burn 4 s during it
// and 1 s after it. Time spent while a process was unreadable is never counted
// later as one pass's delta: the unreadable process leaves the baseline.
TEST_F(HeatAttributionTest, UnreadableProcessesLeaveTheBaselineAnUnavailableListKeepsIt) {
    // In the one-unreadable row, a leaves the baseline, so afterwards it is seen anew and its 1 s
    // is not counted, while b counts 4 s and then 1 s. With the list unavailable, both keep their
    // baselines and the next pass counts 4 + 1 = 5 s each, half the total.
    enum Fault { allUnreadable, oneUnreadable, listUnavailable };
    const struct {
        const char* name;
        Fault fault;
        std::vector<HeatSource> middle;
        std::vector<HeatSource> after;
    } rows[] = {
        {"every listed process unreadable", allUnreadable, {}, {}},
        {"one of two unreadable", oneUnreadable, {{"b", 1.0, 4.0, 11}}, {{"b", 1.0, 1.0, 11}}},
        {"the list itself unavailable", listUnavailable, {}, {{"a", 0.5, 5.0, 10}, {"b", 0.5, 5.0, 11}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty table and a fresh ledger, so no baseline leaks between
        // rows.
        processes_->removeAll();
        auto ledger = makeLedger(time(2024, 5, 1, 12));
        processes_->launch(10, "/bin/a");
        processes_->launch(11, "/bin/b");
        ledger.sample(time(2024, 5, 1, 12, 0, 1));

        if (row.fault == listUnavailable) processes_->setListUnavailable(true);
        if (row.fault != listUnavailable) processes_->setReadable(10, false);
        if (row.fault == allUnreadable) processes_->setReadable(11, false);
        burn(10, 4);
        burn(11, 4);
        EXPECT_EQ(ledger.sample(time(2024, 5, 1, 12, 0, 2)).live, row.middle);

        processes_->setListUnavailable(false);
        processes_->setReadable(10, true);
        processes_->setReadable(11, true);
        burn(10, 1);
        burn(11, 1);
        EXPECT_EQ(ledger.sample(time(2024, 5, 1, 12, 0, 3)).live, row.after);
    }
}

TEST_F(HeatAttributionTest, HelperSuffixesFoldIntoTheApplication) {
    struct Case {
        const char* process;
        const char* application;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"Browser Helper (Renderer)", "Browser"},
             {"Browser Helper (GPU)", "Browser"},
             {"Browser Helper (Plugin)", "Browser"},
             {"Browser Helper", "Browser"},
             {"Safari Web Content", "Safari"},
             {"Safari Networking", "Safari"},
             {"Editor Helper Helper (Renderer)", "Editor Helper"},  // only the first matching suffix goes
             {"Web Content Networking", "Web Content"},
             {"Helper", "Helper"},  // the suffix needs its space
             {"Browser Helper (Renderer) ", "Browser Helper (Renderer) "},
         }) {
        // Only one trailing suffix is removed, the suffix needs a space before it, and a trailing
        // space stops any match.
        EXPECT_EQ(HeatAttributionLedger::removingHelperSuffix(c.process), c.application) << c.process;
    }

    auto ledger = makeLedger(time(2024, 5, 1, 12));
    processes_->launch(2, "/Applications/Browser.app/Helpers/Browser Helper (Renderer)");
    processes_->launch(3, "/Applications/Browser.app/Helpers/Browser Helper (GPU)");
    processes_->launch(1, "/Applications/Browser.app/Contents/MacOS/Browser");  // listed after its helpers
    processes_->launch(4, "/usr/libexec/Indexer Helper");                        // no main process runs
    ledger.sample(time(2024, 5, 1, 12, 0, 1));
    burn(2, 2);
    burn(3, 1);
    burn(4, 1);
    // The Renderer and GPU helpers fold into Browser for 2 + 1 = 3 s, three quarters of the 4 s
    // burnt; Indexer Helper folds to Indexer although no Indexer process exists.
    const auto snapshot = ledger.sample(time(2024, 5, 1, 12, 0, 2));
    // The pid is the application's main process (its executable bears the
    // name), even while it is idle, so a look-up finds the application and
    // not a helper; without one, the first process of the name with CPU time.
    const std::vector<HeatSource> expected{{"Browser", 0.75, 3.0, 1}, {"Indexer", 0.25, 1.0, 4}};
    EXPECT_EQ(snapshot.live, expected);
    EXPECT_EQ(snapshot.today, expected);

    // Once the main process ends, a helper of the name stands in.
    processes_->terminate(1);
    burn(3, 1);
    // Only pid 3 burnt in this pass, so it stands in for Browser with the whole share.
    EXPECT_EQ(ledger.sample(time(2024, 5, 1, 12, 0, 3)).live, (std::vector<HeatSource>{{"Browser", 1.0, 1.0, 3}}));
}

TEST_F(HeatAttributionTest, NameComesFromThePathElseTheShortNameAndIsRepairedToUtf8) {
    // The UTF-8 bytes of U+FFFD, the replacement character that invalid input is expected to
    // become.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        ProcessRecord process;
        std::optional<std::string> name;
    };
    // The path's last component wins over the short name. A path ending in a slash falls back to
    // the short name, an empty short name stays empty, and no name at all gives no value. The
    // repaired name in the last case also loses its helper suffix.
    for (const Case& c : std::vector<Case>{
             {{1, 0, 0, "/usr/bin/python3.12", "python3"}, "python3.12"},
             {{1, 0, 0, std::nullopt, "kworker/0:1"}, "kworker/0:1"},
             {{1, 0, 0, "/usr/lib/", "short"}, "short"},
             {{1, 0, 0, std::nullopt, ""}, ""},
             {{1, 0, 0, std::nullopt, std::nullopt}, std::nullopt},
             {{1, 0, 0, "/opt/M\xFCller Helper", "x"}, "M" + fffd + "ller"},
         }) {
        EXPECT_EQ(HeatAttributionLedger::applicationName(c.process), c.name);
    }

    // An invalid name still reaches the day file as valid UTF-8 text.
    auto ledger = makeLedger(time(2024, 5, 1, 12));
    processes_->setProcess({5, 0, 0, std::nullopt, "bad\xC0name"});
    processes_->setProcess({6, 0, 0, std::nullopt, std::nullopt});  // no name at all: skipped
    ledger.sample(time(2024, 5, 1, 12, 0, 1));
    burn(5, 1);
    burn(6, 1);
    const auto snapshot = ledger.sample(time(2024, 5, 1, 12, 0, 2));
    ASSERT_EQ(snapshot.live.size(), 1u);
    EXPECT_EQ(snapshot.live[0].name, "bad" + fffd + "name");
    // Only the named process reaches the file, under its repaired name.
    EXPECT_EQ(storedTotals(2024, 5, 1), (nlohmann::json{{"bad" + fffd + "name", 1.0}}));
}

// Ten apps burn 1 to 10 s and app3 gains 2 s more, so the positive total is 55 + 2 = 57. The zero
// and negative entries are dropped from both the list and the total.
TEST(HeatAttributionAggregate, KeepsTheEightLargestWithSharesOfTheWholeTotal) {
    std::vector<std::pair<std::string, double>> deltas;
    double total = 0;
    for (int i = 1; i <= 10; ++i) {
        deltas.emplace_back("app" + std::to_string(i), i);
        total += i;
    }
    deltas.emplace_back("app3", 2.0);  // the same name twice adds up
    deltas.emplace_back("idle", 0.0);
    deltas.emplace_back("odd", -4.0);
    total += 2;
    const auto sources = HeatAttributionLedger::aggregate(deltas);
    ASSERT_EQ(sources.size(), 8u);
    // app3 now holds 5 s, equal to app5, and is expected ahead of it; app1 and app2 fall outside
    // the eight.
    const std::vector<std::string> order = {"app10", "app9", "app8", "app7", "app6", "app3", "app5", "app4"};
    double shown = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(sources[i].name, order[i]);
        // Shares are of the whole positive total, so the eight shown sum to less than 1;
        // aggregated sources carry pid 0.
        EXPECT_DOUBLE_EQ(sources[i].cpuShare, sources[i].cpuSeconds / total);
        EXPECT_EQ(sources[i].pid, 0);
        shown += sources[i].cpuShare;
    }
    EXPECT_EQ(sources[5].cpuSeconds, 5.0);
    EXPECT_LT(shown, 1.0);
    // Nothing positive, or nothing at all, gives an empty result.
    EXPECT_TRUE(HeatAttributionLedger::aggregate({{"a", 0.0}, {"b", -1.0}}).empty());
    EXPECT_TRUE(HeatAttributionLedger::aggregate({}).empty());
}

TEST_F(HeatAttributionTest, QuietPassShowsNothingLiveButKeepsTheDay) {
    // The day already holds 123.5 s before the ledger starts.
    writeDayFile(2024, 5, 1, R"({"totals":{"Xcode":120.5,"Mail":3}})");
    auto ledger = makeLedger(time(2024, 5, 1, 12));
    processes_->launch(7, "/Applications/Mail.app/Contents/MacOS/Mail");
    ledger.sample(time(2024, 5, 1, 12, 0, 1));
    const auto snapshot = ledger.sample(time(2024, 5, 1, 12, 0, 2));
    EXPECT_TRUE(snapshot.live.empty());
    // Mail was seen but burnt nothing this pass: no pid is known for it.
    EXPECT_EQ(snapshot.today,
              (std::vector<HeatSource>{{"Xcode", 120.5 / 123.5, 120.5, 0}, {"Mail", 3 / 123.5, 3.0, 0}}));
    // A pass that adds nothing leaves the ledger clean, so nothing is written.
    EXPECT_FALSE(ledger.isDirty());
}

TEST_F(HeatAttributionTest, WritesAtMostOnceAMinute) {
    auto ledger = makeLedger(time(2024, 5, 1, 12, 0, 0));
    processes_->launch(1, "/bin/work");
    ledger.sample(time(2024, 5, 1, 12, 0, 0));

    burn(1, 1);
    ledger.sample(time(2024, 5, 1, 12, 0, 30));
    // The first pass with new seconds is written at once.
    EXPECT_EQ(ledger.lastPersistDate(), time(2024, 5, 1, 12, 0, 30));
    EXPECT_EQ(storedTotals(2024, 5, 1), (nlohmann::json{{"work", 1.0}}));

    // Eleven passes, at 35 to 85 s, each burn 1 s less than a minute after the write. The ledger
    // stays dirty and the file keeps 1 s.
    for (int s = 35; s < 90; s += 5) {
        burn(1, 1);
        ledger.sample(time(2024, 5, 1, 12, s / 60, s % 60));
        EXPECT_TRUE(ledger.isDirty());
    }
    EXPECT_EQ(storedTotals(2024, 5, 1), (nlohmann::json{{"work", 1.0}}));

    ledger.sample(time(2024, 5, 1, 12, 1, 30));
    EXPECT_FALSE(ledger.isDirty());
    // At 12:01:30, a minute after the last write, the 1 + 11 = 12 s are written.
    EXPECT_EQ(storedTotals(2024, 5, 1), (nlohmann::json{{"work", 12.0}}));
    EXPECT_EQ(test::readText(dayFile(2024, 5, 1)).find(' '), std::string::npos);  // compact
    const auto mode = fs::status(folder_).permissions();
    // The folder is readable, writable and searchable by its owner only.
    EXPECT_EQ(mode & fs::perms::all, fs::perms::owner_all);
}

TEST_F(HeatAttributionTest, ClockSetBackDoesNotHoldTheTotalsBack) {
    auto ledger = makeLedger(time(2024, 5, 1, 12, 30));
    processes_->launch(1, "/bin/work");
    ledger.sample(time(2024, 5, 1, 12, 30));
    burn(1, 1);
    ledger.sample(time(2024, 5, 1, 12, 30, 10));
    burn(1, 2);
    ledger.sample(time(2024, 5, 1, 12, 0, 0));  // half an hour back, same day
    EXPECT_FALSE(ledger.isDirty());
    // A pass dated before the last write does not wait out the minute: all 1 + 2 = 3 s are written
    // and the ledger is clean.
    EXPECT_EQ(storedTotals(2024, 5, 1), (nlohmann::json{{"work", 3.0}}));
}

TEST_F(HeatAttributionTest, TotalsSurviveARestartAndTheFirstPassOnlySetsBaselines) {
    {
        auto ledger = makeLedger(time(2024, 5, 1, 9));
        processes_->launch(1, "/bin/work");
        ledger.sample(time(2024, 5, 1, 9));
        burn(1, 4);
        ledger.sample(time(2024, 5, 1, 9, 0, 5));
    }
    auto ledger = makeLedger(time(2024, 5, 1, 10));
    // The new ledger reads back the 4 s the first one wrote.
    EXPECT_EQ(ledger.dailyTotals(), (std::map<std::string, double>{{"work", 4.0}}));
    burn(1, 1);
    // After the restart, the first pass only sets baselines, so the 1 s burnt before it is not
    // counted.
    EXPECT_TRUE(ledger.sample(time(2024, 5, 1, 10, 0, 1)).live.empty());
    burn(1, 1);
    const auto snapshot = ledger.sample(time(2024, 5, 1, 10, 0, 2));
    // The stored 4 s plus the one counted second give 5 s.
    EXPECT_EQ(snapshot.today, (std::vector<HeatSource>{{"work", 1.0, 5.0, 1}}));
}

TEST_F(HeatAttributionTest, PassAfterMidnightWritesTheOldDayAndStartsTheNewOne) {
    writeDayFile(2024, 5, 2, R"({"totals":{"backup":10}})");
    auto ledger = makeLedger(time(2024, 5, 1, 23, 59, 0));
    processes_->launch(1, "/bin/work");
    ledger.sample(time(2024, 5, 1, 23, 59, 0));
    burn(1, 2);
    ledger.sample(time(2024, 5, 1, 23, 59, 10));  // written
    burn(1, 3);
    ledger.sample(time(2024, 5, 1, 23, 59, 40));  // dirty, too soon to write

    burn(1, 1);
    const auto snapshot = ledger.sample(time(2024, 5, 2, 0, 0, 5));
    // The old day keeps 2 + 3 = 5 s, written by the pass after midnight; the second burnt before
    // that pass goes to the new day.
    EXPECT_EQ(storedTotals(2024, 5, 1), (nlohmann::json{{"work", 5.0}}));
    EXPECT_EQ(ledger.currentDayStart(), time(2024, 5, 2));
    // The new day starts from its own file; this pass's second is the new day's.
    EXPECT_EQ(snapshot.today, (std::vector<HeatSource>{{"backup", 10 / 11.0, 10.0, 0}, {"work", 1 / 11.0, 1.0, 1}}));
    // The new day's file, with the loaded backup total, is written in the same pass.
    EXPECT_EQ(storedTotals(2024, 5, 2), (nlohmann::json{{"backup", 10.0}, {"work", 1.0}}));

    // A day without a file starts from nothing.
    burn(1, 1);
    // Skipping to the 3rd, which has no file, gives a day holding only this pass's second.
    const auto next = ledger.sample(time(2024, 5, 3, 0, 0, 1));
    EXPECT_EQ(next.today, (std::vector<HeatSource>{{"work", 1.0, 1.0, 1}}));
}

TEST_F(HeatAttributionTest, KeepsTodayAndTheSixDaysBefore) {
    // Day files for 20 to 30 April, plus one for 1 May.
    for (int day = 20; day <= 30; ++day) writeDayFile(2024, 4, day, R"({"totals":{}})");
    writeDayFile(2024, 5, 1, R"({"totals":{}})");
    // Files outside the heat-day pattern: another name, a moved-aside copy, another prefix and an
    // impossible date.
    std::ofstream(folder_ / "heat-notes.json") << "{}";
    std::ofstream(folder_ / "heat-2024-04-01.json.corrupt-20240401-000000") << "x";
    std::ofstream(folder_ / "other-2024-04-01.json") << "{}";
    std::ofstream(folder_ / "heat-2024-02-30.json") << "{}";

    auto ledger = makeLedger(time(2024, 4, 30, 15));  // start-up: the 23rd and earlier go
    EXPECT_FALSE(fs::exists(dayFile(2024, 4, 23)));
    EXPECT_TRUE(fs::exists(dayFile(2024, 4, 24)));

    ledger.sample(time(2024, 5, 1, 0, 0, 1));  // rollover: the 24th goes too
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder_)) left.insert(entry.path().filename().string());
    // Only well-formed heat day files older than the kept week are removed; every other file
    // stays.
    EXPECT_EQ(left, (std::set<std::string>{"heat-2024-04-25.json", "heat-2024-04-26.json", "heat-2024-04-27.json",
                                           "heat-2024-04-28.json", "heat-2024-04-29.json", "heat-2024-04-30.json",
                                           "heat-2024-05-01.json", "heat-notes.json",
                                           "heat-2024-04-01.json.corrupt-20240401-000000",
                                           "other-2024-04-01.json", "heat-2024-02-30.json"}));
}

TEST_F(HeatAttributionTest, ExactlyMidnightKeepsTheDaySevenBack) {
    writeDayFile(2024, 4, 24, R"({"totals":{}})");
    writeDayFile(2024, 4, 23, R"({"totals":{}})");
    // Starting at 00:00:00 on 1 May, the 24th is kept and the 23rd removed.
    auto ledger = makeLedger(time(2024, 5, 1, 0, 0, 0));
    EXPECT_TRUE(fs::exists(dayFile(2024, 4, 24)));
    EXPECT_FALSE(fs::exists(dayFile(2024, 4, 23)));
}

TEST_F(HeatAttributionTest, SymbolicLinkFolderIsNeitherWrittenNorCleaned) {
    const auto real = temp_.path() / "elsewhere";
    fs::create_directories(real);
    std::ofstream(real / "heat-2024-01-01.json") << R"({"totals":{"old":1}})";
    std::ofstream(real / "heat-2024-05-01.json") << R"({"totals":{"today":7}})";
    // The ledger's folder path is a symbolic link to a real folder holding an old and a current
    // day file.
    fs::create_directory_symlink(real, folder_);

    ScopedLogCapture log;
    auto ledger = makeLedger(time(2024, 5, 1, 12));
    EXPECT_TRUE(ledger.dailyTotals().empty());  // nothing is read through it either
    processes_->launch(1, "/bin/work");
    ledger.sample(time(2024, 5, 1, 12, 0, 1));
    burn(1, 1);
    ledger.sample(time(2024, 5, 1, 12, 0, 2));
    burn(1, 1);
    ledger.sample(time(2024, 5, 1, 12, 2, 0));
    EXPECT_TRUE(ledger.isDirty());  // the write failed; a later pass retries
    // The old file behind the link survives, so no cleaning went through it, and today's file
    // keeps its 7 s.
    EXPECT_TRUE(fs::exists(real / "heat-2024-01-01.json"));
    EXPECT_EQ(test::readText(real / "heat-2024-05-01.json"), R"({"totals":{"today":7}})");
    // Said once, however often the folder is refused.
    EXPECT_EQ(log.sink().messages(),
              std::vector<std::string>{"Heat totals are not kept: \"" + folder_.string() + "\" is a symbolic link"});
}

TEST_F(HeatAttributionTest, PlainFileInPlaceOfTheFolderStopsWriting) {
    // A regular file sits where the folder should be.
    std::ofstream(folder_) << "not a folder";
    auto ledger = makeLedger(time(2024, 5, 1, 12));
    processes_->launch(1, "/bin/work");
    ledger.sample(time(2024, 5, 1, 12, 0, 1));
    burn(1, 1);
    const auto snapshot = ledger.sample(time(2024, 5, 1, 12, 0, 2));
    // Sampling and today's totals still work in memory. Only the write fails, so the ledger stays
    // dirty and the file is unchanged.
    EXPECT_EQ(snapshot.today.size(), 1u);
    EXPECT_TRUE(ledger.isDirty());
    EXPECT_EQ(test::readText(folder_), "not a folder");
}

TEST_F(HeatAttributionTest, UnreadableDayFileIsMovedAsideNotOverwritten) {
    // Each counts as unreadable: truncated JSON, no totals key, a string total, a top-level array,
    // a number beyond double range, and nesting 100000 levels deep.
    for (const std::string& bad :
         {std::string("{\"totals\":"), std::string(R"({"days":{}})"), std::string(R"({"totals":{"a":"1"}})"),
          std::string("[1,2]"), std::string(R"({"totals":{"a":1e400}})"),
          "{\"totals\":{}, \"x\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}"}) {
        fs::remove_all(folder_);
        writeDayFile(2024, 5, 1, bad);
        ScopedLogCapture log;
        auto ledger = makeLedger(time(2024, 5, 1, 12));
        // An unreadable file yields empty totals.
        EXPECT_TRUE(ledger.dailyTotals().empty()) << bad.substr(0, 40);
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            if (entry.path().filename().string().starts_with("heat-2024-05-01.json.corrupt-")) {
                aside.push_back(entry.path());
            }
        }
        // The original is renamed once, under a .corrupt- name with the same text, and reported in
        // one log line.
        ASSERT_EQ(aside.size(), 1u) << bad.substr(0, 40);
        EXPECT_EQ(test::readText(aside[0]), bad);
        EXPECT_EQ(log.sink().messages(),
                  std::vector<std::string>{"Heat totals could not be read (\"" + dayFile(2024, 5, 1).string() +
                                           "\" holds no heat totals); the file was moved to " + aside[0].string()})
            << bad.substr(0, 40);

        processes_->launch(1, "/bin/work");
        ledger.sample(time(2024, 5, 1, 12, 0, 1));
        burn(1, 1);
        ledger.sample(time(2024, 5, 1, 12, 0, 2));
        // The next write starts a fresh file instead of merging into the bad one.
        EXPECT_EQ(storedTotals(2024, 5, 1), (nlohmann::json{{"work", 1.0}})) << bad.substr(0, 40);
        processes_->removeAll();
    }
}

TEST_F(HeatAttributionTest, TotalsOfZeroOrLessAreLeftOutAndTheRestOfTheDayKept) {
    // Negative, zero and tiny negative totals sit beside one positive total.
    writeDayFile(2024, 5, 1, R"({"totals":{"lost":-5,"idle":0,"work":3.5,"tiny":-1e-300}})");
    ScopedLogCapture log;
    auto ledger = makeLedger(time(2024, 5, 1, 12));
    EXPECT_EQ(ledger.dailyTotals(), (std::map<std::string, double>{{"work", 3.5}}));
    // Dropping these entries is silent and leaves the file in place.
    EXPECT_TRUE(log.sink().messages().empty());
    for (const auto& entry : fs::directory_iterator(folder_)) {
        EXPECT_FALSE(entry.path().filename().string().find(".corrupt-") != std::string::npos) << entry.path();
    }
}

TEST_F(HeatAttributionTest, SamplerActorRunsPassesOffTheMainThread) {
    processes_->launch(1, "/bin/work");
    HeatAttributionSampler sampler(folder_, time(2024, 5, 1, 12), calendar_, processes_);
    // waitFor drives the coroutine to its end from the test's thread.
    const auto snapshot = QCoro::waitFor([&]() -> QCoro::Task<HeatAttributionSampler::Snapshot> {
        co_await sampler.sample(time(2024, 5, 1, 12, 0, 1));
        // After awaiting a pass, the coroutine must be back on the main thread.
        EXPECT_TRUE(isMainThread());
        burn(1, 2);
        co_return co_await sampler.sample(time(2024, 5, 1, 12, 0, 6));
    }());
    EXPECT_EQ(snapshot.live, (std::vector<HeatSource>{{"work", 1.0, 2.0, 1}}));
    // The sampler's pass with new seconds reaches the day file.
    EXPECT_EQ(storedTotals(2024, 5, 1), (nlohmann::json{{"work", 2.0}}));
}

TEST(HeatAttributionDays, DayTextUsesTheLocalCalendar) {
    const ManualWallClock east(WallTime{}, 2 * 3600);
    // 23:30 UTC on 30 April is 01:30 on 1 May two hours east.
    const WallTime instant = WallTime{std::chrono::seconds{1714519800}};
    // The day is the local 1 May, not the UTC 30 April.
    EXPECT_EQ(HeatAttributionLedger::dayString(instant, east), "2024-05-01");
    EXPECT_EQ(HeatAttributionLedger::fileName(instant, east), "heat-2024-05-01.json");
    EXPECT_EQ(HeatAttributionLedger::date("2024-05-01", east), east.fromLocal(at(2024, 5, 1)));
    EXPECT_EQ(HeatAttributionLedger::date("2024-02-29", east), east.fromLocal(at(2024, 2, 29)));
    // Rejected: a leap day in a non-leap year, month 13 or 0, unpadded fields, trailing text, a
    // sign in place of a digit, day 32, other text and the empty string.
    for (const char* text : {"2023-02-29", "2024-13-01", "2024-00-10", "2024-5-1", "notes", "2024-05-01x",
                             "+024-05-01", "2024-05-32", ""}) {
        EXPECT_FALSE(HeatAttributionLedger::date(text, east).has_value()) << text;
    }
}

}  // namespace
}  // namespace brevanto
