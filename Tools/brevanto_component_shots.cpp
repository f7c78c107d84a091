// Renders the shared interface components, in the light and the dark
// appearance, to PNG files for review:
//
//   brevanto-component-shots FOLDER
//
// Writes components-light.png and components-dark.png: module cards over the
// aurora backdrop holding sliders (at rest, at 0, while dragged, right to
// left), sensor chips, mini graphs, the helper-state actions in every state
// with their tints (each told to the view, as they cannot all be one
// engine's at once), spinning fans, the press and hover styles, and every
// symbol of the table. Motion is frozen on a manual clock, so the pictures are
// the same on every run.
//
// Then readouts-light.png and readouts-dark.png: the views that read the
// engine, over the engine running on the simulated Mac (the laptop with two
// fans, warmed by a scripted load on a manual clock, its helper connected):
// the dashboard's fan meters under manual control with their sliders, a meter
// for a speed it cannot show, the panel's mini meters, device-sensor rows
// (expanded, hot, hovered, plain, one whose sensor stopped answering) and
// the backdrop scene picker. BREVANTO_SIM_SCENARIO is ignored here.
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/BackdropScenePicker.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/CCModuleCard.h"
#include "BrevantoApp/Views/Components/CCSliderTrack.h"
#include "BrevantoApp/Views/Components/CCSpinningSymbol.h"
#include "BrevantoApp/Views/Components/DeviceSensorRow.h"
#include "BrevantoApp/Views/Components/FanFlowMeter.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/HelperStateActionView.h"
#include "BrevantoApp/Views/Components/MiniGraph.h"
#include "BrevantoApp/Views/Components/Presentation.h"
#include "BrevantoApp/Views/Components/SensorIconChip.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "Platform/Appearance.h"
#include "Platform/Foundation/Clock.h"
#include "ShotTool.h"

namespace {

using namespace brevanto;
using HelperState = SMCDriverActor::HelperState;

const char* kTool = "brevanto-component-shots";
const char* kUsage =
    "usage: brevanto-component-shots FOLDER\n"
    "  Writes components-light.png, components-dark.png, readouts-light.png and\n"
    "  readouts-dark.png into FOLDER.\n";

// A helper state that never changes; the buttons do nothing.
class FixedHelperState final : public HelperStateActions {
public:
    explicit FixedHelperState(HelperState state) : state_(std::move(state)) {}
    HelperState helperState() const override { return state_; }
    QMetaObject::Connection onHelperStateChange(const QObject*, std::function<void()>) const override { return {}; }
    void installHelper() override {}
    void openHelperApproval() override {}
    void refreshHelperState() override {}

private:
    HelperState state_;
};

ThemedLabel* caption(const QString& text, QWidget* parent) {
    return new ThemedLabel(text, Theme::captionSmall(), SystemColor::secondary(), parent);
}

// A small disc in a colour: the helper-state tints.
class Swatch final : public QWidget {
public:
    Swatch(Theme::AdaptiveColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
        setFixedSize(12, 12);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_.resolve(this));
        p.drawEllipse(rect());
    }

private:
    Theme::AdaptiveColor color_;
};

// Every symbol of the table with its name.
class SymbolSheet final : public QWidget {
public:
    explicit SymbolSheet(QWidget* parent) : QWidget(parent) { setFixedSize(kColumns * kCell, rows() * kRow); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor ink = Theme::primary().resolve(this);
        const QColor dim = SystemColor::secondary().resolve(this);
        int i = 0;
        for (const auto& entry : Symbols::table()) {
            const QRectF cell((i % kColumns) * kCell, (i / kColumns) * kRow, kCell, kRow);
            Symbols::drawSymbol(p, entry.name, QRectF(cell.center().x() - 11, cell.top() + 2, 22, 22), ink);
            p.setFont(Theme::captionSmall());
            p.setPen(dim);
            p.drawText(cell.adjusted(2, 26, -2, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere,
                       QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size())));
            ++i;
        }
        Symbols::drawSymbol(p, "no.such.symbol", QRectF(((i % kColumns) * kCell) + kCell / 2 - 11,
                                                        (i / kColumns) * kRow + 2, 22, 22), dim);
    }

private:
    static constexpr int kColumns = 8;
    static constexpr int kCell = 96;
    static constexpr int kRow = 58;
    static int rows() { return int(Symbols::table().size() + 1 + kColumns - 1) / kColumns; }
};

QWidget* row(QWidget* parent, std::initializer_list<QWidget*> items, int spacing = 8) {
    auto* w = new QWidget(parent);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) {
        item->setParent(w);
        layout->addWidget(item, 0, Qt::AlignVCenter);
    }
    layout->addStretch(1);
    return w;
}

