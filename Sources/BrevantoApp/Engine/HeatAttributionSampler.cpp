#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/HeatAttributionSampler.h"

#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/JsonText.h"
#include "Platform/Foundation/SupportFolder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <system_error>

namespace brevanto {

namespace fs = std::filesystem;

namespace {

// Tried in this order; the first that ends a name is removed, and only that one.
constexpr std::array<std::string_view, 6> helperSuffixes = {
    " Helper (Renderer)", " Helper (GPU)", " Helper (Plugin)", " Helper", " Web Content", " Networking",
};

constexpr std::string_view filePrefix = "heat-";
constexpr std::string_view fileExtension = ".json";
// A day file holds a few hundred names at most.
constexpr std::size_t maxDayFileBytes = 4u * 1024u * 1024u;

std::string padded(long long value, std::size_t width) {
    std::string text = Format::integer(value < 0 ? -value : value);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    if (value < 0) text.insert(0, 1, '-');
    return text;
}

std::optional<int> digits(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[static_cast<std::size_t>(month - 1)];
}

}  // namespace

std::optional<std::map<std::string, double>> HeatAttributionLedger::decodeDayFile(std::string_view text) {
    const auto parsed = JsonText::parse(text);
    if (!parsed || !parsed.value->is_object()) return std::nullopt;
    const auto& json = *parsed.value;
    const auto totals = json.find("totals");
    if (totals == json.end() || !totals->is_object()) return std::nullopt;
    std::map<std::string, double> result;
    for (const auto& [name, seconds] : totals->items()) {
        if (!seconds.is_number()) return std::nullopt;
        // A total of 0 or less counts for nothing, as in the aggregation:
        // the entry is left out and the rest of the day kept.
        if (const double value = seconds.get<double>(); value > 0) result[name] = value;
    }
    return result;
}

HeatAttributionLedger::HeatAttributionLedger(std::optional<fs::path> directory, WallTime now,
                                             std::shared_ptr<const WallClock> calendar,
                                             std::shared_ptr<ProcessInfoSource> processes)
    : directory_(std::move(directory)), calendar_(std::move(calendar)), processes_(std::move(processes)) {
    currentDayStart_ = startOfDay(now);
    dailyTotals_ = loadDay(currentDayStart_, now);
    deleteStaleFiles(now);
}

std::optional<fs::path> HeatAttributionLedger::defaultDirectory() {
    if (auto folder = SupportFolder::location()) return folder;
    if (auto temporary = SupportFolder::temporaryFolder()) return temporary.path;
    return std::nullopt;
}

HeatAttributionLedger::Snapshot HeatAttributionLedger::sample(WallTime now) {
    rolloverIfNeeded(now);
    const auto deltas = sampleProcessDeltas();

    // A pid is known for a name whose processes used CPU time in this pass.
    // It is the application's main process (the one whose executable has the
    // application's name) when one was seen, even idle, so a look-up finds
    // the application rather than one of its helpers; else the first process
    // of that name that used CPU time.
    std::unordered_map<std::string, std::int32_t> pidByName;
    std::map<std::string, double> secondsByName;
    std::vector<std::pair<std::string, double>> liveDeltas;
    liveDeltas.reserve(deltas.size());
    for (const auto& delta : deltas) {
        if (!pidByName.contains(delta.name)) {
            const auto main = mainPIDs_.find(delta.name);
            pidByName.emplace(delta.name, main != mainPIDs_.end() ? main->second : delta.pid);
        }
        secondsByName[delta.name] += delta.seconds;
        liveDeltas.emplace_back(delta.name, delta.seconds);
    }
    if (!deltas.empty()) {
        for (const auto& [name, seconds] : secondsByName) dailyTotals_[name] += seconds;
        isDirty_ = true;
    }

    std::vector<std::pair<std::string, double>> totals(dailyTotals_.begin(), dailyTotals_.end());
    Snapshot snapshot{aggregate(liveDeltas), aggregate(totals)};
    for (auto* list : {&snapshot.live, &snapshot.today}) {
        for (auto& source : *list) {
            const auto it = pidByName.find(source.name);
            source.pid = it == pidByName.end() ? 0 : it->second;
        }
    }

    // A last write that lies in the future means the clock was set back: write
    // now rather than hold the totals back until the clock catches up.
    if (isDirty_ && (!lastPersistDate_ || now - *lastPersistDate_ >= persistInterval || now < *lastPersistDate_)) {
        persist(now);
    }
    return snapshot;
}

std::optional<std::string> HeatAttributionLedger::executableName(const ProcessRecord& process) {
    std::optional<std::string> raw;
    if (process.path) {
        const auto last = fs::path(*process.path).filename().string();
        if (!last.empty()) raw = last;
    }
    if (!raw && process.name) raw = *process.name;
    if (!raw) return std::nullopt;
    return repairedUtf8(*raw);
}

std::optional<std::string> HeatAttributionLedger::applicationName(const ProcessRecord& process) {
    auto name = executableName(process);
    if (!name) return std::nullopt;
    return removingHelperSuffix(std::move(*name));
}

std::string HeatAttributionLedger::removingHelperSuffix(std::string name) {
    for (const auto suffix : helperSuffixes) {
        if (name.ends_with(suffix)) {
            name.resize(name.size() - suffix.size());
            break;
        }
    }
    return name;
}

std::vector<HeatSource> HeatAttributionLedger::aggregate(const std::vector<std::pair<std::string, double>>& deltas) {
    std::map<std::string, double> byName;
    for (const auto& [name, seconds] : deltas) {
        if (seconds > 0) byName[name] += seconds;
    }
    double total = 0;
    for (const auto& entry : byName) total += entry.second;
    if (!(total > 0)) return {};

    std::vector<std::pair<std::string, double>> ranked(byName.begin(), byName.end());
    // Largest first; equal times keep the names' order so the list does not flicker.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (ranked.size() > maxSources) ranked.resize(maxSources);

    std::vector<HeatSource> sources;
    sources.reserve(ranked.size());
    for (auto& [name, seconds] : ranked) sources.push_back({std::move(name), seconds / total, seconds, 0});
    return sources;
}

std::string HeatAttributionLedger::dayString(WallTime day, const WallClock& calendar) {
    const auto local = calendar.local(day);
    return padded(local.year, 4) + "-" + padded(local.month, 2) + "-" + padded(local.day, 2);
}

std::optional<WallTime> HeatAttributionLedger::date(std::string_view text, const WallClock& calendar) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto year = digits(text.substr(0, 4));
    const auto month = digits(text.substr(5, 2));
    const auto day = digits(text.substr(8, 2));
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)) {
        return std::nullopt;
    }
    LocalDateTime midnight;
    midnight.year = *year;
    midnight.month = *month;
    midnight.day = *day;
    return calendar.fromLocal(midnight);
}

