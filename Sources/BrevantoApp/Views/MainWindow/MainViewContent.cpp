/*
 * Assembles the options a BrevantoMainView is built from: factories for the Modes, Sensors and
 * Power pages, for the Dashboard's banner and card slots, and for the first-run content. Nothing
 * is created here. Each factory is a lambda called later with the scene environment or the
 * dashboard host, plus a parent, and returns a new widget parented to it, so that parent owns it.
 */
#include "BrevantoApp/Views/MainWindow/MainViewContent.h"

#include <QDialog>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Views/Dashboard/DashboardHost.h"
#include "BrevantoApp/Views/Dashboard/DashboardSensorCard.h"
#include "BrevantoApp/Views/Dashboard/HeatSourcesCard.h"
#include "BrevantoApp/Views/Dashboard/HelperBanner.h"
#include "BrevantoApp/Views/Dashboard/OverheatAlertBanner.h"
#include "BrevantoApp/Views/Modes/ModesView.h"
#include "BrevantoApp/Views/Power/PowerAnalyticsView.h"
#include "BrevantoApp/Views/Sensors/SensorsView.h"
#include "BrevantoApp/Views/Weather/WeatherHeroView.h"
#include "BrevantoApp/Views/Wizard/FirstRunWizardView.h"

namespace brevanto {

BrevantoMainView::Options mainViewContent() {
    BrevantoMainView::Options options;
    options.pages[MainViewSection::modes] = [](const SceneEnvironment& environment, QWidget* parent) -> QWidget* {
        // The engine pointer is dereferenced without a check, so the environment must carry one
        // whenever a page is built.
        return new ModesView(*environment.engine, parent);
    };
    options.pages[MainViewSection::sensors] = [](const SceneEnvironment& environment, QWidget* parent) -> QWidget* {
        // The Sensors page and the weather card also read the shared user defaults.
        return new SensorsView(*environment.engine, UserDefaults::standardShared(), parent);
    };
    options.pages[MainViewSection::power] = [](const SceneEnvironment& environment, QWidget* parent) -> QWidget* {
        return new PowerAnalyticsView(*environment.engine, parent);
    };

    DashboardSlots& cards = options.dashboard;
    cards.overheatBanner = [](DashboardHost& host, QWidget* parent) -> QWidget* {
        return new OverheatAlertBanner(host.engine().alerts(), parent);
    };
    cards.helperBanner = [](DashboardHost& host, QWidget* parent) -> QWidget* {
        return new HelperBanner(host.engine(), parent);
    };
    cards.weatherCard = [](DashboardHost& host, QWidget* parent) -> QWidget* {
        return new WeatherHeroView(host.engine(), UserDefaults::standardShared(), parent);
    };
    cards.heatSources = [](DashboardHost& host, QWidget* parent) -> QWidget* {
        return new HeatSourcesCard(host.engine(), host.viewState(), workspace::sharedWorkspace(), parent);
    };
    cards.sensorList = [](DashboardHost& host, QWidget* parent) -> QWidget* {
        SelectedSection* section = host.environment().selectedSection.data();
        // Without a stored section the sensor-list slot yields nullptr instead of a card; every
        // other factory here always returns a widget.
        if (!section) return nullptr;
        return new DashboardSensorCard(host.engine(), host.viewState(), *section, parent);
    };

    // The wizard, embedded as a plain widget (its flags set before it is ever
    // shown); its own close (Skip, Finish, Escape) dismisses the sheet.
    options.firstRun = [](const SceneEnvironment& environment, std::function<void()> dismiss,
                          QWidget* parent) -> QWidget* {
        auto* wizard =
            new FirstRunWizardView(*environment.engine, loginitem::backend(), currentNotificationCenter(), parent);
        // With Qt::Widget as its flags the dialog becomes a child drawn inside the sheet rather
        // than a top-level window.
        wizard->setWindowFlags(Qt::Widget);
        // The wizard is the connection's context, so the connection and the moved dismiss callback
        // go away with it; finished fires for accept and reject alike.
        QObject::connect(wizard, &QDialog::finished, wizard, [dismiss = std::move(dismiss)] { dismiss(); });
        return wizard;
    };
    return options;
}

}  // namespace brevanto
