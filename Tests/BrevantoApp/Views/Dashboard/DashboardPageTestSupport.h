#pragma once
// The Dashboard's views over the real engine and its control loop on the
// simulated Mac (its helper daemon writing the fans), under manual clocks:
// the engine's clock moves the loop, the theme's animation clock moves the
// views' transitions and the dust hold.
#include "BrevantoApp/Engine/LoopMachine.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <memory>
#include <string>

#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Views/Dashboard/DashboardHost.h"

namespace brevanto::test {

class DashboardView : public Theme::test::ThemeFixture {
protected:
    // The engine on `profile`, its loop started; with the helper connected
    // and the fans published when `withHelper`.
    void start(bool withHelper = true, const std::string& profile = "laptop-two-fans") {
        machine = std::make_unique<LoopMachine>(true, withHelper, profile);
        machine->startAndSettle();
        if (withHelper) {
            ASSERT_TRUE(pumpUntil([&] { return engine().helperState().isConnected(); }));
        }
        run(std::chrono::seconds(2));
        SceneEnvironment environment;
        environment.engine = &engine();
        host = std::make_unique<DashboardHost>(engine(), environment);
    }
    void TearDown() override {
        host.reset();
        settle();
        machine.reset();
        ThemeFixture::TearDown();
    }

    BrevantoEngine& engine() { return *machine->engine; }
    // Passes of the control loop, a tenth of a second apart, then the views' refreshes.
    void run(Duration d) {
        for (Duration t{0}; t < d; t += std::chrono::milliseconds(100)) machine->advance(std::chrono::milliseconds(100));
        settle();
    }
    static void settle() { pumpBriefly(5); }
    void animate(Duration d) { clock_->advance(d); }

    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    static QAccessibleInterface* a11y(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

    std::unique_ptr<LoopMachine> machine;
    std::unique_ptr<DashboardHost> host;
};

}  // namespace brevanto::test
