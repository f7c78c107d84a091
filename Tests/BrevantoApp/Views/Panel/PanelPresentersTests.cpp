// What each part of the panel shows for a state, as tables: the hero's
// figure, caption and spoken values; the mode tabs; a custom mode's row; the
// turbo group with its countdown; the speed readout.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "BrevantoApp/Views/Panel/PanelCustomModeRows.h"
#include "BrevantoApp/Views/Panel/PanelHeroSection.h"
#include "BrevantoApp/Views/Panel/PanelModeTabs.h"
#include "BrevantoApp/Views/Panel/PanelSpeedSection.h"
#include "BrevantoApp/Views/Panel/PanelTurboSection.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;

// Builds a status for one fan whose reading is current, placed in both the second and fifth
// fields, with the other fields the same for every fan, so the cases differ only in id and speed.
FanStatus statusOf(int id, double current) { return FanStatus{id, current, 1200, 6000, current, false}; }

TEST(PanelHeroPresenter, FigureCaptionAndSpokenValues) {
    // Fan speeds are rounded to the nearest RPM here (2411.5 becomes 2412), and a NaN speed is
    // spoken as "--" rather than dropped, so the third fan still gets its place in the list.
    const std::vector<FanStatus> two{statusOf(0, 2400), statusOf(1, 2411.5)};
    const std::vector<FanStatus> three{statusOf(0, 1000), statusOf(1, 2000), statusOf(2, std::nan(""))};
    struct Case {
        double celsius;
        bool fahrenheit;
        bool precise;
        std::span<const FanStatus> fans;
        const char* number;
        const char* unit;
        const char* spoken;
        const char* meters;
    };
    // Two fans are named Left and Right, three or more are numbered. Not precise in Fahrenheit
    // gives a whole figure: 72.6 °C is 162.68 °F, shown as "163". Zero, negative and NaN readings
    // all become "--" with "no reading" spoken.
    const Case cases[] = {
        {72.5, false, true, two, "72.5", "°C", "72.5 degrees Celsius, Hottest · Balanced curve",
         "Left Fan 2400 RPM, Right Fan 2412 RPM"},
        {72.6, true, false, three, "163", "°F", "163 degrees Fahrenheit, Hottest · Balanced curve",
         "Fan 1 1000 RPM, Fan 2 2000 RPM, Fan 3 -- RPM"},
        {0, false, true, {}, "--", "°C", "no reading, Hottest · Balanced curve", ""},
        {-3, false, true, {}, "--", "°C", "no reading, Hottest · Balanced curve", ""},
        {std::nan(""), false, true, {}, "--", "°C", "no reading, Hottest · Balanced curve", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spoken);
        PanelHeroSection::Input in;
        in.displayedTemperature = c.celsius;
        // Held at 72.5 while the expected figures follow displayedTemperature, so the cases check
        // that the shown number comes from that field.
        in.heroDisplayTemperature = 72.5;
        in.fahrenheit = c.fahrenheit;
        in.precise = c.precise;
        in.sourceLabel = "Hottest";
        in.drivingStatus = "Balanced curve";
        in.sortedFans = c.fans;
        const PanelHeroSection::Presentation p = PanelHeroSection::present(in);
        EXPECT_EQ(p.number, QString::fromUtf8(c.number));
        EXPECT_EQ(p.unit, QString::fromUtf8(c.unit));
        EXPECT_EQ(p.caption, QStringLiteral("Hottest \u00B7 Balanced curve"));
        EXPECT_EQ(p.temperatureAccessibilityValue, QString::fromUtf8(c.spoken));
        // A Celsius value is kept exactly when a figure is shown.
        EXPECT_EQ(p.celsius.has_value(), std::string(c.number) != "--");
        EXPECT_EQ(p.showsMeters, !c.fans.empty());
        EXPECT_EQ(p.metersAccessibilityValue, QString::fromUtf8(c.meters));
    }
    // One fan is named just "Fan", with no side or number. Every other input keeps its default,
    // and 1500.5 still rounds up to 1501.
    const std::vector<FanStatus> one{statusOf(3, 1500.5)};
    PanelHeroSection::Input single;
    single.sortedFans = one;
    EXPECT_EQ(PanelHeroSection::present(single).metersAccessibilityValue, "Fan 1501 RPM");
}