std::string HeatAttributionLedger::fileName(WallTime day, const WallClock& calendar) {
    return std::string(filePrefix) + dayString(day, calendar) + std::string(fileExtension);
}

void HeatAttributionLedger::rolloverIfNeeded(WallTime now) {
    const auto newStart = startOfDay(now);
    if (newStart == currentDayStart_) return;
    // The file written here is still the old day's: currentDayStart_ names it.
    if (isDirty_) persist(now);
    currentDayStart_ = newStart;
    dailyTotals_ = loadDay(currentDayStart_, now);
    isDirty_ = false;
    lastPersistDate_.reset();
    deleteStaleFiles(now);
}

std::vector<HeatAttributionLedger::Delta> HeatAttributionLedger::sampleProcessDeltas() {
    const auto processes = processes_ ? processes_->allProcesses() : std::nullopt;
    mainPIDs_.clear();
    if (!processes || processes->empty()) return {};

    std::unordered_map<std::int32_t, CPUTimes> times;
    times.reserve(processes->size());
    std::vector<Delta> deltas;
    for (const auto& process : *processes) {
        // An unreadable process has no times: it leaves the baseline, so time
        // it spends while unreadable is never counted later as one pass's delta.
        if (process.pid < 1 || !process.readable) continue;
        const auto executable = executableName(process);
        std::optional<std::string> name;
        if (executable) {
            name = removingHelperSuffix(*executable);
            // No helper suffix came off: the application's own process.
            if (*name == *executable) mainPIDs_.try_emplace(*name, process.pid);
        }
        const CPUTimes current{process.userTimeNs, process.systemTimeNs};
        times[process.pid] = current;
        const auto previous = lastCPUTimes_.find(process.pid);
        if (previous == lastCPUTimes_.end()) continue;
        // Times that went down belong to a reused pid: that part counts nothing.
        const std::uint64_t user = current.user > previous->second.user ? current.user - previous->second.user : 0;
        const std::uint64_t system =
            current.system > previous->second.system ? current.system - previous->second.system : 0;
        const double seconds = (static_cast<double>(user) + static_cast<double>(system)) / 1e9;
        if (!(seconds > 0) || !name) continue;
        deltas.push_back({std::move(*name), seconds, process.pid});
    }
    // Processes that ended are forgotten.
    lastCPUTimes_ = std::move(times);
    return deltas;
}

void HeatAttributionLedger::report(const std::string& problem) {
    if (problem == lastProblem_) return;
    Log::engine().error("%{public}s", problem);
    lastProblem_ = problem;
}

