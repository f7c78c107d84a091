// The Settings window's form from the keyboard, by real key presses on its
// window: Tab goes from control to control, never stopping on the form's
// scroll area, and the form scrolls to show each control Tab reaches, round
// to the first again.
#include "BrevantoApp/Engine/LoopMachine.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

#include "BrevantoApp/Engine/UpdaterViewModel.h"
#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Views/Settings/SettingsView.h"
#include "Platform/ApplicationActivation.h"
#include "Simulated/SimulatedLoginItem.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;

// Each test gets its own activation backend, simulated machine and updater; SetUp installs the
// backend before the machine starts and TearDown undoes the steps in reverse order.
class SettingsKeyboardTest : public Theme::test::ThemeFixture {
protected:
    void SetUp() override {
        ThemeFixture::SetUp();
        activation::installApplicationActivation(activationBackend);
        machine = std::make_unique<test::LoopMachine>(true, true);
        machine->startAndSettle();
        // The form is only built once the engine's helper reports connected, so every test starts
        // from that state.
        ASSERT_TRUE(test::pumpUntil([&] { return machine->engine->helperState().isConnected(); }));
    }
    void TearDown() override {
        // The form holds references to the engine and the updater, so it goes first, while both
        // still exist.
        form.reset();
        // Lets events left by the form's teardown run before the updater and the machine are
        // destroyed.
        test::pumpBriefly(5);
        updater.reset();
        machine.reset();
        activation::installApplicationActivation(nullptr);
        ThemeFixture::TearDown();
    }

    std::shared_ptr<activation::ApplicationActivation> activationBackend =
        std::make_shared<activation::ApplicationActivation>();
    std::shared_ptr<sim::SimulatedLoginItem> loginItem = std::make_shared<sim::SimulatedLoginItem>();
    std::unique_ptr<test::LoopMachine> machine;
    std::unique_ptr<UpdaterViewModel> updater = std::make_unique<UpdaterViewModel>();
    std::unique_ptr<SettingsView> form;
};

TEST_F(SettingsKeyboardTest, TabGoesThroughTheFormKeepingEachControlInSight) {
    form = std::make_unique<SettingsView>(*machine->engine, *updater, loginItem);
    // At its minimum size the form is taller than the area, so the scroll bar has a range (checked
    // below).
    form->resize(SettingsView::minimumFormSize);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QScrollArea* area = form->scrollArea();
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the form scrolls at this size";
    const auto key = [&](Qt::Key k) {
        QTest::keyClick(form->windowHandle(), k);
        test::pumpBriefly(5);
    };
    // A control counts as in sight only if its whole rectangle lies inside the viewport; a partly
    // visible control fails.
    const auto inSight = [&](QWidget* w) {
        const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
        return area->viewport()->rect().contains(r);
    };

    key(Qt::Key_Tab);
    QWidget* first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    bool scrolledDown = false;
    int stops = 0;
    // Each stop is checked before Tab moves on; the loop ends on reaching the first control again
    // or after 300 presses, so a cycle that never returns still ends.
    do {
        QWidget* stop = QApplication::focusWidget();
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(stop), nullptr) << "a scroll area is no stop";
        EXPECT_TRUE(area->widget()->isAncestorOf(stop)) << stop->metaObject()->className();
        EXPECT_TRUE(inSight(stop)) << qPrintable(stop->accessibleName()) << " " << stop->metaObject()->className();
        const int was = bar->value();
        key(Qt::Key_Tab);
        // Records whether any press scrolled the form down; the wrap back to the top lowers the
        // value, so the flag is OR-ed rather than overwritten.
        scrolledDown = scrolledDown || bar->value() > was;
    } while (QApplication::focusWidget() != first && ++stops < 300);
    EXPECT_EQ(QApplication::focusWidget(), first) << "round to the first control";
    EXPECT_TRUE(scrolledDown);
    // After the wrap the first control is in sight again, so the form also scrolls back up.
    EXPECT_TRUE(inSight(first));
}

}  // namespace
}  // namespace brevanto
