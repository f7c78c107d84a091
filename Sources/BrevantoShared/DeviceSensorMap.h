#pragma once
// Groups the discovered sensors into the fixed device-sensor list and derives
// the control temperature of each control source.
//
// Per-core and per-cluster temperatures come from SMC key families: a
// two-letter prefix and two characters read as a base-62 number (Tp0A, Te05,
// Tg1b). Keys of one family whose numbers follow each other without a gap of
// two or more form one run, which is one core or one cluster; its temperature
// is the hottest live value of the run. No table of Mac models is used.
//
// Everything here is a pure function of its arguments.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrevantoShared/ControlSource.h"
#include "BrevantoShared/SensorModels.h"

namespace brevanto {

// One row of the fixed, ordered device-sensor list.
struct DeviceSensorReading {
    // The SMC key of a single-key row ("TB0T") or a derived id ("cpu.avg", "perf.0").
    std::string id;
    std::string name;
    // Name of the symbol image shown beside the row.
    std::string symbol;
    // °C; absent when there is no live reading.
    std::optional<double> value;

    bool operator==(const DeviceSensorReading&) const = default;
};

struct DeviceSensorMap {
    DeviceSensorMap() = delete;

    // Physical performance and efficiency core counts; 0 where unknown.
    struct CoreCounts {
        int performance = 0;
        int efficiency = 0;

        bool operator==(const CoreCounts&) const = default;
    };

    // Number of GPU buckets the cluster runs are folded into.
    static constexpr int gpuClusterCount = 5;

    // The 62 characters of a key's numeric suffix, in digit order, each as a
    // one-character string. Built once, on first use.
    static const std::array<std::string, 62>& keyAlphabet();

    // The two-character base-62 number of a key's suffix; nothing when the
    // text is not exactly two characters of the alphabet.
    static std::optional<int> suffixIndex(std::string_view suffix);

    // Raw values of one key family grouped into runs of consecutive suffix
    // numbers, in number order. Keys must be four characters long; keys that
    // begin with `excluding` are left out. No live floor is applied.
    static std::vector<std::vector<double>> familyRuns(std::string_view prefix,
                                                       std::optional<std::string_view> excluding,
                                                       const std::vector<SMCSensor>& sensors);

    // One entry per performance core: the hottest live value of each of the
    // first `count` "Tp" runs.
    static std::vector<std::optional<double>> performanceCores(const std::vector<SMCSensor>& sensors,
                                                               int count);

    // One entry per efficiency core: the "Tex" keys one by one when there are
    // exactly `count` of them, else the hottest live value of each of the
    // first `count` "Te" runs (without the "Tex" keys).
    static std::vector<std::optional<double>> efficiencyCores(const std::vector<SMCSensor>& sensors,
                                                              int count);

    // One entry per GPU cluster: the "Tg" then "TG" runs, folded into at most
    // `clusterCount` buckets by averaging neighbouring runs. A cluster count
    // of zero or below gives an empty list.
    static std::vector<std::optional<double>> gpuClusters(const std::vector<SMCSensor>& sensors,
                                                          int clusterCount);

    // The control temperature of `source`; nothing when it has no live value.
    static std::optional<double> aggregate(ControlSource source,
                                           const std::vector<SMCSensor>& sensors,
                                           CoreCounts counts);

    // The fixed, ordered device-sensor list shown on the dashboard and the
    // Sensors page.
    static std::vector<DeviceSensorReading> fixedList(const std::vector<SMCSensor>& sensors,
                                                      CoreCounts counts);

private:
    static std::optional<double> liveMax(const std::vector<double>& values);
    static bool hasCategorySensors(SensorCategory category, const std::vector<SMCSensor>& sensors);
    static std::optional<double> genericAggregate(SensorCategory category,
                                                  const std::vector<SMCSensor>& sensors);
};

}  // namespace brevanto
