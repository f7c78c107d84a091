/*
 * Tests how DeviceSensorMap turns a flat table of SMC readings into per-core, per-cluster and
 * averaged temperatures. Keys are read as a prefix plus a two-character base-62 suffix. familyRuns
 * groups consecutive suffix numbers into runs, and performanceCores, efficiencyCores and
 * gpuClusters reduce those runs to one value per core or cluster. aggregate gives one value per
 * ControlSource, and fixedList builds the ordered rows for display; both use SensorSelection's
 * live floor and trusted maximum. Tables come from SensorTableBuilder, where a modifier such as
 * unnamed(), sensorClass() or category() applies to the key written just before it.
 */
#include "BrevantoShared/DeviceSensorMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "BrevantoShared/SensorSelection.h"
#include "Support/SensorTableBuilder.h"
#include "Support/TestSupport.h"

namespace brevanto {
namespace {

using test::SensorTableBuilder;
using Counts = DeviceSensorMap::CoreCounts;
using Values = std::vector<std::optional<double>>;

using test::kNaN;
using test::kInf;

// Collects ids in row order, so whole row lists compare and print as one vector of strings.
std::vector<std::string> idsOf(const std::vector<DeviceSensorReading>& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows) ids.push_back(row.id);
    return ids;
}

// The pointer points into rows, so it is valid only while that vector lives. nullptr means no row
// has the id, which lets the power-die test tell a missing row from a row without a value.
const DeviceSensorReading* rowWithId(const std::vector<DeviceSensorReading>& rows, const std::string& id) {
    for (const auto& row : rows) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

// Apple-silicon style table: three performance-core runs, two efficiency-core
// runs, three GPU runs, the power-manager die and every single-key row.
std::vector<SMCSensor> siliconMachine() {
    // With counts {3, 2}, each run gives its hottest live value. The Tp runs 00–01, 04 and 08 give
    // 62, 70 and 64. The Te runs 05–06 and 0A give 50 and 54, because Te06 at 12.0 is not live.
    // The Tg runs 00–01 and 05 and the one TG run give clusters 47, 49 and 51. TPD0 and TPDX
    // average to 45.
    return SensorTableBuilder()
        .key("TW0P", 40.0)
        .unnamed()
        .key("TB0T", 35.0)
        .key("TB1T", 12.0)
        .family("Tp", {{0, 60.0}, {1, 62.0}, /* gap */ {4, 70.0}, /* gap */ {8, 64.0}})
        .family("Te", {{5, 50.0}, {6, 12.0}, /* gap */ {10, 54.0}})
        .family("Tg", {{0, 45.0}, {1, 47.0}, /* gap */ {5, 49.0}})
        .family("TG", {{0, 51.0}})
        .key("TC0P", 58.0)
        .key("TPD0", 44.0)
        .sensorClass(SensorClass::power)
        .key("TPDX", 46.0)
        .key("TPSP", 38.0)
        .key("TDeL", 36.0)
        .key("TDeR", 37.0)
        .key("TH0x", 41.0)
        // Hotter than everything, but the classifier left it unnamed.
        .key("Ts0S", 99.0)
        .unnamed()
        .build();
}

// The first count is performance cores and the second efficiency cores, as the fixed-list tests
// show. They match the three Tp runs and two Te runs of siliconMachine.
constexpr Counts kSiliconCounts{3, 2};

// ---------------------------------------------------------------------------
// Key numbering and family runs

TEST(DeviceSensorMapKeys, AlphabetIsDigitsThenUpperThenLowerCase) {
    const auto& alphabet = DeviceSensorMap::keyAlphabet();
    ASSERT_EQ(alphabet.size(), 62u);
    EXPECT_EQ(alphabet[0], "0");
    EXPECT_EQ(alphabet[9], "9");
    EXPECT_EQ(alphabet[10], "A");
    EXPECT_EQ(alphabet[35], "Z");
    EXPECT_EQ(alphabet[36], "a");
    EXPECT_EQ(alphabet[61], "z");
    // Both calls return the same address, so keyAlphabet hands out one shared table rather than
    // building a new one on each call.
    EXPECT_EQ(&alphabet, &DeviceSensorMap::keyAlphabet());
}

// Each character's alphabet position is one base-62 digit, most significant first. For example,
// "1a" is 1 × 62 + 36 = 98, and "zz" is 61 × 62 + 61 = 3843. Only exactly two alphabet characters
// give an index. The non-ASCII case is two bytes long but still has no index.
TEST(DeviceSensorMapKeys, SuffixIndexReadsTwoBase62Digits) {
    const struct {
        const char* suffix;
        std::optional<int> index;
    } cases[] = {
        {"00", 0}, {"01", 1}, {"0A", 10}, {"0z", 61}, {"10", 62}, {"1a", 98}, {"zz", 3843},
        {"0", std::nullopt}, {"012", std::nullopt}, {"", std::nullopt}, {"0-", std::nullopt},
        {"_1", std::nullopt}, {"\xC3\xA9", std::nullopt},  // one non-ASCII character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceSensorMap::suffixIndex(c.suffix), c.index) << "suffix '" << c.suffix << "'";
    }
}

// Members are ordered by suffix number, and a step of exactly one joins a run. So 09 (9) and 0A
// (10) join, and so do 0z (61) and 10 (62). A difference of two or more splits the run, and equal
// numbers join in list order. Only the exact prefix, compared case by case, plus a valid
// two-character suffix makes a member. Runs hold raw values, with no live floor and no class
// filter.
TEST(DeviceSensorMapFamilies, ConsecutiveNumbersFormRunsAndGapsOfTwoSplitThem) {
    const struct {
        const char* label;
        std::vector<SMCSensor> sensors;
        std::vector<std::vector<double>> runs;
    } cases[] = {
        {"gap after Tp02",
         SensorTableBuilder().family("Tp", {{1, 21}, {2, 22}, {5, 25}, {6, 26}, {7, 27}}).build(),
         {{21, 22}, {25, 26, 27}}},
        {"list order does not matter",
         SensorTableBuilder().family("Tp", {{5, 25}, {1, 21}, {6, 26}, {2, 22}}).build(),
         {{21, 22}, {25, 26}}},
        {"digit carries are consecutive (09/0A, 0z/10)",
         SensorTableBuilder().family("Tp", {{9, 1}, {10, 2}, {61, 3}, {62, 4}}).build(),
         {{1, 2}, {3, 4}}},
        {"equal numbers join in list order",
         SensorTableBuilder().key("Tp01", 2).key("Tp01", 1).key("Tp03", 3).build(),
         {{2, 1}, {3}}},
        {"raw values pass without a floor",
         SensorTableBuilder().family("Tp", {{0, 5.0}, {1, -40.0}}).build(),
         {{5.0, -40.0}}},
        {"wrong length, stray characters, other prefixes are ignored",
         SensorTableBuilder()
             .key("Tp012", 1).key("Tp0", 2).key("Tp0-", 3).key("TP01", 4).key("Te01", 5)
             .key("Tp0\xC3\xA9", 6).key("Tp00", 7)
             .build(),
         {{7}}},
        {"the class is not looked at",
         SensorTableBuilder().key("Tp00", 30).sensorClass(SensorClass::power).key("Tp01", 31).build(),
         {{30, 31}}},
        {"no members", SensorTableBuilder().key("TB0T", 30).build(), {}},
    };
    // The second argument is an optional prefix to leave out; none is given here.
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceSensorMap::familyRuns("Tp", std::nullopt, c.sensors), c.runs) << c.label;
    }
}

