/*
 * Lists processes by scanning procRoot_ for folders named as positive decimal pids. For each, it
 * reads the stat file through readSmallFile and parses it with parseStatLine. The tick counts
 * become nanoseconds through ticksToNanoseconds, and the path comes from the exe link through
 * readLink and executablePath. A folder whose stat cannot be read or parsed, or whose line names
 * another pid, is still listed, with readable false. Only a root that cannot be opened gives none,
 * which is distinct from an empty list.
 */
#include "Platform/Linux/ProcfsProcessInfoSource.h"

#include <cerrno>
#include <charconv>
#include <limits>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace brevanto {

namespace {

// A "stat" line is a few hundred bytes; anything longer is not one.
constexpr std::size_t maxStatBytes = 4096;
// Size of readLink's buffer.
constexpr std::size_t maxPathBytes = 4096;

// The whole small file, or none when it cannot be opened or read (the process ended).
std::optional<std::string> readSmallFile(const std::string& path) {
    // O_CLOEXEC keeps the descriptor out of any child process started meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[1024];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A read interrupted by a signal is simply retried.
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // A file longer than maxStatBytes is refused whole instead of cut, so a truncated line
        // never reaches the parser.
        if (text.size() > maxStatBytes) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return text;
}

std::optional<std::string> readLink(const std::string& path) {
    char buffer[maxPathBytes];
    // readlink does not add a terminating NUL, so the string is built from n bytes.
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    // A result that fills the buffer may have been cut short.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

template <typename Int>
std::optional<Int> parseDecimal(std::string_view text) {
    Int value{};
    if (text.empty()) return std::nullopt;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // ptr != end rejects trailing characters such as "12a"; a value out of the type's range sets
    // ec and also gives none.
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

// A folder name that is a process id: decimal digits only, within 1...INT32_MAX.
std::optional<std::int32_t> pidFromName(std::string_view name) {
    // A leading 1 to 9 rejects "0", leading zeros and names such as "self". The loop rejects
    // signs, which from_chars alone would accept for '-'.
    if (name.empty() || name.front() < '1' || name.front() > '9') return std::nullopt;
    for (char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Digits beyond INT32_MAX overflow in parseDecimal and give none.
    return parseDecimal<std::int32_t>(name);
}

}  // namespace

ProcfsProcessInfoSource::ProcfsProcessInfoSource(std::filesystem::path procRoot, long ticksPerSecond)
    : procRoot_(std::move(procRoot)), ticksPerSecond_(ticksPerSecond > 0 ? ticksPerSecond : ::sysconf(_SC_CLK_TCK)) {
    if (ticksPerSecond_ <= 0) ticksPerSecond_ = 100;
}

std::optional<ProcfsProcessInfoSource::StatLine> ProcfsProcessInfoSource::parseStatLine(std::string_view line) {
    const auto open = line.find('(');
    // The last ')' is used because the name may itself contain ')': in "42 (a) b) S ..." the name
    // is "a) b".
    const auto close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;

    // "pid " before the name.
    std::string_view head = line.substr(0, open);
    // Exactly one space must end the head: "42 " gives 42, while "42  " leaves "42 ", which does
    // not parse.
    if (head.empty() || head.back() != ' ') return std::nullopt;
    head.remove_suffix(1);
    const auto pid = parseDecimal<std::int32_t>(head);
    if (!pid) return std::nullopt;

    StatLine result;
    result.pid = *pid;
    result.comm = std::string(line.substr(open + 1, close - open - 1));

    // After the name: " state ppid pgrp session tty_nr tpgid flags minflt
    // cminflt majflt cmajflt utime stime ...": utime is the 12th field, stime the 13th.
    std::string_view rest = line.substr(close + 1);
    constexpr int userField = 11;
    constexpr int systemField = 12;
    // Counting starts at -1, so the state letter is field 0. In "S 1 1 1 0 -1 4194304 100 0 0 0
    // 250 30", field 11 is 250 user ticks and field 12 is 30 system ticks.
    int field = -1;
    std::optional<std::uint64_t> user, system;
    // The loop stops after stime. A line that ends earlier leaves user or system unset, and the
    // line is rejected.
    while (!rest.empty() && field < systemField) {
        const auto start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        // A newline also ends a token, so the file's trailing "\n" never joins the last field.
        auto end = rest.find_first_of(" \n");
        if (end == std::string_view::npos) end = rest.size();
        const std::string_view token = rest.substr(0, end);
        rest.remove_prefix(end);
        ++field;
        if (field == userField) user = parseDecimal<std::uint64_t>(token);
        if (field == systemField) system = parseDecimal<std::uint64_t>(token);
        if (!rest.empty() && rest.front() == '\n') break;
    }
    if (!user || !system) return std::nullopt;
    result.userTicks = *user;
    result.systemTicks = *system;
    return result;
}

std::uint64_t ProcfsProcessInfoSource::ticksToNanoseconds(std::uint64_t ticks, long ticksPerSecond) {
    if (ticksPerSecond <= 0) return 0;
    // The product is taken in 128 bits so that large tick counts do not overflow before the
    // division. For example, 250 ticks at 100 per second gives 2,500,000,000 ns.
    const unsigned __int128 ns =
        static_cast<unsigned __int128>(ticks) * 1'000'000'000u / static_cast<unsigned long>(ticksPerSecond);
    constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
    return ns > largest ? largest : static_cast<std::uint64_t>(ns);
}

std::string ProcfsProcessInfoSource::executablePath(std::string_view linkText) {
    constexpr std::string_view deletedMark = " (deleted)";
    // The size test is strict, so a link text that is only the mark is kept as it is.
    // "/usr/bin/app (deleted)" becomes "/usr/bin/app".
    if (linkText.size() > deletedMark.size() && linkText.ends_with(deletedMark)) {
        linkText.remove_suffix(deletedMark.size());
    }
    return std::string(linkText);
}

std::optional<std::vector<ProcessRecord>> ProcfsProcessInfoSource::allProcesses() {
    DIR* dir = ::opendir(procRoot_.c_str());
    if (!dir) return std::nullopt;
    std::vector<ProcessRecord> records;
    const std::string root = procRoot_.string() + "/";
    while (const dirent* entry = ::readdir(dir)) {
        const auto pid = pidFromName(entry->d_name);
        if (!pid) continue;
        const std::string folder = root + entry->d_name;
        ProcessRecord record;
        record.pid = *pid;
        const auto text = readSmallFile(folder + "/stat");
        const auto stat = text ? parseStatLine(*text) : std::nullopt;
        // The pid in the line must match the folder's name, or the record is unreadable.
        if (!stat || stat->pid != *pid) {
            // Listed, but it ended meanwhile or may not be examined.
            record.readable = false;
            records.push_back(std::move(record));
            continue;
        }

        record.userTimeNs = ticksToNanoseconds(stat->userTicks, ticksPerSecond_);
        record.systemTimeNs = ticksToNanoseconds(stat->systemTicks, ticksPerSecond_);
        record.name = stat->comm;
        // An unreadable exe link only leaves the path unset; the record still counts as readable.
        if (auto link = readLink(folder + "/exe")) record.path = executablePath(*link);
        records.push_back(std::move(record));
    }
    ::closedir(dir);
    return records;
}

}  // namespace brevanto
