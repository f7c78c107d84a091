// Small text in a heat colour reads 4.5:1 on what it is drawn on, in the
// light and the dark appearance, over every backdrop scene: the rows on glass (a Modes
// row's temperature, a Sensors row's value, a Dashboard sensor row's value)
// against glass laid over the whole scene, and the text on the bare backdrop
// (a panel custom-mode row's temperature, the toolbar forecast's urgent
// minute) against the backdrop the real panel and main window draw where that
// text stands. Each place's colour is the one its view draws, at every
// temperature it shows in heat.
#include "BrevantoApp/Views/MainWindow/MainWindowTestSupport.h"
#include "BrevantoApp/Views/RenderTestSupport.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <map>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Views/Components/DeviceSensorRow.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/MainWindow/MainToolbar.h"
#include "BrevantoApp/Views/MainWindow/MainViewPresenter.h"
#include "BrevantoApp/Views/Modes/ModeColors.h"
#include "BrevantoApp/Views/Modes/ModeRowPresenter.h"
#include "BrevantoApp/Views/Panel/BrevantoMenuBarView.h"
#include "BrevantoApp/Views/Panel/PanelCustomModeRows.h"
#include "BrevantoApp/Views/Sensors/SensorRow.h"

namespace brevanto {
namespace {

double luminance(const QColor& c) { return Theme::relativeLuminance(c.redF(), c.greenF(), c.blueF()); }

// The lowest contrast of `ink`, as its 8-bit pixels are drawn, on any of `grounds`.
double worstOn(const QColor& ink, const std::vector<double>& grounds) {
    const double text = luminance(QColor(ink.red(), ink.green(), ink.blue()));
    double worst = 21;
    for (const double ground : grounds) worst = std::min(worst, Theme::contrastRatio(text, ground));
    return worst;
}

// Every third pixel of `image` inside `area`, as luminances; `face` laid over
// each first when given (an engaged row's plate).
std::vector<double> groundsIn(const QImage& image, const QRect& area, std::optional<QColor> face = std::nullopt) {
    std::vector<double> out;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); y += 3) {
        for (int x = inside.left(); x <= inside.right(); x += 3) {
            QColor ground = image.pixelColor(x, y);
            EXPECT_EQ(ground.alpha(), 255);
            if (face) ground = Theme::mix(ground, QColor(face->red(), face->green(), face->blue()), face->alphaF());
            out.push_back(luminance(QColor(ground.red(), ground.green(), ground.blue())));
        }
    }
    return out;
}

// Whether `image`, drawn on a clear ground, shows text in `ink`: on a clear
// ground a stroke's pixels carry the ink's colour, their opacity its cover.
bool draws(const QImage& image, const QColor& ink) {
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() >= 160 && std::abs(c.red() - ink.red()) <= 3 && std::abs(c.green() - ink.green()) <= 3 &&
                std::abs(c.blue() - ink.blue()) <= 3) {
                ++inked;
            }
        }
    }
    return inked >= 3;
}

class HeatTextContrast : public test::MainWindowView {};