TEST(DeviceSensorMapFamilies, ExcludedPrefixIsLeftOut) {
    const auto sensors =
        SensorTableBuilder().family("Te", {{0, 40}, {1, 41}}).key("TexA", 90).key("TexB", 91).build();
    using Runs = std::vector<std::vector<double>>;
    // With "Tex" left out, TexA and TexB drop away, and only the run 00–01 remains.
    EXPECT_EQ(DeviceSensorMap::familyRuns("Te", std::string_view("Tex"), sensors), (Runs{{40, 41}}));
    // "xA" and "xB" are numbers of the "Te" family like any other.
    EXPECT_EQ(DeviceSensorMap::familyRuns("Te", std::nullopt, sensors), (Runs{{40, 41}, {90, 91}}));
}

TEST(DeviceSensorMapFamilies, NaNValuesTravelAsRawValues) {
    const auto runs = DeviceSensorMap::familyRuns(
        "Tp", std::nullopt, SensorTableBuilder().family("Tp", {{0, kNaN}, {1, 50.0}}).build());
    // The runs are checked element by element because NaN never equals itself, so comparing whole
    // vectors would fail.
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].size(), 2u);
    EXPECT_TRUE(std::isnan(runs[0][0]));
    EXPECT_EQ(runs[0][1], 50.0);
}