TEST(PanelModeTabsPresenter, TitlesSymbolsHintsAndTheActiveTab) {
    // With no preset, all three tabs keep their titles, symbols and hints but none is active, and
    // each speaks "Off".
    const auto none = PanelModeTabs::present(std::nullopt);
    const char* titles[] = {"Quiet", "Balanced", "Max"};
    const char* symbols[] = {"moon.fill", "wind", "flame.fill"};
    const char* hints[] = {"Capped", "Curve", "100%"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(none[i].title, titles[i]);
        EXPECT_EQ(none[i].symbol, symbols[i]);
        EXPECT_EQ(none[i].hint, hints[i]);
        EXPECT_FALSE(none[i].active);
        EXPECT_EQ(none[i].accessibleValue, "Off");
    }
    // The auto_ preset lights the middle, Balanced tab alone.
    const auto balanced = PanelModeTabs::present(FanPreset::auto_);
    EXPECT_FALSE(balanced[0].active);
    EXPECT_TRUE(balanced[1].active);
    EXPECT_EQ(balanced[1].accessibleValue, "On");
    EXPECT_FALSE(balanced[2].active);
}

TEST(PanelCustomModeRowPresenter, TemperatureSpeedAndSpokenHint) {
    // The markup in this name and the path in the next mode's symbol must come back unchanged,
    // checking that present passes them through as plain strings.
    const CustomMode floor(Uuid::random(), "Gaming <b>night</b>", "gamecontroller.fill", ModeSpeed::floor(0.25),
                           ModeSensor::source(ControlSource::hottest));
    const CustomMode fixed(Uuid::random(), "Render", "../../etc/passwd", ModeSpeed::fixed(0.7),
                           ModeSensor::source(ControlSource::hottest));
    const CustomMode eighth(Uuid::random(), "Night", "moon.fill", ModeSpeed::floor(0.125),
                            ModeSensor::source(ControlSource::hottest));
    struct Case {
        const CustomMode& mode;
        std::optional<double> celsius;
        bool fahrenheit;
        bool active;
        const char* temperature;
        bool thermal;
        const char* percent;
        const char* hint;
    };
    // 0.125 shows as "13%", so 12.5 rounds up. Missing and NaN readings both show "—". The thermal
    // value appears from 72.0 °C upward: 72.0 has it and 71.9 does not.
    const Case cases[] = {
        {floor, 48.5, false, false, "48.5°C", false, "25%", "Minimum 25 percent, 48.5°C"},
        {fixed, std::nullopt, false, true, "—", false, "70%", "Fixed 70 percent, —"},
        {fixed, std::nan(""), false, false, "—", false, "70%", "Fixed 70 percent, —"},
        {eighth, 72.0, false, false, "72.0°C", true, "13%", "Minimum 13 percent, 72.0°C"},
        {eighth, 71.9, false, false, "71.9°C", false, "13%", "Minimum 13 percent, 71.9°C"},
        // The threshold is in °C whatever unit is shown: 160 °F is 71.1 °C.
        {eighth, (160.0 - 32) * 5 / 9, true, false, "160.0°F", false, "13%", "Minimum 13 percent, 160.0°F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        // Only active cases mark this mode's own id as the active one, so inactive rows see no
        // active id at all.
        const std::optional<Uuid> activeID = c.active ? std::optional<Uuid>(c.mode.id()) : std::nullopt;
        const auto s = PanelCustomModeRow::present(c.mode, c.celsius, activeID, c.fahrenheit, true);
        EXPECT_EQ(s.id, c.mode.id());
        EXPECT_EQ(s.name, QString::fromStdString(c.mode.name)) << "names are plain text";
        EXPECT_EQ(s.symbol, c.mode.symbolName) << "drawn through the symbol table only";
        EXPECT_EQ(s.temperatureText, QString::fromUtf8(c.temperature));
        EXPECT_EQ(s.thermalCelsius.has_value(), c.thermal);
        EXPECT_EQ(s.percentText, c.percent);
        EXPECT_EQ(s.active, c.active);
        EXPECT_EQ(s.accessibleValue, c.active ? "On" : "Off");
        EXPECT_EQ(s.accessibleHint, QString::fromUtf8(c.hint));
    }
}

TEST(PanelTurboPresenter, TrailingTextGlyphAndCountdown) {
    // A fixed instant keeps every countdown exact and free of the test's running time.
    const WallTime now{std::chrono::seconds(1'800'000'000)};
    struct Case {
        const char* what;
        PanelTurboSection::Input in;
        const char* trailing;
        bool primary;
        double spin;
        bool cooling;
    };
    // The countdown rounds up to whole seconds: 300 s less 1 ms still reads 5:00, 500 ms reads
    // 0:01, and a past end reads 0:00. Past an hour, hours are shown: 3723 s is 1:02:03. Unlike
    // the hero, the turbo speed drops its fraction, so 5779.8 reads 5779. The last input maps to
    // glyph spin as 0.5 to 5 and 1.0 to 10, while the idle 0.2 and the cooling 0.0 cases both give
    // 3.
    const Case cases[] = {
        {"idle", {false, std::nullopt, now, 2000.0, 0.2}, "Max cooling", false, 3, false},
        {"turbo: the fastest fan, fraction dropped", {true, std::nullopt, now, 5779.8, 0.5}, "5779 RPM", true, 5, false},
        {"turbo with an unreadable speed", {true, std::nullopt, now, std::nan(""), 1.0}, "-- RPM", true, 10, false},
        {"a five-minute cooldown as it starts", {true, now + 300s, now, 5000.0, 0.0}, "Cooling · 5:00", true, 3, true},
        {"a moment later", {true, now + 300s - 1ms, now, 5000.0, 0.0}, "Cooling · 5:00", true, 3, true},
        {"one second in", {true, now + 299s, now, 5000.0, 0.0}, "Cooling · 4:59", true, 3, true},
        {"the last second", {true, now + 500ms, now, 5000.0, 0.0}, "Cooling · 0:01", true, 3, true},
        {"past its end", {true, now - 2s, now, 5000.0, 0.0}, "Cooling · 0:00", true, 3, true},
        {"a long one", {true, now + 3723s, now, 5000.0, 0.0}, "Cooling · 1:02:03", true, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = PanelTurboSection::present(c.in);
        EXPECT_EQ(p.trailingText, QString::fromUtf8(c.trailing));
        EXPECT_EQ(p.trailingPrimary, c.primary);
        // The glyph and the turbo value follow the engaged flag alone, and the cooldown value and
        // tooltip follow only whether a cooldown runs.
        EXPECT_EQ(p.showsGlyph, c.in.turboEngaged);
        EXPECT_DOUBLE_EQ(p.glyphVelocity, c.spin);
        EXPECT_EQ(p.coolingDown, c.cooling);
        EXPECT_EQ(p.turboValue, c.in.turboEngaged ? "On" : "Off");
        EXPECT_EQ(p.cooldownValue, c.cooling ? "On" : "Off");
        EXPECT_EQ(p.cooldownToolTip, c.cooling ? "Cancel cooldown" : "Start a timed cooldown");
    }
}

TEST(PanelSpeedPresenter, ReadoutAndHint) {
    // Fractions map across these bounds: 1200 + 0.25 × 4800 = 2400 RPM, and 1200 + 0.375 × 4800 =
    // 3000 RPM.
    const MenuBarPanelLogic::FanBounds b{1200, 6000};
    // With neither dragging nor locked, the readout is a prompt instead of a speed.
    const auto idle = PanelSpeedSection::present(false, false, 0.25, b);
    EXPECT_EQ(idle.readout, "Drag to take over at a fixed speed");
    EXPECT_EQ(idle.accessibleHint, "Dragging takes over at a fixed fan speed");
    EXPECT_EQ(idle.trailingSymbol, "gauge.with.needle");
    const auto dragging = PanelSpeedSection::present(true, false, 0.25, b);
    EXPECT_EQ(dragging.readout, "2400 RPM");
    EXPECT_EQ(dragging.accessibleHint, "Dragging takes over at a fixed fan speed");
    // When locked, the readout shows the fixed speed and the hint is emptied.
    const auto locked = PanelSpeedSection::present(false, true, 0.375, b);
    EXPECT_EQ(locked.readout, "3000 RPM");
    EXPECT_EQ(locked.accessibleHint, "") << "no hint under manual control";
}

}  // namespace
}  // namespace brevanto