TEST_F(HeatTextContrast, SmallHeatTextReadsWhereItIsDrawnOverEveryScene) {
    start();
    enum class Ground { glass, panelRows, toolbar };
    // The grounds of each place, by appearance and scene.
    std::map<bool, std::map<BackdropScene, std::map<Ground, std::vector<double>>>> grounds;
    const auto eachScene = [&](const std::function<void(BackdropScene)>& measure) {
        for (BackdropScene scene : BackdropScene::allCases()) {
            engine().backdropScene.assign(scene);
            settle();
            measure(scene);
        }
    };
    SceneEnvironment environment;
    environment.engine = &engine();
    environment.selectedSection = selection.get();
    environment.openWindow = [](std::string_view) {};
    environment.activateApplication = [] {};
    environment.terminateApplication = [] {};
    std::vector<Uuid> modes;
    const ForecastChipState rising{"arrow.up.right", "Rising", 12, true};
    for (const bool dark : {false, true}) {
        for (BackdropScene scene : BackdropScene::allCases()) {
            const QImage glass = Theme::test::glassOverWholeScene(scene, dark);
            grounds[dark][scene][Ground::glass] = groundsIn(glass, glass.rect().adjusted(8, 8, -8, -8));
        }
    }

    // The panel's rows, bare and under an engaged row's plate, with one mode
    // and with as many as stand in full: the backdrop is drawn to the
    // panel's height, which follows them.
    for (const int count : {1, PanelCustomModeRows::shownRows}) {
        while (int(modes.size()) < count) {
            modes.push_back(Uuid::random());
            engine().addCustomMode(CustomMode(modes.back(), "Mode", "cube.fill", ModeSpeed::floor(0.3),
                                              ModeSensor::source(ControlSource::hottest)));
        }
        for (const bool dark : {false, true}) {
            appearance_->setDark(dark);
            BrevantoMenuBarView panel(environment, std::nullopt);
            panel.show();
            settle();
            ASSERT_EQ(panel.customModes()->rows().size(), std::size_t(count));
            const QRect rows(panel.customModes()->mapTo(&panel, QPoint()), panel.customModes()->size());
            eachScene([&](BackdropScene scene) {
                ASSERT_EQ(panel.scene(), scene);
                std::vector<double>& out = grounds[dark][scene][Ground::panelRows];
                for (const std::optional<QColor> plate :
                     {std::optional<QColor>(), std::optional(SystemColor::quaternaryFill().resolve(dark))}) {
                    const std::vector<double> seen = groundsIn(panel.image(), rows, plate);
                    out.insert(out.end(), seen.begin(), seen.end());
                }
            });
        }
    }

    // The toolbar's forecast chip at its widest (rising, the minutes to the
    // threshold), in windows from the smallest to a large one.
    BrevantoMainView* window = open();
    for (const bool dark : {false, true}) {
        appearance_->setDark(dark);
        for (const QSize size : {QSize(820, 620), QSize(1100, 760), QSize(1600, 1000)}) {
            window->resize(size);
            ForecastChipView* chip = window->toolbar()->forecastChip();
            chip->setPresentation(MainViewPresenter::forecastChip(rising, 100, false), false);
            settle();
            const QRect chipArea(chip->mapTo(window->backdrop(), QPoint()), chip->size());
            eachScene([&](BackdropScene scene) {
                const std::vector<double> seen = groundsIn(window->backdrop()->image(), chipArea);
                std::vector<double>& out = grounds[dark][scene][Ground::toolbar];
                out.insert(out.end(), seen.begin(), seen.end());
            });
        }
    }

    // Each place's ink as its view draws it.
    const CustomMode mode(Uuid::random(), "Render", "cube.fill", ModeSpeed::fixed(0.7),
                          ModeSensor::source(ControlSource::hottest));
    PanelCustomModeRow row;
    row.resize(300, row.sizeHint().height());
    ForecastChipView chip;
    struct Place {
        const char* name;
        Ground ground;
        double from;  // the lowest temperature it shows in heat
        std::function<QColor(double celsius, bool dark)> ink;
    };
    const std::vector<Place> places = {
        {"a Modes row's temperature", Ground::glass, ModeRowPresenter::thermalThreshold,
         [&](double celsius, bool dark) {
             ModeRowPresenter::Input in{mode};
             in.temperature = [celsius](const ModeSensor&) { return std::optional<double>(celsius); };
             const ModeRowState s = ModeRowPresenter::present(in);
             EXPECT_EQ(s.temperatureTone, ModeTone::thermal);
             return ModeColors::tone(s.temperatureTone, s.temperatureCelsius).resolve(dark);
         }},
        {"a Sensors row's value", Ground::glass, 72,
         [](double celsius, bool dark) {
             const SMCSensor sensor{"TC0P", "TC0P", "CPU Proximity", SensorCategory::cpu, celsius,
                                    SensorClass::temperature, "\u00B0C"};
             const SensorRow::Presentation p = SensorRow::present(sensor, false, false, true);
             EXPECT_TRUE(p.hot);
             return p.valueColor.resolve(dark);
         }},
        {"a Dashboard sensor row's value", Ground::glass, DeviceSensorRow::heatThreshold,
         [](double celsius, bool dark) {
             const DeviceSensorReading reading{"cpu.avg", "CPU", "cpu", celsius};
             return DeviceSensorRow::present(reading, false, true, false, false, true, {}).valueColor.resolve(dark);
         }},
        {"a panel custom-mode row's temperature", Ground::panelRows, PanelCustomModeRow::thermalThreshold,
         [&](double celsius, bool dark) {
             row.apply(PanelCustomModeRow::present(mode, celsius, std::nullopt, false, true));
             const QColor ink = Theme::thermalTextColor(celsius, PanelCustomModeRow::dimmestLightGround,
                                                        PanelCustomModeRow::palestDarkGround)
                                    .resolve(dark);
             EXPECT_TRUE(draws(test::onClear(row), ink)) << "the row draws its temperature in " << ink.name().toStdString();
             return ink;
         }},
        {"the toolbar forecast's urgent minute", Ground::toolbar, 60,
         [&](double threshold, bool dark) {
             const ForecastChipPresentation p = MainViewPresenter::forecastChip(rising, threshold, false);
             chip.setPresentation(p, false);
             chip.resize(chip.sizeHint());
             EXPECT_TRUE(draws(test::onClear(chip), p.urgentColor.resolve(dark))) << "the chip draws its minute in it";
             return p.urgentColor.resolve(dark);
         }},
    };
    for (const bool dark : {false, true}) {
        appearance_->setDark(dark);
        settle();
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(place.name) + (dark ? ", dark" : ", light"));
            std::map<BackdropScene, double> worst;
            for (double celsius = place.from; celsius <= 100; celsius += 0.5) {
                const QColor ink = place.ink(celsius, dark);
                for (BackdropScene scene : BackdropScene::allCases()) {
                    const double ratio = worstOn(ink, grounds[dark][scene][place.ground]);
                    worst[scene] = worst.count(scene) ? std::min(worst[scene], ratio) : ratio;
                }
            }
            for (const auto& [scene, ratio] : worst) EXPECT_GE(ratio, 4.5) << scene.rawValue();
        }
    }
}

}  // namespace
}  // namespace brevanto
