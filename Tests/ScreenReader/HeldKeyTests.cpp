// A key held on the real path while a screen reader listens: the virtual
// display's X server repeats the held key (xdotool holds it down), Qt's
// bridge hands every key event to the registry of a registered AT-SPI client
// and delivers a copy afterwards (time stamp 0, repeats often unpaired), and
// the machine is busy. Space held 2 s on "Hold to Start" starts the dust cycle
// every time, and nothing of that press reaches the running cycle's Cancel.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BrevantoApp/Views/Dashboard/DashboardFanModule.h"
#include "BrevantoApp/Views/Dashboard/DashboardPage.h"
#include "BrevantoApp/Views/Dashboard/DustCycleControl.h"
#include "BrevantoApp/Views/Dashboard/DustCycleSheet.h"
#include "BrevantoApp/Views/Dashboard/HoldToStartControl.h"
#include "BrevantoApp/Views/MainViewSection.h"
#include "BrevantoApp/Views/Modes/PlainTextButton.h"
#include "BrevantoApp/Views/Modes/SymbolButton.h"
#include "LiveAppTest.h"

namespace brevanto {
namespace {

using test::activate;

// Turns the event loop for `ms` of real time, calling `each` between turns.
void pumpFor(int ms, const std::function<void()>& each = {}) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (each) each();
        QThread::yieldCurrentThread();
    }
}

// Runs a program of the desktop's (xdotool, xset) to its end while this
// process goes on answering; its output, or none when it failed.
std::optional<std::string> desktopTool(const std::string& program, const std::vector<std::string>& arguments) {
    std::string output;
    const auto code = test::runToEnd(program, arguments, test::ChildProcess::environment(), &output, 20000,
                                     [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
    if (!code || *code != 0) return std::nullopt;
    return output;
}

// The machine kept busy while it lives: half its cores (at least one) spin,
// so the programs of the path (the X server, the bus, the registry, the
// client, this one) share the rest. (With every core taken, this process
// reads the X server's events in batches and Qt pairs nearly every repeat.)
class BusyMachine {
public:
    BusyMachine() {
        const int spinners = std::max(1, QThread::idealThreadCount() / 2);
        for (int i = 0; i < spinners; ++i) {
            auto spinner = std::make_unique<test::ChildProcess>();
            if (spinner->start("/bin/sh", {"-c", "while :; do :; done"})) spinners_.push_back(std::move(spinner));
        }
    }
    std::size_t size() const { return spinners_.size(); }

private:
    std::vector<std::unique_ptr<test::ChildProcess>> spinners_;
};

// The theme's animation clock is the system's while it lives: the X server's
// repeats come in real time.
class RealAnimationClock {
public:
    RealAnimationClock() : previous_(Theme::animationClock()) { Theme::setAnimationClock(nullptr); }
    ~RealAnimationClock() { Theme::setAnimationClock(previous_); }

private:
    std::shared_ptr<MonotonicClock> previous_;
};

// The keys as Qt's bridge delivered them to the windows: its copies, which
// come with time stamp 0; of those of Space, the releases not marked as a
// repeat, and the longest wait from such a release to the press after it.
// (Once a hold started, what is held back of the key comes no more here.)
class KeyCopies : public QObject {
public:
    KeyCopies() {
        qApp->installEventFilter(this);
        clock_.start();
    }
    int copies = 0;
    int spaceCopies = 0;
    int unmarkedReleases = 0;
    qint64 longestWaitMs = 0;
    // The key goes down anew.
    void newPress() { releasedAt_.reset(); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !receiver->isWindowType()) return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.timestamp() != 0) return false;
        ++copies;
        if (key.key() != Qt::Key_Space) return false;
        ++spaceCopies;
        if (key.isAutoRepeat()) return false;
        if (type == QEvent::KeyRelease) {
            ++unmarkedReleases;
            releasedAt_ = clock_.elapsed();
        } else if (releasedAt_) {
            longestWaitMs = std::max(longestWaitMs, clock_.elapsed() - *releasedAt_);
            releasedAt_.reset();
        }
        return false;
    }

private:
    QElapsedTimer clock_;
    std::optional<qint64> releasedAt_;
};

// Qt 6.4's bridge never frees a key's copy it holds for a window that is
// gone by the time the registry answers; the sheet, closed as its hold
// starts the cycle, waits to be deleted until the key's copies came. (Qt
// takes a second deleteLater() for the first, which this one held back.)
class DeletionHeldBack : public QObject {
public:
    explicit DeletionHeldBack(QObject& object) : object_(&object) { object.installEventFilter(this); }
    ~DeletionHeldBack() override {
        if (object_.isNull()) return;
        object_->removeEventFilter(this);
        if (asked_) delete object_.data();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::DeferredDelete) return false;
        asked_ = true;
        return true;
    }

