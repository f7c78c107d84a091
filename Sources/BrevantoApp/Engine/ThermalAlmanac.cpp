/*
 * Keeps, per local calendar day, the hottest temperature seen in each hour for at most maxDays
 * days sorted by date, and from them picks the nearest of the next eight hours that usually runs
 * hot. The almanac converts to and from JSON, with hours stored as decimal string keys. The store
 * loads it from the support folder, or a same-named temporary one, and saves it behind one
 * process-wide lock. Each save carries the sequence of the snapshot it writes, so no file is
 * overwritten by a copy older than the last one written there, and an unreadable file is moved
 * aside first.
 */
#include "BrevantoApp/Engine/ThermalAlmanac.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <charconv>
#include <cmath>
#include <sys/stat.h>

#include "BrevantoShared/TemperatureFormat.h"
#include "Platform/Concurrency/Background.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/SupportFolder.h"

namespace brevanto {

namespace {

constexpr std::string_view kDegree = "\u00B0";

// printf "%0<width>d".
std::string padded(int value, int width) {
    std::string digits = Format::integer(value < 0 ? -static_cast<long long>(value) : value);
    const int signWidth = value < 0 ? 1 : 0;
    // Same padding as printf: padded(7, 2) is "07" and padded(-7, 3) is "-07".
    if (static_cast<int>(digits.size()) + signWidth < width) {
        digits.insert(0, static_cast<std::size_t>(width - signWidth) - digits.size(), '0');
    }
    return (value < 0 ? "-" : "") + digits;
}

// An hour name of the stored form: a decimal integer, optionally negative.
int decodeHourName(const std::string& name) {
    int hour = 0;
    const char* first = name.data();
    const char* last = name.data() + name.size();
    // from_chars accepts leading zeros but not a plus sign or spaces, so "07" reads as 7 while
    // "+7", " 7" and "7h" are rejected; the hour's range is not checked here.
    const auto [end, error] = std::from_chars(first, last, hour);
    if (name.empty() || error != std::errc() || end != last) {
        throw DecodingError(DecodingError::Kind::typeMismatch,
                            "Expected an hour as a decimal integer, found \"" + name + "\".");
    }
    return hour;
}

ThermalAlmanac::DayRecord decodeDay(const Json& json) {
    JsonCoding::requireObject(json);
    ThermalAlmanac::DayRecord day;
    day.dayKey = JsonCoding::requireString(json, "dayKey");
    const Json& peaks = JsonCoding::requireObject(json, "hourPeaks");
    for (const auto& [name, value] : peaks.items()) {
        // A bad hour name throws as it is, while a bad peak value is rethrown under the
        // "hourPeaks" key. Two names for one hour, such as "7" and "07", leave the value that is
        // read later.
        const int hour = decodeHourName(name);
        try {
            day.hourPeaks[hour] = JsonCoding::asDouble(value);
        } catch (const DecodingError& error) {
            JsonCoding::throwUnderKey("hourPeaks", error);
        }
    }
    return day;
}

bool fileExists(const std::filesystem::path& file) {
    struct stat info {};
    // lstat does not follow a symbolic link, so a link whose target is gone still counts as
    // existing.
    return ::lstat(file.c_str(), &info) == 0;
}

}  // namespace

// MARK: - Recording and reading

std::string ThermalAlmanac::dateKey(WallTime date, const WallClock& calendar) {
    const LocalDateTime local = calendar.local(date);
    // Zero-padded year, month and day make plain string comparison of keys match date order, which
    // the sort in record relies on.
    return padded(local.year, 4) + "-" + padded(local.month, 2) + "-" + padded(local.day, 2);
}

void ThermalAlmanac::record(double temp, WallTime date, const WallClock& calendar) {
    // NaN and infinities are dropped before they can become an hour's peak.
    if (!std::isfinite(temp)) return;
    const int hour = calendar.local(date).hour;
    const std::string key = dateKey(date, calendar);

    const auto day = std::find_if(days.begin(), days.end(), [&](const DayRecord& d) { return d.dayKey == key; });
    if (day != days.end()) {
        const auto stored = day->hourPeaks.find(hour);
        const double previous = stored != day->hourPeaks.end() ? stored->second : 0.0;
        // A reading can raise the hour's stored peak but never lower it.
        day->hourPeaks[hour] = std::max(previous, temp);
    } else {
        days.push_back({key, {{hour, temp}}});
    }

    // Re-sorting by key puts a day whose key sorts before existing ones, say after the clock was
    // set back, in its place.
    std::stable_sort(days.begin(), days.end(),
                     [](const DayRecord& a, const DayRecord& b) { return a.dayKey < b.dayKey; });
    if (days.size() > maxDays) {
        // Trimming from the front keeps the maxDays latest days by key.
        days.erase(days.begin(), days.end() - static_cast<std::ptrdiff_t>(maxDays));
    }
}

std::optional<ThermalAlmanac::HourProfile> ThermalAlmanac::profile(int hour) const {
    std::vector<double> peaks;
    for (const DayRecord& day : days) {
        if (const auto it = day.hourPeaks.find(hour); it != day.hourPeaks.end()) peaks.push_back(it->second);
    }
    if (peaks.empty()) return std::nullopt;
    const double n = static_cast<double>(peaks.size());
    double sum = 0;
    for (double peak : peaks) sum += peak;
    const double mean = sum / n;
    double squares = 0;
    for (double peak : peaks) squares += (peak - mean) * (peak - mean);
    // The deviation is taken over all samples, dividing by n: peaks 60 and 70 give a mean of 65
    // and a stddev of 5.
    return HourProfile{hour, static_cast<int>(peaks.size()), mean, std::sqrt(squares / n)};
}

std::optional<ThermalAlmanac::Outlook> ThermalAlmanac::outlook(WallTime now, const WallClock& calendar,
                                                               double hotThreshold) const {
    const int current = calendar.local(now).hour;
    for (int k = 1; k <= 8; ++k) {
        // Wraps past midnight: at hour 20, k = 5 looks at hour 1.
        const int hour = ((current + k) % 24 + 24) % 24;
        const auto p = profile(hour);
        // An hour qualifies with at least seven days of data, a spread of at most 8 degrees and a
        // mean no more than 8 below the threshold; with a threshold of 90, a mean of 82 passes.
        // The nearest qualifying hour wins.
        if (p && p->sampleCount >= 7 && p->stddev <= 8.0 && p->mean >= hotThreshold - 8.0) {
            return Outlook{hour, p->mean, outlookLine(hour, p->mean)};
        }
    }
    return std::nullopt;
}

std::pair<std::string, std::string> ThermalAlmanac::format12Hour(int hour) {
    // 0 gives "12" "a", 12 gives "12" "p", and 13 gives "1" "p".
    const int twelve = hour == 0 ? 12 : (hour <= 12 ? hour : hour - 12);
    return {Format::integer(twelve), hour >= 12 ? "p" : "a"};
}

std::string ThermalAlmanac::shortHourLabel(int hour) {
    auto [text, meridiem] = format12Hour(hour);
    return text + meridiem;
}

std::string ThermalAlmanac::outlookLine(int hour, double typicalPeak, bool fahrenheit) {
    const double shown = fahrenheit ? TemperatureFormat::toFahrenheit(typicalPeak) : typicalPeak;
    // A peak that cannot be computed shows as "--", as the forecast lines do.
    const std::string peak =
        std::isfinite(shown) ? Format::integer(Format::saturatingInt64(Format::roundHalfAwayFromZero(shown, 0)))
                             : "--";
    // Example: hour 14 with a Celsius peak of 71.5 gives "Builds usually arrive around 2p, typical
    // peak 72°"; in Fahrenheit an F follows the degree sign.
    return "Builds usually arrive around " + shortHourLabel(hour) + ", typical peak " + peak + std::string(kDegree) +
           (fahrenheit ? "F" : "");
}

// MARK: - Stored form

Json toJson(const ThermalAlmanac::DayRecord& day) {
    Json peaks = Json::object();
    // Hours become decimal string keys, the form decodeHourName reads back.
    for (const auto& [hour, peak] : day.hourPeaks) peaks[Format::integer(hour)] = JsonCoding::encodeDouble(peak);
    return Json{{"dayKey", day.dayKey}, {"hourPeaks", std::move(peaks)}};
}

Json toJson(const ThermalAlmanac& almanac) {
    Json days = Json::array();
    for (const auto& day : almanac.days) days.push_back(toJson(day));
    return Json{{"days", std::move(days)}};
}

ThermalAlmanac ThermalAlmanac::fromJson(const Json& json) {
    JsonCoding::requireObject(json);
    ThermalAlmanac almanac;
    const Json& days = JsonCoding::requireArray(json, "days");
    almanac.days.reserve(days.size());
    // A single undecodable day fails the whole decode, with the error placed under "days".
    for (const Json& day : days) {
        try {
            almanac.days.push_back(decodeDay(day));
        } catch (const DecodingError& error) {
            JsonCoding::throwUnderKey("days", error);
        }
    }
    return almanac;
}

// MARK: - File

namespace ThermalAlmanacStore {

std::optional<std::filesystem::path> defaultDirectory() {
    // With neither folder available, loading yields an empty almanac and saving does nothing.
    if (auto support = SupportFolder::location()) return support;
    if (auto temporary = SupportFolder::temporaryFolder()) return *temporary.path / std::string(SupportFolder::folderName);
    return std::nullopt;
}

ThermalAlmanac load() {
    const auto directory = defaultDirectory();
    return directory ? load(*directory) : ThermalAlmanac{};
}

ThermalAlmanac load(const std::filesystem::path& directory) {
    // A folder not made yet, or no almanac in it, is a first run.
    if (const PathResult folder = SupportFolder::checkPrivateFolder(directory); !folder) {
        // Other failures are logged, and every failure yields an empty almanac with the file left
        // where it is.
        if (!folder.missing) Log::engine().error("Thermal almanac not loaded: %{public}s", folder.error);
        return {};
    }
    const ReadResult read = SupportFolder::readFile(directory / std::string(fileName));
    if (!read) {
        if (!read.missing) Log::engine().error("Thermal almanac not loaded: %{public}s", read.error);
        return {};
    }
    try {
        return ThermalAlmanac::fromJson(JsonCoding::parse(*read.bytes));
    } catch (const DecodingError&) {
        // The undecodable file stays in place, and the next save finds it unreadable and moves it
        // aside before writing.
        return {};
    }
}

namespace {

// Starting at 1 puts every sequence above the 0 that a newly seen file's entry in newest starts
// with; relaxed order suffices because only the distinct, increasing values of the counter matter.
std::atomic<std::uint64_t> nextSnapshotSequence{1};

// One save of the almanac files at a time, and per file the newest snapshot
// written (guarded by `writing`).
struct SaveOrder {
    std::mutex writing;
    std::map<std::string, std::uint64_t> newest;
    std::mutex hookMutex;
    // The hook has its own mutex, so it can be set while a save holds writing.
    std::function<void(SaveStep, std::uint64_t)> hook;
};

SaveOrder& saveOrder() {
    static auto* order = new SaveOrder;  // never destroyed: a pool thread may still save at exit
    return *order;
}

void callHook(SaveStep step, std::uint64_t sequence) {
    SaveOrder& order = saveOrder();
    std::function<void(SaveStep, std::uint64_t)> hook;
    {
        std::lock_guard lock(order.hookMutex);
        // The hook is copied out and called after the lock is released, so a hook can itself set
        // the hook without deadlocking.
        hook = order.hook;
    }
    if (hook) hook(step, sequence);
}

// Takes the file for one save, waiting for a save under way.
std::unique_lock<std::mutex> holdFile(std::uint64_t sequence) {
    // Trying first lets the hook report waiting only when another save really holds the lock.
    std::unique_lock lock(saveOrder().writing, std::try_to_lock);
    if (!lock.owns_lock()) {
        callHook(SaveStep::waiting, sequence);
        lock.lock();
    }
    return lock;
}


}  // namespace

// The sequence is fixed when the copy is made, not when it is written, so of two copies the
// later-made one ends on disk whichever save runs first.
Snapshot::Snapshot(ThermalAlmanac copy)
    : almanac(std::move(copy)), sequence(nextSnapshotSequence.fetch_add(1, std::memory_order_relaxed)) {}

void setSaveHookForTesting(std::function<void(SaveStep, std::uint64_t)> hook) {
    SaveOrder& order = saveOrder();
    std::lock_guard lock(order.hookMutex);
    order.hook = std::move(hook);
}

void saveSynchronously(const ThermalAlmanac& almanac) {
    // Without any usable folder nothing is saved and nothing is logged.
    if (const auto directory = defaultDirectory()) saveSynchronously(Snapshot(almanac), *directory);
}

void saveSynchronously(const ThermalAlmanac& almanac, const std::filesystem::path& directory) {
    saveSynchronously(Snapshot(almanac), directory);
}

void saveSynchronously(const Snapshot& snapshot, const std::filesystem::path& directory) {
    // From here to the write this save alone touches the file: another one
    // could otherwise move the file just written aside as unreadable, or finish
    // after a later one and put older days back.
    const std::unique_lock holding = holdFile(snapshot.sequence);
    const std::filesystem::path file = directory / std::string(fileName);
    // Normalising makes "a/./b" and "a/b" share one entry.
    const std::string fileKey = file.lexically_normal().string();
    // A reference into the map, used only under the writing lock; a file seen for the first time
    // starts at 0. An equal sequence, the same snapshot saved again, is written once more.
    std::uint64_t& newest = saveOrder().newest[fileKey];
    // A later copy is on disk already.
    if (newest > snapshot.sequence) return;

    const PathResult folder = SupportFolder::ensurePrivateFolder(directory);
    if (!folder) {
        Log::engine().error("Thermal almanac not saved: %{public}s", folder.error);
        return;
    }

    std::string bytes;
    try {
        bytes = JsonCoding::dump(toJson(snapshot.almanac));
    } catch (const EncodingError& e) {
        Log::engine().error("Thermal almanac not saved: %{public}s", std::string(e.what()));
        return;
    }

    // What is stored and cannot be read back is the user's history all the same:
    // keep it beside the new file instead of replacing it.
    const ReadResult stored = SupportFolder::readFile(file);
    // A missing file counts as readable, since there is nothing to keep; a read that fails for any
    // other reason counts as unreadable and the file is moved aside.
    bool readable = stored.missing;
    if (stored) {
        try {
            ThermalAlmanac::fromJson(JsonCoding::parse(*stored.bytes));
            readable = true;
        } catch (const DecodingError&) {
        }
    }
    callHook(SaveStep::checked, snapshot.sequence);
    if (!readable) {
        const PathResult aside = SupportFolder::moveAside(file);
        if (aside) {
            Log::engine().notice("Unreadable thermal almanac kept as %{public}s", aside.path->string());
        } else if (fileExists(file)) {
            // The move failed but the file is still there, and writing would destroy it, so the
            // save stops.
            Log::engine().error("Thermal almanac not saved: %{public}s", aside.error);
            return;
        }
        // Otherwise it went meanwhile (not through a save of ours).
    }

    // The file as it was stays; the next save tries again.
    if (const FileResult written = SupportFolder::writeFileAtomically(file, bytes); !written) {
        Log::engine().error("Thermal almanac not saved: %{public}s", written.error);
        return;
    }
    // Recorded only after a successful write, so a failed save does not stop an older copy from
    // being written later.
    newest = snapshot.sequence;
}

// The jobs own their captures, so they are named before they are handed over
// (see Platform/Concurrency/AwaitedBody.h).
QCoro::Task<ThermalAlmanac> loadInBackground(std::optional<std::filesystem::path> directory) {
    const auto job = [directory = std::move(directory)] { return directory ? load(*directory) : load(); };
    return runInBackground(job);
}

QCoro::Task<void> save(ThermalAlmanac almanac, std::optional<std::filesystem::path> directory) {
    // The snapshot, and with it the sequence, is taken on the calling thread before the background
    // job starts.
    return save(Snapshot(std::move(almanac)), std::move(directory));
}

namespace {

void saveSnapshotTo(const Snapshot& snapshot, const std::optional<std::filesystem::path>& directory) {
    if (directory) {
        saveSynchronously(snapshot, *directory);
    } else if (const auto fallback = defaultDirectory()) {
        saveSynchronously(snapshot, *fallback);
    }
}

}  // namespace

QCoro::Task<void> save(Snapshot snapshot, std::optional<std::filesystem::path> directory) {
    const auto job = [snapshot = std::move(snapshot), directory = std::move(directory)] { saveSnapshotTo(snapshot, directory); };
    return runInBackground(job);
}

void startSave(Snapshot snapshot, std::optional<std::filesystem::path> directory) {
    // Starts the save without returning a task to wait on; the ordering by sequence still applies.
    BackgroundWork::start([snapshot = std::move(snapshot), directory = std::move(directory)] { saveSnapshotTo(snapshot, directory); });
}

}  // namespace ThermalAlmanacStore

}  // namespace brevanto
