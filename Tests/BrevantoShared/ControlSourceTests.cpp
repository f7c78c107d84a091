/*
 * Checks the five ControlSource cases: their order in allCases, their raw strings and display
 * names, and that fromRaw and the JSON coding map each raw string back to its case while refusing
 * anything else.
 */
#include <gtest/gtest.h>

#include "BrevantoShared/ControlSource.h"

namespace brevanto {
namespace {

TEST(ControlSourceTests, RawValuesDisplayNamesAndOrder) {
    const std::pair<const char*, const char*> expected[] = {
        {"hottest", "Hottest Sensor"},         {"cpuAverage", "CPU Core Average"},
        {"cpuPerformance", "CPU Performance"}, {"cpuEfficiency", "CPU Efficiency"},
        {"gpuAverage", "GPU Average"},
    };
    const auto& all = ControlSource::allCases();
    ASSERT_EQ(all.size(), std::size(expected));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].rawValue(), expected[i].first);
        EXPECT_EQ(all[i].displayName(), expected[i].second);
        EXPECT_EQ(ControlSource::fromRaw(expected[i].first), all[i]);
        EXPECT_EQ(toJson(all[i]), Json(expected[i].first));
        EXPECT_EQ(ControlSource::fromJson(toJson(all[i])), all[i]);
    }
}

// Matching is exact: a prefix or a different letter case is refused, and fromJson throws
// DecodingError for an unknown string, a number or null.
TEST(ControlSourceTests, UnknownValuesAreRefused) {
    EXPECT_FALSE(ControlSource::fromRaw("hot"));
    EXPECT_FALSE(ControlSource::fromRaw("Hottest"));
    EXPECT_THROW(ControlSource::fromJson(Json("gpu")), DecodingError);
    EXPECT_THROW(ControlSource::fromJson(Json(0)), DecodingError);
    EXPECT_THROW(ControlSource::fromJson(Json()), DecodingError);
}

}  // namespace
}  // namespace brevanto
