#pragma once
// A scripted process table: the simulated Mac's processes, and what tests
// drive the heat sampler with. Processes keep the order in which they were
// first added; the list can be made unavailable. Safe to use from any thread.
#include "Platform/ProcessInfoSource.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brevanto {

class SimulatedProcessTable final : public ProcessInfoSource {
public:
    std::optional<std::vector<ProcessRecord>> allProcesses() override;

    // Adds a process, or replaces the one with the same pid (a reused pid keeps its place).
    void setProcess(ProcessRecord record);
    // A process with the given executable path (whose last component names it), no CPU time yet.
    void launch(std::int32_t pid, std::string path);
    // Adds CPU time to a running process; nothing for an unknown pid.
    void addCPUTime(std::int32_t pid, std::chrono::nanoseconds user, std::chrono::nanoseconds system = {});
    // While unreadable, the process is listed without its information (it may
    // not be examined, or ended while the list was read); nothing for an unknown pid.
    void setReadable(std::int32_t pid, bool readable);
    // The process ends; nothing for an unknown pid.
    void terminate(std::int32_t pid);
    void removeAll();
    // While set, the list itself cannot be had (allProcesses answers none).
    void setListUnavailable(bool unavailable);
    // How many times the list was asked for.
    int listCount() const;

private:
    mutable std::mutex mutex_;
    std::vector<ProcessRecord> processes_;
    bool unavailable_ = false;
    int listCount_ = 0;
};

}  // namespace brevanto