// ---------------------------------------------------------------------------
// Per-core and per-cluster values

TEST(DeviceSensorMapCores, PerformanceCoresAreTheHottestLiveValueOfTheFirstRuns) {
    // The runs are {01, 02}, {05, 06, 07} and {09, 0A}. The first gives 64. The second has nothing
    // above the live floor, so its entry is nullopt rather than being dropped. The third gives 58,
    // because the NaN is skipped. The count caps how many runs are used, and zero or a negative
    // count gives an empty list.
    const auto sensors = SensorTableBuilder()
                             .family("Tp", {{1, 60.0}, {2, 64.0}, /* gap */ {5, 12.0}, {6, 11.0}, {7, kNaN},
                                            /* gap */ {9, kNaN}, {10, 58.0}})
                             .build();
    const struct {
        int count;
        Values cores;
    } cases[] = {
        {4, {64.0, std::nullopt, 58.0}},  // fewer runs than cores: one entry per run
        {3, {64.0, std::nullopt, 58.0}},
        {1, {64.0}},
        {0, {}},
        {-2, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceSensorMap::performanceCores(sensors, c.count), c.cores) << "count " << c.count;
    }
}

TEST(DeviceSensorMapCores, EfficiencyCoresUseTexKeysOneByOneWhenTheirNumberMatches) {
    // Only "Tex" plus exactly one character counts as a per-core key. Entries follow key order (A,
    // B, C, D), not list order, and TexD's 12.0 is not live, so its entry is nullopt.
    const auto sensors = SensorTableBuilder()
                             .key("TexC", 50.0)
                             .key("TexA", 48.0)
                             .key("TexD", 12.0)
                             .key("TexB", 52.0)
                             .key("Tex00", 99.0)  // five characters: not one of them
                             .family("Te", {{0, 40.0}, {1, 44.0}, /* gap */ {5, 46.0}})
                             .build();
    // Four "Tex" keys and four cores: one entry per key, in key order, each by itself.
    EXPECT_EQ(DeviceSensorMap::efficiencyCores(sensors, 4), (Values{48.0, 52.0, 50.0, std::nullopt}));
    // Otherwise the "Te" runs without the "Tex" keys decide.
    EXPECT_EQ(DeviceSensorMap::efficiencyCores(sensors, 2), (Values{44.0, 46.0}));
    // When the count differs from the four Tex keys, the Te runs {00, 01} and {05} decide, giving
    // 44 and 46. A larger count still yields only one entry per run.
    EXPECT_EQ(DeviceSensorMap::efficiencyCores(sensors, 6), (Values{44.0, 46.0}));
    EXPECT_EQ(DeviceSensorMap::efficiencyCores(sensors, 0), Values{});
    EXPECT_EQ(DeviceSensorMap::efficiencyCores(sensors, -4), Values{});

    const auto noTex = SensorTableBuilder().family("Te", {{0, 40.0}}).build();
    // A count of zero gives no entries, even though it equals the zero Tex keys present.
    EXPECT_EQ(DeviceSensorMap::efficiencyCores(noTex, 0), Values{});
    EXPECT_EQ(DeviceSensorMap::efficiencyCores(noTex, 2), (Values{40.0}));
    EXPECT_EQ(DeviceSensorMap::efficiencyCores({}, 2), Values{});
}

