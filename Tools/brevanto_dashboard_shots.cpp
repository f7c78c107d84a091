// Renders the Dashboard's readings cards, its banners and the Sensors page,
// in the light and the dark appearance, at their real sizes, to PNG files for
// review:
//
//   brevanto-dashboard-shots FOLDER
//
// Over the engine running on the simulated Mac (the laptop with two fans,
// warmed by a heavy load past an overheat threshold set just under its
// hottest core, notifications not allowed so the engine shows its alert in
// the window, its helper connected) with a few applications burning CPU
// time. Each picture starts from a clean input state (no key pressed yet):
//   dashboard-*.png          an overheat message, the heat sources (one row
//                            pointed at, so its Quit shows) and the sensor list
//                            with a row expanded, as the Dashboard stacks them;
//   banners-*.png            the helper banner in each state that shows it
//                            (the SMC open and closed) and the heat sources'
//                            empty state;
//   sensors-*.png            the Sensors page in Essentials, a row expanded;
//   sensors-search-*.png     the page searching (typed into its field after a
//                            click), a sensor pinned;
//   sensors-noresults-*.png  a search that finds nothing.
// Motion is frozen on a manual clock, so every transition has come to rest.
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "BrevantoApp/Engine/Tracked.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Components/DeviceSensorRow.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/EngineEnvironment.h"
#include "BrevantoApp/Views/Dashboard/DashboardSensorCard.h"
#include "BrevantoApp/Views/Dashboard/DashboardViewState.h"
#include "BrevantoApp/Views/Dashboard/HeatSourceRow.h"
#include "BrevantoApp/Views/Dashboard/HeatSourcesCard.h"
#include "BrevantoApp/Views/Dashboard/HelperBanner.h"
#include "BrevantoApp/Views/Dashboard/OverheatAlertBanner.h"
#include "BrevantoApp/Views/Sensors/SensorsView.h"
#include "Platform/Appearance.h"
#include "Platform/ProcessInfoSource.h"
#include "Simulated/SimulatedProcessTable.h"
#include "ShotTool.h"

namespace {

using namespace brevanto;
using namespace std::chrono_literals;
using HelperState = SMCDriverActor::HelperState;

constexpr const char* kTool = "brevanto-dashboard-shots";
const char* kUsage =
    "usage: brevanto-dashboard-shots FOLDER\n"
    "  Writes dashboard-, banners-, sensors-, sensors-search- and sensors-noresults-\n"
    "  light.png and dark.png into FOLDER.\n";

// The width of the main window's detail column.
constexpr int kColumnWidth = 720;

void hover(QWidget* target) {
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(target, &enter);
}

// One picture: its root over the backdrop, at a fixed size, and what is done
// once it is on screen.
struct Scene {
    std::unique_ptr<AmbientBackdrop> root;
    std::function<void()> onScreen;
};

// Builds a scene in one appearance, shows it, settles every transition and
// takes the picture.
QImage photograph(bool dark, const std::shared_ptr<ManualClock>& clock, const std::function<Scene()>& build) {
    const shots::AppearanceScope inAppearance(dark);
    FocusRing::forgetInput();
    Scene scene = build();
    scene.root->show();
    // In front, as the user sees it: a click in it focuses.
    scene.root->activateWindow();
    shots::pumpUntil([&] { return scene.root->isActiveWindow(); }, 2000);
    if (scene.onScreen) scene.onScreen();
    // Frame by frame, as the views' frame timers would, until every
    // transition has come to rest: each frame moves the clock and lets the
    // timers fire.
    for (int frame = 0; frame < 40; ++frame) {
        clock->advance(100ms);
        shots::pumpUntil([] { return false; }, 20);
        // Transitions catch up on their next frame.
        for (auto* w : scene.root->findChildren<QWidget*>()) w->update();
    }
    QCoreApplication::processEvents();
    QImage image = scene.root->grab().toImage();
    scene.root.reset();
    return image;
}

// Applications burning CPU time on the simulated Mac: an editor with its
// helper processes, a browser, a mail client, an agent and a daemon.
struct Workload {
    std::shared_ptr<SimulatedProcessTable> table = std::make_shared<SimulatedProcessTable>();
    std::vector<std::pair<std::int32_t, double>> burns;

