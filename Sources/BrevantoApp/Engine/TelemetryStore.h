#pragma once
// The minute-scale history behind the charts and the CSV export: four series
// (hottest temperature, fan speed, system power, fan power) and the time of each
// recording, sixty recordings deep. Nothing here touches the disk; the export
// writes the text elsewhere.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Clock.h"

namespace brevanto {

// A bounded list of values, oldest first.
class RingBuffer {
public:
    // A capacity below 1 is raised to 1.
    explicit RingBuffer(int capacity);

    // Adds `value` at the end, dropping the oldest values beyond the capacity.
    void append(double value);

    int capacity() const { return capacity_; }
    // The kept values, oldest first.
    const std::vector<double>& samples() const { return storage_; }
    // Values ever appended; trimming never reduces it.
    std::int64_t totalAppended() const { return totalAppended_; }

private:
    int capacity_;
    std::vector<double> storage_;
    std::int64_t totalAppended_ = 0;
};

// Main-thread object: the engine records once per pass of its loop, the engine
// and the views read.
class TelemetryStore {
public:
    // Recordings kept; every series and the timestamps hold at most this many.
    static constexpr int window = 60;

    struct HistorySample {
        WallTime timestamp;
        double maxTemp = 0;      // °C
        double fanRPM = 0;       // RPM
        double systemWatts = 0;  // W
        double fanWatts = 0;     // W
        friend bool operator==(const HistorySample&, const HistorySample&) = default;
    };

    // Stamps recordings with the system wall clock.
    TelemetryStore();
    // Stamps recordings with `wallClock` (tests pass a manual one).
    explicit TelemetryStore(std::shared_ptr<const WallClock> wallClock);

    // Appends one recording stamped with the current time.
    void record(double maxTemp, double fanRPM, double systemWatts, double fanWatts);

    // The recordings, oldest first: as many as the shortest of the series and timestamps.
    std::vector<HistorySample> history() const;

    const RingBuffer& maxTemp() const { return maxTemp_; }
    const RingBuffer& fanRPM() const { return fanRPM_; }
    const RingBuffer& systemWatts() const { return systemWatts_; }
    const RingBuffer& fanWatts() const { return fanWatts_; }
    const std::vector<WallTime>& timestamps() const { return timestamps_; }

    // The export text: the header "timestamp,maxTempC,fanRPM,systemWatts,fanWatts",
    // then one line per sample (UTC time to the second, "%.2f", "%.0f", "%.2f",
    // "%.2f" with "." whatever the locale), every line ended by "\n". Pure; any thread.
    static std::string csv(const std::vector<HistorySample>& samples);

    // "2025-03-01T14:05:09Z": the UTC time, whole seconds (fractions dropped).
    static std::string iso8601(WallTime time);

private:
    std::shared_ptr<const WallClock> wallClock_;
    RingBuffer maxTemp_{window};
    RingBuffer fanRPM_{window};
    RingBuffer systemWatts_{window};
    RingBuffer fanWatts_{window};
    std::vector<WallTime> timestamps_;
};

}  // namespace brevanto
