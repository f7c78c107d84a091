#pragma once
// The whole application on the simulated Mac as a screen reader meets it, its
// readings moving: a load swings the temperatures and the fans up and down
// every ten seconds, and the simulated clocks move only when the test moves
// them. With the keys and lookups the tests use on it.
#include <QAccessible>
#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "BrevantoApp/Views/MainViewSection.h"
#include "BrevantoApp/Views/MainWindow/BrevantoMainView.h"
#include "HeardEvents.h"
#include "ScreenReaderTestSupport.h"

namespace brevanto::test {

// The control of `window` that a screen reader calls `name`; none when no shown node is.
inline QWidget* controlNamed(QWidget& window, const QString& name) {
    std::function<QWidget*(QAccessibleInterface*)> find = [&](QAccessibleInterface* node) -> QWidget* {
        if (node == nullptr || node->state().invisible) return nullptr;
        if (node->text(QAccessible::Name) == name && node->object() != nullptr && node->object()->isWidgetType()) {
            return static_cast<QWidget*>(node->object());
        }
        for (int i = 0; i < node->childCount(); ++i) {
            if (QWidget* found = find(node->child(i))) return found;
        }
        return nullptr;
    };
    return find(QAccessible::queryAccessibleInterface(&window));
}

// Value changes that came from a node without a value, which the desktop's
// bridge drops; but for a combo box's, which it passes on as a new name and
// selection.
inline std::vector<HeardEvent> valuesWithoutAValue(const std::vector<HeardEvent>& events) {
    std::vector<HeardEvent> found;
    for (const HeardEvent& e : events) {
        if (e.type == QAccessible::ValueChanged && !e.hasValue && e.role != QAccessible::ComboBox) found.push_back(e);
    }
    return found;
}

class LiveAppTest : public ScreenReaderAppTest {
protected:
    void SetUp() override {
        ScreenReaderAppTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!screenReaderBridgeRuns()) GTEST_SKIP() << "needs Qt's bridge to a screen reader running";
        rig->mac->setLoadScript({{{0, 0.1, 0.05}, {5, 1.0, 0.6}, {10, 0.1, 0.05}}, true});
        main = rig->app->mainWindow();
        ASSERT_NE(main, nullptr);
        view = qobject_cast<BrevantoMainView*>(main->centralWidget());
        ASSERT_NE(view, nullptr);
    }

    // The page the main window shows, as a `Page`; none when it shows another.
    template <class Page>
    Page* shownPage() const {
        if (auto* page = qobject_cast<Page*>(view->page())) return page;
        return view->page() != nullptr ? view->page()->findChild<Page*>() : nullptr;
    }

    // The main window, active, on `section`: its page as a `Page`; none when
    // it shows another or the window could not be made active.
    template <class Page>
    Page* openPage(MainViewSection section) {
        activate(*main);
        if (HasFatalFailure()) return nullptr;
        rig->app->selectedSection().select(section);
        pumpBriefly(5);
        return shownPage<Page>();
    }

    ManualClock& animation() { return *std::static_pointer_cast<ManualClock>(Theme::animationClock()); }

    // Moves the simulated clocks on by `d` in steps of a tenth of a second
    // (the engine's pass while it drives the fans), each step letting the
    // engine's loop finish the pass it wakes and go back to sleep: the
    // sleepers are as many again (the bound only guards against a sleeper
    // that woke for good, such as a step of the dust cycle).
    void run(Duration d) {
        using namespace std::chrono_literals;
        for (Duration t{0}; t < d; t += 100ms) {
            const std::size_t sleepers = rig->clocks.continuous().waiterCount();
            rig->clocks.advance(100ms);
            // (The animations' clock too, unless a test put them on real time.)
            if (ManualClock* manual = Theme::animationClock()->asManual()) manual->advance(100ms);
            pumpUntil([&] { return rig->clocks.continuous().waiterCount() >= sleepers; }, 2000);
            pumpBriefly(3);
        }
    }

    QPointer<QMainWindow> main;
    BrevantoMainView* view = nullptr;
};

}  // namespace brevanto::test