    void launch(shots::ShotMachine& m, std::optional<std::string> bundleID, const std::string& name,
                const std::string& path, double seconds,
                workspace::ActivationPolicy policy = workspace::ActivationPolicy::regular) {
        auto app = sim::SimulatedWorkspace::described(std::move(bundleID), name);
        app.activationPolicy = policy;
        const auto pid = static_cast<std::int32_t>(m.workspace().launch(app, true));
        table->launch(pid, path);
        burns.emplace_back(pid, seconds);
    }
    void process(std::int32_t pid, const std::string& path, double seconds) {
        table->launch(pid, path);
        burns.emplace_back(pid, seconds);
    }
    void burn() {
        for (const auto& [pid, seconds] : burns) {
            table->addCPUTime(pid, std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9)));
        }
    }
};

bool prepare(shots::ShotMachine& m, Workload& load) {
    BrevantoEngine& engine = m.engine();
    engine.powerPanelVisible.assign(true);
    load.launch(m, "com.example.xcode", "Xcode", "/Applications/Xcode.app/Contents/MacOS/Xcode", 2.2);
    load.process(7001, "/Applications/Xcode.app/Contents/SharedFrameworks/SourceKitService Helper", 0.8);
    load.launch(m, "org.example.browser", "Browser", "/Applications/Browser.app/Contents/MacOS/Browser", 0.4);
    load.process(7002, "/Applications/Browser.app/Contents/Frameworks/Browser Helper (Renderer)", 1.1);
    load.launch(m, "com.apple.mail", "Mail", "/Applications/Mail.app/Contents/MacOS/Mail", 0.55);
    load.launch(m, "com.example.sync", "Cloud Sync", "/Applications/Cloud Sync.app/Contents/MacOS/Cloud Sync", 0.3,
                workspace::ActivationPolicy::accessory);
    load.process(7003, "/usr/libexec/backupd", 0.18);
    load.process(7004, "/usr/sbin/mds_stores", 0.09);
    // Notifications not allowed: the engine shows its overheat alert in the window.
    m.notifications().setAnswer(SimulatedNotificationCenter::Answer::deny);
    engine.start();
    if (!m.connected()) return false;
    m.mac().setLoad(0.95, 0.9);
    engine.selectPreset(FanPreset::auto_);
    for (int pass = 0; pass < 10; ++pass) {
        load.burn();
        m.run(5s);
    }
    // The threshold a degree under the hottest core: the engine's alert.
    engine.overheatThreshold.assign(std::floor(engine.lastMaxTempSample()) - 1);
    load.burn();
    m.run(5s);
    if (!engine.alerts().inAppAlert()) return false;
    // A pinned performance core for the search picture.
    for (const SMCSensor& sensor : engine.allSensors()) {
        if (sensor.key.starts_with("Tp")) {
            engine.togglePin(sensor.key);
            break;
        }
    }
    engine.backdropScene.assign(BackdropScene::nebula);
    return !engine.heatSources().empty();
}

std::unique_ptr<AmbientBackdrop> makeRoot(BrevantoEngine& engine, QSize size) {
    auto root = std::make_unique<AmbientBackdrop>(engine.backdropScene());
    followEngineEnvironment(root.get(), engine);
    root->setFixedSize(size);
    return root;
}

// The Dashboard's column: what the page stacks, 32 points apart, padded 24.
Scene buildDashboard(BrevantoEngine& engine, DashboardViewState& state, SelectedSection& section) {
    Scene s;
    s.root = makeRoot(engine, {kColumnWidth + 48, 1060});
    auto* column = new QVBoxLayout(s.root.get());
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(32);
    auto* overheat = new OverheatAlertBanner(engine.alerts());
    column->addWidget(overheat);
    column->addWidget(new HelperBanner(engine));
    auto* heat = new HeatSourcesCard(engine, state);
    column->addWidget(heat);
    column->addWidget(new DashboardSensorCard(engine, state, section));
    column->addStretch(1);
    state.toggleSensorExpansion("cpu.avg");
    s.onScreen = [heat] {
        for (HeatSourceRow* row : heat->rows()) {
            if (row->source().name == "Mail") hover(row);
        }
    };
    return s;
}

