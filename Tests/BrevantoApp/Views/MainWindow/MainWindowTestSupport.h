#pragma once
// The main window's content over the real engine and its control loop on the
// simulated Mac, under manual clocks, with its stored section in memory and
// the simulated window services (an offscreen window is always exposed, so
// covering it is told through them).
#include "BrevantoApp/Engine/LoopMachine.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <memory>
#include <string>

#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Views/MainViewSection.h"
#include "BrevantoApp/Views/MainWindow/BrevantoMainView.h"
#include "BrevantoApp/Views/MainWindow/MainViewContent.h"
#include "Simulated/SimulatedWindowServices.h"

namespace brevanto::test {

class MainWindowView : public Theme::test::ThemeFixture {
protected:
    void SetUp() override {
        ThemeFixture::SetUp();
        windowservices::installBackend(windows);
    }
    // The engine on `profile` with its loop started (and the helper connected
    // when `withHelper` and the SMC is open); `sections` more scenario members.
    void start(bool withHelper = true, const std::string& profile = "laptop-two-fans",
               const std::string& sections = "") {
        prepare(withHelper, profile, sections);
        startLoop(withHelper);
    }
    // The engine made but not started, as the application first shows its
    // window: no readings and no fans yet.
    void prepare(bool withHelper = true, const std::string& profile = "laptop-two-fans",
                 const std::string& sections = "") {
        machine = std::make_unique<LoopMachine>(true, withHelper, profile, sections);
        selection = std::make_unique<SelectedSection>(machine->defaults, "Dashboard");
    }
    // Starts the prepared engine's loop.
    void startLoop(bool withHelper = true) {
        machine->startAndSettle();
        // The helper connects only over an open SMC.
        if (withHelper && engine().smcAvailable()) {
            ASSERT_TRUE(pumpUntil([&] { return engine().helperState().isConnected(); }));
        }
        run(std::chrono::seconds(2));
    }
    // The pages and Dashboard cards of this build, without the first-run
    // sheet (the tests of the sheet give their own). The settings form sits
    // in a library above the main window's; a plain page named "Settings"
    // stands in for it here.
    static BrevantoMainView::Options pagesOfThisBuild() {
        BrevantoMainView::Options options = mainViewContent();
        options.firstRun = nullptr;
        options.pages[MainViewSection::settings] = [](const SceneEnvironment&, QWidget* parent) {
            auto* page = new QWidget(parent);
            page->setAccessibleName(QStringLiteral("Settings"));
            return page;
        };
        return options;
    }
    // The content, shown as a window of `size`.
    BrevantoMainView* open(BrevantoMainView::Options options = pagesOfThisBuild(), QSize size = {1100, 760}) {
        SceneEnvironment environment;
        environment.engine = &engine();
        environment.selectedSection = selection.get();
        if (!options.recheckClock) options.recheckClock = recheckClock;
        view = std::make_unique<BrevantoMainView>(environment, std::move(options));
        view->resize(size);
        view->show();
        settle();
        return view.get();
    }
    void TearDown() override {
        view.reset();
        settle();
        selection.reset();
        machine.reset();
        windowservices::installBackend(nullptr);
        ThemeFixture::TearDown();
    }

    BrevantoEngine& engine() { return *machine->engine; }
    void run(Duration d) {
        for (Duration t{0}; t < d; t += std::chrono::milliseconds(100)) machine->advance(std::chrono::milliseconds(100));
        settle();
    }
    static void settle() { pumpBriefly(5); }
    void animate(Duration d) { clock_->advance(d); }
    static QAccessibleInterface* a11y(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

    std::shared_ptr<sim::SimulatedWindowServices> windows = std::make_shared<sim::SimulatedWindowServices>();
    std::shared_ptr<ManualClock> recheckClock = std::make_shared<ManualClock>();
    std::unique_ptr<LoopMachine> machine;
    std::unique_ptr<SelectedSection> selection;
    std::unique_ptr<BrevantoMainView> view;
};

}  // namespace brevanto::test
