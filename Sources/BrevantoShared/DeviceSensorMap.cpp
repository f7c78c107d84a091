/*
 * Derives per-core, per-cluster and aggregate temperatures from a flat list of SMC sensor
 * readings, and builds the ordered device-sensor rows. familyRuns is the base step: it keeps keys
 * of one prefix, decodes their two-character suffix with suffixIndex, sorts by that number, and
 * splits the values into runs wherever the number jumps. performanceCores, efficiencyCores and
 * gpuClusters reduce the runs to one optional value each through liveMax. aggregate and fixedList
 * combine those lists with means and maxima, and fall back to category-wide means when no per-core
 * keys exist. Liveness is always decided by SensorSelection::isLive.
 */
#include "BrevantoShared/DeviceSensorMap.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <utility>

#include "BrevantoShared/SensorSelection.h"

namespace brevanto {

namespace {

// A character's position in this string is its digit value: '0'–'9' are 0–9, 'A'–'Z' are 10–35,
// and 'a'–'z' are 36–61.
constexpr std::string_view kKeyAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
static_assert(kKeyAlphabet.size() == 62);

// Number of characters (Unicode scalars) of UTF-8 text.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char byte : text) {
        // Only UTF-8 continuation bytes (10xxxxxx) are skipped, so a multi-byte character counts
        // once and "Tex0" counts 4.
        if ((byte & 0xC0u) != 0x80u) {
            ++count;
        }
    }
    return count;
}

// Mean of finite values, summed in list order. Should the sum overflow (only
// absurdly large inputs can), a running mean keeps the result finite.
std::optional<double> meanOf(const std::vector<double>& values) {
    if (values.empty()) {
        return std::nullopt;
    }
    double sum = 0.0;
    for (double value : values) {
        sum += value;
    }
    // The plain sum is used whenever the mean stays finite. For example, {1e308, 1e308} sums to
    // infinity, so the running mean is used instead.
    const double mean = sum / static_cast<double>(values.size());
    if (std::isfinite(mean)) {
        return mean;
    }
    double running = 0.0;
    std::size_t seen = 0;
    for (double value : values) {
        ++seen;
        // An incremental update never forms the full sum. For {1e308, 1e308} it goes from 1e308 to
        // 1e308 + 0/2 = 1e308.
        running += (value - running) / static_cast<double>(seen);
    }
    return running;
}

// Mean of the present entries; nothing when none is present.
std::optional<double> meanOfPresent(const std::vector<std::optional<double>>& entries) {
    std::vector<double> present;
    present.reserve(entries.size());
    for (const std::optional<double>& entry : entries) {
        if (entry) {
            present.push_back(*entry);
        }
    }
    return meanOf(present);
}

std::optional<double> maxOfPresent(const std::vector<std::optional<double>>& entries) {
    std::optional<double> best;
    for (const std::optional<double>& entry : entries) {
        // The strict > keeps the first of equal maxima.
        if (entry && (!best || *entry > *best)) {
            best = entry;
        }
    }
    return best;
}

std::optional<double> liveValue(double value) {
    if (SensorSelection::isLive(value)) {
        return value;
    }
    return std::nullopt;
}

// The first match in list order wins, and later sensors with the same key are ignored.
const SMCSensor* firstWithKey(const std::vector<SMCSensor>& sensors, std::string_view key) {
    for (const SMCSensor& sensor : sensors) {
        if (sensor.key == key) {
            return &sensor;
        }
    }
    return nullptr;
}

// How many leading entries of a list of `available` to take for `wanted`
// (which may be zero or negative).
std::size_t takeCount(std::size_t available, int wanted) {
    // For example, with 3 runs available, wanted 4 gives 3, and wanted 0 or −2 gives 0.
    if (wanted < 1) {
        return 0;
    }
    return std::min(available, static_cast<std::size_t>(wanted));
}

std::string decimal(std::size_t number) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    (void)error;  // 24 characters hold every 64-bit number
    return std::string(buffer, end);
}

// A double in [0, limit] as an index; anything else (NaN included) is pinned to
// the nearest end.
std::size_t clampedIndex(double value, std::size_t limit) {
    // The negated comparison sends NaN, zero and negatives to 0.
    if (!(value > 0.0)) {
        return 0;
    }
    if (value >= static_cast<double>(limit)) {
        return limit;
    }
    return static_cast<std::size_t>(value);
}

}  // namespace