private:
    QPointer<QObject> object_;
    bool asked_ = false;
};

class HeldKeyTest : public test::LiveAppTest {};

TEST_F(HeldKeyTest, SpaceHeldOnHoldToStartStartsTheDustCycleEveryTimeWhileAScreenReaderListens) {
    if (!desktopTool("xdotool", {"version"})) GTEST_SKIP() << "needs xdotool";
    const std::optional<std::string> keyboard = desktopTool("xset", {"q"});
    if (!keyboard) GTEST_SKIP() << "needs xset (x11-xserver-utils)";
    // The X server repeats a held key (its default, which a display may have turned off).
    if (keyboard->find("auto repeat:  on") == std::string::npos) {
        ASSERT_TRUE(desktopTool("xset", {"r", "on"}));
    }

    // A screen reader listens.
    test::ChildProcess reader;
    ASSERT_TRUE(reader.start("/usr/bin/python3", {BREVANTO_SCREEN_READER_CLIENT,
                                                  std::to_string(QCoreApplication::applicationPid()), "listen", "120"}))
        << reader.error();
    ASSERT_TRUE(test::pumpUntil(
        [&] { return reader.output().find("listening") != std::string::npos || !reader.running(); }, 30000));
    if (!reader.running() && reader.exitCode() == 77) GTEST_SKIP() << reader.output();
    ASSERT_TRUE(reader.running()) << reader.output();

    auto* dashboard = openPage<DashboardPage>(MainViewSection::dashboard);
    ASSERT_NE(dashboard, nullptr);
    DashboardFanModule* module = dashboard->fanModule();
    QAbstractButton* cancel = module->dustCycleControl()->cancelButton();
    BrevantoEngine& engine = rig->app->engine();

    // The bridge hands the keys to the registry now: a key tapped comes as its copy.
    KeyCopies copies;
    ASSERT_TRUE(desktopTool("xdotool", {"key", "shift"}));
    ASSERT_TRUE(test::pumpUntil([&] { return copies.copies > 0; })) << "the bridge handed on no key";

    RealAnimationClock realTime;
    const BusyMachine busy;
    ASSERT_GT(busy.size(), 0u);
    constexpr int holds = 5;
    int started = 0;
    int cancelled = 0;
    for (int hold = 0; hold < holds; ++hold) {
        SCOPED_TRACE("hold " + std::to_string(hold + 1));
        module->presentDustCycleSheet();
        QPointer<DustCycleSheet> sheet = module->dustCycleSheet();
        ASSERT_FALSE(sheet.isNull());
        ASSERT_NO_FATAL_FAILURE(activate(*sheet));
        sheet->holdControl()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(sheet->holdControl()->isEnabled());
        std::optional<DeletionHeldBack> keepSheet(std::in_place, *sheet);
        QSignalSpy cancels(cancel, &QAbstractButton::clicked);
        bool ran = false;
        const auto watch = [&] {
            if (!engine.isDustCycleRunning()) return;
            ran = true;
            // The sheet closed: the main window has the keyboard again, as a
            // window manager gives it back, the key still down.
            if ((sheet.isNull() || !sheet->isVisible()) && QApplication::activeWindow() != main) main->activateWindow();
        };
        copies.newPress();
        ASSERT_TRUE(desktopTool("xdotool", {"keydown", "space"}));
        pumpFor(2000, watch);
        ASSERT_TRUE(desktopTool("xdotool", {"keyup", "space"}));
        // The bridge's last copies, and what the released key does.
        pumpFor(1000, watch);
        started += ran ? 1 : 0;
        cancelled += cancels.count() > 0 ? 1 : 0;
        if (ran) {
            EXPECT_EQ(QApplication::focusWidget(), cancel) << "the rest of the key went to Cancel's window";
        }
        if (engine.isDustCycleRunning()) engine.cancelDustCycle();
        if (!sheet.isNull()) sheet->close();
        keepSheet.reset();
        ASSERT_TRUE(test::pumpUntil([&] { return sheet.isNull(); }));
        run(std::chrono::milliseconds(1600));
        ASSERT_TRUE(test::pumpUntil([&] { return module->dustCycleControl()->dustButton()->isVisible(); }));
    }
    EXPECT_EQ(started, holds) << "holds that started the cycle";
    EXPECT_EQ(cancelled, 0) << "holds whose rest pressed Cancel";
    std::cout << "[          ] " << started << " of " << holds << " holds started the cycle, " << cancelled
              << " cancelled it; before the starts the bridge delivered " << copies.spaceCopies << " copies of Space, "
              << copies.unmarkedReleases << " releases unmarked, the longest wait for the press after one "
              << copies.longestWaitMs << " ms" << std::endl;
}

}  // namespace
}  // namespace brevanto