// Each run becomes its hottest live value, and the runs are then split into contiguous buckets,
// each averaged. With 8 runs and 5 buckets, the listed ranges agree with boundaries at i × 8 / 5
// rounded down: 0, 1, 3, 4, 6, 8. So bucket two is (30 + 40) / 2 = 35, and bucket four is (60 +
// 70) / 2 = 65.
TEST(DeviceSensorMapCores, GpuRunsFoldIntoClusters) {
    // Eight runs (every other number), four "Tg" then four "TG": the "Tg" runs come first.
    const auto eightRuns = SensorTableBuilder()
                               .family("TG", {{0, 60.0}, {2, 70.0}, {4, 80.0}, {6, 90.0}})
                               .family("Tg", {{0, 20.0}, {2, 30.0}, {4, 40.0}, {6, 50.0}})
                               .build();
    // Ranges [0,1) [1,3) [3,4) [4,6) [6,8).
    EXPECT_EQ(DeviceSensorMap::gpuClusters(eightRuns, 5), (Values{20.0, 35.0, 50.0, 65.0, 85.0}));

    // An absent run drops out of its bucket's mean; a bucket with none present is absent.
    const auto withDeadRuns = SensorTableBuilder()
                                  .family("Tg", {{0, 10.0}, {2, 30.0}, {4, 40.0}, {6, 50.0}})
                                  .family("TG", {{0, kNaN}, {2, 12.0}, {4, 80.0}, {6, 90.0}})
                                  .build();
    // Bucket 0 holds only Tg00 at 10, which is below the floor. Bucket [4, 6) holds TG00 (NaN) and
    // TG02 (12), so neither bucket has a value. Bucket [1, 3) keeps 35 because both of its runs
    // are live.
    EXPECT_EQ(DeviceSensorMap::gpuClusters(withDeadRuns, 5),
              (Values{std::nullopt, 35.0, 50.0, std::nullopt, 85.0}));

    const auto threeRuns = SensorTableBuilder().family("Tg", {{0, 40.0}, {1, 44.0}, {3, 46.0}, {5, 48.0}}).build();
    // With fewer runs than the cluster count, each of the runs {00, 01}, {03} and {05} becomes one
    // cluster: 44, 46 and 48.
    EXPECT_EQ(DeviceSensorMap::gpuClusters(threeRuns, 5), (Values{44.0, 46.0, 48.0}));
    EXPECT_EQ(DeviceSensorMap::gpuClusters(threeRuns, 3), (Values{44.0, 46.0, 48.0}));
    EXPECT_EQ(DeviceSensorMap::gpuClusters(threeRuns, 2), (Values{44.0, 47.0}));  // [0,1) [1,3)
    EXPECT_EQ(DeviceSensorMap::gpuClusters(threeRuns, 0), Values{});
    EXPECT_EQ(DeviceSensorMap::gpuClusters(threeRuns, -1), Values{});  // caller error: no crash, no buckets
    EXPECT_EQ(DeviceSensorMap::gpuClusters({}, 5), Values{});
}

// ---------------------------------------------------------------------------
// Live floor and trusted maximum

TEST(SensorSelectionTest, LiveMeansFiniteAndStrictlyAboveTwelve) {
    EXPECT_EQ(SensorSelection::activeSiliconFloor, 12.0);
    const struct {
        double value;
        bool live;
    } cases[] = {
        {12.0, false}, {std::nextafter(12.0, 13.0), true}, {12.01, true}, {11.99, false}, {-40.0, false},
        {130.0, true}, {kNaN, false}, {kInf, false}, {-kInf, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SensorSelection::isLive(c.value), c.live) << c.value;
        // The same floor decides whether a single-key row has a value.
        const auto rows = DeviceSensorMap::fixedList(SensorTableBuilder().key("TB0T", c.value).build(), {});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].value.has_value(), c.live) << c.value;
    }
}

TEST(SensorSelectionTest, TrustedMaximumTakesNamedTemperatureSensorsOnly) {
    const struct {
        const char* label;
        std::vector<SMCSensor> sensors;
        std::optional<double> expected;
    } cases[] = {
        {"empty", {}, std::nullopt},
        {"unnamed hotter sensor is ignored",
         SensorTableBuilder().key("TC0P", 60.0).key("TW0P", 95.0).unnamed().build(), 60.0},
        {"no floor: a lone named 5 °C sensor counts", SensorTableBuilder().key("TA0P", 5.0).build(), 5.0},
        {"other classes are ignored",
         SensorTableBuilder().key("TC0P", 60.0).key("PSTR", 80.0).sensorClass(SensorClass::power).build(), 60.0},
        {"only unnamed sensors", SensorTableBuilder().key("TW0P", 50.0).unnamed().build(), std::nullopt},
        {"a NaN first does not poison the maximum",
         SensorTableBuilder().key("TC0P", kNaN).key("TC1P", 50.0).key("TC2P", 48.0).build(), 50.0},
        {"infinities are no reading",
         SensorTableBuilder().key("TC0P", kInf).key("TC1P", -kInf).key("TC2P", 48.0).build(), 48.0},
        {"only NaN", SensorTableBuilder().key("TC0P", kNaN).build(), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SensorSelection::trustedMaxTemperature(c.sensors), c.expected) << c.label;
        // The hottest source must equal the trusted maximum in every case. It takes only named
        // sensors of the temperature class with finite values, and applies no live floor.
        EXPECT_EQ(DeviceSensorMap::aggregate(ControlSource::hottest, c.sensors, {}), c.expected) << c.label;
    }
}

