#pragma once
// Per-application heat attribution: how much CPU time each application burnt
// since the previous pass (live) and over the day so far (today).
//
// Each pass reads every process's cumulative CPU times, takes the difference
// to the previous pass, folds helper and web-content processes into their
// application's name and keeps the eight heaviest. The day's totals are kept
// in "heat-yyyy-MM-dd.json" in the support folder, written at most once a
// minute; files older than seven days are removed. A day file that cannot be
// read is moved aside, never overwritten.
//
// Nothing here throws or logs: unreadable processes are skipped, unreadable
// day files count as an empty day, failed writes are retried on a later pass.
#include "Platform/Concurrency/Actor.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/ProcessInfoSource.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace brevanto {

// One application's share of CPU heat in a period; identified by its name.
struct HeatSource {
    std::string name;
    double cpuShare = 0;    // 0-1, this source's part of the total of all applications
    double cpuSeconds = 0;  // CPU seconds in the period
    std::int32_t pid = 0;   // a process of this application seen in the latest pass, 0 when none

    const std::string& id() const { return name; }
    bool operator==(const HeatSource&) const = default;
};

// The sampling and the day's totals, without the actor around them: every call
// runs on the caller's thread, one at a time.
class HeatAttributionLedger {
public:
    struct Snapshot {
        std::vector<HeatSource> live;   // this pass
        std::vector<HeatSource> today;  // the day's totals
        bool operator==(const Snapshot&) const = default;
    };

    struct Delta {
        std::string name;
        double seconds = 0;
        std::int32_t pid = 0;
        bool operator==(const Delta&) const = default;
    };

    static constexpr std::size_t maxSources = 8;
    static constexpr std::chrono::seconds persistInterval{60};
    static constexpr int retentionDays = 7;

    // Loads today's file from `directory` (none: nothing is read or written) and
    // removes stale day files. `calendar` supplies the local time zone.
    HeatAttributionLedger(std::optional<std::filesystem::path> directory, WallTime now,
                          std::shared_ptr<const WallClock> calendar, std::shared_ptr<ProcessInfoSource> processes);

    // One pass at wall-clock time `now`.
    Snapshot sample(WallTime now);

    const std::map<std::string, double>& dailyTotals() const { return dailyTotals_; }
    WallTime currentDayStart() const { return currentDayStart_; }
    bool isDirty() const { return isDirty_; }
    std::optional<WallTime> lastPersistDate() const { return lastPersistDate_; }
    const std::optional<std::filesystem::path>& directory() const { return directory_; }

    // The support folder (the temporary folder when no data folder is known);
    // not created here.
    static std::optional<std::filesystem::path> defaultDirectory();

    // The process's executable name: the last component of its path, else its
    // short name, repaired to valid UTF-8; none when neither is known.
    static std::optional<std::string> executableName(const ProcessRecord& process);
    // The name a process is counted under: its executable name stripped of
    // the first helper suffix that ends it.
    static std::optional<std::string> applicationName(const ProcessRecord& process);
    // Removes the first suffix of the helper table that ends `name`, and only that one.
    static std::string removingHelperSuffix(std::string name);

    // Sums seconds per name (ignoring entries of 0 or less) and answers at most
    // the eight largest, largest first, with shares of the total over all names and pid 0.
    static std::vector<HeatSource> aggregate(const std::vector<std::pair<std::string, double>>& deltas);

    // "yyyy-MM-dd" of `day` in the calendar's time zone, and back to that day's local midnight.
    static std::string dayString(WallTime day, const WallClock& calendar);
    static std::optional<WallTime> date(std::string_view dayString, const WallClock& calendar);
    // "heat-" + day + ".json".
    static std::string fileName(WallTime day, const WallClock& calendar);

    // The totals of a day file's text; none when it is not
    // {"totals": {name: seconds, ...}} with every seconds a number (a number
    // beyond a double or nesting deeper than any day file makes the text
    // unreadable too). Entries of 0 or less count for nothing and are left out.
    static std::optional<std::map<std::string, double>> decodeDayFile(std::string_view text);

private:
    struct CPUTimes {
        std::uint64_t user = 0;
        std::uint64_t system = 0;
    };

    void rolloverIfNeeded(WallTime now);
    std::vector<Delta> sampleProcessDeltas();
    void persist(WallTime now);
    std::map<std::string, double> loadDay(WallTime dayStart, WallTime now);
    void deleteStaleFiles(WallTime now);
    WallTime startOfDay(WallTime t) const;
    std::filesystem::path dayFile(WallTime dayStart) const;

    std::unordered_map<std::int32_t, CPUTimes> lastCPUTimes_;
    // Per application name, the first process of the latest pass whose
    // executable bears that name itself (its main process, not a helper).
    std::unordered_map<std::string, std::int32_t> mainPIDs_;
    std::optional<std::filesystem::path> directory_;
    std::shared_ptr<const WallClock> calendar_;
    std::shared_ptr<ProcessInfoSource> processes_;
    std::map<std::string, double> dailyTotals_;
    WallTime currentDayStart_;
    bool isDirty_ = false;
    std::optional<WallTime> lastPersistDate_;
    // The current day's file could not be read and has not been moved aside yet:
    // it must not be overwritten until it is.
    bool dayFileToMoveAside_ = false;
    // The last problem logged; the same one again is not logged until a write succeeds.
    std::string lastProblem_;

    // Logs `problem` unless it is the one logged last.
    void report(const std::string& problem);
    // Whether the folder may be used (made first when `create`); a refused
    // one is reported, a missing one is not.
    bool folderUsable(bool create);
};

// The heat sampler: an actor of its own, so process and file calls run off the
// main thread. The engine awaits one `sample(now)` at a time from its control loop.
class HeatAttributionSampler final : public Actor {
public:
    using Snapshot = HeatAttributionLedger::Snapshot;

    // Over `directory` (default: defaultDirectory()), started at `now`; the
    // calendar is the injected wall clock, the processes the installed backend.
    HeatAttributionSampler(std::optional<std::filesystem::path> directory, WallTime now,
                           std::shared_ptr<const WallClock> calendar,
                           std::shared_ptr<ProcessInfoSource> processes = processInfoSource());
    ~HeatAttributionSampler() override;

    static std::optional<std::filesystem::path> defaultDirectory() { return HeatAttributionLedger::defaultDirectory(); }

    // One pass at wall-clock time `now`, run on the sampler's thread.
    QCoro::Task<Snapshot> sample(WallTime now);

private:
    HeatAttributionLedger ledger_;
};

}  // namespace brevanto
