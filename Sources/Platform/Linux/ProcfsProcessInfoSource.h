#pragma once
// Process information of this machine, read from procfs: every numeric folder
// of /proc is a process; its "stat" line gives the short name and the
// cumulative user and system times in clock ticks, its "exe" link the path of
// the executable. Processes that end while the list is read, or that may not be
// examined, are answered as unreadable without a word; an unreadable "exe" only
// leaves the path out. Nothing is written to procfs and no process is signalled.
#include "Platform/ProcessInfoSource.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brevanto {

class ProcfsProcessInfoSource final : public ProcessInfoSource {
public:
    // The fields of one "stat" line this source uses.
    struct StatLine {
        std::int32_t pid = 0;
        std::string comm;
        std::uint64_t userTicks = 0;
        std::uint64_t systemTicks = 0;
        bool operator==(const StatLine&) const = default;
    };

    // `procRoot` is where procfs is mounted; `ticksPerSecond` is the unit of the
    // times in "stat" (0: the system's _SC_CLK_TCK).
    explicit ProcfsProcessInfoSource(std::filesystem::path procRoot = "/proc", long ticksPerSecond = 0);

    std::optional<std::vector<ProcessRecord>> allProcesses() override;

    // Parses "pid (comm) state ppid ... utime stime ...". The name is everything
    // between the first '(' and the last ')', so a name holding spaces or
    // parentheses parses right. None for a line that does not have that shape.
    static std::optional<StatLine> parseStatLine(std::string_view line);

    // Clock ticks to nanoseconds, saturating at the largest value.
    static std::uint64_t ticksToNanoseconds(std::uint64_t ticks, long ticksPerSecond);

    // The text of an "exe" link as a path: the kernel's " (deleted)" mark of a
    // replaced executable is dropped.
    static std::string executablePath(std::string_view linkText);

private:
    std::filesystem::path procRoot_;
    long ticksPerSecond_;
};

}  // namespace brevanto
