// Renders the dashboard's weather card, the Power page and every page of the
// first-run wizard, in the light and the dark appearance, to PNG files for
// review:
//
//   brevanto-surface-shots FOLDER
//
// The engine runs on the simulated laptop with two fans under a manual clock
// (a minute of a fixed heavy load, so the readings are the same on every
// run), its helper connected, with settings kept in memory and its files in a
// temporary folder. Writes, for each appearance, at the sizes they are shown:
//   weather-*.png          the card before the first weather update, its
//                          forecast page in °C and in °F, and its radar page
//                          with the dashes flowing (fans held at a fixed speed)
//   power-*.png            the Power page on battery, and on mains power
//                          with the export button showing "Exported"
//   wizard-<page>-*.png    the wizard's pages: welcome, the helper in each of
//                          its states, notifications before and after the
//                          answer, the login switch with an error, the end;
//                          and the welcome under Reduce Transparency
//   sheets-<scene>-*.png   the About notice and the question before a file
//                          is replaced, over the window they belong to, in
//                          each backdrop scene
//
// The helper's states are reached as the system gives them (its registration
// taken away, held for approval, refused), but for "connecting", which the
// engine passes through too briefly to catch. Each picture starts with no key
// pressed, so no focus ring shows.
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Engine/Tracked.h"
#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Components/ConfirmationSheet.h"
#include "BrevantoApp/Views/Components/EngineEnvironment.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Power/ExportButton.h"
#include "BrevantoApp/Views/Power/PowerAnalyticsView.h"
#include "BrevantoApp/Views/Weather/WeatherHeroView.h"
#include "BrevantoApp/Views/Weather/WeatherRadarPage.h"
#include "BrevantoApp/Views/Wizard/FirstRunWizardView.h"
#include "BrevantoShared/HelperConstants.h"
#include "Platform/AccessibilitySettings.h"
#include "Platform/Appearance.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/PowerSources.h"
#include "Simulated/SimulatedLoginItem.h"
#include "Simulated/SimulatedPower.h"
#include "Platform/UserNotificationCenter.h"
#include "ShotTool.h"