// ---------------------------------------------------------------------------
// Control sources

TEST(DeviceSensorMapAggregate, EachSourceOnASiliconMachine) {
    // cpuPerformance and cpuEfficiency take the hottest per-core value: 70 of 62, 70 and 64, and
    // 54 of 50 and 54. The averages are means of the present per-core or per-cluster values. TW0P
    // and Ts0S are unnamed, so hottest stops at Tp04's 70.
    const auto sensors = siliconMachine();
    const struct {
        ControlSource source;
        std::optional<double> expected;
    } cases[] = {
        {ControlSource::hottest, 70.0},          // Ts0S is unnamed
        {ControlSource::cpuAverage, 60.0},       // (62 + 70 + 64 + 50 + 54) / 5, not the generic TC0P
        {ControlSource::cpuPerformance, 70.0},
        {ControlSource::cpuEfficiency, 54.0},
        {ControlSource::gpuAverage, 49.0},       // clusters 47, 49, 51
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceSensorMap::aggregate(c.source, sensors, kSiliconCounts), c.expected)
            << c.source.rawValue();
    }
}

TEST(DeviceSensorMapAggregate, GenericFallbacksWithoutPerCoreKeys) {
    // Without Tp, Te or Tg keys, the CPU average falls back to the live TC keys: (58 + 62) / 2 =
    // 60. The GPU average uses the gpu-category key, giving 50. Performance and efficiency have no
    // fallback and give nullopt.
    const auto sensors = SensorTableBuilder()
                             .key("TC0P", 58.0)
                             .key("TC1P", 62.0)
                             .key("TC2P", 10.0)  // not live: left out of the mean
                             .key("TCGP", 50.0)
                             .category(SensorCategory::gpu)
                             .key("PC0C", 90.0)
                             .sensorClass(SensorClass::power)
                             .category(SensorCategory::cpu)  // not a temperature: ignored
                             .build();
    const Counts counts{4, 4};
    EXPECT_EQ(DeviceSensorMap::aggregate(ControlSource::cpuAverage, sensors, counts), 60.0);
    EXPECT_EQ(DeviceSensorMap::aggregate(ControlSource::cpuPerformance, sensors, counts), std::nullopt);
    EXPECT_EQ(DeviceSensorMap::aggregate(ControlSource::cpuEfficiency, sensors, counts), std::nullopt);
    EXPECT_EQ(DeviceSensorMap::aggregate(ControlSource::gpuAverage, sensors, counts), 50.0);
}

TEST(DeviceSensorMapAggregate, PerCoreListsWithoutLiveValuesGiveNoValueAndNoFallback) {
    // Tp gives two runs, {00} at 11 and {04} at NaN, so both performance entries exist but have no
    // value. Tg gives one run below the floor. Because per-core lists exist, the CPU and GPU
    // sources return nullopt instead of falling back to TC0P and TCGP. hottest still sees TC0P at
    // 58.
    const auto sensors = SensorTableBuilder()
                             .family("Tp", {{0, 11.0}, {4, kNaN}})
                             .family("Tg", {{0, 12.0}})
                             .key("TC0P", 58.0)
                             .key("TCGP", 50.0)
                             .category(SensorCategory::gpu)
                             .build();
    const Counts counts{2, 0};
    EXPECT_EQ(DeviceSensorMap::aggregate(ControlSource::cpuAverage, sensors, counts), std::nullopt);
    EXPECT_EQ(DeviceSensorMap::aggregate(ControlSource::cpuPerformance, sensors, counts), std::nullopt);
    EXPECT_EQ(DeviceSensorMap::aggregate(ControlSource::gpuAverage, sensors, counts), std::nullopt);
    EXPECT_EQ(DeviceSensorMap::aggregate(ControlSource::hottest, sensors, counts), 58.0);
}

