// Renders every backdrop scene, in the light and the dark appearance, at a
// window's size with glass cards laid over it, to PNG files for review:
//
//   brevanto-scene-shots [--size WIDTHxHEIGHT] FOLDER
//
// Writes <scene>-light.png and <scene>-dark.png (default 1200x800). The cards
// sit over different parts of each scene (its glows, its middle, its darkened
// rim) and hold what the pages show on glass: titles, primary and secondary
// text, numeric readouts, sliders (one at rest, one dragged near its maximum
// with its readout), sensor chips, a mini graph and plain and prominent
// buttons, and readings in the heat colours. Motion is frozen on a manual
// clock and no key is pressed, so the pictures are the same on every run and
// show no focus ring.
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>

#include <charconv>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Theme/Glass.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/CCModuleCard.h"
#include "BrevantoApp/Views/Components/CCSliderTrack.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/MiniGraph.h"
#include "BrevantoApp/Views/Components/Presentation.h"
#include "BrevantoApp/Views/Components/SensorIconChip.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "Platform/Appearance.h"
#include "Platform/Foundation/Clock.h"
#include "ShotTool.h"

namespace {

using namespace brevanto;

const char* kUsage =
    "usage: brevanto-scene-shots [--size WIDTHxHEIGHT] FOLDER\n"
    "  Writes <scene>-light.png and <scene>-dark.png, glass cards over every backdrop scene, into FOLDER.\n"
    "  --size  size in points (default 1200x800)\n";

ThemedLabel* text(const QString& s, const QFont& font, const Theme::AdaptiveColor& color) {
    return new ThemedLabel(s, font, color);
}

// A label and its value on one line, with a secondary note under them.
QWidget* readingRow(const QString& label, const QString& value, const QString& note) {
    auto* w = new QWidget;
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    grid->addWidget(text(label, Theme::rowLabelEmphasis(), Theme::primary()), 0, 0);
    grid->addWidget(text(value, Theme::rowValue(), Theme::primary()), 0, 1, Qt::AlignRight);
    grid->addWidget(text(note, Theme::controlDetail(), SystemColor::secondary()), 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return w;
}

QWidget* chipRow(const std::string& id, const std::string& symbol, const QString& name, const QString& value,
                 const Theme::AdaptiveColor& valueColor = Theme::primary()) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new SensorIconChip(symbol, sensorTint(id)));
    auto* names = new QWidget;
    auto* column = new QVBoxLayout(names);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(text(name, Theme::rowLabel(), Theme::primary()));
    column->addWidget(text(QString::fromStdString(id), Theme::captionSmall(), SystemColor::secondary()));
    row->addWidget(names, 1);
    row->addWidget(text(value, Theme::rowValue(), valueColor));
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return w;
}

struct Scene {
    std::unique_ptr<AmbientBackdrop> root;
    CCSliderTrack* dragged = nullptr;
};

