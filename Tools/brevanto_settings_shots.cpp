// Renders the Settings form, section by section, in the light and the dark
// appearance, to PNG files for review:
//
//   brevanto-settings-shots FOLDER
//
// The engine runs on the simulated laptop with two fans under a manual clock,
// its helper connected, with settings kept in memory; the update model has a
// feed, one alert rule is on and the helper refuses a fan write (so the engine
// holds a last error), so every section shows. The helper's other states are
// reached as the system gives them: its registration held for approval, and a
// registration the system refuses. Each picture starts with no key pressed,
// so no focus ring shows. The form is laid out at the Settings window's width; each section is
// cut out of it with the backdrop around it. Writes, for each appearance:
//   settings-window-*.png         the window as it opens
//   settings-<section>-*.png      general, fan-behavior, power, quiet-hours,
//                                 alerts, menu-bar, helper, updates,
//                                 last-error, restore-defaults
//   settings-login-error-*.png    General with a refused login-item change
//   settings-helper-states-*.png  the helper section needing approval and unavailable
//   settings-narrow-*.png         the form at its minimum size
//   settings-narrow-<section>-*.png  fan-behavior (a cooldown held between
//                                 entries) and menu-bar, with their pickers,
//                                 at the form's minimum width
#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "BrevantoApp/Engine/UpdaterViewModel.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Theme/EnvironmentValues.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/ThemedSwitch.h"
#include "BrevantoApp/Views/Settings/FanBehaviorSection.h"
#include "BrevantoApp/Views/Settings/GeneralSection.h"
#include "BrevantoApp/Views/Settings/HelperSection.h"
#include "BrevantoApp/Views/Settings/MenuBarSection.h"
#include "BrevantoApp/Views/Settings/SettingsView.h"
#include "Platform/Appearance.h"
#include "Platform/Foundation/Clock.h"
#include "BrevantoShared/BrevantoXPCProtocol.h"
#include "BrevantoShared/HelperConstants.h"
#include "Platform/PlatformError.h"
#include "Simulated/SimulatedLoginItem.h"
#include "Platform/SoftwareUpdate.h"
#include "ShotTool.h"

namespace {

using namespace brevanto;
using namespace std::chrono_literals;

const char* kUsage =
    "usage: brevanto-settings-shots FOLDER\n"
    "  Writes the Settings form, section by section, light and dark, as PNG files into FOLDER.\n";

constexpr int kWidth = 560;
constexpr int kMargin = 12;

void settle() {
    // No key pressed before any picture: no focus ring from an earlier one.
    FocusRing::forgetInput();
    shots::pumpUntil([] { return false; }, 40);
    auto clock = std::static_pointer_cast<ManualClock>(Theme::animationClock());
    clock->advance(2s);
    shots::pumpUntil([] { return false; }, 40);
}

bool save(const QImage& image, const QString& folder, const QString& name) {
    return shots::save(image, folder, name, "brevanto-settings-shots");
}

// The form tall enough for every section at once, so each can be cut out.
QImage wholeForm(SettingsView& form, int width = kWidth) {
    form.resize(width, 4000);
    settle();
    QWidget* content = form.scrollArea()->widget();
    const int height = content->sizeHint().height();
    form.resize(width, height);
    settle();
    return form.grab().toImage();
}

QImage cut(const QImage& whole, SettingsView& form, QWidget* section) {
    const QRect r = QRect(section->mapTo(&form, QPoint(0, 0)), section->size())
                        .adjusted(-kMargin, -kMargin, kMargin, kMargin)
                        .intersected(QRect(QPoint(0, 0), whole.size()));
    return whole.copy(r);
}

// The helper's registration set as the system would, then the engine asked
// again, as it asks on its own; true once it reports `expected`.
bool stageHelper(shots::ShotMachine& machine, SMAppServiceStatus status, SMCDriverActor::HelperState::Kind expected,
                 bool install = false) {
    machine.helper().serviceManagement->setStatus(HelperConstants::daemonPlistName(), status);
    if (install) {
        machine.engine().installHelper();
    } else {
        machine.engine().refreshHelperState();
    }
    const bool reached = shots::pumpUntil([&] { return machine.engine().helperState().kind() == expected; });
    if (!reached) std::cerr << "brevanto-settings-shots: the helper did not reach the state to show\n";
    settle();
    return reached;
}

bool render(bool dark, const QString& folder) {
    const QString suffix = dark ? "-dark.png" : "-light.png";
    bool ok = true;
    shots::ShotMachine machine;
    BrevantoEngine& engine = machine.engine();
    engine.start();
    if (!machine.connected()) {
        std::cerr << "brevanto-settings-shots: the simulated helper did not connect\n";
        return false;
    }
    machine.run(3s);
    engine.setAlertRule(SensorCategory::cpu, true, 92, true);
    engine.overheatThreshold.assign(85);
    // The fans driven, then a fan write the helper refuses: the Last Error section.
    engine.selectPreset(FanPreset::max);
    machine.run(1s);
    machine.helper().daemon->setErrorReply(
        XPCError{"com.brevanto.SMCService", 4, PlatformErrorTexts::genericDescription("com.brevanto.SMCService", 4)});
    machine.run(1s);
    if (!engine.lastError()) {
        std::cerr << "brevanto-settings-shots: the refused fan write left no error\n";
        ok = false;
    }

    std::unique_ptr<UpdaterViewModel> updater;
    {
        ScopedBundleInfoEntry feed(std::string(softwareupdate::kFeedURLKey), "https://updates.example.com/feed.xml");
        updater = std::make_unique<UpdaterViewModel>();
    }
    auto loginItem = std::make_shared<sim::SimulatedLoginItem>();
    SettingsView form(engine, *updater, loginItem);
    Theme::EnvironmentValues::setColorScheme(&form, dark ? Theme::ColorScheme::dark : Theme::ColorScheme::light);
    form.resize(kWidth, 720);
    form.show();
    settle();
    ok &= save(form.grab().toImage(), folder, "settings-window" + suffix);

    const QImage whole = wholeForm(form);
    const char* names[] = {"general", "fan-behavior", "power",     "quiet-hours", "alerts",
                           "menu-bar", "helper",      "updates",   "last-error",  "restore-defaults"};
    const std::vector<QWidget*> sections = form.sections();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        ok &= save(cut(whole, form, sections[i]), folder, QStringLiteral("settings-") + names[i] + suffix);
    }