bool HeatAttributionLedger::folderUsable(bool create) {
    if (!directory_) return false;
    // Refuses a symbolic link, a plain file or another user's folder.
    const PathResult folder =
        create ? SupportFolder::ensurePrivateFolder(*directory_) : SupportFolder::checkPrivateFolder(*directory_);
    // A folder not made yet is made by the first write.
    if (!folder && !folder.missing) report("Heat totals are not kept: " + folder.error);
    return static_cast<bool>(folder);
}

void HeatAttributionLedger::persist(WallTime now) {
    if (!folderUsable(true)) return;
    const auto file = dayFile(currentDayStart_);
    if (dayFileToMoveAside_) {
        std::error_code ec;
        const bool present = fs::symlink_status(file, ec).type() != fs::file_type::not_found;
        if (present) {
            const PathResult aside = SupportFolder::moveAside(file, now);
            if (!aside) {
                report("Heat totals not saved: " + aside.error);
                return;
            }
            Log::engine().notice("Unreadable heat totals kept as %{public}s", aside.path->string());
        }
        dayFileToMoveAside_ = false;
    }
    nlohmann::json totals = nlohmann::json::object();
    for (const auto& [name, seconds] : dailyTotals_) totals[name] = seconds;
    const nlohmann::json root = {{"totals", std::move(totals)}};
    // Names are valid UTF-8 by now; replace rather than throw should one not be.
    const auto text = root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (const FileResult written = SupportFolder::writeFileAtomically(file, text); !written) {
        // Tried again by a later pass; said once until a write succeeds.
        report("Heat totals not saved: " + written.error);
        return;
    }
    isDirty_ = false;
    lastPersistDate_ = now;
    lastProblem_.clear();
}

std::map<std::string, double> HeatAttributionLedger::loadDay(WallTime dayStart, WallTime now) {
    dayFileToMoveAside_ = false;
    if (!folderUsable(false)) return {};
    const auto file = dayFile(dayStart);
    const auto read = SupportFolder::readFile(file, maxDayFileBytes);
    if (read.missing) return {};
    if (read) {
        if (auto totals = decodeDayFile(*read.bytes)) return std::move(*totals);
    }
    // Unreadable or malformed: keep it aside so nothing the user had is lost.
    // Built by appending: GCC 12 at -O2 takes `"…" + std::string` for an overlapping copy and warns.
    const std::string problem =
        read ? std::string("\"").append(file.string()).append("\" holds no heat totals") : read.error;
    if (const PathResult aside = SupportFolder::moveAside(file, now)) {
        Log::engine().error("Heat totals could not be read (%{public}s); the file was moved to %{public}s", problem,
                            aside.path->string());
    } else {
        Log::engine().error(
            "Heat totals could not be read (%{public}s) nor moved aside (%{public}s); the file is not written over",
            problem, aside.error);
        dayFileToMoveAside_ = true;
    }
    return {};
}

void HeatAttributionLedger::deleteStaleFiles(WallTime now) {
    if (!folderUsable(false)) return;
    auto cutoffFields = calendar_->local(now);
    cutoffFields.day -= retentionDays;
    const WallTime cutoff = calendar_->fromLocal(cutoffFields);

    std::error_code ec;
    fs::directory_iterator it(*directory_, ec);
    if (ec) return;
    std::vector<fs::path> stale;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const auto name = it->path().filename().string();
        if (!name.starts_with(filePrefix) || !name.ends_with(fileExtension)) continue;
        if (name.size() < filePrefix.size() + fileExtension.size()) continue;
        const auto middle = std::string_view(name).substr(
            filePrefix.size(), name.size() - filePrefix.size() - fileExtension.size());
        const auto day = date(middle, *calendar_);
        if (day && *day < cutoff) stale.push_back(it->path());
    }
    for (const auto& path : stale) fs::remove(path, ec);
}

WallTime HeatAttributionLedger::startOfDay(WallTime t) const {
    const auto local = calendar_->local(t);
    LocalDateTime midnight;
    midnight.year = local.year;
    midnight.month = local.month;
    midnight.day = local.day;
    return calendar_->fromLocal(midnight);
}

fs::path HeatAttributionLedger::dayFile(WallTime dayStart) const {
    return *directory_ / fileName(dayStart, *calendar_);
}

}  // namespace brevanto

namespace brevanto {

HeatAttributionSampler::HeatAttributionSampler(std::optional<std::filesystem::path> directory, WallTime now,
                                               std::shared_ptr<const WallClock> calendar,
                                               std::shared_ptr<ProcessInfoSource> processes)
    : Actor("com.brevanto.heat-sampler"),
      ledger_(std::move(directory), now, std::move(calendar), std::move(processes)) {}

HeatAttributionSampler::~HeatAttributionSampler() { stopActor(); }

QCoro::Task<HeatAttributionSampler::Snapshot> HeatAttributionSampler::sample(WallTime now) {
    co_return co_await onActor([this, now]() -> QCoro::Task<Snapshot> { co_return ledger_.sample(now); });
}

}  // namespace brevanto