// A picture to take: its root over the aurora backdrop, the fans that spin,
// and what is held down or pointed at when it is taken.
struct Scene {
    std::unique_ptr<AmbientBackdrop> root = std::make_unique<AmbientBackdrop>(BackdropScene::aurora);
    std::vector<CCSpinningSymbol*> spinners;
    std::function<void()> hold;
};

void hover(QWidget* target) {
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(target, &enter);
}

Scene buildGallery() {
    Scene g;
    QWidget* root = g.root.get();
    auto* grid = new QGridLayout(root);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(20);

    // Sliders.
    auto* sliders = new CCModuleCard(QStringLiteral("Fixed speed"), 16);
    auto* atRest = new CCSliderTrack("fan.fill", "gauge.with.dots.needle.67percent", QStringLiteral("Fan speed"));
    atRest->setValue(0.62);
    auto* atZero = new CCSliderTrack("fan.fill", "gauge.with.dots.needle.67percent");
    atZero->setValue(0);
    auto* dragged = new CCSliderTrack("fan.fill", "gauge.with.dots.needle.67percent", std::nullopt,
                                  [](double v) { return QString::number(qRound(1200 + v * 4800)) + " rpm"; });
    auto* rightToLeft = new CCSliderTrack("fan.fill", "gauge.with.dots.needle.67percent");
    rightToLeft->setLayoutDirection(Qt::RightToLeft);
    rightToLeft->setValue(0.3);
    auto* outside = new CCSliderTrack("snowflake", "flame.fill");
    outside->setValue(1.7);
    for (auto* s : {atRest, atZero, dragged, rightToLeft, outside}) {
        s->setMinimumWidth(300);
        sliders->addContent(s);
    }
    sliders->addContent(caption(QStringLiteral("0.62 · 0 · dragging · right to left 0.3 · stored 1.7"), sliders));
    grid->addWidget(sliders, 0, 0);

    // Sensor rows.
    auto* sensors = new CCModuleCard(QStringLiteral("Sensors"), 16);
    const std::vector<std::pair<std::string, std::string>> readings = {
        {"cpu.avg", "cpu.fill"},   {"gpu.avg", "memorychip"}, {"pwr.die", "bolt.fill"},
        {"TB0T", "battery.100percent"}, {"TH0x", "internaldrive.fill"}, {"TDeL", "bolt.horizontal.fill"},
        {"TW0P", "wifi"},          {"Tp09", "thermometer.medium"}};
    auto* chips = new QWidget(sensors);
    auto* chipGrid = new QGridLayout(chips);
    chipGrid->setContentsMargins(0, 0, 0, 0);
    chipGrid->setHorizontalSpacing(10);
    chipGrid->setVerticalSpacing(6);
    int i = 0;
    for (const auto& [id, symbol] : readings) {
        chipGrid->addWidget(new SensorIconChip(symbol, sensorTint(id), chips), i / 2, (i % 2) * 2);
        chipGrid->addWidget(new ThemedLabel(QString::fromStdString(id), Theme::rowLabel(), Theme::primary(), chips),
                            i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    sensors->addContent(chips);
    grid->addWidget(sensors, 0, 1);

    // Mini graphs.
    auto* graphs = new CCModuleCard(QStringLiteral("History"), 16);
    std::vector<double> heat;
    for (int k = 0; k < 60; ++k) heat.push_back(52 + 28 * (0.5 - 0.5 * std::cos(k / 9.0)) + (k % 7) * 0.6);
    auto* thermal = new MiniGraph(graphs);
    thermal->setThermal(true);
    thermal->setLineWidth(1.5);
    thermal->setSamples(heat, 60);
    thermal->setFixedSize(300, 36);
    std::vector<double> watts;
    for (int k = 0; k < 60; ++k) watts.push_back(8 + 6 * std::sin(k / 5.0) + (k % 4));
    auto* plain = new MiniGraph(graphs);
    plain->setLineWidth(1.5);
    plain->setSamples(watts, 60);
    plain->setFixedSize(300, 36);
    auto* flat = new MiniGraph(graphs);
    flat->setShowFill(false);
    flat->setTint(SystemColor::teal());
    flat->setSamples(std::vector<double>(30, 50.0));
    flat->setFixedSize(300, 24);
    graphs->addContent(thermal);
    graphs->addContent(caption(QStringLiteral("thermal, with fill"), graphs));
    graphs->addContent(plain);
    graphs->addContent(caption(QStringLiteral("accent, with fill"), graphs));
    graphs->addContent(flat);
    graphs->addContent(caption(QStringLiteral("flat at 50, no fill"), graphs));
    grid->addWidget(graphs, 1, 0);

    // Helper states.
    auto* helper = new CCModuleCard(QStringLiteral("Fan-Control Helper"), 16);
    const std::vector<std::tuple<HelperState, bool, bool, QString>> states = {
        {HelperState::notRegistered(), true, false, "not registered, prominent"},
        {HelperState::unavailable("cannot open AppleSMC"), false, false, "unavailable"},
        {HelperState::requiresApproval(), true, false, "requires approval, prominent"},
        {HelperState::enabled(), false, true, "enabled, caption"},
        {HelperState::enabled(), false, false, "enabled"},
        {HelperState::connected(), false, false, "connected (nothing)"},
    };
    for (const auto& [state, prominent, withCaption, text] : states) {
        auto* view = new HelperStateActionView(std::make_shared<FixedHelperState>(state), prominent, withCaption);
        auto* line = row(helper, {new Swatch(severityTint(state), nullptr), view, caption(text, nullptr)});
        helper->addContent(line);
    }
    grid->addWidget(helper, 1, 1);

    // Motion: spinning fans, press and hover.
    auto* motion = new CCModuleCard(std::nullopt, 16, Theme::accent());
    QFont glyph = Theme::puckGlyph();
    for (double speed : {0.0, 2 * std::numbers::pi, 4 * std::numbers::pi}) {
        auto* fan = new CCSpinningSymbol(std::string(Symbols::kFan), speed, glyph, Theme::primary());
        g.spinners.push_back(fan);
    }
    // The theme's buttons carry the press style and the hover wash themselves.
    auto* pressed = new CCActionButton(QStringLiteral("Pressed"), true);
    auto* hovered = new CCActionButton(QStringLiteral("Hovered"), false);
    auto* plainButton = new CCActionButton(QStringLiteral("Plain"), false);
    auto* disabled = new CCActionButton(QStringLiteral("Disabled"), true);
    disabled->setEnabled(false);
    motion->addContent(
        row(motion, {g.spinners[0], g.spinners[1], g.spinners[2], pressed, hovered, plainButton, disabled}, 16));
    motion->addContent(caption(
        QStringLiteral("untitled tinted card · fans at rest, 2π and 4π rad/s · pressed · hovered · plain · disabled"),
        motion));
    grid->addWidget(motion, 2, 0, 1, 2);

    auto* symbols = new CCModuleCard(QStringLiteral("Symbols"), 16);
    symbols->addContent(new SymbolSheet(symbols));
    grid->addWidget(symbols, 3, 0, 1, 2);
    g.hold = [pressed, dragged, hovered] {
        shots::press(pressed, QPointF(pressed->rect().center()));
        shots::press(dragged, QPointF(dragged->width() * 0.45, dragged->height() / 2.0));
        hover(hovered);
    };
    return g;
}

// Builds a scene in one appearance at `minimum` size or larger, lets its
// fans spin for half a second, holds what it holds, and takes the picture.
QImage photograph(bool dark, const std::shared_ptr<ManualClock>& clock, QSize minimum,
                  const std::function<Scene()>& build) {
    const shots::AppearanceScope inAppearance(dark);
    // No key pressed before any picture: no focus ring from an earlier one.
    FocusRing::forgetInput();
    Scene scene = build();
    // Wrapped captions need their height for the width they get.
    const QSize hint = scene.root->sizeHint().expandedTo(minimum);
    scene.root->resize(hint.width(), std::max(hint.height(), scene.root->heightForWidth(hint.width())));
    scene.root->show();
    QCoreApplication::processEvents();
    for (int k = 0; k < 6; ++k) {
        clock->advance(std::chrono::milliseconds(83));
        for (auto* s : scene.spinners) s->tick();
    }
    if (scene.hold) scene.hold();
    clock->advance(std::chrono::seconds(1));
    QCoreApplication::processEvents();
    QImage image = scene.root->grab().toImage();
    scene.root.reset();
    return image;
}

// ---- the views that read the engine ------------------------------------------------

// Warms the machine under a heavy load, stops the drive's sensor and takes
// the fans by hand, each towards a target it has not reached yet.
bool prepare(shots::ShotMachine& m) {
    BrevantoEngine& engine = m.engine();
    engine.start();
    if (!m.connected()) return false;
    m.mac().setLoad(0.95, 0.9);
    engine.selectPreset(FanPreset::auto_);
    m.run(std::chrono::seconds(50));
    m.mac().failKey("TH0x");
    m.run(std::chrono::seconds(10));
    engine.enterManualControl();
    engine.setFanTarget(0, 4600);
    engine.setFanTarget(1, 2100);
    m.run(std::chrono::milliseconds(600));
    engine.backdropScene.assign(BackdropScene::nebula);
    return !engine.fans().empty();
}

const DeviceSensorReading* findReading(BrevantoEngine& engine, std::string_view id) {
    for (const auto& r : engine.deviceSensorsDisplay()) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

Scene buildReadouts(BrevantoEngine& engine) {
    Scene r;
    auto* grid = new QGridLayout(r.root.get());
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(20);

    std::vector<int> ids;
    for (const auto& [id, fan] : engine.fans()) ids.push_back(id);

    // The dashboard's meters, under manual control.
    auto* fans = new CCModuleCard(QStringLiteral("Fans"), 16);
    auto* meters = new QWidget(fans);
    auto* meterRow = new QHBoxLayout(meters);
    meterRow->setContentsMargins(0, 0, 0, 0);
    meterRow->setSpacing(28);
    for (const auto& [id, fan] : engine.fans()) {
        auto* meter = new FanFlowMeter(engine, fan, ids, FanFlowMeter::Style::regular, meters);
        meterRow->addWidget(meter, 0, Qt::AlignTop);
        r.spinners.push_back(meter->glyph());
    }
    FanStatus unreadable = engine.fans().begin()->second;
    unreadable.currentRPM = std::numeric_limits<double>::quiet_NaN();
    auto* unknown = new FanFlowMeter(engine, unreadable, {0, 1, 2}, FanFlowMeter::Style::regular, meters);
    meterRow->addWidget(unknown, 0, Qt::AlignTop);
    fans->addContent(meters);
    fans->addContent(caption(QStringLiteral("manual control · a speed that is not a number"), fans));
    grid->addWidget(fans, 0, 0);

    // The panel's mini meters.
    auto* panel = new CCModuleCard(QStringLiteral("Panel"), 16);
    auto* minis = new QWidget(panel);
    auto* miniRow = new QHBoxLayout(minis);
    miniRow->setContentsMargins(0, 0, 0, 0);
    miniRow->setSpacing(18);
    for (const auto& [id, fan] : engine.fans()) {
        auto* meter = new FanFlowMeter(engine, fan, ids, FanFlowMeter::Style::mini, minis);
        miniRow->addWidget(meter);
        r.spinners.push_back(meter->glyph());
    }
    miniRow->addStretch(1);
    panel->addContent(minis);
    panel->addContent(caption(QStringLiteral("mini meters"), panel));
    grid->addWidget(panel, 1, 0);

    // Device-sensor rows.
    auto* sensors = new CCModuleCard(QStringLiteral("Sensors"), 12);
    const std::vector<std::tuple<std::string, bool, bool>> rows = {
        // id, expanded, tappable
        {"cpu.avg", true, true}, {"gpu.avg", false, true}, {"TB0T", false, true},
        {"TH0x", true, true},    {"TW0P", false, false},
    };
    for (const auto& [id, expanded, tappable] : rows) {
        const DeviceSensorReading* reading = findReading(engine, id);
        if (reading == nullptr) continue;
        DeviceSensorRow::TapAction tap;
        if (tappable) tap = [] {};
        auto* row = new DeviceSensorRow(engine, *reading, expanded, tap, sensors);
        row->setMinimumWidth(340);
        sensors->addContent(row);
        if (id == "gpu.avg") r.hold = [row] { hover(row); };
    }
    sensors->addContent(caption(QStringLiteral("expanded · hovered · plain · SSD stopped answering"), sensors));
    grid->addWidget(sensors, 0, 1, 3, 1);

    // The backdrop scene picker.
    auto* appearanceCard = new CCModuleCard(QStringLiteral("Appearance"), 16);
    appearanceCard->addContent(new BackdropScenePicker(engine, appearanceCard));
    grid->addWidget(appearanceCard, 2, 0);
    grid->setRowStretch(3, 1);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::applyApplicationFont();  // as the application does at launch
    int exitCode = 0;
    const std::optional<QString> folder = shots::outputFolder(kTool, kUsage, exitCode);
    if (!folder) return exitCode;
    auto clock = std::make_shared<ManualClock>();
    Theme::setAnimationClock(clock);
    for (const bool dark : {false, true}) {
        const QImage image = photograph(dark, clock, QSize(820, 600), buildGallery);
        if (!shots::save(image, *folder, dark ? "components-dark.png" : "components-light.png", kTool)) return 1;
    }
    {
        shots::ShotMachine machine;
        if (!prepare(machine)) {
            std::cerr << kTool << ": the simulated Mac's helper did not connect\n";
            return 1;
        }
        for (const bool dark : {false, true}) {
            const auto build = [&machine] { return buildReadouts(machine.engine()); };
            const QImage image = photograph(dark, clock, QSize(820, 500), build);
            if (!shots::save(image, *folder, dark ? "readouts-dark.png" : "readouts-light.png", kTool)) return 1;
        }
    }
    Theme::setAnimationClock(nullptr);
    return 0;
}
