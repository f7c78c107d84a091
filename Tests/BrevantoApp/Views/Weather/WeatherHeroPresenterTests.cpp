// What the weather card shows, as a table: the stored page and its toggle,
// the forecast page's texts (figure, unit, strip and spoken labels in the
// display unit), the glow, the radar's flow tier, period and spoken label,
// and the streamlines' geometry.
#include "BrevantoApp/Views/Weather/WeatherHeroPresenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "BrevantoApp/Engine/ThermalAlmanac.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Views/Weather/StreamlineShape.h"
#include "Platform/Foundation/Format.h"

namespace brevanto {
namespace {

using P = WeatherHeroPresenter;
// A missing reading: the cases below expect "--" wherever it appears.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// As the engine writes it: rising 1 °C a minute towards 10 °C more.
WeatherSnapshot snapshot(WeatherCondition condition, double celsius, std::vector<WeatherSnapshot::HourlyEntry> hourly = {},
                         std::optional<WeatherSnapshot::Outlook> outlook = std::nullopt) {
    WeatherSnapshot s;
    s.condition = condition;
    s.temperature = celsius;
    // The texts use a trend of 1.0 and a projection 10 above, so 71.9 yields "trending +1.0°/min"
    // and 40 yields a heat front at 50 °C.
    s.forecastLine = WeatherCopy::forecastLine(condition, celsius, 1.0, celsius + 10);
    s.forecastFigure = WeatherCopy::forecastFigure(condition, celsius, 1.0, celsius + 10);
    // The outlook line is written only when an outlook is given; otherwise it stays unset.
    if (outlook) s.outlookLine = ThermalAlmanac::outlookLine(outlook->hour, outlook->typicalPeak);
    s.outlook = outlook;
    s.hourly = std::move(hourly);
    return s;
}

TEST(WeatherPageChoice, OnlyRadarShowsTheRadarAndTheToggleWritesTheOtherPage) {
    EXPECT_EQ(P::page(std::string("radar")), WeatherPage::radar);
    // Matching is exact: "Radar" with a capital, an empty string and no stored value all give the
    // forecast page.
    for (const auto& other : {std::optional<std::string>("forecast"), std::optional<std::string>("Radar"),
                              std::optional<std::string>(""), std::optional<std::string>()}) {
        EXPECT_EQ(P::page(other), WeatherPage::forecast) << other.value_or("(none)");
    }
    // The last field names the other page in the form page() reads back, so each toggle leads to
    // the page it is not on.
    EXPECT_EQ(P::toggle(WeatherPage::forecast),
              (P::Toggle{"wind", "Radar", "Show airflow radar", "radar"}));
    EXPECT_EQ(P::toggle(WeatherPage::radar),
              (P::Toggle{"cloud.sun.fill", "Forecast", "Show weather forecast", "forecast"}));
}

TEST(WeatherForecastTexts, FigureUnitOpacityAndSpokenLabelInTheDisplayUnit) {
    struct Case {
        const char* name;
        WeatherSnapshot snap;
        bool fahrenheit, precise;
        QString figure, unit;
        bool hot;
        double opacity;
        QString label;
    };
    // The placeholder reads Clear at 0 °C, dimmed to 0.45, with a dash where the forecast text
    // would be.
    const WeatherSnapshot placeholder = WeatherSnapshot::placeholder();
    // Hot begins at 72 °C inclusive: 72 is hot and 71.9 is not, though 71.9 is spoken as 72. At 40
    // °C the heat front projects 50 °C, which is 122 °F. At 72.5 °C the figure is 162.5 °F, and it
    // is still hot because hotness is judged in Celsius.
    const Case cases[] = {
        {"placeholder", placeholder, false, true, "0.0", "\u00B0C", false, 0.45,
         "Weather: Clear. 0 degrees Celsius. \u2014"},
        {"placeholder, whole degrees", placeholder, false, false, "0", "\u00B0C", false, 0.45,
         "Weather: Clear. 0 degrees Celsius. \u2014"},
        {"placeholder in Fahrenheit", placeholder, true, true, "32.0", "\u00B0F", false, 0.45,
         "Weather: Clear. 32 degrees Fahrenheit. \u2014"},
        {"72 is hot", snapshot(WeatherCondition::storm, 72), false, true, "72.0", "\u00B0C", true, 1,
         "Weather: Storm. 72 degrees Celsius. Storm: fans answering, 72\u00B0 holding"},
        {"71.9 is not", snapshot(WeatherCondition::building, 71.9), false, true, "71.9", "\u00B0C", false, 1,
         "Weather: Building. 72 degrees Celsius. Warming: trending +1.0\u00B0/min"},
        {"40 in Fahrenheit", snapshot(WeatherCondition::heatFront, 40), true, true, "104.0", "\u00B0F", false, 1,
         "Weather: Heat Front. 104 degrees Fahrenheit. Heat front: likely 122\u00B0F within 30 min"},
        // The figure rounds as printf does (162.5 gives 162); spoken degrees round halves away from zero.
        {"hot is judged in Celsius", snapshot(WeatherCondition::storm, 72.5), true, false, "162", "\u00B0F", true, 1,
         "Weather: Storm. 163 degrees Fahrenheit. Storm: fans answering, 163\u00B0F holding"},
        {"no value", snapshot(WeatherCondition::cooldown, kNaN), false, true, "--", "\u00B0C", false, 1,
         "Weather: Cooldown. -- degrees Celsius. Cooling: clearing shortly"},
    };
    for (const Case& c : cases) {
        // The last argument stays on here; turning it off stops breathes, as the strip test shows.
        const auto f = P::forecast(c.snap, c.fahrenheit, c.precise, true);
        EXPECT_EQ(f.figure, c.figure) << c.name;
        EXPECT_EQ(f.unit, c.unit) << c.name;
        EXPECT_EQ(f.hot, c.hot) << c.name;
        // Exact comparison holds because the opacities are fixed constants, not computed values.
        EXPECT_EQ(f.opacity, c.opacity) << c.name;
        EXPECT_EQ(f.accessibilityLabel, c.label) << c.name;
        // The condition symbol passes straight through from the snapshot's condition.
        EXPECT_EQ(f.conditionSymbol, c.snap.condition.symbolName()) << c.name;
    }
    const auto placeholderPage = P::forecast(placeholder, false, true, true);
    EXPECT_TRUE(placeholderPage.strip.empty());
    EXPECT_TRUE(placeholderPage.stripAccessibilityLabel.isEmpty());
    EXPECT_FALSE(placeholderPage.outlookLine.has_value());
    EXPECT_EQ(placeholderPage.conditionSymbol, "sun.max.fill");
    EXPECT_FALSE(placeholderPage.breathes);  // a clear sky never breathes
}

TEST(WeatherForecastTexts, TheStripFollowsTheDisplayUnitInWholeDegrees) {
    struct Case {
        double celsius;
        QString shownC, shownF;
    };
    // Halves round away from zero: 35.5 gives 36 and -0.5 gives -1. A missing value gives "--"
    // with no degree sign.
    const Case cases[] = {
        {35.5, "36\u00B0", "96\u00B0"},   // 95.9 °F
        {-0.5, "-1\u00B0", "31\u00B0"},   // 31.1 °F
        {34.4, "34\u00B0", "94\u00B0"},   // 93.92 °F
        {0, "0\u00B0", "32\u00B0"},
        {kNaN, "--", "--"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(P::stripTemperature(c.celsius, false), c.shownC) << c.celsius;
        EXPECT_EQ(P::stripTemperature(c.celsius, true), c.shownF) << c.celsius;
    }

    // Each entry has an id, a label, a Celsius value and whether it is a forecast.
    const std::vector<WeatherSnapshot::HourlyEntry> hours = {
        {1, "1p", 34.2, false}, {2, "now", 36, false}, {3, "4p", 37.5, true}};
    // The "now" entry is spoken without "at", and forecast entries are prefixed "forecast". 37.5
    // °C gives 38 °C, and 99.5 °F gives 100 °F.
    EXPECT_EQ(P::stripAccessibilityLabel(hours, false), "34\u00B0C at 1p, 36\u00B0C now, forecast 38\u00B0C at 4p");
    EXPECT_EQ(P::stripAccessibilityLabel(hours, true), "94\u00B0F at 1p, 97\u00B0F now, forecast 100\u00B0F at 4p");
    // With no hours, the label is empty.
    EXPECT_EQ(P::stripAccessibilityLabel({}, true), "");

    // Outlook hour 15 is spoken as "3p", and its typical peak of 80 °C is 176 °F.
    const auto f = P::forecast(snapshot(WeatherCondition::storm, 40, hours, WeatherSnapshot::Outlook{15, 80}), true,
                               true, true);
    ASSERT_EQ(f.strip.size(), 3u);
    // The column's text is in Fahrenheit, but its colour comes from the Celsius value 37.5, so the
    // colour does not change with the display unit.
    EXPECT_EQ(f.strip[2], (P::HourColumn{3, "4p", "100\u00B0", Theme::thermalColor(37.5), true}));
    EXPECT_EQ(f.outlookLine, QString::fromUtf8("Builds usually arrive around 3p, typical peak 176\u00B0F"));
    EXPECT_TRUE(f.breathes);
    // The storm breathes only while the last argument is on.
    EXPECT_FALSE(P::forecast(snapshot(WeatherCondition::storm, 40), true, true, false).breathes);
}

// With Fahrenheit on, every figure the card writes is its Celsius source
// converted, then rounded once as shown: never a figure the engine rounded in
// Celsius converted after (a tenth of a degree Celsius is 0.18 °F, a whole
// one 1.8 °F), and a rate converted as the difference it is (+5 °C a minute
// is +9 °F, not +41 °F). Each source lies where rounding first lands on the
// other side of a half. In Celsius the card shows the engine's figures.
TEST(WeatherForecastTexts, InFahrenheitEachFigureIsItsCelsiusSourceConvertedThenRoundedOnce) {
    // The snapshot as the engine writes it at `celsius`, trending `trend` a
    // minute towards `projected`: its figures rounded, their sources kept.
    const auto engineWrites = [](WeatherCondition condition, double celsius, double trend, double projected,
                                 std::vector<WeatherSnapshot::HourlyEntry> hourly = {},
                                 std::optional<WeatherSnapshot::Outlook> outlook = std::nullopt) {
        WeatherSnapshot s;
        s.condition = condition;
        // The rounded fields are what the Celsius card shows; the unrounded source is kept so that
        // Fahrenheit can convert it before rounding.
        s.temperature = Format::roundHalfAwayFromZero(celsius, 1);
        s.unroundedTemperature = celsius;
        s.trendPerMinute = Format::roundHalfAwayFromZero(trend, 1);
        s.projected30Min = Format::roundHalfAwayFromZero(projected, 0);
        // The texts are built from the unrounded values, as the engine builds them.
        s.forecastLine = WeatherCopy::forecastLine(condition, celsius, trend, projected);
        s.forecastFigure = WeatherCopy::forecastFigure(condition, celsius, trend, projected);
        if (outlook) s.outlookLine = ThermalAlmanac::outlookLine(outlook->hour, outlook->typicalPeak);
        s.outlook = outlook;
        s.hourly = std::move(hourly);
        return s;
    };
    using Field = std::function<QString(const P::Forecast&)>;
    const Field figure = [](const P::Forecast& f) { return f.figure; };
    const Field line = [](const P::Forecast& f) { return f.forecastLine; };
    const Field spoken = [](const P::Forecast& f) { return f.accessibilityLabel; };
    const Field outlook = [](const P::Forecast& f) { return f.outlookLine.value_or("(none)"); };
    // Only the first strip column is read, so each strip case carries a single hour.
    const Field column = [](const P::Forecast& f) { return f.strip.empty() ? "(none)" : f.strip.front().temperature; };
    const Field spokenStrip = [](const P::Forecast& f) { return f.stripAccessibilityLabel; };
    // The hour is rounded to `digits` as the engine records it, and its raw value is kept as the
    // source. The past-hour case uses the form without a source, so its recorded 61.5 is converted
    // as it is.
    const auto hour = [](int id, const char* label, double celsius, int digits, bool forecast) {
        return WeatherSnapshot::HourlyEntry{id, label, Format::roundHalfAwayFromZero(celsius, digits), forecast, celsius};
    };
    struct Case {
        const char* name;
        WeatherSnapshot snapshot;
        bool precise;
        Field field;
        QString celsius, fahrenheit;
    };
    // The Celsius column expects the engine's own rounded figures. The Fahrenheit column expects
    // each source converted and then rounded once.
    const Case cases[] = {
        // 83.44 °C is 182.19 °F; 83.4 would give 182.12.
        {"the figure to a tenth", engineWrites(WeatherCondition::clear, 83.44, 0, 83), true, figure, "83.4", "182.2"},
        // 83.63 °C is 182.53 °F; 83.6 would give 182.48.
        {"the whole figure", engineWrites(WeatherCondition::clear, 83.63, 0, 83), false, figure, "84", "183"},
        {"the spoken figure", engineWrites(WeatherCondition::clear, 83.63, 0, 83), true, spoken,
         "Weather: Clear. 84 degrees Celsius. Clear \u00B7 steady",
         "Weather: Clear. 183 degrees Fahrenheit. Clear \u00B7 steady"},
        // 84.74 °C is 184.53 °F; 84.7 would give 184.46.
        {"the heat front", engineWrites(WeatherCondition::heatFront, 80, 1.6, 84.74), true, line,
         "Heat front: likely 85\u00B0 within 30 min", "Heat front: likely 185\u00B0F within 30 min"},
        // 90.26 °C is 194.47 °F; 90.3 would give 194.54.
        {"the storm", engineWrites(WeatherCondition::storm, 90.26, 0, 90), true, line,
         "Storm: fans answering, 90\u00B0 holding", "Storm: fans answering, 194\u00B0F holding"},
        // 2.4749 °C a minute is 4.455 °F; 2.47 would give 4.446.
        {"a warming rate", engineWrites(WeatherCondition::building, 60, 2.4749, 70), true, line,
         "Warming: trending +2.5\u00B0/min", "Warming: trending +4.5\u00B0F/min"},
        {"a rise of 5 degrees a minute", engineWrites(WeatherCondition::building, 60, 5, 72), true, line,
         "Warming: trending +5.0\u00B0/min", "Warming: trending +9.0\u00B0F/min"},
        // 78.8 °C is 173.84 °F.
        {"the outlook", engineWrites(WeatherCondition::clear, 60, 0, 60, {}, WeatherSnapshot::Outlook{16, 78.8}), true,
         outlook, "Builds usually arrive around 4p, typical peak 79\u00B0",
         "Builds usually arrive around 4p, typical peak 174\u00B0F"},
        // The strip: now to a tenth (83.63 °C, 182.53 °F), the next hour in
        // whole degrees (84.4 °C is 183.92 °F; 84 would give 183.2), an
        // hour's typical value to a tenth (71.946 °C is 161.50 °F; 71.9 would
        // give 161.42), a past hour's peak as recorded (61.5 °C, 142.7 °F).
        {"now in the strip", engineWrites(WeatherCondition::clear, 70, 0, 70, {hour(0, "now", 83.63, 1, false)}), true,
         column, "84\u00B0", "183\u00B0"},
        {"the next hour", engineWrites(WeatherCondition::clear, 70, 0, 70, {hour(1, "3p", 84.4, 0, true)}), true, column,
         "84\u00B0", "184\u00B0"},
        {"an hour's typical value", engineWrites(WeatherCondition::clear, 70, 0, 70, {hour(2, "4p", 71.946, 1, true)}),
         true, column, "72\u00B0", "162\u00B0"},
        {"a past hour's peak", engineWrites(WeatherCondition::clear, 70, 0, 70, {{-1, "1p", 61.5, false}}), true,
         column, "62\u00B0", "143\u00B0"},
        {"the spoken strip",
         engineWrites(WeatherCondition::clear, 70, 0, 70,
                      {{-1, "1p", 61.5, false}, hour(0, "now", 83.63, 1, false), hour(1, "3p", 84.4, 0, true)}),
         true, spokenStrip, "62\u00B0C at 1p, 84\u00B0C now, forecast 84\u00B0C at 3p",
         "143\u00B0F at 1p, 183\u00B0F now, forecast 184\u00B0F at 3p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reads the same snapshot twice, first in Celsius and then in Fahrenheit.
        EXPECT_EQ(c.field(P::forecast(c.snapshot, false, c.precise, true)), c.celsius);
        EXPECT_EQ(c.field(P::forecast(c.snapshot, true, c.precise, true)), c.fahrenheit);
    }
}

TEST(WeatherForecastTexts, TheGlowStrengthensFrom35To92Degrees) {
    // At or below 35 the glow is 0.08, and at or above 92 it is 0.28. The midpoint, 63.5, gives
    // the mean 0.18. A missing value gives the floor.
    EXPECT_DOUBLE_EQ(P::glowOpacity(20), 0.08);
    EXPECT_DOUBLE_EQ(P::glowOpacity(35), 0.08);
    EXPECT_DOUBLE_EQ(P::glowOpacity(63.5), 0.18);
    EXPECT_DOUBLE_EQ(P::glowOpacity(92), 0.28);
    EXPECT_DOUBLE_EQ(P::glowOpacity(120), 0.28);
    EXPECT_DOUBLE_EQ(P::glowOpacity(kNaN), 0.08);
}

TEST(WeatherRadar, TierPeriodAndSpokenPercentFromTheFanFraction) {
    struct Case {
        double fraction;
        int tier;
        std::optional<double> period;
        QString spoken;
    };
    // The cases fit a tier equal to the fraction times six, rounded: 0.08 gives 0.48, so tier 0,
    // while 0.0834 gives 0.5004, so tier 1. The period is 3.2 minus 2.5 × tier / 6, so tier 3
    // gives 1.95 and tier 6 gives 0.7. Tier 0 has no period.
    const Case cases[] = {
        {0, 0, std::nullopt, "Airflow radar: fans at 0 percent"},
        {0.08, 0, std::nullopt, "Airflow radar: fans at 8 percent"},
        {0.0834, 1, 3.2 - 2.5 / 6, "Airflow radar: fans at 8 percent"},
        {0.5, 3, 1.95, "Airflow radar: fans at 50 percent"},
        {0.745, 4, 3.2 - 2.5 * 4 / 6, "Airflow radar: fans at 75 percent"},
        {1.0, 6, 0.7, "Airflow radar: fans at 100 percent"},
        {kNaN, 0, std::nullopt, "Airflow radar: fans at 0 percent"},
    };
    for (const Case& c : cases) {
        // 55 is the rail temperature, and true marks the fans as controllable, which keeps the
        // opacity at 1.
        const auto r = P::radar(55, true, c.fraction);
        EXPECT_EQ(r.tier, c.tier) << c.fraction;
        ASSERT_EQ(r.flowPeriod.has_value(), c.period.has_value()) << c.fraction;
        if (c.period) {
            // The period is compared within a tolerance because it is computed in floating point.
            EXPECT_NEAR(*r.flowPeriod, *c.period, 1e-12) << c.fraction;
        }
        EXPECT_EQ(r.accessibilityLabel, c.spoken) << c.fraction;
        EXPECT_EQ(r.opacity, 1.0);
    }
    const auto none = P::radar(30, false, 0);
    // Without controllable fans the radar dims to 0.4 and says so.
    EXPECT_EQ(none.opacity, 0.4);
    EXPECT_EQ(none.accessibilityLabel, "Airflow radar: no controllable fans");
    EXPECT_EQ(none.railTemperature, 30);
    EXPECT_EQ(none.lineTemperature, 40);  // the lines never colder than 40 °C
    // Above 40 °C the line temperature follows the rail.
    EXPECT_EQ(P::radar(63, true, 0).lineTemperature, 63);
}

TEST(WeatherRadar, StreamlinesAndTheirDashPhase) {
    const QRectF rect(12, 0, 300, 120);
    for (int i = 0; i < 5; ++i) {
        const QPainterPath line = StreamlineShape{i, 5}.path(rect);
        // Line i sits at (i + 1)/6 of the height, so five lines fall from 20 to 100 and leave a
        // margin at each edge.
        const double y = 120.0 * (i + 1) / 6;
        EXPECT_EQ(line.elementAt(0), QPointF(12, y)) << i;
        // Four elements: a move and one cubic curve, which adds three elements.
        ASSERT_EQ(line.elementCount(), 4) << i;
        // The first control point is 105 in, which is 35% of the 300 width, and 12 off the line,
        // which is a tenth of the 120 height. It goes up or down by the line's parity.
        EXPECT_EQ(QPointF(line.elementAt(1)), QPointF(12 + 105, y + (i % 2 == 0 ? 12 : -12))) << i;
        EXPECT_EQ(QPointF(line.elementAt(3)), QPointF(312, y)) << i;
    }
    // No height: five straight lines along the top edge.
    for (int i = 0; i < 5; ++i) {
        // With zero height, every point of every line lies on the top edge, at y 10.
        const QPainterPath flat = StreamlineShape{i, 5}.path(QRectF(0, 10, 200, 0));
        for (int e = 0; e < flat.elementCount(); ++e) EXPECT_EQ(flat.elementAt(e).y, 10) << i;
    }
    EXPECT_EQ(P::dashPhase(0, 2), 0);
    // The cases fit a phase that falls 26 per period: 1 of a period of 2 is half, giving -13, and
    // 2.5 wraps to 0.5, giving -6.5.
    EXPECT_DOUBLE_EQ(P::dashPhase(1, 2), -13);
    EXPECT_DOUBLE_EQ(P::dashPhase(2.5, 2), -6.5);  // a new loop starts from 0
    // A zero period gives a phase of 0.
    EXPECT_EQ(P::dashPhase(1, 0), 0);
}

}  // namespace
}  // namespace brevanto