// Engines told each helper state directly (each picture needs them side by
// side), over a driver without an SMC.
class BannerEngines {
public:
    BannerEngines() : driver_(std::make_shared<SMCDriverActor>([] { return std::shared_ptr<SMCKernelBridge>(); })) {}
    ~BannerEngines() {
        engines_.clear();
        shots::pumpUntil([] { return false; }, 100);
    }
    BrevantoEngine& make(const HelperState& state, bool smcAvailable) {
        BrevantoEngine::Environment environment;
        environment.clocks = clocks_.clocks();
        environment.defaults = std::make_shared<InMemoryUserDefaults>();
        environment.heatDirectory = std::filesystem::path(folder_.filePath("heat").toStdString());
        environment.almanacDirectory = std::filesystem::path(folder_.filePath("almanac").toStdString());
        engines_.push_back(std::make_unique<BrevantoEngine>(FanProfile::appleAuto(), driver_, environment));
        TrackedTestAccess::assign(engines_.back()->helperState, state);
        TrackedTestAccess::assign(engines_.back()->smcAvailable, smcAvailable);
        return *engines_.back();
    }

private:
    ManualClocks clocks_;
    QTemporaryDir folder_;
    std::shared_ptr<SMCDriverActor> driver_;
    std::vector<std::unique_ptr<BrevantoEngine>> engines_;
};

Scene buildBanners(BrevantoEngine& engine, BannerEngines& engines, DashboardViewState& emptyState) {
    Scene s;
    s.root = makeRoot(engine, {kColumnWidth + 48, 1010});
    auto* column = new QVBoxLayout(s.root.get());
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    const std::vector<std::pair<HelperState, bool>> states = {
        {HelperState::notRegistered(), true},
        {HelperState::requiresApproval(), true},
        {HelperState::enabled(), true},
        {HelperState::unavailable("helper handshake failed: The connection to service named "
                                  "com.brevanto.SMCService.xpc was invalidated."),
         true},
        {HelperState::unavailable("cannot open AppleSMC"), false},
    };
    for (const auto& [state, smc] : states) column->addWidget(new HelperBanner(engines.make(state, smc)));
    // A machine that has sampled nothing yet, on its Today page.
    BrevantoEngine& idle = engines.make(HelperState::notRegistered(), true);
    emptyState.setHeatSourceMode(HeatSourceMode::today);
    column->addWidget(new HeatSourcesCard(idle, emptyState));
    column->addStretch(1);
    return s;
}

enum class SensorsShot { essentials, searching, noResults };

Scene buildSensors(BrevantoEngine& engine, SensorsShot shot) {
    Scene s;
    s.root = makeRoot(engine, {kColumnWidth + 48, 860});
    auto* column = new QVBoxLayout(s.root.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    defaults->setBoolean(SensorsView::showAllKey, shot != SensorsShot::essentials);
    auto* page = new SensorsView(engine, defaults);
    column->addWidget(page);
    s.onScreen = [page, shot] {
        if (shot == SensorsShot::essentials) {
            // A click on the CPU average's row, as a user expands it.
            for (DeviceSensorRow* row : page->essentialsRows()) {
                if (row->reading().id == "cpu.avg") QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
            }
        } else {
            // A click in the field, then the search typed.
            QWidget* field = page->searchField();
            QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
            QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : field,
                             shot == SensorsShot::searching ? QStringLiteral("core") : QStringLiteral("gpu cor3"));
        }
    };
    return s;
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
    int status = 0;
    {
        Workload load;
        // The heat sampler reads the process table installed when the engine is made.
        installProcessInfoSource(load.table);
        shots::ShotMachine machine;
        if (!prepare(machine, load)) {
            std::cerr << kTool << ": the simulated Mac's helper did not connect or nothing was sampled\n";
            return 1;
        }
        BrevantoEngine& engine = machine.engine();
        BannerEngines banners;
        for (const bool dark : {false, true}) {
            const QString suffix = dark ? "-dark.png" : "-light.png";
            DashboardViewState dashboardState;
            SelectedSection section(std::make_shared<InMemoryUserDefaults>());
            DashboardViewState emptyState;
            const std::vector<std::pair<QString, std::function<Scene()>>> shots = {
                {"dashboard", [&] { return buildDashboard(engine, dashboardState, section); }},
                {"banners", [&] { return buildBanners(engine, banners, emptyState); }},
                {"sensors", [&] { return buildSensors(engine, SensorsShot::essentials); }},
                {"sensors-search", [&] { return buildSensors(engine, SensorsShot::searching); }},
                {"sensors-noresults", [&] { return buildSensors(engine, SensorsShot::noResults); }},
            };
            for (const auto& [name, build] : shots) {
                if (!shots::save(photograph(dark, clock, build), *folder, name + suffix, kTool)) status = 1;
            }
        }
    }
    installProcessInfoSource(nullptr);
    Theme::setAnimationClock(nullptr);
    return status;
}
