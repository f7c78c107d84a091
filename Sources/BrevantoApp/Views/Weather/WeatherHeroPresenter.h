#pragma once
// What the dashboard's weather card shows, as plain values: the page chosen
// by the stored setting, the page toggle, the forecast page (figure, unit,
// lines, hour strip, glyph, glow, spoken labels) and the airflow radar (flow
// tier, its period, opacity and spoken label).
//
// Temperatures arrive in °C. Every temperature the card shows or speaks
// follows the display unit: the large figure, the forecast and outlook lines
// (in °F written again from the snapshot's figures, the unit named), the hour
// strip (whole degrees) and the spoken labels (the unit named). A figure in
// °F is converted from the unrounded Celsius value where the engine rounded
// one, and rounded once; a rate is converted as a difference (×1.8, no
// offset). Colours and "hot" are judged on the Celsius value. Pure: no
// widget, no engine.
#include <QColor>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrevantoShared/Weather.h"

namespace brevanto {

enum class WeatherPage { forecast, radar };

class WeatherHeroPresenter {
public:
    // The stored page: "radar" shows the radar, any other text the forecast.
    static constexpr std::string_view pageKey = "com.brevanto.weatherPage";
    static constexpr std::string_view forecastText = "forecast";
    static constexpr std::string_view radarText = "radar";
    // At and above this the snapshot is hot (°C, whatever the display unit).
    static constexpr double hotThreshold = 72;
    static constexpr double placeholderOpacity = 0.45;
    static constexpr double forecastEntryOpacity = 0.75;
    static constexpr int streamlineCount = 5;
    // The radar's dash pattern (points on, off) and the phase a loop runs to.
    static constexpr double dashOn = 13;
    static constexpr double dashOff = 11;
    static constexpr double phaseTarget = -26;

    struct Toggle {
        std::string symbol;
        QString caption;
        QString accessibilityLabel;
        std::string_view writes;  // the page text a click stores
        bool operator==(const Toggle&) const = default;
    };

    struct HourColumn {
        int id = 0;
        QString label;
        QString temperature;  // "36°" in the display unit, "--" without a value
        QColor dot;           // the heat colour of the Celsius value
        bool isForecast = false;
        bool operator==(const HourColumn&) const = default;
    };

    struct Forecast {
        QString figure;  // the large number, in the display unit and precision
        QString unit;    // "°C" or "°F"
        double celsius = 0;
        bool hot = false;
        double opacity = 1;  // 0.45 before the first weather update
        QString forecastLine;
        std::optional<QString> outlookLine;
        std::vector<HourColumn> strip;
        QString stripAccessibilityLabel;
        QString accessibilityLabel;
        std::string conditionSymbol;
        double glowOpacity = 0;
        bool breathes = false;
        bool operator==(const Forecast&) const = default;
    };

    struct Radar {
        int tier = 0;                       // 0...6
        std::optional<double> flowPeriod;   // seconds; none: the lines stand still
        double opacity = 1;                 // 0.4 without fans
        double railTemperature = 0;         // °C of the trailing rail
        double lineTemperature = 0;         // °C of the lines' trailing end: at least 40
        QString accessibilityLabel;
        bool operator==(const Radar&) const = default;
    };

    static WeatherPage page(const std::optional<std::string>& stored);
    static Toggle toggle(WeatherPage shown);

    // `breathingAllowed`: Reduce Motion is off and the main window is visible.
    static Forecast forecast(const WeatherSnapshot& snapshot, bool fahrenheit, bool precise, bool breathingAllowed);
    static Radar radar(double celsius, bool hasFans, double fanFraction);

    // The fan fraction × 6, halves away from zero, within 0...6; 0 for a
    // fraction that is not a number.
    static int flowTier(double fanFraction);
    // max(3.2 − 2.5 × tier / 6, 0.7) seconds; none below tier 1.
    static std::optional<double> flowPeriod(int tier);
    // 0.08 at 35 °C and below, rising linearly to 0.28 at 92 °C and above.
    static double glowOpacity(double celsius);
    // A whole number of the display unit, halves away from zero; none when not finite.
    static std::optional<long long> wholeDegrees(double celsius, bool fahrenheit);
    // "36°": the strip's figure; "--" without a value.
    static QString stripTemperature(double celsius, bool fahrenheit);
    // The engine's lines in °C; in °F written from the figures they quote
    // ("Heat front: likely 203°F within 30 min"). A line that quotes no
    // figure (clear, cooldown, the placeholder's "—") is the engine's as it is.
    static QString forecastLine(const WeatherSnapshot& snapshot, bool fahrenheit);
    static std::optional<QString> outlookLine(const WeatherSnapshot& snapshot, bool fahrenheit);
    // "34°C at 1p, 36°C now, forecast 38°C at 4p"; empty for no entries.
    static QString stripAccessibilityLabel(const std::vector<WeatherSnapshot::HourlyEntry>& entries, bool fahrenheit);
    // "Weather: Clear. 40 degrees Celsius. Clear · steady".
    static QString accessibilityLabel(const WeatherSnapshot& snapshot, bool fahrenheit);
    // "Airflow radar: fans at 75 percent", or "Airflow radar: no controllable fans".
    static QString radarAccessibilityLabel(bool hasFans, double fanFraction);

    // The dash phase `seconds` into a loop of `period`: 0 at the start of each
    // loop, moving linearly to −26 at its end.
    static double dashPhase(double seconds, double period);
};

}  // namespace brevanto
