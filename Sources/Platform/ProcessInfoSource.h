#pragma once
// Our stand-in for the system's per-process information: every process with its
// cumulative CPU times, its short name and the path of its executable.
//
// A probe of the machine: it never throws and never logs. A process that is
// listed but cannot be read (it ended meanwhile, or belongs to someone we may
// not look at) is answered as unreadable, without times or names, so a caller
// can tell it from a process that is not listed at all. Nothing here signals
// or runs a process; names and paths are data, as the system reports them (not
// necessarily valid UTF-8).
//
// The backend is chosen once at start-up (procfs on Linux, a scripted table in
// tests); until one is installed the process list is unavailable.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevanto {

struct ProcessRecord {
    std::int32_t pid = 0;
    // Cumulative CPU time spent in user mode and in the kernel, in nanoseconds.
    std::uint64_t userTimeNs = 0;
    std::uint64_t systemTimeNs = 0;
    // The executable's full path, when it can be read.
    std::optional<std::string> path;
    // The process's short name, when it can be read (it may be empty).
    std::optional<std::string> name;
    // False for a listed process whose information could not be read: then
    // none of the above but `pid` is known.
    bool readable = true;

    bool operator==(const ProcessRecord&) const = default;
};

class ProcessInfoSource {
public:
    virtual ~ProcessInfoSource() = default;
    // Every listed process, in the system's order, the unreadable ones marked;
    // none when the process list itself cannot be had.
    virtual std::optional<std::vector<ProcessRecord>> allProcesses() = 0;
};

// `bytes` as valid UTF-8: every ill-formed sequence becomes U+FFFD (one per
// maximal ill-formed subpart, as Unicode recommends); valid text is unchanged.
// Process names and paths go through it before they are stored or shown.
std::string repairedUtf8(std::string_view bytes);

// The process's backend; until one is installed, one whose list is unavailable.
std::shared_ptr<ProcessInfoSource> processInfoSource();
// Installs the backend (start-up, or a test); nullptr restores the unavailable one.
void installProcessInfoSource(std::shared_ptr<ProcessInfoSource> source);

}  // namespace brevanto
