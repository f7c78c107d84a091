/*
 * Keeps a vector of process records under one mutex. The controls find records by pid and edit
 * them in place, and allProcesses hands out a copy with each unreadable record cut down to its
 * pid. Every list request counts towards listCount, including one refused while the list is
 * unavailable.
 */
#include "Simulated/SimulatedProcessTable.h"

#include <algorithm>
#include <filesystem>

namespace brevanto {

namespace {

// Clamps a negative duration to zero, so that adding it never lowers or wraps a process's unsigned
// CPU time; for example, -5 ns adds 0.
std::uint64_t nanoseconds(std::chrono::nanoseconds d) {
    return d.count() > 0 ? static_cast<std::uint64_t>(d.count()) : 0;
}

}  // namespace

std::optional<std::vector<ProcessRecord>> SimulatedProcessTable::allProcesses() {
    std::lock_guard lock(mutex_);
    // Counted before the availability check, so a refused request counts too.
    ++listCount_;
    if (unavailable_) return std::nullopt;
    // A copy, so stripping unreadable records below leaves the stored records and their CPU time
    // intact for when they are made readable again.
    std::vector<ProcessRecord> listed = processes_;
    // An unreadable process is answered as the real sources answer it: its pid only.
    for (auto& p : listed) {
        if (!p.readable) {
            ProcessRecord unreadable;
            unreadable.pid = p.pid;
            unreadable.readable = false;
            p = std::move(unreadable);
        }
    }
    return listed;
}

void SimulatedProcessTable::setProcess(ProcessRecord record) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(processes_.begin(), processes_.end(),
                           [&](const ProcessRecord& p) { return p.pid == record.pid; });
    if (it != processes_.end()) {
        *it = std::move(record);
    } else {
        processes_.push_back(std::move(record));
    }
}

void SimulatedProcessTable::launch(std::int32_t pid, std::string path) {
    ProcessRecord record;
    record.pid = pid;
    // Keeps only the last path component, cut to 15 characters; for example, "/Applications/Some
    // Long Application" gives "Some Long Appli".
    record.name = std::filesystem::path(path).filename().string().substr(0, 15);
    record.path = std::move(path);
    setProcess(std::move(record));
}

void SimulatedProcessTable::addCPUTime(std::int32_t pid, std::chrono::nanoseconds user,
                                       std::chrono::nanoseconds system) {
    std::lock_guard lock(mutex_);
    for (auto& p : processes_) {
        // setProcess keeps pids unique, so at most one record gains the time.
        if (p.pid == pid) {
            p.userTimeNs += nanoseconds(user);
            p.systemTimeNs += nanoseconds(system);
        }
    }
}

void SimulatedProcessTable::setReadable(std::int32_t pid, bool readable) {
    std::lock_guard lock(mutex_);
    for (auto& p : processes_) {
        if (p.pid == pid) p.readable = readable;
    }
}

void SimulatedProcessTable::terminate(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    // Removes every record with that pid; an unknown pid leaves the vector unchanged.
    std::erase_if(processes_, [pid](const ProcessRecord& p) { return p.pid == pid; });
}

void SimulatedProcessTable::removeAll() {
    std::lock_guard lock(mutex_);
    processes_.clear();
}

void SimulatedProcessTable::setListUnavailable(bool unavailable) {
    std::lock_guard lock(mutex_);
    unavailable_ = unavailable;
}

int SimulatedProcessTable::listCount() const {
    std::lock_guard lock(mutex_);
    return listCount_;
}

}  // namespace brevanto
