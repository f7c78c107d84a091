// Measures how fast the status item's popover shows the menu-bar panel: the
// time from the item's activation (a click) to the panel's first paint,
// panel made fresh each time, over the engine running on the simulated
// laptop (warmed for half a minute on a manual clock, helper connected).
//
//   brevanto-panel-figures [OPENINGS]
//
// Prints the first opening, the median and the slowest of the later ones (in
// milliseconds), and the process's peak resident memory.
#include <QApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <vector>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Panel/BrevantoMenuBarView.h"
#include "BrevantoApp/Views/StatusItem/StatusItemController.h"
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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::applyApplicationFont();  // as the application does at launch
    const int openings = argc > 1 ? std::max(2, std::atoi(argv[1])) : 30;
    setMainBundleIdentifier("com.brevanto.app");
    auto animation = std::make_shared<ManualClock>();
    Theme::setAnimationClock(animation);
    statusbar::installFactory([] { return std::make_unique<DesktopStatusItem>(); });
    std::vector<double> times;
    {
        shots::ShotMachine machine("laptop-two-fans");
        machine.engine().start();
        machine.mac().setLoad(0.85, 0.6);
        machine.connected();
        machine.run(30s);

        auto defaults = std::make_shared<InMemoryUserDefaults>();
        SelectedSection section(defaults);
        SceneEnvironment environment;
        environment.engine = &machine.engine();
        environment.selectedSection = &section;
        StatusItemController controller;
        controller.setPanelContentFactory(makeMenuBarPanel);
        controller.attach(environment, [] {});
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
        statusbar::installFactory(nullptr);
    }
    Theme::setAnimationClock(nullptr);
    const double first = times.front();
    std::vector<double> later(times.begin() + 1, times.end());
    std::sort(later.begin(), later.end());
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::cout << "click to panel painted: first " << Format::fixed(first, 1) << " ms, median of the next "
              << later.size() << " " << Format::fixed(later[later.size() / 2], 1) << " ms, slowest "
              << Format::fixed(later.back(), 1) << " ms\npeak RSS " << Format::integer(usage.ru_maxrss / 1024)
              << " MiB\n";
    return 0;
}
