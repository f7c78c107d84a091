/*
 * Turns engine readings into the plain records the shell draws: the footer's status, the Turbo
 * button's state and the forecast chip's runs. Each engine overload only reads the engine and
 * forwards to an overload taking plain values, which decides the texts, symbols and colours.
 * ForecastChipPresentation::text joins the runs into the string as shown.
 */
#include "BrevantoApp/Views/MainWindow/MainViewPresenter.h"

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoShared/TemperatureFormat.h"
#include "Platform/Foundation/Format.h"

namespace brevanto {

QString ForecastChipPresentation::text() const {
    QString joined;
    // Runs are joined in order: "Rising · ~", "12" and " min to 90°C" give "Rising · ~12 min to
    // 90°C".
    for (const Run& run : runs) joined += run.text;
    return joined;
}

namespace MainViewPresenter {

SidebarFooterState sidebarFooter(bool smcAvailable, const SMCDriverActor::HelperState& helper) {
    // The SMC is checked first, so a closed SMC reads "Sensors unavailable" whatever the helper's
    // state.
    if (!smcAvailable) return {QStringLiteral("Sensors unavailable"), Theme::warningOrange()};
    if (helper.isConnected()) return {QStringLiteral("Fan control active"), Theme::healthyGreen()};
    return {QStringLiteral("Connecting\u2026"), Theme::warningOrange()};
}

TurboButtonState turboButton(bool hasFans, bool engaged) {
    TurboButtonState s;
    s.present = hasFans;
    s.engaged = engaged;
    s.symbol = engaged ? "flame.fill" : "flame";
    s.accessibleValue = engaged ? QStringLiteral("On") : QStringLiteral("Off");
    return s;
}

ForecastChipPresentation forecastChip(const ForecastChipState& chip, double overheatThreshold, bool fahrenheit) {
    ForecastChipPresentation p;
    p.symbol = chip.symbolName;
    // The heat colour depends only on the threshold and the two ground greys, so it stays the same
    // as the minutes change.
    p.urgentColor = Theme::thermalTextColor(overheatThreshold, kForecastDimmestLightGround, kForecastPalestDarkGround);
    const QString word = QString::fromStdString(chip.labelWord);
    // Without an ETA there is one plain run, the trend word, which is also the spoken value.
    if (!chip.etaWholeMinutes) {
        p.runs = {{word, false}};
        p.accessibleValue = word;
        return p;
    }
    const QString minutes = QString::fromStdString(Format::integer(*chip.etaWholeMinutes));
    const QString threshold =
        QString::fromStdString(TemperatureFormat::display(overheatThreshold, fahrenheit, false));
    // Only the minutes run is a figure, and it is urgent only when the state says so; for 12
    // minutes to 90 °C the runs read "Rising · ~", "12", " min to 90°C" and the value "Rising,
    // about 12 minutes to 90 degrees".
    p.runs = {{QStringLiteral("Rising \u00B7 ~"), false},
              {minutes, chip.etaIsUrgent, true},
              {QStringLiteral(" min to ") + threshold, false}};
    p.accessibleValue = QStringLiteral("Rising, about ") + minutes + QStringLiteral(" minutes to ") +
                        QString::fromStdString(TemperatureFormat::value(overheatThreshold, fahrenheit, false)) +
                        QStringLiteral(" degrees");
    return p;
}

SidebarFooterState sidebarFooter(const BrevantoEngine& engine) {
    return sidebarFooter(engine.smcAvailable(), engine.helperState());
}

TurboButtonState turboButton(const BrevantoEngine& engine) {
    // An empty fan list makes the button absent, which the toolbar turns into hiding it.
    return turboButton(!engine.fans().empty(), engine.isTurboEngaged());
}

ForecastChipPresentation forecastChip(const BrevantoEngine& engine) {
    return forecastChip(engine.forecastChip(), engine.overheatThreshold(), engine.useFahrenheit());
}

}  // namespace MainViewPresenter

}  // namespace brevanto
