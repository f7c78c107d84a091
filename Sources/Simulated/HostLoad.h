#pragma once
// This computer's CPU use, for a simulated Mac that warms with real work.
// Linux only: the busy share of all CPUs between two reads of /proc/stat.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace brevanto::sim {

class HostLoadSource {
public:
    virtual ~HostLoadSource() = default;
    // The busy fraction (0 to 1) since the previous sample; none when unknown
    // (the first sample, or the source cannot be read).
    virtual std::optional<double> sample() = 0;
};

struct CpuTimes {
    std::uint64_t busy = 0;
    std::uint64_t total = 0;
};

// The aggregate "cpu " line of /proc/stat: busy = total − idle − iowait.
// None when the text has no such line or it is malformed.
std::optional<CpuTimes> parseProcStat(std::string_view text);

// Busy share between two readings; none when no time passed.
std::optional<double> busyFraction(const CpuTimes& earlier, const CpuTimes& later);

class ProcStatLoad final : public HostLoadSource {
public:
    explicit ProcStatLoad(std::filesystem::path file = "/proc/stat");
    std::optional<double> sample() override;

private:
    std::filesystem::path file_;
    std::optional<CpuTimes> previous_;
};

}  // namespace brevanto::sim
