// The Power page's figures as a table: the fans' draw, the runtime they cost
// on battery, the system draw and caption, and the export button's looks.
#include "BrevantoApp/Views/Power/PowerAnalyticsPresenter.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/ThemeTestSupport.h"

namespace brevanto {
namespace {

using P = PowerAnalyticsPresenter;
// Quiet NaN stands in for a fan speed that is not a number, so the table can check that such a fan
// adds no draw.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each (current, maximum) pair becomes a FanStatus under ids counted up from 0. Current is passed
// in two places and the other fields are fixed, so only speed and maximum differ between cases.
std::map<int, FanStatus> fans(std::initializer_list<std::pair<double, double>> speeds) {
    std::map<int, FanStatus> out;
    int id = 0;
    for (const auto& [current, maximum] : speeds) {
        out[id] = FanStatus{id, current, 1200, maximum, current, true, true};
        ++id;
    }
    return out;
}

// Only source, battery capacity and charging are set; every other telemetry field keeps its
// default.
PowerTelemetry power(PowerSource source, double wattHours, bool charging = false) {
    PowerTelemetry p;
    p.source = source;
    p.batteryWattHours = wattHours;
    p.isCharging = charging;
    return p;
}

// The draw figures imply a cube law with 2500 mW per fan at full speed. For example, 2100 of 6000
// RPM is 0.35, and 2500 × 0.35³ gives 107.1875 mW. Adding the full-speed fan gives 2607.1875 mW,
// which prints as 2607.
TEST(PowerTiles, FanDrawAndRuntimeCost) {
    struct Case {
        const char* name;
        std::map<int, FanStatus> fans;
        PowerTelemetry power;
        double displayWatts;
        QString draw, runtimeTitle, runtime;
    };
    // A source of unknown titles the runtime tile "On AC", as AC does. Only a battery source shows
    // a minute figure, and any other source shows a dash.
    const Case cases[] = {
        {"one fan at full speed, one at 35 %", fans({{6000, 6000}, {2100, 6000}}), power(PowerSource::ac, 50), 10,
         "2607 mW", "On AC", "\u2014"},
        {"on battery, two fans at full speed: 97.10 minutes", fans({{6000, 6000}, {5000, 5000}}),
         power(PowerSource::battery, 50), 10, "5000 mW", "Runtime Cost", "-97 min"},
        {"no fans on battery", {}, power(PowerSource::battery, 50), 10, "0 mW", "Runtime Cost", "-0 min"},
        {"beyond the maximum counts as the maximum", fans({{9000, 6000}}), power(PowerSource::unknown, 0), 10,
         "2500 mW", "On AC", "\u2014"},
        {"a maximum of 0 draws nothing", fans({{3000, 0}}), power(PowerSource::battery, 50), 10, "0 mW",
         "Runtime Cost", "-0 min"},
        {"a speed that is not a number draws nothing", fans({{kNaN, 6000}}), power(PowerSource::battery, 50), 10,
         "0 mW", "Runtime Cost", "-0 min"},
        {"no battery capacity: no cost", fans({{6000, 6000}}), power(PowerSource::battery, 0), 10, "2500 mW",
         "Runtime Cost", "-0 min"},
    };
    // The last three arguments are empty samples, a sample clock of 0 and an empty history. None
    // of them affects the tiles checked here.
    for (const Case& c : cases) {
        const auto page = P::present(c.fans, c.power, c.displayWatts, {}, 0, true);
        EXPECT_EQ(page.fanDraw.value, c.draw) << c.name;
        EXPECT_EQ(page.fanDraw.title, "Fan Draw") << c.name;
        EXPECT_EQ(page.fanDraw.accessibilityLabel, "Fan Draw, " + c.draw) << c.name;
        EXPECT_EQ(page.runtime.title, c.runtimeTitle) << c.name;
        EXPECT_EQ(page.runtime.value, c.runtime) << c.name;
        // The runtime symbol depends only on whether the source is battery.
        EXPECT_EQ(page.runtime.symbol, c.power.source == PowerSource::battery ? "minus.plus.batteryblock.fill"
                                                                               : "bolt.horizontal.fill")
            << c.name;
    }
    // The draw's figure rounds as printf does: 2607.1875 mW.
    EXPECT_DOUBLE_EQ(P::currentFanWatts(fans({{6000, 6000}, {2100, 6000}})) * 1000, 2607.1875);
    // The 97.10 minutes shown above as "-97 min" is rounded to whole minutes in the tile.
    EXPECT_NEAR(P::batteryImpactMinutes(fans({{6000, 6000}, {5000, 5000}}), power(PowerSource::battery, 50), 10),
                97.10, 0.01);
    // A system draw below 5 W counts as 5 W.
    EXPECT_EQ(P::batteryImpactMinutes(fans({{6000, 6000}}), power(PowerSource::battery, 50), 2),
              P::batteryImpactMinutes(fans({{6000, 6000}}), power(PowerSource::battery, 50), 5));
}

TEST(PowerBatteryCard, SystemDrawCaptionHistoryAndExport) {
    // A display draw of 0 W shows a dash. An empty history, the last argument, turns export off.
    const auto none = P::present({}, power(PowerSource::ac, 0), 0, {}, 0, true);
    EXPECT_EQ(none.systemWattsText, "\u2014");
    EXPECT_EQ(none.caption, "Across the battery bus. Macs without a battery don't report it.");
    EXPECT_FALSE(none.exportEnabled);
    // A negative display draw also shows a dash rather than a negative figure.
    EXPECT_EQ(P::present({}, power(PowerSource::ac, 0), -1.5, {}, 0, true).systemWattsText, "\u2014");

    // While charging on AC, the caption speaks of charge current. The samples and sample clock
    // pass through unchanged, and a non-empty history enables export.
    const auto charging = P::present({}, power(PowerSource::ac, 50, true), 12.3, {11.9, 12.3}, 61, false);
    EXPECT_EQ(charging.systemWattsText, "12.3 W");
    EXPECT_EQ(charging.caption, "Across the battery bus. Charge current while plugged in.");
    EXPECT_EQ(charging.samples, (std::vector<double>{11.9, 12.3}));
    EXPECT_EQ(charging.sampleClock, 61);
    EXPECT_TRUE(charging.exportEnabled);
}

// exportLook picks the button's symbol, text, border, colours and shadow from whether an export
// has just finished.
TEST(PowerExportButton, IdleAndExportedLooks) {
    const auto idle = P::exportLook(false);
    EXPECT_EQ(idle.symbol, "square.and.arrow.up");
    EXPECT_EQ(idle.text, "Export CSV");
    EXPECT_EQ(idle.border, Theme::hairline());
    EXPECT_EQ(idle.shadowOpacity, 0.06);
    const auto done = P::exportLook(true);
    EXPECT_EQ(done.symbol, "checkmark.circle.fill");
    EXPECT_EQ(done.text, "Exported");
    EXPECT_EQ(done.foreground.light, Theme::healthyTextColor().light);  // its words must read on glass
    EXPECT_EQ(done.borderOpacity, 0.4);
    EXPECT_EQ(done.shadowRadius, 6);
}

// Both labels read 4.5:1 on the button's capsule laid on glass over every part
// of every scene, light and dark, whatever the accent, as every other text on
// glass does. The accent itself reads 2:1 at best there.
TEST(PowerExportButton, BothLabelsReadOnTheCapsuleOverEveryScene) {
    using namespace Theme;
    // The accent is global state that the loop below changes, so it is saved here and restored at
    // the end.
    const AccentChoice chosen = currentAccentChoice();
    for (BackdropScene scene : BackdropScene::allCases()) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(scene.rawValue()) + (dark ? " dark" : " light"));
            // Every ground pixel must be opaque, since the capsule's colour is worked out by
            // mixing over it as if it were.
            const QImage glass = Theme::test::glassOverWholeScene(scene, dark);
            const QColor fill = P::exportCapsuleFill().resolve(dark);
            std::vector<double> capsules;
            // Samples every third pixel inside an 8-pixel inset, so each capsule position over the
            // scene is tested.
            for (int y = 8; y < 392; y += 3) {
                for (int x = 8; x < 592; x += 3) {
                    const QColor ground = glass.pixelColor(x, y);
                    ASSERT_EQ(ground.alpha(), 255);
                    // The capsule's colour is its fill blended over the ground at the fill's own
                    // alpha, as the fill is drawn over glass.
                    const QColor capsule = mix(ground, QColor(fill.red(), fill.green(), fill.blue()), fill.alphaF());
                    capsules.push_back(relativeLuminance(capsule.redF(), capsule.greenF(), capsule.blueF()));
                }
            }
            for (const AccentChoice accent : AccentChoice::allCases()) {
                setCurrentAccentChoice(accent);
                for (const bool exported : {false, true}) {
                    const QColor ink = P::exportLook(exported).foreground.resolve(dark);
                    ASSERT_EQ(ink.alpha(), 255);
                    const double text = relativeLuminance(ink.redF(), ink.greenF(), ink.blueF());
                    // Contrast ratios top out at 21, black against white, so starting there lets
                    // the minimum find the weakest sample point.
                    double worst = 21;
                    for (const double capsule : capsules) worst = std::min(worst, contrastRatio(text, capsule));
                    EXPECT_GE(worst, 4.5) << accent.rawValue() << (exported ? " Exported" : " Export CSV");
                }
            }
        }
    }
    // Puts back the accent saved at the start so later tests see the user's choice.
    setCurrentAccentChoice(chosen);
}

}  // namespace
}  // namespace brevanto
