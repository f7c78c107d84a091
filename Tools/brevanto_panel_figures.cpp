// Measures how fast the status item's popover shows the menu-bar panel: the
// time from the item's activation (a click) to the panel's first paint,
// panel made fresh each time, over the engine running on the simulated
// laptop (warmed for half a minute on a manual clock, helper connected).
//
//   brevanto-panel-figures [OPENINGS] [FOLDER]
//
// Prints the first opening, the median and the slowest of the later ones (in
// milliseconds), and the process's peak resident memory. Given a FOLDER, it
// also writes the popover as it first opens from the status item, at its
// real size with its edge, light and dark, over the laptop's two fans and a
// desktop's three: popover-<profile>-light.png and popover-<profile>-dark.png.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Panel/BrevantoMenuBarView.h"
#include "BrevantoApp/Views/StatusItem/StatusItemController.h"
#include "BrevantoApp/Views/StatusItem/StatusPopover.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Linux/DesktopStatusItem.h"
#include "Platform/StatusPresenter.h"
#include "Platform/UserNotificationCenter.h"
#include "ShotTool.h"

namespace {

using namespace brevanto;
using namespace std::chrono_literals;

// Notes the panel's first paint.
class FirstPaint final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// The engine on the simulated Mac `profile`, warmed for half a minute on a
// manual clock with its helper connected.
void warm(shots::ShotMachine& machine) {
    machine.engine().start();
    machine.mac().setLoad(0.85, 0.6);
    machine.connected();
    machine.run(30s);
}

// The engine on the simulated Mac `profile`, warmed, and the status item
// over it whose activation opens the panel in a popover, as at launch.
struct StatusItemOverMachine {
    explicit StatusItemOverMachine(const std::string& profile) : machine(profile) {
        warm(machine);
        environment.engine = &machine.engine();
        environment.selectedSection = &section;
        controller.setPanelContentFactory(makeMenuBarPanel);
        controller.attach(environment, [] {});
    }

    shots::ShotMachine machine;
    SelectedSection section{std::make_shared<InMemoryUserDefaults>()};
    SceneEnvironment environment;
    StatusItemController controller;
};

// The popover as it first opens from the status item over `profile`, in the
// appearance in force, settled; written as popover-<profile><suffix>.
bool writePopover(const std::string& profile, const QString& folder, const QString& suffix) {
    StatusItemOverMachine item(profile);
    StatusItemController& controller = item.controller;
    // As at launch: no key pressed before, the pointer on the status item.
    FocusRing::forgetInput();
    emit controller.presenter()->activated();
    StatusPopover* popover = controller.popover();
    if (popover == nullptr || popover->content() == nullptr) {
        std::cerr << "brevanto-panel-figures: the popover did not open\n";
        return false;
    }
    shots::pumpUntil([] { return false; }, 40);
    std::static_pointer_cast<ManualClock>(Theme::animationClock())->advance(2s);
    shots::pumpUntil([] { return false; }, 40);
    const bool ok = shots::save(popover->grab().toImage(), folder,
                                "popover-" + QString::fromStdString(profile) + suffix, "brevanto-panel-figures");
    controller.togglePopover();
    shots::pumpUntil([] { return false; }, 20);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::applyApplicationFont();  // as the application does at launch
    int openings = 30;
    std::optional<QString> folder;
    for (const QString& arg : QCoreApplication::arguments().mid(1)) {
        bool number = false;
        const int n = arg.toInt(&number);
        if (number) {
            openings = std::max(2, n);
        } else if (arg.startsWith('-') || folder || !QDir().mkpath(arg)) {
            std::cerr << "usage: brevanto-panel-figures [OPENINGS] [FOLDER]\n";
            return arg == "-h" || arg == "--help" ? 0 : 2;
        } else {
            folder = arg;
        }
    }
    setMainBundleIdentifier("com.brevanto.app");
    auto animation = std::make_shared<ManualClock>();
    Theme::setAnimationClock(animation);
    statusbar::installFactory([] { return std::make_unique<DesktopStatusItem>(); });
    std::vector<double> times;
    {
        StatusItemOverMachine item("laptop-two-fans");
        StatusItemController& controller = item.controller;
        for (int i = 0; i < openings; ++i) {
            FirstPaint watcher;
            QElapsedTimer clock;
            clock.start();
            emit controller.presenter()->activated();
            QWidget* panel = controller.popover() ? controller.popover()->content() : nullptr;
            if (panel == nullptr) {
                std::cerr << "brevanto-panel-figures: the popover did not open\n";
                return 1;
            }
            panel->installEventFilter(&watcher);
            while (!watcher.painted && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
            panel->removeEventFilter(&watcher);
            controller.togglePopover();
            shots::pumpUntil([] { return false; }, 20);
            animation->advance(1s);  // past the guard against a click that closed it reopening it
        }
    }
    const double first = times.front();
    std::vector<double> later(times.begin() + 1, times.end());
    std::sort(later.begin(), later.end());
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::cout << "click to panel painted: first " << Format::fixed(first, 1) << " ms, median of the next "
              << later.size() << " " << Format::fixed(later[later.size() / 2], 1) << " ms, slowest "
              << Format::fixed(later.back(), 1) << " ms\npeak RSS " << Format::integer(usage.ru_maxrss / 1024)
              << " MiB\n";
    // The pictures after the figures, so they add nothing to the memory reported.
    bool written = true;
    if (folder) {
        for (const bool dark : {false, true}) {
            const shots::AppearanceScope scope(dark);
            for (const std::string profile : {"laptop-two-fans", "intel-desktop"}) {
                written &= writePopover(profile, *folder, dark ? "-dark.png" : "-light.png");
            }
        }
    }
    statusbar::installFactory(nullptr);
    Theme::setAnimationClock(nullptr);
    return written ? 0 : 1;
}