TEST(DeviceSensorMapAggregate, EmptyOrAllNaNTablesGiveNoValueForAnySource) {
    // This family overload gives every listed number the same value, here NaN.
    const auto allNaN = SensorTableBuilder()
                            .family("Tp", {0, 1, 4}, kNaN)
                            .family("Te", {0, 1}, kNaN)
                            .family("Tg", {0, 2, 4, 6, 8, 10, 12}, kNaN)
                            .key("TC0P", kNaN)
                            .key("TPD0", kNaN)
                            .build();
    for (const ControlSource source : ControlSource::allCases()) {
        EXPECT_EQ(DeviceSensorMap::aggregate(source, {}, {4, 4}), std::nullopt) << source.rawValue();
        EXPECT_EQ(DeviceSensorMap::aggregate(source, allNaN, {2, 2}), std::nullopt) << source.rawValue();
    }
    for (const auto& row : DeviceSensorMap::fixedList(allNaN, {2, 2})) {
        EXPECT_EQ(row.value, std::nullopt) << row.id;
    }
}

// Summing two maximum doubles first would overflow to infinity. The expected mean equals huge,
// which shows the mean is not formed from such a plain sum.
TEST(DeviceSensorMapAggregate, HugeFiniteValuesKeepTheMeanFinite) {
    const double huge = std::numeric_limits<double>::max();
    const auto sensors = SensorTableBuilder().family("Tp", {0, 2}, huge).build();
    const auto mean = DeviceSensorMap::aggregate(ControlSource::cpuAverage, sensors, {2, 0});
    ASSERT_TRUE(mean.has_value());
    EXPECT_EQ(*mean, huge);
}

// ---------------------------------------------------------------------------
// The fixed device list

TEST(DeviceSensorMapFixedList, RowsIdsNamesAndSymbolsInOrder) {
    // This is the expected row order for siliconMachine. TW0P shows 40 although it is unnamed, and
    // TB1T at exactly 12.0 has no value. TC0P gives no row because per-core values exist. pwr.die
    // is (44 + 46) / 2 = 45, and Ts0S has no row at all.
    const struct {
        const char* id;
        const char* name;
        const char* symbol;
        std::optional<double> value;
    } expected[] = {
        {"TW0P", "Airport Proximity", "wifi", 40.0},
        {"TB0T", "Battery", "battery.100percent", 35.0},
        {"TB1T", "Battery Gas Gauge", "battery.100percent", std::nullopt},
        {"cpu.avg", "CPU Core Average", "cpu.fill", 60.0},
        {"eff.0", "CPU Efficiency Core 1", "cpu", 50.0},
        {"eff.1", "CPU Efficiency Core 2", "cpu", 54.0},
        {"perf.0", "CPU Performance Core 1", "cpu", 62.0},
        {"perf.1", "CPU Performance Core 2", "cpu", 70.0},
        {"perf.2", "CPU Performance Core 3", "cpu", 64.0},
        {"gpu.0", "GPU Cluster 1", "memorychip", 47.0},
        {"gpu.1", "GPU Cluster 2", "memorychip", 49.0},
        {"gpu.2", "GPU Cluster 3", "memorychip", 51.0},
        {"gpu.avg", "GPU Cluster Average", "memorychip", 49.0},
        {"pwr.die", "Power Manager Die Average", "bolt.fill", 45.0},
        {"TPSP", "Power Supply Proximity", "powerplug.fill", 38.0},
        {"TDeL", "Thunderbolt Left Proximity", "bolt.horizontal.fill", 36.0},
        {"TDeR", "Thunderbolt Right Proximity", "bolt.horizontal.fill", 37.0},
        {"TH0x", "SSD", "internaldrive.fill", 41.0},
    };
    const auto rows = DeviceSensorMap::fixedList(siliconMachine(), kSiliconCounts);
    // On a size mismatch, the failure message prints the ids that were actually built.
    ASSERT_EQ(rows.size(), std::size(expected)) << ::testing::PrintToString(idsOf(rows));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i], (DeviceSensorReading{expected[i].id, expected[i].name, expected[i].symbol,
                                                expected[i].value}))
            << "row " << i;
    }
}