Scene buildScene(BackdropScene scene, QSize size) {
    Scene s;
    s.root = std::make_unique<AmbientBackdrop>(scene);
    QWidget* root = s.root.get();
    root->resize(size);
    const double w = size.width(), h = size.height();
    const auto place = [&](QWidget* card, double x, double y, double width) {
        card->setParent(root);
        card->setFixedWidth(int(width));
        card->adjustSize();
        card->move(int(x), int(y));
    };

    // Top left, over the scene's upper glows: the fans with their sliders.
    auto* fans = new CCModuleCard(QStringLiteral("Fans"), 16);
    fans->addContent(readingRow(QStringLiteral("Left Fan"), QStringLiteral("2400 rpm"),
                                QStringLiteral("Automatic · 38 % of its range")));
    auto* atRest = new CCSliderTrack("fan.fill", "gauge.with.dots.needle.67percent", QStringLiteral("Fan speed"));
    atRest->setValue(0.62);
    s.dragged = new CCSliderTrack("fan.fill", "gauge.with.dots.needle.67percent", QStringLiteral("Fan speed"),
                                  [](double v) { return QString::number(qRound(1200 + v * 4800)) + " rpm"; });
    fans->addContent(atRest);
    fans->addContent(s.dragged);
    fans->addContent(text(QStringLiteral("Drag to hold a fixed speed; release to apply."), Theme::controlDetail(),
                          SystemColor::secondary()));
    place(fans, w * 0.04, h * 0.06, 380);

    // The middle: sensor rows with their chips.
    auto* sensors = new CCModuleCard(QStringLiteral("Sensors"), 16);
    sensors->addContent(chipRow("cpu.avg", "cpu.fill", QStringLiteral("CPU Average"), QStringLiteral("64 °C")));
    // Readings in heat: small text in the heat colours, at 72 °C and at their hot end.
    sensors->addContent(chipRow("cpu.perf", "cpu.fill", QStringLiteral("Performance Core"), QStringLiteral("74 °C"),
                                Theme::thermalTextColor(74)));
    sensors->addContent(chipRow("cpu.hot", "cpu.fill", QStringLiteral("Hottest Core"), QStringLiteral("93 °C"),
                                Theme::thermalTextColor(93)));
    sensors->addContent(chipRow("gpu.avg", "memorychip", QStringLiteral("GPU"), QStringLiteral("58 °C")));
    sensors->addContent(chipRow("TB0T", "battery.100percent", QStringLiteral("Battery"), QStringLiteral("31 °C")));
    sensors->addContent(chipRow("pwr.die", "bolt.fill", QStringLiteral("Package Power"), QStringLiteral("18.4 W")));
    place(sensors, w * 0.38, h * 0.30, 340);

    // Top right: history.
    auto* history = new CCModuleCard(QStringLiteral("History"), 16);
    std::vector<double> heat;
    for (int k = 0; k < 60; ++k) heat.push_back(52 + 28 * (0.5 - 0.5 * std::cos(k / 9.0)) + (k % 7) * 0.6);
    auto* graph = new MiniGraph;
    graph->setThermal(true);
    graph->setLineWidth(1.5);
    graph->setSamples(heat, 60);
    graph->setFixedHeight(36);
    history->addContent(graph);
    history->addContent(text(QStringLiteral("CPU, last minute · peak 80 °C"), Theme::captionSmall(),
                             SystemColor::secondary()));
    place(history, w * 0.70, h * 0.05, 320);

    // Bottom right, over the darkened rim: the helper's buttons.
    auto* helper = new CCModuleCard(QStringLiteral("Fan-Control Helper"), 16);
    helper->addContent(text(QStringLiteral("The helper needs your approval before it can set fan speeds."),
                            Theme::controlDetail(), SystemColor::secondary()));
    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    buttonRow->addWidget(new CCActionButton(QStringLiteral("Approve in System Settings"), true));
    buttonRow->addWidget(new CCActionButton(QStringLiteral("Refresh"), false));
    buttonRow->addStretch(1);
    helper->addContent(buttons);
    place(helper, w * 0.66, h * 0.70, 380);

    // Bottom left, over the rim's corner: secondary text alone.
    auto* notes = new CCModuleCard(std::nullopt, 14);
    notes->addContent(text(QStringLiteral("Quiet · Balanced · Max · Automatic"), Theme::controlLabel(),
                           Theme::primary()));
    notes->addContent(text(QStringLiteral("Secondary text: updated 2 s ago · 0123456789"), Theme::controlDetail(),
                           SystemColor::secondary()));
    place(notes, w * 0.03, h * 0.80, 330);
    return s;
}

QImage render(BackdropScene scene, bool dark, QSize size, const std::shared_ptr<ManualClock>& clock) {
    appearance::installAppearance(std::make_shared<appearance::SettableAppearance>(dark));
    FocusRing::forgetInput();
    Scene s = buildScene(scene, size);
    s.root->show();
    QCoreApplication::processEvents();
    // The second slider is held near its maximum, its readout showing.
    shots::press(s.dragged, QPointF(s.dragged->width() * 0.97, s.dragged->height() / 2.0));
    clock->advance(std::chrono::seconds(2));
    QCoreApplication::processEvents();
    QImage image = s.root->grab().toImage();
    s.root.reset();
    appearance::installAppearance(nullptr);
    return image;
}

std::optional<QSize> parseSize(const QString& value) {
    const QStringList parts = value.split(u'x');
    if (parts.size() != 2) return std::nullopt;
    bool okW = false, okH = false;
    const int width = parts[0].toInt(&okW), height = parts[1].toInt(&okH);
    if (!okW || !okH || width < 200 || height < 200 || width > 8192 || height > 8192) return std::nullopt;
    return QSize(width, height);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::applyApplicationFont();  // as the application does at launch
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    QSize size(1200, 800);
    if (args.size() == 3 && args[0] == QLatin1String("--size")) {
        const auto parsed = parseSize(args[1]);
        if (!parsed) {
            std::cerr << "brevanto-scene-shots: bad size \"" << args[1].toStdString() << "\"\n" << kUsage;
            return 2;
        }
        size = *parsed;
        args = args.mid(2);
    }
    if (args.size() != 1 || args[0].startsWith('-')) {
        std::cerr << kUsage;
        return args.size() == 1 && (args[0] == "-h" || args[0] == "--help") ? 0 : 2;
    }
    const QString folder = args[0];
    if (!QDir().mkpath(folder)) {
        std::cerr << "brevanto-scene-shots: cannot create " << folder.toStdString() << "\n";
        return 1;
    }
    auto clock = std::make_shared<ManualClock>();
    Theme::setAnimationClock(clock);
    for (BackdropScene scene : BackdropScene::allCases()) {
        for (const bool dark : {false, true}) {
            const QString file = QDir(folder).filePath(QString::fromLatin1(scene.rawValue().data(),
                                                                            qsizetype(scene.rawValue().size())) +
                                                       (dark ? "-dark.png" : "-light.png"));
            if (!render(scene, dark, size, clock).save(file)) {
                std::cerr << "brevanto-scene-shots: cannot write " << file.toStdString() << "\n";
                return 1;
            }
            std::cout << file.toStdString() << "\n";
        }
    }
    Theme::setAnimationClock(nullptr);
    return 0;
}