    loginItem->setRegisterFailure(PlatformError("BrevantoLoginItemErrorDomain", 2,
                                                "\"/home/user/.config/autostart\" cannot be created: Permission denied"));
    form.setLoginItem(true);
    settle();
    ok &= save(cut(form.grab().toImage(), form, form.generalSection()), folder, "settings-login-error" + suffix);

    using Kind = SMCDriverActor::HelperState::Kind;
    ok &= stageHelper(machine, SMAppServiceStatus::requiresApproval, Kind::requiresApproval);
    const QImage approval = cut(form.grab().toImage(), form, form.helperSection());
    machine.helper().serviceManagement->setRegistrationFailure(ServiceManagementErrors::operationNotPermitted());
    ok &= stageHelper(machine, SMAppServiceStatus::notRegistered, Kind::unavailable, true);
    const QImage unavailable = cut(form.grab().toImage(), form, form.helperSection());
    machine.helper().serviceManagement->setRegistrationFailure(std::nullopt);
    QImage both(approval.width(), approval.height() + unavailable.height(), QImage::Format_ARGB32_Premultiplied);
    both.fill(Qt::transparent);
    {
        QPainter p(&both);
        p.drawImage(0, 0, approval);
        p.drawImage(0, approval.height(), unavailable);
    }
    ok &= save(both, folder, "settings-helper-states" + suffix);

    form.resize(SettingsView::minimumFormSize);
    form.scrollArea()->verticalScrollBar()->setValue(0);
    settle();
    ok &= save(form.grab().toImage(), folder, "settings-narrow" + suffix);

    // The pickers at the least width, the cooldown held between its entries.
    engine.cooldownDuration.assign(450);
    const QImage narrow = wholeForm(form, SettingsView::minimumFormSize.width());
    ok &= save(cut(narrow, form, form.fanBehaviorSection()), folder, "settings-narrow-fan-behavior" + suffix);
    ok &= save(cut(narrow, form, form.menuBarSection()), folder, "settings-narrow-menu-bar" + suffix);
    // The helper back as it was, so the fans are handed back as usual when the engine goes.
    machine.helper().daemon->setErrorReply(std::nullopt);
    ok &= stageHelper(machine, SMAppServiceStatus::enabled, SMCDriverActor::HelperState::Kind::connected);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::applyApplicationFont();  // as the application does at launch
    return shots::renderBothAppearances("brevanto-settings-shots", kUsage, render);
}
