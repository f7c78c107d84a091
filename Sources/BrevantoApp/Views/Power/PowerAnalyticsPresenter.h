#pragma once
// What the Power page shows, as plain values: the fans' electrical draw, the
// battery runtime they cost above a 35 % baseline (or "On AC"), the system's
// draw with its caption and history, and the export button's two looks.
// Pure: no widget, no engine.
#include <QColor>
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoShared/PowerModel.h"
#include "BrevantoShared/SensorModels.h"

namespace brevanto {

class PowerAnalyticsPresenter {
public:
    // The fans' reference speed for the runtime cost: 35 % of their maximum.
    static constexpr double baselineShare = 0.35;
    // The system draw is never taken below this in the runtime estimate (W).
    static constexpr double minimumSystemWatts = 5;
    // How long the export button shows "Exported" after a save (seconds).
    static constexpr double exportedFlashSeconds = 0.6;

    struct Tile {
        std::string symbol;
        QString title;
        QString value;
        double readoutKey = 0;  // the number the value's roll follows
        QString accessibilityLabel;
        bool operator==(const Tile&) const = default;
    };

    struct Page {
        Tile fanDraw;
        Tile runtime;
        QString systemWattsText;  // "12.3 W", or "—" without a reading
        double systemWattsKey = 0;
        QString caption;
        std::vector<double> samples;  // the system draw, oldest first
        std::int64_t sampleClock = 0;
        bool exportEnabled = false;
        bool operator==(const Page&) const = default;
    };

    struct ExportLook {
        std::string symbol;
        QString text;
        Theme::AdaptiveColor foreground;
        Theme::AdaptiveColor border;
        double borderOpacity = 1;
        double shadowOpacity = 0;
        double shadowRadius = 0;
        double shadowOffset = 0;
        bool operator==(const ExportLook&) const = default;
    };

    // The fans' draw now, and at 35 % of their maximum (W).
    static double currentFanWatts(const std::map<int, FanStatus>& fans);
    static double baselineFanWatts(const std::map<int, FanStatus>& fans);
    // Minutes of battery the fans cost above the baseline; 0 without a capacity.
    static double batteryImpactMinutes(const std::map<int, FanStatus>& fans, const PowerTelemetry& power,
                                       double displayPowerWatts);

    static Page present(const std::map<int, FanStatus>& fans, const PowerTelemetry& power, double displayPowerWatts,
                        const std::vector<double>& systemWattSamples, std::int64_t sampleClock, bool historyEmpty);
    // Each look's label reads 4.5:1 on the button's capsule over any glass:
    // the accent (or the healthy text green) deepened or lifted as far as it must.
    static ExportLook exportLook(bool justExported);
    // The button's capsule: the primary colour, faint.
    static Theme::AdaptiveColor exportCapsuleFill();
    static QString exportAccessibilityLabel() { return QStringLiteral("Export power history as CSV"); }
    static QString exportToolTip() { return QStringLiteral("Export the recent power history as CSV"); }
};

}  // namespace brevanto
