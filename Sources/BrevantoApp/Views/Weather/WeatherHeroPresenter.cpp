/*
 * Turns a weather snapshot, the unit and precision settings and the fan state into the plain
 * values the weather card draws and speaks, with no widget or engine involved. The forecast page
 * is built by forecast(), which calls the line, strip and label helpers below; the radar is built
 * by radar() from flowTier() and flowPeriod(). In °F each figure starts from source(), so a value
 * the engine rounded in Celsius is converted from its unrounded form and rounded only once.
 * Colours, "hot" and glow are always judged on the snapshot's rounded Celsius value, whatever the
 * display unit.
 */
#include "BrevantoApp/Views/Weather/WeatherHeroPresenter.h"

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Engine/ThermalAlmanac.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoShared/TemperatureFormat.h"
#include "Platform/Foundation/Format.h"

namespace brevanto {

namespace {

// The size is passed explicitly because a string_view need not end in a null character.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

const QString kDegree = QStringLiteral("\u00B0");

QString unitLetter(bool fahrenheit) { return fahrenheit ? QStringLiteral("F") : QStringLiteral("C"); }

// An empty value, such as a temperature that is not finite, is shown as "--" rather than a number.
QString wholeText(std::optional<long long> value) {
    return value ? QString::fromStdString(Format::integer(*value)) : QStringLiteral("--");
}

// The Celsius value a figure is written from: in °F the unrounded value when
// the engine kept one, so it is converted first and rounded once; in °C the
// value as the engine rounded it.
double source(double rounded, const std::optional<double>& unrounded, bool fahrenheit) {
    return fahrenheit && unrounded ? *unrounded : rounded;
}

// For an hour-strip entry this picks the same Celsius value as the large figure would, from the
// entry's own rounded and unrounded temperatures.
double source(const WeatherSnapshot::HourlyEntry& entry, bool fahrenheit) {
    return source(entry.temperature, entry.unroundedTemperature, fahrenheit);
}

}  // namespace

WeatherPage WeatherHeroPresenter::page(const std::optional<std::string>& stored) {
    // Only the exact text "radar" selects the radar; a missing setting, an empty string or any
    // other text falls back to the forecast.
    return stored && *stored == radarText ? WeatherPage::radar : WeatherPage::forecast;
}

// The toggle always names and stores the page it leads to, not the page shown: on the radar it
// offers "Forecast" and writes forecastText.
WeatherHeroPresenter::Toggle WeatherHeroPresenter::toggle(WeatherPage shown) {
    if (shown == WeatherPage::radar) {
        return {"cloud.sun.fill", QStringLiteral("Forecast"), QStringLiteral("Show weather forecast"), forecastText};
    }
    return {"wind", QStringLiteral("Radar"), QStringLiteral("Show airflow radar"), radarText};
}

std::optional<long long> WeatherHeroPresenter::wholeDegrees(double celsius, bool fahrenheit) {
    const double shown = fahrenheit ? TemperatureFormat::toFahrenheit(celsius) : celsius;
    // The check is made after conversion, so a NaN or infinite input gives no value instead of a
    // number.
    if (!std::isfinite(shown)) return std::nullopt;
    // Saturation keeps a huge but finite reading within long long; halves round away from zero, so
    // 36.5 gives 37 and -36.5 gives -37.
    return Format::saturatingInt64(Format::roundHalfAwayFromZero(shown, 0));
}

QString WeatherHeroPresenter::stripTemperature(double celsius, bool fahrenheit) {
    const auto whole = wholeDegrees(celsius, fahrenheit);
    return whole ? wholeText(whole) + kDegree : QStringLiteral("--");
}

QString WeatherHeroPresenter::stripAccessibilityLabel(const std::vector<WeatherSnapshot::HourlyEntry>& entries,
                                                      bool fahrenheit) {
    QStringList pieces;
    for (const auto& entry : entries) {
        QString piece = entry.isForecast ? QStringLiteral("forecast ") : QString();
        // For example, an entry at 38 °C in Celsius gives "38°C"; an entry with no finite value
        // reads "--°C".
        piece += wholeText(wholeDegrees(source(entry, fahrenheit), fahrenheit)) + kDegree + unitLetter(fahrenheit);
        const QString label = QString::fromStdString(entry.label);
        // An entry labelled "now" is spoken as "36°C now", and any other label as "34°C at 1p".
        piece += label == QStringLiteral("now") ? QStringLiteral(" now") : QStringLiteral(" at ") + label;
        pieces.push_back(piece);
    }
    return pieces.join(QStringLiteral(", "));
}

QString WeatherHeroPresenter::forecastLine(const WeatherSnapshot& snapshot, bool fahrenheit) {
    // The line is only rewritten when the snapshot carries the figure it quotes; without one, the
    // engine's text is used unchanged in either unit.
    if (fahrenheit && snapshot.forecastFigure) {
        return QString::fromStdString(WeatherCopy::forecastLine(snapshot.condition, snapshot.forecastFigure, true));
    }
    return QString::fromStdString(snapshot.forecastLine);
}

std::optional<QString> WeatherHeroPresenter::outlookLine(const WeatherSnapshot& snapshot, bool fahrenheit) {
    // Without an engine outlook line there is no outlook in either unit, even if the outlook
    // figures are present.
    if (!snapshot.outlookLine) return std::nullopt;
    if (fahrenheit && snapshot.outlook) {
        return QString::fromStdString(
            ThermalAlmanac::outlookLine(snapshot.outlook->hour, snapshot.outlook->typicalPeak, true));
    }
    return QString::fromStdString(*snapshot.outlookLine);
}

QString WeatherHeroPresenter::accessibilityLabel(const WeatherSnapshot& snapshot, bool fahrenheit) {
    return QStringLiteral("Weather: ") + text(snapshot.condition.displayName()) + QStringLiteral(". ") +
           wholeText(wholeDegrees(source(snapshot.temperature, snapshot.unroundedTemperature, fahrenheit),
                                  fahrenheit)) +
           QStringLiteral(" degrees ") +
           (fahrenheit ? QStringLiteral("Fahrenheit") : QStringLiteral("Celsius")) + QStringLiteral(". ") +
           forecastLine(snapshot, fahrenheit);
}

// The glow scales linearly over 57 degrees above 35 °C: at 63.5 °C t is 0.5, giving 0.08 + 0.1 =
// 0.18; the result is capped at 0.28.
double WeatherHeroPresenter::glowOpacity(double celsius) {
    const double t = (celsius - 35) / 57;
    // Written as !(t > 0) so that a NaN temperature also gets the base opacity instead of
    // propagating NaN.
    if (!(t > 0)) return 0.08;
    return 0.08 + 0.2 * std::min(t, 1.0);
}

WeatherHeroPresenter::Forecast WeatherHeroPresenter::forecast(const WeatherSnapshot& snapshot, bool fahrenheit,
                                                              bool precise, bool breathingAllowed) {
    Forecast f;
    const double celsius = snapshot.temperature;
    // The large figure uses the unrounded value only in °F; celsius stays the rounded value for
    // every Celsius-based judgement below.
    const double shown = source(celsius, snapshot.unroundedTemperature, fahrenheit);
    f.figure = std::isfinite(shown) ? QString::fromStdString(TemperatureFormat::value(shown, fahrenheit, precise))
                                    : QStringLiteral("--");
    f.unit = kDegree + unitLetter(fahrenheit);
    f.celsius = celsius;
    f.hot = celsius >= hotThreshold;
    // A temperature of exactly 0 is treated as the not-yet-updated placeholder and dimmed.
    f.opacity = celsius == 0 ? placeholderOpacity : 1.0;
    f.forecastLine = forecastLine(snapshot, fahrenheit);
    f.outlookLine = outlookLine(snapshot, fahrenheit);
    for (const auto& entry : snapshot.hourly) {
        f.strip.push_back({entry.id, QString::fromStdString(entry.label),
                           stripTemperature(source(entry, fahrenheit), fahrenheit),
                           Theme::thermalColor(entry.temperature), entry.isForecast});
    }
    f.stripAccessibilityLabel = stripAccessibilityLabel(snapshot.hourly, fahrenheit);
    f.accessibilityLabel = accessibilityLabel(snapshot, fahrenheit);
    f.conditionSymbol = std::string(snapshot.condition.symbolName());
    f.glowOpacity = glowOpacity(celsius);
    // Clear weather never breathes, even when motion is allowed.
    f.breathes = breathingAllowed && snapshot.condition != WeatherCondition::clear;
    return f;
}

int WeatherHeroPresenter::flowTier(double fanFraction) {
    if (!std::isfinite(fanFraction)) return 0;
    // Example: a fraction of 0.75 gives 4.5, which rounds to 5; fractions below 0 or above 1 are
    // clamped to tiers 0 and 6.
    const double tier = Format::roundHalfAwayFromZero(fanFraction * 6, 0);
    return int(std::clamp(tier, 0.0, 6.0));
}

std::optional<double> WeatherHeroPresenter::flowPeriod(int tier) {
    if (tier < 1) return std::nullopt;
    // Tier 1 gives about 2.78 s and tier 5 about 1.12 s; tier 6 reaches exactly the 0.7 s floor,
    // so the floor only matters for tiers above 6.
    return std::max(3.2 - 2.5 * std::min(tier, 6) / 6.0, 0.7);
}

QString WeatherHeroPresenter::radarAccessibilityLabel(bool hasFans, double fanFraction) {
    if (!hasFans) return QStringLiteral("Airflow radar: no controllable fans");
    // A non-finite fraction is spoken as 0 percent rather than as a number.
    const double fraction = std::isfinite(fanFraction) ? fanFraction : 0.0;
    // For example, 0.755 gives 75.5, which rounds to 76 percent.
    const long long percent = Format::saturatingInt64(Format::roundHalfAwayFromZero(fraction * 100, 0));
    return QStringLiteral("Airflow radar: fans at ") + QString::fromStdString(Format::integer(percent)) +
           QStringLiteral(" percent");
}

WeatherHeroPresenter::Radar WeatherHeroPresenter::radar(double celsius, bool hasFans, double fanFraction) {
    Radar r;
    r.tier = flowTier(fanFraction);
    r.flowPeriod = flowPeriod(r.tier);
    r.opacity = hasFans ? 1.0 : 0.4;
    r.railTemperature = celsius;
    // The finite check is needed because std::max(NaN, 40.0) returns NaN; it also maps infinities
    // to 40.
    r.lineTemperature = std::isfinite(celsius) ? std::max(celsius, 40.0) : 40.0;
    r.accessibilityLabel = radarAccessibilityLabel(hasFans, fanFraction);
    return r;
}

double WeatherHeroPresenter::dashPhase(double seconds, double period) {
    // The negated test also rejects a NaN period, and an elapsed time that is zero, negative or
    // not finite gives phase 0.
    if (!(period > 0) || !std::isfinite(seconds) || seconds <= 0) return 0;
    const double loop = seconds / period;
    // Only the fractional part of the loop counts: 5 s into a 2 s period is 2.5 loops, giving -26
    // × 0.5 = -13.
    return phaseTarget * (loop - std::floor(loop));
}

}  // namespace brevanto