TEST(DeviceSensorMapFixedList, GenericRowsOnlyWithoutPerCoreValues) {
    const auto generic = SensorTableBuilder()
                             .key("TC0P", 58.0)
                             .key("TC1P", 62.0)
                             .key("TCGP", 50.0)
                             .category(SensorCategory::gpu)
                             .build();
    // The generic CPU row averages the live TC keys, (58 + 62) / 2 = 60. The gpu-category key
    // gives the generic GPU row its 50.
    const auto rows = DeviceSensorMap::fixedList(generic, {4, 4});
    ASSERT_EQ(idsOf(rows), (std::vector<std::string>{"cpu.generic", "gpu.generic"}));
    EXPECT_EQ(rows[0], (DeviceSensorReading{"cpu.generic", "CPU", "cpu.fill", 60.0}));
    EXPECT_EQ(rows[1], (DeviceSensorReading{"gpu.generic", "GPU", "memorychip", 50.0}));

    // GPU clusters do not remove the generic GPU row; only per-core CPU values do.
    auto withClusters = generic;
    const auto tg = SensorTableBuilder().family("Tg", {{0, 47.0}}).build();
    withClusters.insert(withClusters.end(), tg.begin(), tg.end());
    // One Tg run adds gpu.0 and gpu.avg after the generic rows.
    EXPECT_EQ(idsOf(DeviceSensorMap::fixedList(withClusters, {4, 4})),
              (std::vector<std::string>{"cpu.generic", "gpu.generic", "gpu.0", "gpu.avg"}));

    auto withCores = withClusters;
    const auto tp = SensorTableBuilder().family("Tp", {{0, 66.0}}).build();
    withCores.insert(withCores.end(), tp.begin(), tp.end());
    // A Tp run replaces cpu.generic with cpu.avg and perf.0, and it also drops gpu.generic.
    EXPECT_EQ(idsOf(DeviceSensorMap::fixedList(withCores, {4, 4})),
              (std::vector<std::string>{"cpu.avg", "perf.0", "gpu.0", "gpu.avg"}));

    // Category sensors without a live value still give the row, without a value.
    const auto cold = SensorTableBuilder().key("TC0P", 8.0).build();
    EXPECT_EQ(DeviceSensorMap::fixedList(cold, {}),
              (std::vector<DeviceSensorReading>{{"cpu.generic", "CPU", "cpu.fill", std::nullopt}}));
}

TEST(DeviceSensorMapFixedList, PerformanceRowsFollowRunsAndCoreCount) {
    // The runs are {01, 02} and {05, 06, 07}. A count of 4 still yields only two performance rows,
    // because there is one row per run up to the count.
    const auto sensors = SensorTableBuilder().family("Tp", {1, 2, /* gap */ 5, 6, 7}, 55.0).build();
    EXPECT_EQ(idsOf(DeviceSensorMap::fixedList(sensors, {4, 0})),
              (std::vector<std::string>{"cpu.avg", "perf.0", "perf.1"}));
    EXPECT_EQ(idsOf(DeviceSensorMap::fixedList(sensors, {1, 0})),
              (std::vector<std::string>{"cpu.avg", "perf.0"}));
    // No core counts known: no per-core rows, and the "Tp" keys feed the generic CPU row.
    EXPECT_EQ(idsOf(DeviceSensorMap::fixedList(sensors, {0, 0})), (std::vector<std::string>{"cpu.generic"}));

    // Indexes are written in decimal without leading zeros; names count from 1.
    const auto twelve = SensorTableBuilder()
                            .family("Tp", {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}, 55.0)
                            .build();
    // Twelve separate runs plus the cpu.avg row make 13 rows, so rows[10] is perf.9.
    const auto rows = DeviceSensorMap::fixedList(twelve, {12, 0});
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[10].id, "perf.9");
    EXPECT_EQ(rows[11].id, "perf.10");
    EXPECT_EQ(rows[12].id, "perf.11");
    EXPECT_EQ(rows[12].name, "CPU Performance Core 12");
}

