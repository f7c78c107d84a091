#pragma once
// Fourteen days of hourly temperature peaks, and what they tell about the hours
// ahead: the weather card's outlook line and the typical values of its hour strip.
//
// ThermalAlmanac is a plain value; ThermalAlmanacStore keeps it in
// "ThermalAlmanac.json" in the support folder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "BrevantoShared/JsonCoding.h"
#include "Platform/Foundation/Clock.h"

namespace brevanto {

struct ThermalAlmanac {
    // Days kept; recording a fifteenth drops the oldest.
    static constexpr std::size_t maxDays = 14;

    struct DayRecord {
        std::string dayKey;               // local day, "%04d-%02d-%02d"
        std::map<int, double> hourPeaks;  // hour 0-23 → highest temperature, °C
        friend bool operator==(const DayRecord&, const DayRecord&) = default;
    };

    struct HourProfile {
        int hour = 0;
        int sampleCount = 0;  // days with a peak for the hour
        double mean = 0;      // °C
        double stddev = 0;    // population standard deviation, °C
        friend bool operator==(const HourProfile&, const HourProfile&) = default;
    };

    struct Outlook {
        int hour = 0;
        double typicalPeak = 0;  // °C
        std::string line;
        friend bool operator==(const Outlook&, const Outlook&) = default;
    };

    // Sorted by day key, oldest first; at most fourteen.
    std::vector<DayRecord> days;

    // Raises the peak of `date`'s hour on its local day (the calendar is the wall
    // clock's time zone) to `temp`, starting a new day record when needed, and
    // keeps the fourteen latest days. A temperature that is not a finite number
    // is ignored: it could never be saved.
    void record(double temp, WallTime date, const WallClock& calendar);

    // Statistics of hour `hour` over the kept days; none when no day has it.
    std::optional<HourProfile> profile(int hour) const;

    // The first of the next eight hours that usually runs hot: a peak on at
    // least seven days, a spread of at most 8 °C and a mean of at least
    // `hotThreshold` − 8 °C. None when no hour qualifies.
    std::optional<Outlook> outlook(WallTime now, const WallClock& calendar, double hotThreshold) const;

    // "Builds usually arrive around 2p, typical peak 79°"; a peak that is not a
    // finite number shows as "--". With `fahrenheit` the peak is converted and
    // the unit named: "..., typical peak 174°F".
    static std::string outlookLine(int hour, double typicalPeak, bool fahrenheit = false);

    // "12a", "9a", "12p", "11p".
    static std::string shortHourLabel(int hour);

    // The twelve-hour form of an hour: ("12", "a") for 0, ("2", "p") for 14.
    static std::pair<std::string, std::string> format12Hour(int hour);

    // The local day of `date` as "%04d-%02d-%02d".
    static std::string dateKey(WallTime date, const WallClock& calendar);

    // The stored form: {"days":[{"dayKey":"2025-03-01","hourPeaks":{"9":61.25}}]}.
    // Decoding is strict (every key required, hour names decimal integers) and
    // throws DecodingError; a peak that is not finite throws EncodingError.
    static ThermalAlmanac fromJson(const Json& json);

    friend bool operator==(const ThermalAlmanac&, const ThermalAlmanac&) = default;
};

Json toJson(const ThermalAlmanac& almanac);
Json toJson(const ThermalAlmanac::DayRecord& day);

// The almanac's file. Every operation is silent: failures leave the stored file
// as it was and reach no caller. `load` and `saveSynchronously` block the calling
// thread; `loadInBackground` and `save` run them on the thread pool and resume
// the awaiting coroutine on its own thread. The engine loads in the background at
// start, saves in the background every five minutes and once more at termination
// (`startSave`, on the thread pool too, so a disk that stopped answering does not
// hold the main thread).
//
// Saves of one file never overlap: one that finds another under way waits for it
// (so the save at termination waits for a background save still writing). Each
// save writes a snapshot numbered when its copy was taken, and a snapshot older
// than the one the file already holds is dropped, so an earlier copy that reaches
// the file late never replaces a later one.
namespace ThermalAlmanacStore {

inline constexpr std::string_view fileName = "ThermalAlmanac.json";

// A copy of the almanac for a save, numbered in the order copies are taken (on
// any thread). Take it when the copy is made, not when the write starts.
struct Snapshot {
    explicit Snapshot(ThermalAlmanac copy);
    ThermalAlmanac almanac;
    std::uint64_t sequence = 0;
};

// The support folder; when no data folder is known, "Brevanto" inside the
// private temporary folder. None when neither exists.
std::optional<std::filesystem::path> defaultDirectory();

// The stored almanac, or an empty one when the file is missing, unreadable or
// does not decode, or the folder is refused (a symbolic link, a plain file or
// another user's). Reads only: a bad file is left for the next save to move aside.
ThermalAlmanac load();
ThermalAlmanac load(const std::filesystem::path& directory);

// Writes the whole almanac atomically. The folder is created (0700) when missing
// and refused when unsafe; a stored file that cannot be read or decoded is moved
// aside first, and when that fails nothing is written, so no history is lost. An
// almanac with a non-finite peak writes nothing. The overloads taking an almanac
// number their copy on the call.
void saveSynchronously(const ThermalAlmanac& almanac);
void saveSynchronously(const ThermalAlmanac& almanac, const std::filesystem::path& directory);
void saveSynchronously(const Snapshot& snapshot, const std::filesystem::path& directory);

// `load` on the thread pool. The directory defaults to defaultDirectory().
QCoro::Task<ThermalAlmanac> loadInBackground(std::optional<std::filesystem::path> directory = std::nullopt);

// `saveSynchronously` of a copy of `almanac` on the thread pool; the caller's
// almanac may change meanwhile. The directory defaults to defaultDirectory().
QCoro::Task<void> save(ThermalAlmanac almanac, std::optional<std::filesystem::path> directory = std::nullopt);
QCoro::Task<void> save(Snapshot snapshot, std::optional<std::filesystem::path> directory = std::nullopt);
// The same save, awaited by nobody: the work on the thread pool is waited for
// as a whole (the quit waits for it, within a bound).
void startSave(Snapshot snapshot, std::optional<std::filesystem::path> directory = std::nullopt);

// Tests: called by every save at two points, with the save's snapshot number:
// `waiting` when another save of the file is under way and this one is about to
// wait for it, `checked` once the save holds the file and has judged what is
// stored, before it changes anything. An empty function removes the hook.
enum class SaveStep { waiting, checked };
void setSaveHookForTesting(std::function<void(SaveStep step, std::uint64_t sequence)> hook);

}  // namespace ThermalAlmanacStore

}  // namespace brevanto
