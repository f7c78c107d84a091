/*
 * Turns fan statuses and power telemetry into the Power page's values. Fan watts come from each
 * fan's speed and maximum through PowerTelemetry, and the runtime cost comes from the watts above
 * a baseline speed. Every number is guarded against non-finite input before it becomes text or a
 * key. The export looks take their label colours from onExportCapsule.
 */
#include "BrevantoApp/Views/Power/PowerAnalyticsPresenter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "Platform/Foundation/Format.h"

namespace brevanto {

namespace {

// Shown in place of a value that has no reading.
const QString kDash = QStringLiteral("\u2014");

// printf "%.0f", or "--" for a number that is not finite.
QString whole(double value) {
    return std::isfinite(value) ? QString::fromStdString(Format::fixed(value, 0)) : QStringLiteral("--");
}

// Text on the export button's capsule over the dimmest light and the palest
// dark glass, at the floor the theme keeps for text.
Theme::AdaptiveColor onExportCapsule(const Theme::AdaptiveColor& ink) {
    const Theme::AdaptiveColor fill = PowerAnalyticsPresenter::exportCapsuleFill();
    // The ground the text sits on: the glass with the capsule's fill composited over it at the
    // fill's alpha, then taken as opaque.
    const auto ground = [](const Theme::Rgb& glass, const QColor& over) {
        const QColor mixed = Theme::mix(glass.color(), QColor(over.red(), over.green(), over.blue()), over.alphaF());
        return Theme::Rgb{mixed.redF(), mixed.greenF(), mixed.blueF(), 1};
    };
    constexpr double textFloor = 4.5;
    // The light ink is checked over the dimmest light glass, and the dark ink over the palest dark
    // glass.
    return Theme::adaptive(Theme::readableOn(ink.light, ground(Theme::kDimmestLightGlass, fill.light), textFloor),
                           Theme::readableOn(ink.dark, ground(Theme::kPalestDarkGlass, fill.dark), textFloor));
}

double sumFanWatts(const std::map<int, FanStatus>& fans, double share) {
    std::vector<std::pair<double, double>> pairs;
    for (const auto& [id, fan] : fans) {
        // A negative share means each fan's current speed; otherwise it is that share of the fan's
        // maximum, so 0.35 of a 6000 RPM fan counts as 2100 RPM.
        pairs.emplace_back(share < 0 ? fan.currentRPM : share * fan.maxRPM, fan.maxRPM);
    }
    return PowerTelemetry::totalFanWatts(pairs);
}

}  // namespace

double PowerAnalyticsPresenter::currentFanWatts(const std::map<int, FanStatus>& fans) { return sumFanWatts(fans, -1); }

double PowerAnalyticsPresenter::baselineFanWatts(const std::map<int, FanStatus>& fans) {
    return sumFanWatts(fans, baselineShare);
}

double PowerAnalyticsPresenter::batteryImpactMinutes(const std::map<int, FanStatus>& fans, const PowerTelemetry& power,
                                                     double displayPowerWatts) {
    // A draw that is not a number counts as the floor, as a small one does.
    const double system = std::isfinite(displayPowerWatts) ? std::max(displayPowerWatts, minimumSystemWatts)
                                                           : minimumSystemWatts;
    // Clamped at 0, so fans slower than the baseline cost no runtime.
    const double extra = std::max(currentFanWatts(fans) - baselineFanWatts(fans), 0.0);
    return PowerTelemetry::estimatedBatteryImpactMinutes(power.batteryWattHours, system, extra);
}

PowerAnalyticsPresenter::Page PowerAnalyticsPresenter::present(const std::map<int, FanStatus>& fans,
                                                               const PowerTelemetry& power, double displayPowerWatts,
                                                               const std::vector<double>& systemWattSamples,
                                                               std::int64_t sampleClock, bool historyEmpty) {
    Page page;
    // Example: 0.4321 W becomes 432.1 mW, shown as "432 mW".
    const double milliwatts = currentFanWatts(fans) * 1000;
    const QString draw = whole(milliwatts) + QStringLiteral(" mW");
    // The readout key is 0 for a non-finite draw, so no NaN stays in the Page to make its == fail.
    page.fanDraw = {"fanblades.fill", QStringLiteral("Fan Draw"), draw,
                    std::isfinite(milliwatts) ? Format::roundHalfAwayFromZero(milliwatts, 0) : 0,
                    QStringLiteral("Fan Draw, ") + draw};
    // Computed on AC too, where it serves only as the tile's readout key.
    const double minutes = batteryImpactMinutes(fans, power, displayPowerWatts);
    if (power.source == PowerSource::battery) {
        const QString cost = QStringLiteral("-") + whole(minutes) + QStringLiteral(" min");
        page.runtime = {"minus.plus.batteryblock.fill", QStringLiteral("Runtime Cost"), cost, minutes,
                        QStringLiteral("Runtime Cost, ") + cost};
    } else {
        page.runtime = {"bolt.horizontal.fill", QStringLiteral("On AC"), kDash, minutes, QStringLiteral("On AC")};
    }
    // The text needs a positive, finite draw; the key keeps any finite one, zero and negatives
    // included.
    page.systemWattsText = displayPowerWatts > 0 && std::isfinite(displayPowerWatts)
                               ? QString::fromStdString(Format::fixed(displayPowerWatts, 1)) + QStringLiteral(" W")
                               : kDash;
    page.systemWattsKey = std::isfinite(displayPowerWatts) ? displayPowerWatts : 0;
    page.caption = power.isCharging ? QStringLiteral("Across the battery bus. Charge current while plugged in.")
                                    : QStringLiteral("Across the battery bus. Macs without a battery don't report it.");
    page.samples = systemWattSamples;
    page.sampleClock = sampleClock;
    // Export is offered only once there is some history to write.
    page.exportEnabled = !historyEmpty;
    return page;
}

PowerAnalyticsPresenter::ExportLook PowerAnalyticsPresenter::exportLook(bool justExported) {
    if (justExported) {
        // The exported look has a green border at 0.4, and a shadow with opacity 0.1, radius 6 and
        // offset 2.
        return {"checkmark.circle.fill", QStringLiteral("Exported"), onExportCapsule(Theme::healthyTextColor()),
                Theme::healthyGreen(),   0.4,                        0.1,
                6,                       2};
    }
    const QColor accent = Theme::accent();
    // The idle look uses the accent for both modes, a hairline border at full opacity, and a
    // shadow with opacity 0.06, radius 2 and offset 1.
    return {"square.and.arrow.up", QStringLiteral("Export CSV"), onExportCapsule(Theme::adaptive(accent, accent)),
            Theme::hairline(),     1,                            0.06,
            2,                     1};
}

Theme::AdaptiveColor PowerAnalyticsPresenter::exportCapsuleFill() {
    // 5 % of the primary colour in light mode, 10 % in dark.
    return Theme::adaptive(Theme::withOpacity(Theme::primary().light, 0.05),
                           Theme::withOpacity(Theme::primary().dark, 0.10));
}

}  // namespace brevanto