TEST(DeviceSensorMapFixedList, EfficiencyRowsComeBeforePerformanceRows) {
    const auto sensors = SensorTableBuilder()
                             .key("TexB", 52.0)
                             .key("TexA", 48.0)
                             .family("Tp", {{0, 70.0}})
                             .build();
    // Two Tex keys match the efficiency count of 2, so each becomes its own row in key order, TexA
    // before TexB, even though TexB is listed first.
    const auto rows = DeviceSensorMap::fixedList(sensors, {1, 2});
    ASSERT_EQ(idsOf(rows), (std::vector<std::string>{"cpu.avg", "eff.0", "eff.1", "perf.0"}));
    // EXPECT_EQ compares doubles exactly, so the summation order matters.
    EXPECT_EQ(rows[0].value, (70.0 + 48.0 + 52.0) / 3.0);  // performance first, then efficiency
    EXPECT_EQ(rows[1].value, 48.0);
    EXPECT_EQ(rows[2].value, 52.0);
}

TEST(DeviceSensorMapFixedList, SingleKeyRowsTakeTheFirstSensorOfAnyClass) {
    const auto duplicate = SensorTableBuilder().key("TB0T", 30.0).key("TB0T", 40.0).build();
    // The first sensor with the key wins, and later duplicates are ignored.
    EXPECT_EQ(DeviceSensorMap::fixedList(duplicate, {}),
              (std::vector<DeviceSensorReading>{{"TB0T", "Battery", "battery.100percent", 30.0}}));

    const auto firstIsDead = SensorTableBuilder().key("TB0T", kNaN).key("TB0T", 40.0).build();
    // The first sensor is used even when it has no live value; the test expects no fallback to the
    // second.
    EXPECT_EQ(DeviceSensorMap::fixedList(firstIsDead, {})[0].value, std::nullopt);

    const auto powerClass = SensorTableBuilder().key("TH0x", 41.0).sensorClass(SensorClass::power).build();
    EXPECT_EQ(idsOf(DeviceSensorMap::fixedList(powerClass, {})), (std::vector<std::string>{"TH0x"}));

    // An empty table gives no rows, even with core counts set.
    EXPECT_TRUE(DeviceSensorMap::fixedList({}, {4, 4}).empty());
}

TEST(DeviceSensorMapFixedList, PowerManagerDieAveragesEveryTPDKey) {
    const struct {
        const char* label;
        std::vector<SMCSensor> sensors;
        bool present;
        std::optional<double> value;
    } cases[] = {
        {"keys of any length and class",
         SensorTableBuilder().key("TPD0", 40.0).key("TPDXY", 50.0).sensorClass(SensorClass::voltage)
             .key("TPD", 10.0).build(),
         true, 45.0},
        {"none live", SensorTableBuilder().key("TPD0", 12.0).key("TPD1", kNaN).build(), true, std::nullopt},
        {"no TPD key", SensorTableBuilder().key("TPS0", 40.0).key("TpD0", 40.0).build(), false, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto rows = DeviceSensorMap::fixedList(c.sensors, {});
        const DeviceSensorReading* row = rowWithId(rows, "pwr.die");
        ASSERT_EQ(row != nullptr, c.present) << c.label;
        if (row) {
            EXPECT_EQ(row->value, c.value) << c.label;
        }
    }
}

TEST(DeviceSensorMapFixedList, GpuAverageRowUsesPresentClustersOnly) {
    // The runs {00}, {02} and {04} give the clusters 40, none (12 is not live) and 50.
    const auto sensors = SensorTableBuilder().family("Tg", {{0, 40.0}, {2, 12.0}, {4, 50.0}}).build();
    const auto rows = DeviceSensorMap::fixedList(sensors, {});
    // Without per-core CPU values the generic GPU row stays beside the clusters.
    ASSERT_EQ(idsOf(rows), (std::vector<std::string>{"gpu.generic", "gpu.0", "gpu.1", "gpu.2", "gpu.avg"}));
    EXPECT_EQ(rows[2].value, std::nullopt);
    // gpu.avg is the mean of the present clusters only: (40 + 50) / 2 = 45.
    EXPECT_EQ(rows[4].value, 45.0);
}

}  // namespace
}  // namespace brevanto