namespace {

using namespace brevanto;
using namespace std::chrono_literals;
using HelperState = SMCDriverActor::HelperState;

const char* kTool = "brevanto-surface-shots";
const char* kUsage =
    "usage: brevanto-surface-shots FOLDER\n"
    "  Writes the weather card, the Power page and the first-run wizard, light and dark,\n"
    "  as PNG files into FOLDER.\n";

// The dashboard's detail column and the Power page's scroll area.
constexpr int kCardWidth = 700;
constexpr QSize kPowerSize(640, 600);

ManualClock& animationClock() { return *std::static_pointer_cast<ManualClock>(Theme::animationClock()); }

void settle() { shots::pumpUntil([] { return false; }, 40); }

// Moves the views' animations to their end. The window's first control
// takes the focus when a lone card is shown; in the main window it does not,
// so no focus ring is drawn.
void finishMotion() {
    // No key pressed before any picture: no focus ring from an earlier one.
    FocusRing::forgetInput();
    settle();
    if (QWidget* focused = QApplication::focusWidget(); focused && !focused->window()->inherits("QDialog")) {
        focused->clearFocus();
    }
    animationClock().advance(2s);
    settle();
}

struct Machine : shots::ShotMachine {
    Machine() {
        engine().start();
        mac().setLoad(0.9, 0.7);
        run(60s);
    }
};

bool save(const QImage& image, const QString& folder, const QString& name) {
    return shots::save(image, folder, name, kTool);
}

// Cards over the window's backdrop, one under another.
struct CardColumn {
    std::unique_ptr<AmbientBackdrop> root = std::make_unique<AmbientBackdrop>();
    QVBoxLayout* layout = new QVBoxLayout(root.get());
    CardColumn() {
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(24);
    }
    QImage grab() {
        root->resize(kCardWidth + 48, root->sizeHint().height());
        root->show();
        finishMotion();
        return root->grab().toImage();
    }
};

// Before the first weather update: the engine of a machine not started.
bool renderPlaceholder(const QString& folder, const QString& suffix) {
    shots::ShotMachine fresh;
    CardColumn column;
    column.layout->addWidget(new WeatherHeroView(fresh.engine(), std::make_shared<InMemoryUserDefaults>()));
    return save(column.grab(), folder, "weather-placeholder" + suffix);
}

bool renderWeatherLive(BrevantoEngine& engine, Machine& machine, const QString& folder, const QString& suffix) {
    CardColumn column;
    auto celsiusSettings = std::make_shared<InMemoryUserDefaults>();
    auto* celsius = new WeatherHeroView(engine, celsiusSettings);
    column.layout->addWidget(celsius);
    auto radarSettings = std::make_shared<InMemoryUserDefaults>();
    radarSettings->setString(WeatherHeroPresenter::pageKey, "radar");
    auto* radar = new WeatherHeroView(engine, radarSettings);
    column.layout->addWidget(radar);
    column.grab();
    // A moment into the flow, so the dashes sit mid-loop.
    animationClock().advance(std::chrono::milliseconds(700));
    radar->radarPage()->tick();
    settle();
    bool ok = save(column.root->grab().toImage(), folder, "weather" + suffix);

    engine.useFahrenheit.assign(true);
    engine.preciseTemperatures.assign(false);
    machine.run(1s);
    finishMotion();
    ok &= save(celsius->grab().toImage(), folder, "weather-fahrenheit" + suffix);
    engine.useFahrenheit.assign(false);
    engine.preciseTemperatures.assign(true);
    return ok;
}

bool renderPower(BrevantoEngine& engine, Machine& machine, const QString& folder, const QString& suffix) {
    bool ok = true;
    auto power = std::dynamic_pointer_cast<sim::SimulatedPower>(power::powerServices());
    auto root = std::make_unique<AmbientBackdrop>();
    auto* layout = new QVBoxLayout(root.get());
    layout->setContentsMargins(PowerAnalyticsView::hostPadding, PowerAnalyticsView::hostPadding,
                               PowerAnalyticsView::hostPadding, PowerAnalyticsView::hostPadding);
    auto* page = new PowerAnalyticsView(engine, root.get());
    layout->addWidget(page);
    root->resize(kPowerSize);
    root->show();
    if (power) {
        power->setSource(std::string(power::kIOPMBatteryPowerKey));
        power->setCharging(false);
    }
    machine.run(5s);
    finishMotion();
    ok &= save(root->grab().toImage(), folder, "power-battery" + suffix);
    if (power) {
        power->setSource(std::string(power::kIOPMACPowerKey));
        power->setCharging(true);
    }
    machine.run(5s);
    page->exportButton()->setExported(true);
    finishMotion();
    ok &= save(root->grab().toImage(), folder, "power-ac-exported" + suffix);
    return ok;
}

bool renderWizard(BrevantoEngine& engine, Machine& machine, const QString& folder, const QString& suffix) {
    bool ok = true;
    auto loginItem = std::make_shared<sim::SimulatedLoginItem>();
    const auto shoot = [&](FirstRunWizardView& wizard, const QString& name) {
        finishMotion();
        wizard.tick();
        settle();
        ok &= save(wizard.grab().toImage(), folder, "wizard-" + name + suffix);
    };
    auto& serviceManagement = *machine.helper().serviceManagement;
    // The registration as the system would hold it, then the engine asked
    // again (as the page asks on each arrival).
    const auto registration = [&](SMAppServiceStatus status, HelperState::Kind expected, bool install = false) {
        serviceManagement.setStatus(HelperConstants::daemonPlistName(), status);
        if (install) {
            engine.installHelper();
        } else {
            engine.refreshHelperState();
        }
        if (!shots::pumpUntil([&] { return engine.helperState().kind() == expected; })) {
            std::cerr << kTool << ": the helper did not reach the state to show\n";
            ok = false;
        }
        settle();
    };
    FirstRunWizardView wizard(engine, loginItem, currentNotificationCenter());
    wizard.show();
    shoot(wizard, "welcome");
    wizard.goForward();
    shots::pumpUntil([&] { return engine.helperState().isConnected(); });
    shoot(wizard, "helper-connected");
    registration(SMAppServiceStatus::notRegistered, HelperState::Kind::notRegistered);
    shoot(wizard, "helper-not-installed");
    registration(SMAppServiceStatus::requiresApproval, HelperState::Kind::requiresApproval);
    shoot(wizard, "helper-approval");
    // Registered, its connection not made yet: told to the engine, which
    // passes through this state too briefly to catch.
    TrackedTestAccess::assign(engine.helperState, HelperState::enabled());
    settle();
    shoot(wizard, "helper-connecting");
    serviceManagement.setRegistrationFailure(ServiceManagementErrors::operationNotPermitted());
    registration(SMAppServiceStatus::notRegistered, HelperState::Kind::unavailable, true);
    shoot(wizard, "helper-unavailable");
    serviceManagement.setRegistrationFailure(std::nullopt);
    registration(SMAppServiceStatus::enabled, HelperState::Kind::connected);
    wizard.goForward();
    shoot(wizard, "notifications");
    wizard.requestNotifications();
    shots::pumpUntil([&] { return wizard.notificationsRequested(); });
    shoot(wizard, "notifications-answered");
    wizard.goForward();
    loginItem->setRegisterFailure(
        LoginItemErrors::fileError("\"/home/user/.config/autostart\" cannot be created: Permission denied"));
    wizard.setLoginItem(true);
    shoot(wizard, "login-error");
    loginItem->setRegisterFailure(std::nullopt);
    wizard.setLoginItem(true);
    shoot(wizard, "login-on");
    wizard.goForward();
    shoot(wizard, "done");
    wizard.hide();

    // Another identity is never asked: the refusal, with its hint.
    setMainBundleIdentifier(std::string("org.example.other"));
    FirstRunWizardView other(engine, loginItem, currentNotificationCenter());
    other.show();
    other.goForward();
    other.goForward();
    other.requestNotifications();
    shoot(other, "notifications-refused");
    other.hide();
    setMainBundleIdentifier(std::string("com.brevanto.app"));

    auto settings = std::make_shared<accessibility::SettableAccessibilitySettings>();
    settings->setReduceTransparency(true);
    accessibility::installAccessibilitySettings(settings);
    FirstRunWizardView solid(engine, loginItem, currentNotificationCenter());
    solid.show();
    shoot(solid, "welcome-solid");
    solid.hide();
    accessibility::installAccessibilitySettings(nullptr);
    return ok;
}

// The sheets of the theme, as their windows open them: the About notice and
// the question before an export replaces a file, side by side over the
// window's backdrop, in the scene chosen in the engine's settings.
bool renderSheets(BrevantoEngine& engine, BackdropScene scene, const QString& folder, const QString& suffix) {
    engine.backdropScene.assign(scene);
    AmbientBackdrop owner;
    followEngineEnvironment(&owner, engine);
    owner.resize(kPowerSize);
    std::vector<ConfirmationSheet*> sheets = {
        ConfirmationSheet::about(engine, &owner),
        PowerAnalyticsView::makeReplaceQuestion(&owner, QFileInfo(QStringLiteral("/home/user/Brevanto History.csv"))),
    };
    for (ConfirmationSheet* sheet : sheets) sheet->show();
    finishMotion();
    int width = 24;
    int height = 0;
    for (ConfirmationSheet* sheet : sheets) {
        width += sheet->width() + 24;
        height = std::max(height, sheet->height());
    }
    QImage picture(width, height + 48, QImage::Format_ARGB32_Premultiplied);
    owner.resize(picture.size());
    settle();
    owner.render(&picture);
    {
        QPainter painter(&picture);
        int x = 24;
        for (ConfirmationSheet* sheet : sheets) {
            painter.drawImage(x, 24, sheet->grab().toImage());
            x += sheet->width() + 24;
        }
    }
    for (ConfirmationSheet* sheet : sheets) sheet->close();
    settle();
    return save(picture, folder, "sheets-" + QString::fromUtf8(scene.rawValue()) + suffix);
}

bool render(const QString& folder, bool dark) {
    const QString suffix = dark ? "-dark.png" : "-light.png";
    bool ok = renderPlaceholder(folder, suffix);
    Machine machine;
    BrevantoEngine& engine = machine.engine();
    if (!machine.connected()) {
        std::cerr << kTool << ": the simulated Mac's helper did not connect\n";
        return false;
    }
    // The fans held at a fixed speed, so the radar's dashes flow.
    engine.setConstantRPM(4300);
    machine.run(8s);
    ok &= renderWeatherLive(engine, machine, folder, suffix);
    ok &= renderPower(engine, machine, folder, suffix);
    ok &= renderWizard(engine, machine, folder, suffix);
    for (const BackdropScene scene : BackdropScene::allCases()) ok &= renderSheets(engine, scene, folder, suffix);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(BREVANTO_VERSION));
    Theme::applyApplicationFont();  // as the application does at launch
    int exitCode = 0;
    const std::optional<QString> folder = shots::outputFolder(kTool, kUsage, exitCode);
    if (!folder) return exitCode;
    setMainBundleIdentifier("com.brevanto.app");
    installNotificationCenter(std::make_shared<SimulatedNotificationCenter>());
    const int code = shots::renderBothAppearances(kTool, [&](bool dark) { return render(*folder, dark); });
    installNotificationCenter(nullptr);
    return code;
}
