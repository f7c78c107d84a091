#pragma once
// The Dashboard's cards over the real engine and its control loop on the
// simulated Mac (the laptop with two fans, its helper connected), with a
// scripted process table behind the heat sampler and the simulated workspace
// running the applications. The Power page counts as shown, so heat is
// sampled every 5 s.
#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/LoopMachine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <chrono>
#include <memory>

#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "Simulated/SimulatedProcessTable.h"

namespace brevanto::test {

class DashboardOnTheMac : public Theme::test::ThemeFixture {
protected:
    void SetUp() override {
        ThemeFixture::SetUp();
        machine = std::make_unique<LoopMachine>(true, true);
        machine->processes->table = table;
        engine().powerPanelVisible.assign(true);
    }
    void TearDown() override {
        page.reset();
        machine.reset();
        ThemeFixture::TearDown();
    }

    // Starts the loop: the helper connects and the first heat pass sets the baselines.
    void start() {
        machine->startAndSettle();
        ASSERT_TRUE(pumpUntil([&] { return engine().helperState().isConnected(); }));
        run(std::chrono::seconds(1));
    }
    BrevantoEngine& engine() { return *machine->engine; }
    sim::SimulatedWorkspace& workspace() { return *machine->parts.workspace; }
    // Passes of the loop for `d`, a tenth of a second at a time, with the
    // views' queued refreshes after each.
    void run(Duration d) {
        for (Duration t{0}; t < d; t += std::chrono::milliseconds(100)) {
            machine->advance(std::chrono::milliseconds(100));
            QCoreApplication::processEvents();
        }
    }
    void animate(Duration d) { clock_->advance(d); }
    // A page the test's widgets are shown on, 560 points wide.
    QWidget& showPage() {
        page = std::make_unique<QWidget>();
        page->resize(560, 900);
        return *page;
    }

    std::shared_ptr<SimulatedProcessTable> table = std::make_shared<SimulatedProcessTable>();
    std::unique_ptr<LoopMachine> machine;
    std::unique_ptr<QWidget> page;
};

}  // namespace brevanto::test
