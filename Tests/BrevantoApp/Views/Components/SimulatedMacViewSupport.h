#pragma once
// Views over the real engine and its control loop on the simulated Mac (with
// its helper daemon), under the manual clocks: the engine's clock moves the
// loop, the theme's animation clock moves the views' transitions.
#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/LoopMachine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <vector>

#include "BrevantoApp/Theme/ThemeTestSupport.h"

namespace brevanto::test {

class SimulatedMacView : public Theme::test::ThemeFixture {
protected:
    // `started`: the loop runs and the helper is connected, with the fans published.
    explicit SimulatedMacView(bool started = true) : started_(started) {}

    void SetUp() override {
        ThemeFixture::SetUp();
        machine = std::make_unique<LoopMachine>(true, started_);
        if (!started_) return;
        machine->startAndSettle();
        ASSERT_TRUE(pumpUntil([&] { return engine().helperState().isConnected(); }));
        run(std::chrono::seconds(2));
        ASSERT_FALSE(engine().fans().empty());
    }
    void TearDown() override {
        machine.reset();
        ThemeFixture::TearDown();
    }

    BrevantoEngine& engine() { return *machine->engine; }
    // Passes of the loop for `d`, a tenth of a second at a time, with the
    // views' queued refreshes after each.
    void run(Duration d) {
        for (Duration t{0}; t < d; t += std::chrono::milliseconds(100)) {
            machine->advance(std::chrono::milliseconds(100));
            QCoreApplication::processEvents();
        }
    }
    // Moves the views' animations on by `d`.
    void animate(Duration d) { clock_->advance(d); }
    std::vector<int> fanIDs() {
        std::vector<int> ids;
        for (const auto& [id, fan] : engine().fans()) ids.push_back(id);
        return ids;
    }

    std::unique_ptr<LoopMachine> machine;

private:
    bool started_;
};

}  // namespace brevanto::test
