/*
 * Checks the thermal almanac and its store. The almanac keeps, for each local calendar day, the
 * peak temperature of each hour, and holds only the fourteen latest days in date order. From these
 * it derives per-hour population statistics and an outlook naming a hot hour within the next eight
 * hours. Its JSON form is compact, decoding rejects the whole document over any bad entry, and
 * non-finite peaks cannot be encoded. ThermalAlmanacStore writes into an owner-only folder, sets
 * an unreadable file aside at the next save, refuses a folder that is a symbolic link, keeps the
 * old file when encoding or writing fails, and orders overlapping saves by the sequence of the
 * copy each one took.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "BrevantoApp/Engine/ThermalAlmanac.h"
#include "Platform/Foundation/Log.h"
#include "Support/RuntimeTestSupport.h"
#include "Platform/Concurrency/Tasks.h"
#include "Support/TestSupport.h"

namespace brevanto {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace std::chrono_literals;

using test::utc;

// Builds a DayRecord from a day key and its hour-to-peak map.
ThermalAlmanac::DayRecord day(std::string key, std::map<int, double> peaks) {
    return {std::move(key), std::move(peaks)};
}

// Fourteen-day almanac whose hour `hour` peaked at `peaks[i]` on day i.
ThermalAlmanac almanacWithHour(int hour, const std::vector<double>& peaks) {
    // One day per peak, keyed from 2025-03-01 onward, with the day zero-padded so that string
    // order is date order.
    ThermalAlmanac almanac;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        almanac.days.push_back(day("2025-03-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1),
                                   {{hour, peaks[i]}}));
    }
    return almanac;
}



// MARK: - Recording

TEST(ThermalAlmanac, RecordKeepsTheHourlyPeak) {
    // A calendar with no zone offset, so local hours equal the UTC hours below.
    ManualWallClock calendar(utc(2025y / March / 1));
    ThermalAlmanac almanac;
    almanac.record(70, utc(2025y / March / 1, 14h + 20min), calendar);
    almanac.record(75, utc(2025y / March / 1, 14h + 50min), calendar);
    // Three readings in hour 14 leave the largest, 75; the 9:00 reading fills a second hour of the
    // same day.
    almanac.record(72, utc(2025y / March / 1, 14h + 59min), calendar);
    almanac.record(61.25, utc(2025y / March / 1, 9h), calendar);
    ASSERT_EQ(almanac.days.size(), 1u);
    EXPECT_EQ(almanac.days[0], day("2025-03-01", {{9, 61.25}, {14, 75}}));

    // Not a number, or infinite: ignored, so the almanac can still be saved.
    almanac.record(std::numeric_limits<double>::quiet_NaN(), utc(2025y / March / 1, 9h), calendar);
    // The infinite reading on 2 March does not even create that day.
    almanac.record(std::numeric_limits<double>::infinity(), utc(2025y / March / 2, 9h), calendar);
    EXPECT_EQ(almanac.days, std::vector{day("2025-03-01", {{9, 61.25}, {14, 75}})});
}

TEST(ThermalAlmanac, HoursAndDaysFollowTheLocalCalendar) {
    // Ninety minutes east of UTC: 22:45 UTC is 00:15 the next local day.
    ManualWallClock calendar(utc(2025y / March / 1), 90 * 60);
    ThermalAlmanac almanac;
    almanac.record(60, utc(2025y / March / 1, 22h + 20min), calendar);  // local 23:50
    almanac.record(65, utc(2025y / March / 1, 22h + 45min), calendar);  // local 00:15, new day
    EXPECT_EQ(almanac.days, (std::vector{day("2025-03-01", {{23, 60}}), day("2025-03-02", {{0, 65}})}));
    // 22:30 UTC on 31 December plus ninety minutes is local midnight on 1 January, so the year
    // rolls over as well.
    EXPECT_EQ(ThermalAlmanac::dateKey(utc(2025y / December / 31, 22h + 30min), calendar), "2026-01-01");
    // A clock with no offset keeps the UTC date, even close to the epoch.
    EXPECT_EQ(ThermalAlmanac::dateKey(utc(1970y / February / 3), ManualWallClock(utc(1970y / February / 3))),
              "1970-02-03");
}

TEST(ThermalAlmanac, KeepsTheFourteenLatestDaysInOrder) {
    ManualWallClock calendar(utc(2025y / March / 1, 12h));
    ThermalAlmanac almanac;
    // Days arrive out of order; the list stays sorted and only the latest fourteen remain.
    almanac.record(50, utc(2025y / March / 10, 12h), calendar);
    for (int d = 1; d <= 15; ++d) {
        // The clock is moved to each day's noon, and that same time is recorded.
        calendar.set(utc(2025y / March / std::chrono::day{static_cast<unsigned>(d)}, 12h));
        almanac.record(40.0 + d, calendar.now(), calendar);
    }
    // Fifteen distinct days are trimmed to fourteen by dropping the earliest, 1 March, which makes
    // index 8 fall on 10 March.
    ASSERT_EQ(almanac.days.size(), 14u);
    EXPECT_EQ(almanac.days.front().dayKey, "2025-03-02");
    EXPECT_EQ(almanac.days.back().dayKey, "2025-03-15");
    for (std::size_t i = 1; i < almanac.days.size(); ++i) {
        EXPECT_LT(almanac.days[i - 1].dayKey, almanac.days[i].dayKey);
    }
    // Day ten's earlier 50 stays its peak.
    EXPECT_EQ(almanac.days[8], day("2025-03-10", {{12, 50}}));
}

// MARK: - Profile and outlook

TEST(ThermalAlmanac, ProfileIsThePopulationStatisticsOfTheHour) {
    // Hour 9 peaks at 60, 62 and 64 over three days; hour 10 appears on day two only.
    ThermalAlmanac almanac = almanacWithHour(9, {60, 62, 64});
    almanac.days[1].hourPeaks[10] = 99;
    const auto profile = almanac.profile(9);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->hour, 9);
    EXPECT_EQ(profile->sampleCount, 3);
    EXPECT_DOUBLE_EQ(profile->mean, 62.0);
    // This is the population variance: deviations of -2, 0 and 2 give (4 + 0 + 4) / 3 = 8/3,
    // divided by the count rather than the count minus one.
    EXPECT_NEAR(profile->stddev, std::sqrt(8.0 / 3.0), 1e-12);
    EXPECT_EQ(almanac.profile(10)->sampleCount, 1);
    // An hour with no samples has no profile at all.
    EXPECT_FALSE(almanac.profile(11));
}

// Runs each case against a 72-degree threshold, so a mean must be at least 64 to qualify. The
// cases pin down the rules: at least seven days of samples; only hours after the current one, up
// to eight ahead and wrapping past midnight; the first qualifying hour is taken; and a spread of
// 10 degrees is rejected.
TEST(ThermalAlmanac, OutlookTable) {
    const std::vector<double> sevenHot(7, 80.0);
    struct Case {
        std::string name;
        ThermalAlmanac almanac;
        std::chrono::seconds now;  // time of day, UTC calendar
        std::optional<int> hour;
    };
    ThermalAlmanac twoHours = almanacWithHour(3, sevenHot);
    // Hour 5 is hotter on every day, but from 23:00 hour 3 comes first in the look-ahead.
    for (auto& d : twoHours.days) d.hourPeaks[5] = 95;  // hotter, but later
    // Alternating 60 and 80 give a mean of 70 and a population standard deviation of 10.
    ThermalAlmanac spread = almanacWithHour(15, {60, 80, 60, 80, 60, 80, 60, 80});  // stddev 10
    // Seven days at 64 give a mean exactly on the 64 boundary, with no spread.
    ThermalAlmanac edge = almanacWithHour(15, std::vector<double>(7, 64.0));      // mean exactly 72 - 8

    const std::vector<Case> cases{
        {"six days is too few, however hot", almanacWithHour(15, std::vector<double>(6, 99.0)), 13h, std::nullopt},
        {"seven days of 80 qualify", almanacWithHour(15, sevenHot), 13h, 15},
        {"the current hour is not looked at", almanacWithHour(13, sevenHot), 13h + 30min, std::nullopt},
        {"eight hours ahead is the last looked at", almanacWithHour(21, sevenHot), 13h, 21},
        {"nine hours ahead is too far", almanacWithHour(22, sevenHot), 13h, std::nullopt},
        {"at 23:xx the next day's early hours count", almanacWithHour(0, sevenHot), 23h + 10min, 0},
        {"the first qualifying hour wins", twoHours, 23h, 3},
        {"a spread over 8 degrees does not qualify", spread, 13h, std::nullopt},
        {"a mean of exactly threshold minus 8 qualifies", edge, 13h, 15},
        {"a mean below threshold minus 8 does not", almanacWithHour(15, std::vector<double>(7, 63.99)), 13h,
         std::nullopt},
        {"no days, no outlook", ThermalAlmanac{}, 13h, std::nullopt},
    };
    for (const Case& c : cases) {
        // The calendar has no offset, so each case's time of day is read as UTC.
        ManualWallClock calendar(utc(2025y / March / 20));
        const auto outlook = c.almanac.outlook(utc(2025y / March / 20, c.now), calendar, 72.0);
        ASSERT_EQ(outlook.has_value(), c.hour.has_value()) << c.name;
        if (!outlook) continue;
        EXPECT_EQ(outlook->hour, *c.hour) << c.name;
        // A found outlook carries the mean of that hour's profile as its typical peak, and the
        // line formatted from that hour and mean.
        const auto profile = c.almanac.profile(*c.hour);
        EXPECT_EQ(outlook->typicalPeak, profile->mean) << c.name;
        EXPECT_EQ(outlook->line, ThermalAlmanac::outlookLine(*c.hour, profile->mean)) << c.name;
    }
}

TEST(ThermalAlmanac, OutlookLineAndHourLabels) {
    test::CommaLocaleGuard commaLocale;
    // Peaks round half up: 78.6 and 78.5 give 79, and 78.49 gives 78. A NaN peak prints as two
    // dashes. In Fahrenheit, 78.6 × 9/5 + 32 = 173.48 prints as 173.
    EXPECT_EQ(ThermalAlmanac::outlookLine(14, 78.6), "Builds usually arrive around 2p, typical peak 79\u00B0");
    EXPECT_EQ(ThermalAlmanac::outlookLine(9, 78.5), "Builds usually arrive around 9a, typical peak 79\u00B0");
    EXPECT_EQ(ThermalAlmanac::outlookLine(0, 78.49), "Builds usually arrive around 12a, typical peak 78\u00B0");
    EXPECT_EQ(ThermalAlmanac::outlookLine(12, std::numeric_limits<double>::quiet_NaN()),
              "Builds usually arrive around 12p, typical peak --\u00B0");
    // In °F the peak is converted and the unit named.
    EXPECT_EQ(ThermalAlmanac::outlookLine(14, 78.6, true), "Builds usually arrive around 2p, typical peak 173\u00B0F");

    // Hours map to 12-hour labels with an a or p suffix; hour 0 is 12a and hour 12 is 12p.
    const std::pair<int, const char*> labels[] = {{0, "12a"}, {1, "1a"},  {9, "9a"},   {11, "11a"},
                                                  {12, "12p"}, {13, "1p"}, {23, "11p"}};
    for (const auto& [hour, label] : labels) EXPECT_EQ(ThermalAlmanac::shortHourLabel(hour), label) << hour;
    // format12Hour returns the number and the suffix as separate strings.
    EXPECT_EQ(ThermalAlmanac::format12Hour(0), (std::pair<std::string, std::string>{"12", "a"}));
    EXPECT_EQ(ThermalAlmanac::format12Hour(14), (std::pair<std::string, std::string>{"2", "p"}));
}

// MARK: - Stored form

TEST(ThermalAlmanacCoding, EncodesTheDocumentedForm) {
    test::CommaLocaleGuard commaLocale;
    ThermalAlmanac almanac;
    almanac.days = {day("2025-03-01", {{9, 61.25}, {14, 78.5}})};
    // Hour keys are written as strings, since JSON object keys must be strings.
    const Json json = toJson(almanac);
    EXPECT_EQ(json, Json::parse(R"({"days":[{"dayKey":"2025-03-01","hourPeaks":{"9":61.25,"14":78.5}}]})"));
    // The dumped text contains no space or newline.
    EXPECT_EQ(JsonCoding::dump(json).find_first_of(" \n"), std::string::npos);
    // Decoding the encoded form returns an equal almanac.
    EXPECT_EQ(ThermalAlmanac::fromJson(json), almanac);
}

TEST(ThermalAlmanacCoding, DecodingIsAllOrNothing) {
    // An empty day list decodes to an empty almanac.
    EXPECT_EQ(ThermalAlmanac::fromJson(Json::parse(R"({"days":[]})")), ThermalAlmanac{});
    // Each document has one fault: an hour key that is not a plain integer, a peak that is not a
    // number, a day missing a field or with a field of the wrong type, a non-object among the
    // days, days that are not an array or are missing, or a root that is not an object.
    const char* bad[] = {
        R"({"days":[{"dayKey":"2025-03-01","hourPeaks":{"9":61.25,"x":70}}]})",
        R"({"days":[{"dayKey":"2025-03-01","hourPeaks":{"9.0":61.25}}]})",
        R"({"days":[{"dayKey":"2025-03-01","hourPeaks":{"":61.25}}]})",
        R"({"days":[{"dayKey":"2025-03-01","hourPeaks":{"9":"61.25"}}]})",
        R"({"days":[{"dayKey":"2025-03-01","hourPeaks":{"9":null}}]})",
        R"({"days":[{"dayKey":"2025-03-01"}]})",
        R"({"days":[{"hourPeaks":{}}]})",
        R"({"days":[{"dayKey":20250301,"hourPeaks":{}}]})",
        R"({"days":[{"dayKey":"2025-03-01","hourPeaks":[]}]})",
        R"({"days":[{"dayKey":"2025-03-02","hourPeaks":{"1":2}}, 5]})",
        R"({"days":{}})",
        R"({})",
        R"([])",
    };
    // A single bad entry rejects the whole document with DecodingError, rather than dropping just
    // that entry.
    for (const char* text : bad) {
        EXPECT_THROW(ThermalAlmanac::fromJson(Json::parse(text)), DecodingError) << text;
    }
    ThermalAlmanac nonFinite;
    nonFinite.days = {day("2025-03-01", {{9, std::numeric_limits<double>::infinity()}})};
    // Encoding an infinite peak throws EncodingError.
    EXPECT_THROW(toJson(nonFinite), EncodingError);
}

// MARK: - File

class ThermalAlmanacStoreTest : public ::testing::Test {
protected:
    test::TempDir temp;
    // The store's folder inside the temporary directory; each test either creates it or lets the
    // store create it.
    fs::path folder() const { return temp.path() / "Brevanto"; }
    fs::path file() const { return folder() / "ThermalAlmanac.json"; }

    // Lists the files set aside in the folder; rfind at position 0 matches only names that begin
    // with the corrupt- prefix.
    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder())) {
            if (entry.path().filename().string().rfind("ThermalAlmanac.json.corrupt-", 0) == 0) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    // Fourteen full days of 24 hours, with peaks of 40 + d + 0.37h, so every value has decimals.
    static ThermalAlmanac fullFortnight() {
        ThermalAlmanac almanac;
        for (int d = 1; d <= 14; ++d) {
            ThermalAlmanac::DayRecord record;
            record.dayKey = "2025-03-" + std::string(d < 10 ? "0" : "") + std::to_string(d);
            for (int h = 0; h < 24; ++h) record.hourPeaks[h] = 40.0 + d + h * 0.37;
            almanac.days.push_back(std::move(record));
        }
        return almanac;
    }
};

TEST_F(ThermalAlmanacStoreTest, RoundTripInAPrivateFolder) {
    test::CommaLocaleGuard commaLocale;
    // Loading from a folder that does not exist yet gives an empty almanac.
    EXPECT_EQ(ThermalAlmanacStore::load(folder()), ThermalAlmanac{});  // nothing stored yet

    const ThermalAlmanac almanac = fullFortnight();
    ThermalAlmanacStore::saveSynchronously(almanac, folder());
    EXPECT_EQ(ThermalAlmanacStore::load(folder()), almanac);
    // The first comma in the file must be a separator before a quoted key, not a decimal comma
    // from the locale.
    EXPECT_EQ(test::readText(file()).find(','), test::readText(file()).find(",\""));  // no comma decimals

    struct stat info {};
    // The folder the store creates must be readable, writable and searchable by its owner only,
    // which is mode 0700.
    ASSERT_EQ(::stat(folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A later save replaces the file whole.
    ThermalAlmanac smaller;
    smaller.days = {day("2025-04-01", {{3, 55.5}})};
    ThermalAlmanacStore::saveSynchronously(smaller, folder());
    EXPECT_EQ(ThermalAlmanacStore::load(folder()), smaller);
    // A normal replacement never produces a set-aside copy.
    EXPECT_TRUE(asideFiles().empty());
}

TEST_F(ThermalAlmanacStoreTest, CorruptFileLoadsEmptyAndIsKeptAsideBeforeTheNextSave) {
    // Texts that cannot be decoded: a non-numeric hour key, a document cut short, bytes that are
    // not JSON, a number beyond a double's range, and 100,000 levels of nested arrays.
    const std::vector<std::string> corrupt{
        "{\"days\":[{\"dayKey\":\"2025-03-01\",\"hourPeaks\":{\"nine\":61.25}}]}",
        "{\"days\":[{\"dayKey\":\"2025-03-01\",\"hourPe",  // cut short
        std::string("\xff\xfe garbage"),
        "{\"days\":[{\"dayKey\":\"2025-03-01\",\"hourPeaks\":{\"9\":1e400}}]}",  // beyond a double
        "{\"days\":[], \"note\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}",
    };
    for (const std::string& text : corrupt) {
        // Each text starts from a fresh folder with owner-only permissions, the same mode the
        // store gives its own folder.
        fs::remove_all(folder());
        fs::create_directory(folder());
        fs::permissions(folder(), fs::perms::owner_all, fs::perm_options::replace);
        test::writeText(file(), text);

        EXPECT_EQ(ThermalAlmanacStore::load(folder()), ThermalAlmanac{}) << text.substr(0, 60);
        // load returns an empty almanac without touching the unreadable file; only the next save
        // moves it aside.
        EXPECT_EQ(test::readText(file()), text) << "loading never changes the file";

        ThermalAlmanac fresh;
        fresh.days = {day("2025-03-20", {{8, 50}})};
        ScopedLogCapture log;
        ThermalAlmanacStore::saveSynchronously(fresh, folder());
        EXPECT_EQ(ThermalAlmanacStore::load(folder()), fresh) << text.substr(0, 60);
        const auto aside = asideFiles();
        // The save kept exactly one copy of the old text and logged its path.
        ASSERT_EQ(aside.size(), 1u) << text.substr(0, 60);
        EXPECT_EQ(test::readText(aside[0]), text);
        EXPECT_TRUE(log.sink().contains("Unreadable thermal almanac kept as " + aside[0].string()));

        // The next save finds a good file and keeps no further copy.
        ThermalAlmanacStore::saveSynchronously(fresh, folder());
        // The second save finds the file it has just written readable, so the count stays at one.
        EXPECT_EQ(asideFiles().size(), 1u);
    }
}

TEST_F(ThermalAlmanacStoreTest, NonFiniteAlmanacWritesNothing) {
    const ThermalAlmanac good = fullFortnight();
    ThermalAlmanacStore::saveSynchronously(good, folder());
    const std::string before = test::readText(file());

    ThermalAlmanac bad = good;
    // A single NaN peak in the last day makes encoding fail.
    bad.days.back().hourPeaks[5] = std::numeric_limits<double>::quiet_NaN();
    ScopedLogCapture log;
    ThermalAlmanacStore::saveSynchronously(bad, folder());
    // Nothing is written, so the file keeps the earlier good text, and the only log line gives the
    // encoding error.
    EXPECT_EQ(test::readText(file()), before);
    EXPECT_EQ(log.sink().messages(),
              std::vector<std::string>{"Thermal almanac not saved: Unable to encode Double.nan directly in JSON."});
}

TEST_F(ThermalAlmanacStoreTest, AFailedWriteKeepsTheFileAndSaysWhy) {
    const ThermalAlmanac good = fullFortnight();
    ThermalAlmanacStore::saveSynchronously(good, folder());
    const std::string before = test::readText(file());

    ScopedLogCapture log;
    {
        // A 64-byte file size limit for this scope makes writing the full fortnight fail.
        test::FileSizeLimit full(64);
        ThermalAlmanacStore::saveSynchronously(good, folder());
    }
    // The earlier file is still intact, and the log gives the path and the system's reason.
    EXPECT_EQ(test::readText(file()), before);
    EXPECT_EQ(log.sink().messages(), std::vector<std::string>{"Thermal almanac not saved: \"" + file().string() +
                                                              "\" cannot be written: File too large"});
}

TEST_F(ThermalAlmanacStoreTest, RefusesAFolderThatIsASymbolicLink) {
    // Makes the store's folder a symbolic link to another owner-only folder.
    const fs::path elsewhere = temp.path() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory_symlink(elsewhere, folder());

    const ThermalAlmanac almanac = fullFortnight();
    ScopedLogCapture log;
    ThermalAlmanacStore::saveSynchronously(almanac, folder());
    // The save is refused before anything is written through the link.
    EXPECT_FALSE(fs::exists(elsewhere / "ThermalAlmanac.json"));
    const std::string refused = "\"" + folder().string() + "\" is a symbolic link";
    EXPECT_EQ(log.sink().messages(), std::vector<std::string>{"Thermal almanac not saved: " + refused});

    // A good file behind the link is not read either.
    ThermalAlmanacStore::saveSynchronously(almanac, elsewhere);
    ASSERT_TRUE(fs::exists(elsewhere / "ThermalAlmanac.json"));
    log.sink().clear();
    // Loading through the link returns an empty almanac and logs the same reason.
    EXPECT_EQ(ThermalAlmanacStore::load(folder()), ThermalAlmanac{});
    EXPECT_EQ(log.sink().messages(), std::vector<std::string>{"Thermal almanac not loaded: " + refused});
}

TEST_F(ThermalAlmanacStoreTest, BackgroundSaveAndLoadResumeOnTheMainThread) {
    ThermalAlmanac almanac = fullFortnight();
    std::optional<ThermalAlmanac> loaded;
    bool resumedOnMain = true;
    const std::optional<fs::path> place = folder();
    // spawn starts the coroutine, and the test then pumps the event loop until the load has
    // finished.
    spawn([&]() -> QCoro::Task<void> {
        auto saving = ThermalAlmanacStore::save(almanac, place);
        // The save works on its own copy.
        almanac.days.clear();
        co_await std::move(saving);
        // Each co_await must resume on the main thread; a single miss leaves the flag false.
        resumedOnMain = resumedOnMain && isMainThread();
        auto loading = ThermalAlmanacStore::loadInBackground(place);
        loaded = co_await std::move(loading);
        resumedOnMain = resumedOnMain && isMainThread();
    });
    ASSERT_TRUE(test::pumpUntil([&] { return loaded.has_value(); }));
    EXPECT_EQ(*loaded, fullFortnight());
    EXPECT_TRUE(resumedOnMain);
}

// Holds the periodic save once it has judged the stored file, and lets it go on
// only when another save has to wait for it; a save that does not wait runs
// through while the first is held, which is the overlap at quit.
class HeldSave {
public:
    // Installs a save hook that sees each save's step and sequence. The save with the held
    // sequence signals reached_ once it has checked the stored file, then blocks until released.
    // Any other save that reaches its waiting step releases it, so the held save goes on only once
    // a second save is waiting for it.
    explicit HeldSave(std::uint64_t held) : held_(held), goFuture_(go_.get_future().share()) {
        ThermalAlmanacStore::setSaveHookForTesting([this](ThermalAlmanacStore::SaveStep step, std::uint64_t sequence) {
            if (sequence == held_ && step == ThermalAlmanacStore::SaveStep::checked) {
                reached_.set_value();
                goFuture_.wait();
            } else if (sequence != held_ && step == ThermalAlmanacStore::SaveStep::waiting) {
                release();
            }
        });
    }
    // Releases first so that a save still blocked in the hook can finish, then removes the hook so
    // later tests run without it.
    ~HeldSave() {
        release();
        ThermalAlmanacStore::setSaveHookForTesting({});
    }
    // Checks, without waiting, whether the held save has reached its checked step.
    bool isHeld() { return reachedFuture_.wait_for(0s) == std::future_status::ready; }
    void release() {
        // call_once guards against setting go_ twice, which a std::promise rejects by throwing;
        // release can come from the hook, from the test and from the destructor.
        std::call_once(released_, [this] { go_.set_value(); });
    }

private:
    std::uint64_t held_;
    std::promise<void> reached_;
    // Must stay declared after reached_, whose future it takes.
    std::future<void> reachedFuture_ = reached_.get_future();
    std::promise<void> go_;
    // Must stay declared after go_, because the constructor takes it from go_'s future.
    std::shared_future<void> goFuture_;
    std::once_flag released_;
};

// The periodic save is still writing when the save at quit comes: the quit
// waits for it and then writes the newest almanac; nothing the user had is
// moved aside but an unreadable file that was there before.
TEST_F(ThermalAlmanacStoreTest, TheSaveAtQuitWaitsForAPeriodicSaveAndWritesTheNewest) {
    // Runs once with a good older file in place and once with an unreadable one.
    for (const bool unreadableBefore : {false, true}) {
        SCOPED_TRACE(unreadableBefore ? "an unreadable file before" : "a good file before");
        fs::remove_all(folder());
        ThermalAlmanac older;
        older.days = {day("2025-03-20", {{8, 50}})};
        if (unreadableBefore) {
            fs::create_directory(folder());
            fs::permissions(folder(), fs::perms::owner_all, fs::perm_options::replace);
            test::writeText(file(), "{not json");
        } else {
            ThermalAlmanacStore::saveSynchronously(older, folder());
        }
        ThermalAlmanac newer = older;
        newer.days[0].hourPeaks[9] = 61;

        // The periodic save's copy is taken before the quit save takes its copy of the newer
        // almanac.
        const ThermalAlmanacStore::Snapshot periodic(older);
        HeldSave hold(periodic.sequence);
        bool periodicDone = false;
        const std::optional<fs::path> place = folder();
        spawn([&]() -> QCoro::Task<void> {
            auto saving = ThermalAlmanacStore::save(periodic, place);
            co_await std::move(saving);
            periodicDone = true;
        });
        // Waits until the periodic save is blocked after checking the file.
        ASSERT_TRUE(test::pumpUntil([&] { return hold.isHeld(); }));

        // The quit save reaches its waiting step, and the hook then releases the held save;
        // without that release, this call would wait on a save that never finishes.
        ThermalAlmanacStore::saveSynchronously(newer, folder());  // the save at quit
        // Releases again in case the hook has not; call_once makes a second release do nothing.
        hold.release();
        ASSERT_TRUE(test::pumpUntil([&] { return periodicDone; }));

        // The newer almanac survives even though the periodic save finished last.
        EXPECT_EQ(ThermalAlmanacStore::load(folder()), newer);
        const auto aside = asideFiles();
        // Only the pre-existing unreadable file is set aside, still holding its original text.
        ASSERT_EQ(aside.size(), unreadableBefore ? 1u : 0u);
        if (unreadableBefore) {
            EXPECT_EQ(test::readText(aside[0]), "{not json");
        }
    }
}

// A copy taken before the one already written, reaching the file late (a
// periodic save queued behind the save at quit), leaves the file alone.
TEST_F(ThermalAlmanacStoreTest, AnEarlierCopyNeverReplacesALaterOne) {
    ThermalAlmanac older;
    older.days = {day("2025-03-20", {{8, 50}})};
    ThermalAlmanac newer = older;
    newer.days[0].hourPeaks[9] = 61;

    // This copy of older is taken first, so it is earlier than the copy that saveSynchronously
    // takes of newer.
    const ThermalAlmanacStore::Snapshot queued(older);
    ThermalAlmanacStore::saveSynchronously(newer, folder());
    // Arriving late, the earlier copy is skipped and the file keeps newer.
    ThermalAlmanacStore::saveSynchronously(queued, folder());
    EXPECT_EQ(ThermalAlmanacStore::load(folder()), newer);

    // A later copy is written as usual.
    ThermalAlmanacStore::saveSynchronously(older, folder());
    EXPECT_EQ(ThermalAlmanacStore::load(folder()), older);
}

TEST_F(ThermalAlmanacStoreTest, DefaultPlaceIsTheSupportFolder) {
    // The environment value is saved here and restored at the end; only EXPECT checks come in
    // between, so the restore always runs.
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("XDG_DATA_HOME", temp.path().c_str(), 1);

    // With XDG_DATA_HOME pointing at the temporary directory, the default place is its Brevanto
    // folder, the same folder the other tests use.
    EXPECT_EQ(ThermalAlmanacStore::defaultDirectory(), folder());
    const ThermalAlmanac almanac = fullFortnight();
    // The overloads that take no folder use that default place.
    ThermalAlmanacStore::saveSynchronously(almanac);
    EXPECT_TRUE(fs::is_regular_file(file()));
    EXPECT_EQ(ThermalAlmanacStore::load(), almanac);

    if (saved) {
        ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

}  // namespace
}  // namespace brevanto