const std::array<std::string, 62>& DeviceSensorMap::keyAlphabet() {
    // An immediately invoked lambda fills the array once, during static initialization of the
    // local.
    static const std::array<std::string, 62> alphabet = [] {
        std::array<std::string, 62> characters;
        for (std::size_t i = 0; i < kKeyAlphabet.size(); ++i) {
            characters[i] = std::string(1, kKeyAlphabet[i]);
        }
        return characters;
    }();
    return alphabet;
}

std::optional<int> DeviceSensorMap::suffixIndex(std::string_view suffix) {
    // Two bytes that are not two alphabet characters are rejected by the
    // look-up below, so counting bytes is enough here.
    if (suffix.size() != 2) {
        return std::nullopt;
    }
    // find returns the digit value directly. For example, "1b" gives high 1 and low 37, so 1·62 +
    // 37 = 99, and "0A" gives 10.
    const std::size_t high = kKeyAlphabet.find(suffix[0]);
    const std::size_t low = kKeyAlphabet.find(suffix[1]);
    if (high == std::string_view::npos || low == std::string_view::npos) {
        return std::nullopt;
    }
    return static_cast<int>(high * kKeyAlphabet.size() + low);
}

std::vector<std::vector<double>> DeviceSensorMap::familyRuns(std::string_view prefix,
                                                             std::optional<std::string_view> excluding,
                                                             const std::vector<SMCSensor>& sensors) {
    std::vector<std::pair<int, double>> indexed;
    for (const SMCSensor& sensor : sensors) {
        const std::string_view key = sensor.key;
        // A key of four bytes whose last two are alphabet characters is the
        // only shape that yields a suffix number, whatever the text encoding.
        if (key.size() != 4 || !key.starts_with(prefix)) {
            continue;
        }
        if (excluding && key.starts_with(*excluding)) {
            continue;
        }
        // The suffix is bytes 2 and 3 of the key. Keys whose suffix is not two alphabet characters
        // are dropped silently.
        if (const std::optional<int> index = suffixIndex(key.substr(2))) {
            indexed.emplace_back(*index, sensor.currentTemp);
        }
    }
    // A stable sort keeps sensor-list order among keys that decode to the same number.
    std::stable_sort(indexed.begin(), indexed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<std::vector<double>> runs;
    int previous = 0;
    for (const auto& [index, value] : indexed) {
        // A new run starts on the first entry or when the number jumps by 2 or more. For example,
        // numbers 0, 1, 2, 5, 6 give runs [0, 1, 2] and [5, 6]. A repeated number (difference 0)
        // stays in the current run.
        if (runs.empty() || index - previous >= 2) {
            runs.emplace_back();
        }
        runs.back().push_back(value);
        previous = index;
    }
    return runs;
}

std::optional<double> DeviceSensorMap::liveMax(const std::vector<double>& values) {
    std::optional<double> best;
    for (double value : values) {
        if (SensorSelection::isLive(value) && (!best || value > *best)) {
            best = value;
        }
    }
    return best;
}

std::vector<std::optional<double>> DeviceSensorMap::performanceCores(const std::vector<SMCSensor>& sensors,
                                                                     int count) {
    std::vector<std::optional<double>> cores;
    if (count < 1) {
        return cores;
    }
    const std::vector<std::vector<double>> runs = familyRuns("Tp", std::nullopt, sensors);
    // Runs beyond count are ignored. If there are fewer runs than count, the list is shorter than
    // count.
    const std::size_t taken = takeCount(runs.size(), count);
    cores.reserve(taken);
    for (std::size_t i = 0; i < taken; ++i) {
        // An entry is nullopt when no value of its run is live, so positions still line up with
        // cores.
        cores.push_back(liveMax(runs[i]));
    }
    return cores;
}

std::vector<std::optional<double>> DeviceSensorMap::efficiencyCores(const std::vector<SMCSensor>& sensors,
                                                                    int count) {
    std::vector<const SMCSensor*> exact;
    for (const SMCSensor& sensor : sensors) {
        // Only keys of exactly four characters beginning "Tex" qualify.
        if (sensor.key.starts_with("Tex") && characterCount(sensor.key) == 4) {
            exact.push_back(&sensor);
        }
    }
    std::stable_sort(exact.begin(), exact.end(),
                     [](const SMCSensor* a, const SMCSensor* b) { return a->key < b->key; });

    std::vector<std::optional<double>> cores;
    // This path takes the keys one by one, without run grouping, and only when their number
    // matches count exactly. A count of 0 with no such keys returns an empty list here.
    if (count >= 0 && exact.size() == static_cast<std::size_t>(count)) {
        cores.reserve(exact.size());
        for (const SMCSensor* sensor : exact) {
            cores.push_back(liveValue(sensor->currentTemp));
        }
        return cores;
    }
    if (count < 1) {
        return cores;
    }
    // "Tex" keys also start with "Te" and would otherwise join the runs, so they are excluded.
    const std::vector<std::vector<double>> runs = familyRuns("Te", std::string_view("Tex"), sensors);
    const std::size_t taken = takeCount(runs.size(), count);
    cores.reserve(taken);
    for (std::size_t i = 0; i < taken; ++i) {
        cores.push_back(liveMax(runs[i]));
    }
    return cores;
}

std::vector<std::optional<double>> DeviceSensorMap::gpuClusters(const std::vector<SMCSensor>& sensors,
                                                                int clusterCount) {
    std::vector<std::optional<double>> runValues;
    // "Tg" runs are collected first, then "TG" runs. The prefixes are grouped separately, so no
    // run spans both.
    for (std::string_view prefix : {std::string_view("Tg"), std::string_view("TG")}) {
        for (const std::vector<double>& run : familyRuns(prefix, std::nullopt, sensors)) {
            runValues.push_back(liveMax(run));
        }
    }
    const std::size_t n = runValues.size();
    if (n == 0) {
        return {};
    }
    // A negative count is a caller error; it must not index outside the runs.
    if (clusterCount < 1) {
        return {};
    }
    const auto k = static_cast<std::size_t>(clusterCount);
    if (k >= n) {
        // With no more runs than buckets, each run is its own cluster and nothing is averaged.
        return runValues;
    }

    std::vector<std::optional<double>> buckets;
    buckets.reserve(k);
    // Buckets cover [floor(ratio·b), floor(ratio·(b+1))). For example, n = 7 and k = 5 give ratio
    // 1.4 and buckets [0,1), [1,2), [2,4), [4,5), [5,7).
    const double ratio = static_cast<double>(n) / static_cast<double>(k);
    for (std::size_t b = 0; b < k; ++b) {
        const std::size_t lo = clampedIndex(std::floor(ratio * static_cast<double>(b)), n);
        const std::size_t upper = clampedIndex(std::floor(ratio * static_cast<double>(b + 1)), n);
        // hi is kept between lo + 1 and n, so every bucket holds at least one run and indexing
        // stays inside runValues.
        const std::size_t hi = std::min(std::max(lo + 1, upper), n);
        std::vector<std::optional<double>> members;
        for (std::size_t i = lo; i < hi; ++i) {
            members.push_back(runValues[i]);
        }
        // A bucket whose runs are all non-live averages to nullopt.
        buckets.push_back(meanOfPresent(members));
    }
    return buckets;
}

bool DeviceSensorMap::hasCategorySensors(SensorCategory category, const std::vector<SMCSensor>& sensors) {
    return std::any_of(sensors.begin(), sensors.end(), [category](const SMCSensor& sensor) {
        // Only temperature-class sensors count, whether or not their reading is live.
        return sensor.sensorClass == SensorClass::temperature && sensor.category == category;
    });
}

std::optional<double> DeviceSensorMap::genericAggregate(SensorCategory category,
                                                        const std::vector<SMCSensor>& sensors) {
    std::vector<double> live;
    for (const SMCSensor& sensor : sensors) {
        if (sensor.sensorClass == SensorClass::temperature && sensor.category == category &&
            SensorSelection::isLive(sensor.currentTemp)) {
            live.push_back(sensor.currentTemp);
        }
    }
    return meanOf(live);
}

std::optional<double> DeviceSensorMap::aggregate(ControlSource source,
                                                 const std::vector<SMCSensor>& sensors,
                                                 CoreCounts counts) {
    switch (source) {
        case ControlSource::hottest:
            return SensorSelection::trustedMaxTemperature(sensors);
        case ControlSource::cpuAverage: {
            std::vector<std::optional<double>> cores = performanceCores(sensors, counts.performance);
            const std::vector<std::optional<double>> efficiency = efficiencyCores(sensors, counts.efficiency);
            // The category fallback applies only when both per-core lists are empty. Entries that
            // exist but are all nullopt give nullopt instead.
            if (cores.empty() && efficiency.empty()) {
                return genericAggregate(SensorCategory::cpu, sensors);
            }
            cores.insert(cores.end(), efficiency.begin(), efficiency.end());
            // Every core weighs the same. For example, performance cores at 60 and 70 and one
            // efficiency core at 40 give a mean of about 56.7.
            return meanOfPresent(cores);
        }
        case ControlSource::cpuPerformance:
            return maxOfPresent(performanceCores(sensors, counts.performance));
        case ControlSource::cpuEfficiency:
            return maxOfPresent(efficiencyCores(sensors, counts.efficiency));
        case ControlSource::gpuAverage: {
            // The mean is taken over the folded buckets rather than the raw runs, so each bucket
            // weighs equally however many runs it holds.
            const std::vector<std::optional<double>> clusters = gpuClusters(sensors, gpuClusterCount);
            if (clusters.empty()) {
                return genericAggregate(SensorCategory::gpu, sensors);
            }
            return meanOfPresent(clusters);
        }
    }
    // Reached only for values outside the enumerators handled above.
    return std::nullopt;
}

std::vector<DeviceSensorReading> DeviceSensorMap::fixedList(const std::vector<SMCSensor>& sensors,
                                                            CoreCounts counts) {
    std::vector<DeviceSensorReading> rows;

    auto singleKeyRow = [&](std::string_view key, std::string_view name, std::string_view symbol) {
        // The row is left out when the key is absent, and keeps a nullopt value when the key is
        // present but not live.
        if (const SMCSensor* sensor = firstWithKey(sensors, key)) {
            rows.push_back({std::string(key), std::string(name), std::string(symbol),
                            liveValue(sensor->currentTemp)});
        }
    };

    singleKeyRow("TW0P", "Airport Proximity", "wifi");
    singleKeyRow("TB0T", "Battery", "battery.100percent");
    singleKeyRow("TB1T", "Battery Gas Gauge", "battery.100percent");

    const std::vector<std::optional<double>> performance = performanceCores(sensors, counts.performance);
    const std::vector<std::optional<double>> efficiency = efficiencyCores(sensors, counts.efficiency);
    const bool perCoreEmpty = performance.empty() && efficiency.empty();

    if (perCoreEmpty) {
        // Generic CPU and GPU rows appear only when no per-core data exists, and even when their
        // mean is absent.
        if (hasCategorySensors(SensorCategory::cpu, sensors)) {
            rows.push_back({"cpu.generic", "CPU", "cpu.fill", genericAggregate(SensorCategory::cpu, sensors)});
        }
        if (hasCategorySensors(SensorCategory::gpu, sensors)) {
            rows.push_back(
                {"gpu.generic", "GPU", "memorychip", genericAggregate(SensorCategory::gpu, sensors)});
        }
    } else {
        std::vector<std::optional<double>> all = performance;
        all.insert(all.end(), efficiency.begin(), efficiency.end());
        rows.push_back({"cpu.avg", "CPU Core Average", "cpu.fill", meanOfPresent(all)});
    }

    for (std::size_t i = 0; i < efficiency.size(); ++i) {
        // Ids are zero-based and names one-based, for example "eff.0" and "CPU Efficiency Core 1".
        // Efficiency rows come before performance rows.
        rows.push_back({"eff." + decimal(i), "CPU Efficiency Core " + decimal(i + 1), "cpu", efficiency[i]});
    }
    for (std::size_t i = 0; i < performance.size(); ++i) {
        rows.push_back(
            {"perf." + decimal(i), "CPU Performance Core " + decimal(i + 1), "cpu", performance[i]});
    }

    const std::vector<std::optional<double>> gpu = gpuClusters(sensors, gpuClusterCount);
    for (std::size_t i = 0; i < gpu.size(); ++i) {
        rows.push_back({"gpu." + decimal(i), "GPU Cluster " + decimal(i + 1), "memorychip", gpu[i]});
    }
    // The cluster-average row follows the per-cluster rows, and only when at least one cluster
    // exists.
    if (!gpu.empty()) {
        rows.push_back({"gpu.avg", "GPU Cluster Average", "memorychip", meanOfPresent(gpu)});
    }

    bool hasPowerDie = false;
    std::vector<double> powerDie;
    for (const SMCSensor& sensor : sensors) {
        // Any key beginning "TPD" makes the row appear. If none is live, meanOf of the empty list
        // leaves its value absent.
        if (sensor.key.starts_with("TPD")) {
            hasPowerDie = true;
            if (SensorSelection::isLive(sensor.currentTemp)) {
                powerDie.push_back(sensor.currentTemp);
            }
        }
    }
    if (hasPowerDie) {
        rows.push_back({"pwr.die", "Power Manager Die Average", "bolt.fill", meanOf(powerDie)});
    }

    // These single-key rows close the list, after the power-manager row.
    singleKeyRow("TPSP", "Power Supply Proximity", "powerplug.fill");
    singleKeyRow("TDeL", "Thunderbolt Left Proximity", "bolt.horizontal.fill");
    singleKeyRow("TDeR", "Thunderbolt Right Proximity", "bolt.horizontal.fill");
    singleKeyRow("TH0x", "SSD", "internaldrive.fill");

    return rows;
}

}  // namespace brevanto
