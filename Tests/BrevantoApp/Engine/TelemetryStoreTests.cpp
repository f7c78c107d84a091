/*
 * Checks the telemetry store's CSV text and its sample window. The CSV has a fixed header, UTC
 * timestamps cut to whole seconds, two decimals for temperatures and watts, and whole RPM,
 * whatever the locale or the clock's zone. Each record call stamps a sample with the wall clock
 * and appends one value to each of four ring buffers, alongside a timestamp list; history pairs
 * these back up, oldest first. RingBuffer itself holds at least one value and drops the oldest
 * once full.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "BrevantoApp/Engine/TelemetryStore.h"
#include "Support/TestSupport.h"

namespace brevanto {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

using test::utc;

TEST(TelemetryStoreCsv, GoldenTextIsLocaleFree) {
    // The guard's locale is in force for the whole test, yet the expected text uses points as
    // decimal separators.
    test::CommaLocaleGuard commaLocale;
    const WallTime t0 = utc(2025y / March / 1, 14h + 5min + 9s);
    const std::vector<TelemetryStore::HistorySample> samples{
        {t0, 71.456, 980.4, 18.5, 1.234},
        // Fractions of a second are dropped, not rounded up.
        {t0 + 1s + 999ms, 70.0, 980.51, 0.0, 0.005},
        {utc(1999y / December / 31, 23h + 59min + 59s), -3.5, 0.0, 1234.567, 12.0},
    };
    // Worked values: 71.456 becomes 71.46; 980.4 and 980.51 round to 980 and 981 RPM; 0.005
    // becomes 0.01; and one second and 999 ms after 14:05:09 prints as 14:05:10.
    EXPECT_EQ(TelemetryStore::csv(samples),
              "timestamp,maxTempC,fanRPM,systemWatts,fanWatts\n"
              "2025-03-01T14:05:09Z,71.46,980,18.50,1.23\n"
              "2025-03-01T14:05:10Z,70.00,981,0.00,0.01\n"
              "1999-12-31T23:59:59Z,-3.50,0,1234.57,12.00\n");
    // An empty history still yields the header line.
    EXPECT_EQ(TelemetryStore::csv({}), "timestamp,maxTempC,fanRPM,systemWatts,fanWatts\n");
}

TEST(TelemetryStoreCsv, TimestampsAreUtcWhateverTheLocalZone) {
    // The store's clock is two hours east of UTC; the text stays in UTC.
    auto wall = std::make_shared<ManualWallClock>(utc(2025y / March / 1, 23h + 30min), 2 * 3600);
    // The store takes its timestamps from this clock. 23:30 UTC is printed as it is, even though
    // local time has already passed midnight.
    TelemetryStore store(wall);
    store.record(71.456, 980.4, 18.5, 1.234);
    EXPECT_EQ(TelemetryStore::csv(store.history()),
              "timestamp,maxTempC,fanRPM,systemWatts,fanWatts\n"
              "2025-03-01T23:30:00Z,71.46,980,18.50,1.23\n");
}

TEST(TelemetryStore, NewStoreHasNoHistory) {
    TelemetryStore store;
    EXPECT_TRUE(store.history().empty());
    // Each series is created with the full window as its capacity before anything is recorded.
    EXPECT_EQ(store.maxTemp().capacity(), TelemetryStore::window);
    EXPECT_EQ(store.systemWatts().totalAppended(), 0);
}

TEST(TelemetryStore, KeepsTheLatestSixtyRecordingsPairedFromTheOldest) {
    auto wall = std::make_shared<ManualWallClock>(utc(2025y / March / 1, 0s));
    TelemetryStore store(wall);
    const WallTime start = wall->now();
    // Makes 61 recordings one second apart into a 60-entry window. Recording i has temperature
    // 40+i, RPM 1000+i, system watts 10+i and fan watts 0.5*i, and is stamped start + i seconds.
    for (int i = 0; i < 61; ++i) {
        store.record(40.0 + i, 1000.0 + i, 10.0 + i, 0.5 * i);
        wall->advance(1s);
    }
    const auto history = store.history();
    ASSERT_EQ(history.size(), 60u);
    EXPECT_EQ(store.timestamps().size(), 60u);
    for (const RingBuffer* buffer : {&store.maxTemp(), &store.fanRPM(), &store.systemWatts(), &store.fanWatts()}) {
        EXPECT_EQ(buffer->samples().size(), 60u);
        // totalAppended counts every append, including the one that has fallen out of the window.
        EXPECT_EQ(buffer->totalAppended(), 61);
    }
    // The first recording is gone; entry i of every series belongs to recording i + 1.
    EXPECT_EQ(history.front(), (TelemetryStore::HistorySample{start + 1s, 41.0, 1001.0, 11.0, 0.5}));
    // This is recording 60, the last one, stamped start + 60 s because the clock advances after
    // each record.
    EXPECT_EQ(history.back(), (TelemetryStore::HistorySample{start + 60s, 100.0, 1060.0, 70.0, 30.0}));
}

TEST(RingBuffer, CapacityBelowOneKeepsOneValue) {
    // A capacity of 0 is raised to 1, so each append replaces the previous value while the append
    // count keeps growing.
    RingBuffer buffer(0);
    EXPECT_EQ(buffer.capacity(), 1);
    buffer.append(1.0);
    buffer.append(2.0);
    EXPECT_EQ(buffer.samples(), std::vector<double>{2.0});
    EXPECT_EQ(buffer.totalAppended(), 2);

    RingBuffer three(3);
    // Five appends into three slots leave the last three, oldest first.
    for (double v : {1.0, 2.0, 3.0, 4.0, 5.0}) three.append(v);
    EXPECT_EQ(three.samples(), (std::vector<double>{3.0, 4.0, 5.0}));
}

}  // namespace
}  // namespace brevanto
