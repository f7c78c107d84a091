// The readout types: the two settings enumerations and the label model.
#include "BrevantoApp/Engine/EngineReadouts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brevanto {
namespace {

// Walks allCases() in order against the table, so the rows must follow the declared case order. A
// case added without a row fails the size assertion before any field is compared. Every case must
// also come back unchanged through fromRaw and through a toJson/fromJson round trip.
TEST(MenuBarReadoutTest, CasesRawValuesAndFlags) {
    struct Row {
        const char* raw;
        const char* name;
        bool temperature;
        bool fan;
    };
    // The two flags are independent. "both" sets both, and hottestSensor shows a temperature
    // without a fan speed, so the flags cannot be inferred from the names.
    const std::vector<Row> rows{{"none", "Off", false, false},
                                {"controlTemperature", "Temperature", true, false},
                                {"hottestFan", "Fan speed", false, true},
                                {"both", "Temperature & fan speed", true, true},
                                {"hottestSensor", "Hottest Sensor", true, false}};
    ASSERT_EQ(MenuBarReadout::allCases().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MenuBarReadout readout = MenuBarReadout::allCases()[i];
        // Tags each failure with the raw value, so a mismatch in the loop points at its row.
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(readout.rawValue(), rows[i].raw);
        EXPECT_EQ(readout.displayName(), rows[i].name);
        EXPECT_EQ(readout.showsTemperature(), rows[i].temperature);
        EXPECT_EQ(readout.showsFanSpeed(), rows[i].fan);
        EXPECT_EQ(MenuBarReadout::fromRaw(rows[i].raw), readout);
        EXPECT_EQ(MenuBarReadout::fromJson(toJson(readout)), readout);
    }
}

TEST(MenuBarTempSourceTest, CasesRawValuesAndAggregates) {
    struct Row {
        const char* raw;
        const char* name;
        std::optional<ControlSource> aggregate;
    };
    // Only "control" has no aggregate source. Each of the other five maps to the ControlSource
    // case of the same spelling.
    const std::vector<Row> rows{{"control", "Control temperature", std::nullopt},
                                {"hottest", "Hottest Sensor", ControlSource::hottest},
                                {"cpuAverage", "CPU Core Average", ControlSource::cpuAverage},
                                {"cpuPerformance", "CPU Performance", ControlSource::cpuPerformance},
                                {"cpuEfficiency", "CPU Efficiency", ControlSource::cpuEfficiency},
                                {"gpuAverage", "GPU Average", ControlSource::gpuAverage}};
    ASSERT_EQ(MenuBarTempSource::allCases().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MenuBarTempSource source = MenuBarTempSource::allCases()[i];
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(source.rawValue(), rows[i].raw);
        EXPECT_EQ(source.displayName(), rows[i].name);
        EXPECT_EQ(source.aggregateSource(), rows[i].aggregate);
        EXPECT_EQ(MenuBarTempSource::fromRaw(rows[i].raw), source);
        EXPECT_EQ(MenuBarTempSource::fromJson(toJson(source)), source);
    }
}

// Raw lookup is expected to be an exact, case-sensitive match. A different case, a trailing space
// or a display name ("off" is not "none") names no case. Through JSON, unknown text or a
// non-string value throws DecodingError instead of returning empty.
TEST(ReadoutRawValueTest, OnlyAnExactMatchNamesACase) {
    for (const char* raw : {"Both", "HOTTESTFAN", "both ", "", "off"}) {
        EXPECT_FALSE(MenuBarReadout::fromRaw(raw)) << raw;
    }
    for (const char* raw : {"Control", "GPUAverage", "cpuaverage", ""}) {
        EXPECT_FALSE(MenuBarTempSource::fromRaw(raw)) << raw;
    }
    EXPECT_THROW(MenuBarReadout::fromJson(Json("Both")), DecodingError);
    EXPECT_THROW(MenuBarTempSource::fromJson(Json(1)), DecodingError);
}

// subscribe delivers the current state at once, a default MenuBarLabelState here. After that,
// update publishes only when the new state differs from the stored one, which gives three
// deliveries in all.
TEST(MenuBarLabelModelTest, SubscriberGetsTheCurrentStateThenEachChange) {
    MenuBarLabelModel model;
    QObject context;
    std::vector<MenuBarLabelState> received;
    model.subscribe(&context, [&](const MenuBarLabelState& state) { received.push_back(state); });
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], MenuBarLabelState{});

    MenuBarLabelState hot;
    hot.readout = MenuBarReadout::both;
    hot.temperatureText = "71°C";
    model.update(hot);
    model.update(hot);  // the same state publishes nothing
    MenuBarLabelState still = hot;
    // A change to the animated flag alone still counts as a different state and is published.
    still.animated = false;
    model.update(still);

    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1], hot);
    EXPECT_EQ(received[2], still);
    EXPECT_EQ(model.state(), still);
}

}  // namespace
}  // namespace brevanto
