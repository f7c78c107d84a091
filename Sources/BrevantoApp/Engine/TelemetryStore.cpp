/*
 * Keeps four fixed-size series and a timestamp list in step. Each record appends one value to
 * every series and one wall-clock time, trimming all of them to the same window, and history zips
 * them back into samples. iso8601 and csv turn samples into export text without touching the
 * store.
 */
#include "BrevantoApp/Engine/TelemetryStore.h"

#include <algorithm>
#include <chrono>

#include "Platform/Foundation/Format.h"
#include "Platform/Concurrency/ThreadContext.h"

namespace brevanto {

namespace {

// printf "%0<width>d": the sign first, then zeros up to the width.
std::string padded(long long value, int width) {
    std::string digits = Format::integer(value < 0 ? -value : value);
    const int signWidth = value < 0 ? 1 : 0;
    // Example: padded(-5, 3) pads "5" to "05", leaving one place for the sign, and gives "-05"; a
    // value already at least as wide is left as it is.
    if (static_cast<int>(digits.size()) + signWidth < width) {
        digits.insert(0, static_cast<std::size_t>(width - signWidth) - digits.size(), '0');
    }
    return (value < 0 ? "-" : "") + digits;
}

}  // namespace

// MARK: - RingBuffer

RingBuffer::RingBuffer(int capacity) : capacity_(std::max(capacity, 1)) {}

void RingBuffer::append(double value) {
    storage_.push_back(value);
    if (storage_.size() > static_cast<std::size_t>(capacity_)) {
        // Drops from the front so that the newest capacity values remain; with capacity 60, the
        // 61st append removes the first value.
        storage_.erase(storage_.begin(), storage_.end() - capacity_);
    }
    ++totalAppended_;
}

// MARK: - TelemetryStore

TelemetryStore::TelemetryStore() : TelemetryStore(std::make_shared<SystemWallClock>()) {}

// A null clock is replaced by the system one, so record never calls through a null pointer.
TelemetryStore::TelemetryStore(std::shared_ptr<const WallClock> wallClock)
    : wallClock_(wallClock ? std::move(wallClock) : std::make_shared<SystemWallClock>()) {}

void TelemetryStore::record(double maxTemp, double fanRPM, double systemWatts, double fanWatts) {
    BREVANTO_ASSERT_MAIN_THREAD();
    maxTemp_.append(maxTemp);
    fanRPM_.append(fanRPM);
    systemWatts_.append(systemWatts);
    fanWatts_.append(fanWatts);
    // The timestamps are trimmed to the same window as the series, so index i in each refers to
    // the same recording.
    timestamps_.push_back(wallClock_->now());
    if (timestamps_.size() > static_cast<std::size_t>(window)) {
        timestamps_.erase(timestamps_.begin(), timestamps_.end() - window);
    }
}

std::vector<TelemetryStore::HistorySample> TelemetryStore::history() const {
    BREVANTO_ASSERT_MAIN_THREAD();
    // Taking the shortest length keeps every index in range, even if the lists ever differ in
    // size.
    const std::size_t n = std::min({maxTemp_.samples().size(), fanRPM_.samples().size(),
                                    systemWatts_.samples().size(), fanWatts_.samples().size(),
                                    timestamps_.size()});
    std::vector<HistorySample> samples;
    samples.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        samples.push_back({timestamps_[i], maxTemp_.samples()[i], fanRPM_.samples()[i],
                           systemWatts_.samples()[i], fanWatts_.samples()[i]});
    }
    return samples;
}

std::string TelemetryStore::iso8601(WallTime time) {
    namespace chrono = std::chrono;
    // floor, unlike truncation, rounds times before 1970 down: half a second before the epoch
    // gives 1969-12-31T23:59:59Z.
    const auto secs = chrono::floor<chrono::seconds>(time);
    const auto day = chrono::floor<chrono::days>(secs);
    const chrono::year_month_day date{day};
    const chrono::hh_mm_ss clock{secs - day};
    std::string text;
    text.reserve(20);
    text += padded(static_cast<int>(date.year()), 4);
    text += '-';
    text += padded(static_cast<unsigned>(date.month()), 2);
    text += '-';
    text += padded(static_cast<unsigned>(date.day()), 2);
    text += 'T';
    text += padded(clock.hours().count(), 2);
    text += ':';
    text += padded(clock.minutes().count(), 2);
    text += ':';
    text += padded(clock.seconds().count(), 2);
    text += 'Z';
    return text;
}

std::string TelemetryStore::csv(const std::vector<HistorySample>& samples) {
    std::string text = "timestamp,maxTempC,fanRPM,systemWatts,fanWatts\n";
    for (const HistorySample& sample : samples) {
        text += iso8601(sample.timestamp);
        text += ',';
        text += Format::fixed(sample.maxTemp, 2);
        text += ',';
        text += Format::fixed(sample.fanRPM, 0);
        text += ',';
        text += Format::fixed(sample.systemWatts, 2);
        text += ',';
        text += Format::fixed(sample.fanWatts, 2);
        text += '\n';
    }
    return text;
}

}  // namespace brevanto
