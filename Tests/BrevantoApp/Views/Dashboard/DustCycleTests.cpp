// The dust cycle from the Dashboard: the hold to start (its timing on the
// theme's manual clock), the refusals shown before a start, the keyboard that
// never starts it without a hold, the countdown and its Cancel, and the
// controls that select a mode standing still while it runs.
#include "DashboardPageTestSupport.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

#include <algorithm>
#include <utility>
#include <vector>

#include "BrevantoApp/Views/Components/ShrinkingLabel.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Dashboard/DashboardFanModule.h"
#include "BrevantoApp/Views/Dashboard/DustCycleControl.h"
#include "BrevantoApp/Views/Dashboard/DustCycleSheet.h"
#include "BrevantoApp/Views/Dashboard/FanControlModePicker.h"
#include "BrevantoApp/Views/Dashboard/HoldToStartControl.h"
#include "BrevantoApp/Views/HeldKeyTestSupport.h"
#include "BrevantoApp/Views/Modes/PlainTextButton.h"
#include "BrevantoApp/Views/Components/SegmentedPicker.h"
#include "BrevantoApp/Views/Modes/SymbolButton.h"
#include "BrevantoApp/Views/ThemedControlsTestSupport.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;

TEST(DustCycleControlTest, TheCountdownTextForEachState) {
    EXPECT_EQ(DustCycleControl::countdownText(DustCycleUIState::running(25)), "Dust cycle \u00B7 25s");
    EXPECT_EQ(DustCycleControl::countdownText(DustCycleUIState::running(1)), "Dust cycle \u00B7 1s");
    for (const DustCycleUIState state :
         {DustCycleUIState::idle(), DustCycleUIState::completed(), DustCycleUIState::aborted()}) {
        EXPECT_EQ(DustCycleControl::countdownText(state), std::nullopt);
    }
}

// The hold alone, on the theme's manual clock: a press fires once it has
// lasted 1.2 s while the pointer stayed within 10 points of where it went down.
class HoldToStartTest : public Theme::test::ThemeFixture {};

TEST_F(HoldToStartTest, TheHoldTimingTable) {
    struct Case {
        const char* what;
        std::chrono::milliseconds held;
        QPoint moveBy;      // from the press point, before the time is up
        bool releaseFirst;  // let go before the time is up
        bool fires;
    };
    const Case cases[] = {
        {"1.2 s held", 1200ms, {}, false, true},
        {"1.199 s held", 1199ms, {}, false, false},
        {"held long after", 5000ms, {}, false, true},
        {"moved 10 points", 1200ms, {6, 8}, false, true},
        {"moved 11 points", 1200ms, {11, 0}, false, false},
        {"released early", 1200ms, {}, true, false},
    };
    for (const Case& c : cases) {
        HoldToStartControl hold;
        hold.show();
        int fired = 0;
        QObject::connect(&hold, &HoldToStartControl::triggered, [&] { ++fired; });
        const QPoint down = hold.rect().center();
        QTest::mousePress(&hold, Qt::LeftButton, {}, down);
        if (c.moveBy != QPoint()) QTest::mouseMove(&hold, down + c.moveBy);
        if (c.releaseFirst) QTest::mouseRelease(&hold, Qt::LeftButton, {}, down);
        clock_->advance(c.held);
        hold.checkHold();  // the timer's wake-up
        EXPECT_EQ(fired, c.fires ? 1 : 0) << c.what;
        // Firing happens while still pressed; the release then does nothing more.
        if (!c.releaseFirst) QTest::mouseRelease(&hold, Qt::LeftButton, {}, down + c.moveBy);
        clock_->advance(2s);
        hold.checkHold();
        EXPECT_EQ(fired, c.fires ? 1 : 0) << c.what;
        EXPECT_FALSE(hold.isHolding());
    }
}

TEST_F(HoldToStartTest, AnEarlyWakeUpWaitsForTheRest) {
    HoldToStartControl hold;
    hold.show();
    int fired = 0;
    QObject::connect(&hold, &HoldToStartControl::triggered, [&] { ++fired; });
    QTest::mousePress(&hold, Qt::LeftButton, {}, hold.rect().center());
    clock_->advance(700ms);
    hold.checkHold();
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(hold.isTimerArmed()) << "waiting for the remaining half second";
    clock_->advance(500ms);
    hold.checkHold();
    EXPECT_EQ(fired, 1);
}

// Keys: Space and Return pressed and let go start nothing; Space held for
// 1.2 s is a hold; the accessibility press starts at once.
TEST_F(HoldToStartTest, KeysStartNothingWithoutAHoldAndAssistiveTechnologiesPressAtOnce) {
    HoldToStartControl hold;
    hold.show();
    hold.setFocus(Qt::TabFocusReason);
    int fired = 0;
    QObject::connect(&hold, &HoldToStartControl::triggered, [&] { ++fired; });
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(&hold, key);
        clock_->advance(2s);
        hold.checkHold();
    }
    EXPECT_EQ(fired, 0);
    QTest::keyPress(&hold, Qt::Key_Space);
    clock_->advance(1200ms);
    hold.checkHold();
    EXPECT_EQ(fired, 1) << "Space held for the time";
    QTest::keyRelease(&hold, Qt::Key_Space);

    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(&hold);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), "Start Dust Cycle");
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(fired, 2);
    hold.setEnabled(false);
    EXPECT_TRUE(button->actionInterface()->actionNames().isEmpty());
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(fired, 2) << "disabled: no press";
}

class DustCycleSheetTest : public test::DashboardView {
protected:
    void openCard() {
        card = std::make_unique<DashboardFanModule>(*host);
        card->resize(760, card->sizeHint().height());
        card->show();
        settle();
    }
    DustCycleSheet* openSheet() {
        click(card->dustCycleControl()->dustButton());
        return card->dustCycleSheet();
    }
    void TearDown() override {
        card.reset();
        DashboardView::TearDown();
    }
    std::unique_ptr<DashboardFanModule> card;
};

TEST_F(DustCycleSheetTest, AHoldStartsTheCycleClosesTheSheetAndTheHeaderCountsDown) {
    start();
    openCard();
    SymbolButton* dust = card->dustCycleControl()->dustButton();
    EXPECT_EQ(a11y(dust)->text(QAccessible::Name), "Dust Cycle");
    EXPECT_EQ(dust->toolTip(), "Dust Cycle: pulse the fans to shake loose dust");
    // The focus elsewhere in the card; the sheet opened with the mouse.
    card->basedOnPicker()->setFocus(Qt::TabFocusReason);
    DustCycleSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(test::desktopDrawnControls(sheet), QStringList());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->holdControl()->isEnabled());
    EXPECT_FALSE(sheet->refusalLabel()->isVisible());
    EXPECT_FALSE(sheet->cancelButton()->isDefault());
    EXPECT_FALSE(sheet->cancelButton()->autoDefault());
    EXPECT_GE(sheet->width(), DustCycleSheet::minimumWidth);

    // Return in the sheet (no default button) starts nothing.
    QTest::keyClick(sheet, Qt::Key_Return);
    settle();
    EXPECT_FALSE(engine().isDustCycleRunning());
    ASSERT_TRUE(sheet->isVisible());

    HoldToStartControl* hold = sheet->holdControl();
    QTest::mousePress(hold, Qt::LeftButton, {}, hold->rect().center());
    animate(1200ms);
    hold->checkHold();
    settle();
    EXPECT_TRUE(engine().isDustCycleRunning());
    EXPECT_EQ(card->dustCycleSheet(), nullptr) << "closed and gone";

    DustCycleControl* control = card->dustCycleControl();
    EXPECT_TRUE(control->countdown()->isVisible());
    EXPECT_FALSE(control->dustButton()->isVisible());
    EXPECT_EQ(control->countdownLabel()->text(), "Dust cycle \u00B7 25s");
    // Opened and held with the mouse, the focus waits on Cancel too, not
    // where it was before.
    EXPECT_EQ(card->focusWidget(), control->cancelButton());
    run(3s);
    EXPECT_EQ(control->countdownLabel()->text(), "Dust cycle \u00B7 22s");
    // Read as the countdown it shows.
    EXPECT_EQ(a11y(control->countdownLabel())->role(), QAccessible::StaticText);
    EXPECT_EQ(a11y(control->countdownLabel())->text(QAccessible::Name), "Dust cycle \u00B7 22s");

    // Cancel: the count stays where it was until the engine's hold of 1.5 s ends.
    click(control->cancelButton());
    EXPECT_FALSE(engine().isDustCycleRunning());
    EXPECT_EQ(control->countdownLabel()->text(), "Dust cycle \u00B7 22s");
    run(1600ms);
    EXPECT_FALSE(control->countdown()->isVisible());
    EXPECT_TRUE(control->dustButton()->isVisible());
}

// From the keyboard: Space on the dust button opens the sheet, Space held on
// "Hold to Start" starts the cycle and closes the sheet, and the rest of that
// press (the auto-repeats a held key sends, then its release) acts on
// nothing: the focus waits on the running cycle's Cancel, no picker opens,
// the cycle runs on. The next press is the user's again.
TEST_F(DustCycleSheetTest, AHeldSpaceStartsTheCycleAndTheRestOfItsPressActsOnNothing) {
    start();
    openCard();
    ASSERT_TRUE(QTest::qWaitForWindowActive(card.get()));
    const ControlSource source = engine().controlSource();
    card->dustCycleControl()->dustButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card->windowHandle(), Qt::Key_Space);
    settle();
    DustCycleSheet* sheet = card->dustCycleSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    ASSERT_EQ(QApplication::focusWidget(), sheet->holdControl());

    // Down on the hold; it fires 1.2 s later, the key still down.
    QTest::simulateEvent(sheet->windowHandle(), true, Qt::Key_Space, {}, QStringLiteral(" "), false);
    animate(1200ms);
    sheet->holdControl()->checkHold();
    settle();
    ASSERT_TRUE(engine().isDustCycleRunning());
    EXPECT_EQ(card->dustCycleSheet(), nullptr);
    // The card's window has the keyboard again (as a window manager gives
    // it back), and the held key repeats there until it is let go.
    card->activateWindow();
    ASSERT_TRUE(test::pumpUntil([&] { return QApplication::activeWindow() == card.get(); }));
    for (int i = 0; i < 8; ++i) {
        QTest::simulateEvent(card->windowHandle(), false, Qt::Key_Space, {}, QStringLiteral(" "), true);
        QTest::simulateEvent(card->windowHandle(), true, Qt::Key_Space, {}, QStringLiteral(" "), true);
        settle();
    }
    QTest::simulateEvent(card->windowHandle(), false, Qt::Key_Space, {}, QStringLiteral(" "), false);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), card->dustCycleControl()->cancelButton());
    EXPECT_TRUE(engine().isDustCycleRunning());
    EXPECT_FALSE(card->basedOnPicker()->popupWindow()->isVisible());
    EXPECT_EQ(engine().controlSource(), source);

    // The user's next press, a moment later.
    animate(1s);
    QTest::keyClick(card->windowHandle(), Qt::Key_Space);
    settle();
    EXPECT_FALSE(engine().isDustCycleRunning()) << "Cancel pressed";
    // Once the cycle is over, the focus is back on the dust button.
    run(1600ms);
    EXPECT_EQ(QApplication::focusWidget(), card->dustCycleControl()->dustButton());
}

// Space held on "Hold to Start", delivered as a desktop delivers a held key:
// the X server repeats it 660 ms after it went down, then every 40 ms, each
// repeat a release and a press at one instant; Qt marks a pair as a repeat
// only when it read both at once; and once a screen reader listens, Qt's
// bridge hands on copies without a time stamp, the press of a pair coming up
// to the bridge's wait (0.1 s) or longer after its release on a busy machine,
// never before an earlier event. A key held 2 s starts the cycle however its
// repeats come; a release and a press further apart than the still-held gap
// are the key let go and pressed anew. Once the cycle started, the rest of
// the key's press (its repeats, its release) reaches nothing: Cancel, which
// has the focus next, is not pressed, and a press within the gap of the
// key's last event is still that key. A later press is the user's, even when
// the key's release went to another program.
TEST_F(DustCycleSheetTest, AHeldSpaceStartsTheCycleHoweverItsRepeatsComeAndNoneOfItReachesCancel) {
    using test::KeyPath;
    // Which repeats Qt marked as such: all, none, every other one, those before the start.
    enum class Marks { paired, unpaired, mixed, pairedUntilStart };
    struct Down {
        Duration from, to;  // the key down, since the first press
    };
    struct Case {
        const char* what;
        KeyPath path;
        Marks marks;
        Duration pairGap;  // from a repeat's release to its press, as delivered
        std::vector<Down> downs = {{0ms, 2000ms}};
        bool fires = true;
        bool releaseComes = true;  // the key's last release comes here, not to another program
        Duration nextPress = 1s;  // after the key's last event
        bool nextPressIsCancels = true;
    };
    constexpr auto bridge = KeyPath::screenReaderBridge;
    constexpr auto xServer = KeyPath::xServer;
    const Case cases[] = {
        {"X, every repeat paired", xServer, Marks::paired, 0ms},
        {"X, every repeat unpaired (equal stamps)", xServer, Marks::unpaired, 0ms},
        {"X, unpaired, let go for 0.5 s and pressed again: 1.1 s held", xServer, Marks::unpaired, 0ms,
         {{0ms, 400ms}, {900ms, 2000ms}}, false},
        {"bridge, every repeat paired", bridge, Marks::paired, 20ms},
        {"bridge, every repeat unpaired, halves together", bridge, Marks::unpaired, 0ms},
        {"bridge, unpaired, halves 20 ms apart", bridge, Marks::unpaired, 20ms},
        {"bridge, unpaired, halves the bridge's wait apart", bridge, Marks::unpaired, 100ms},
        {"bridge, half unpaired, halves the whole gap apart", bridge, Marks::mixed, HoldToStartControl::stillHeldGap},
        {"bridge, paired until the start, unpaired after", bridge, Marks::pairedUntilStart, 20ms},
        {"bridge, a short press", bridge, Marks::unpaired, 20ms, {{0ms, 300ms}}, false},
        {"bridge, let go for 0.4 s and pressed again: 1.1 s held", bridge, Marks::unpaired, 20ms,
         {{0ms, 500ms}, {900ms, 2000ms}}, false},
        {"bridge, let go for the gap and pressed again: one hold", bridge, Marks::unpaired, 20ms,
         {{0ms, 500ms}, {500ms + HoldToStartControl::stillHeldGap, 2000ms}}},
        {"bridge, the release went to another program", bridge, Marks::unpaired, 20ms, {{0ms, 2000ms}}, true, false},
        {"bridge, a press within the gap of the release", bridge, Marks::unpaired, 20ms, {{0ms, 2000ms}}, true, true,
         HoldToStartControl::stillHeldGap, false},
        {"X, a press 0.4 s after the release", xServer, Marks::unpaired, 0ms, {{0ms, 2000ms}}, true, true, 400ms},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openCard();
        ASSERT_TRUE(QTest::qWaitForWindowActive(card.get()));
        QPointer<DustCycleSheet> sheet = openSheet();
        ASSERT_FALSE(sheet.isNull());
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        sheet->holdControl()->setFocus(Qt::TabFocusReason);
        QPointer<HoldToStartControl> hold = sheet->holdControl();
        QAbstractButton* cancel = card->dustCycleControl()->cancelButton();
        QSignalSpy cancels(cancel, &QAbstractButton::clicked);

        // The window that has the keyboard: the sheet while it shows, then
        // the card, as a window manager gives it back.
        const auto keyboard = [&]() -> QWidget& {
            if (!sheet.isNull() && sheet->isVisible()) return *sheet;
            if (QApplication::activeWindow() != card.get()) {
                card->activateWindow();
                EXPECT_TRUE(test::pumpUntil([&] { return QApplication::activeWindow() == card.get(); }));
            }
            return *card;
        };
        // The X server's events of the key, in order, each delivered once the
        // clock reached it and after every earlier one.
        Duration now{0};
        bool started = false;
        const auto deliver = [&](QEvent::Type type, bool marked, Duration sent, Duration delay = {}) {
            const Duration at = std::max(now, sent) + delay;
            animate(at - now);
            now = at;
            if (hold) hold->checkHold();  // the timer's wake-up
            const quint64 stamp = 50'000'000 + std::chrono::duration_cast<std::chrono::milliseconds>(sent).count();
            test::deliverSpace(keyboard(), type, marked, stamp, c.path);
            if (hold) hold->checkHold();
            started = started || engine().isDustCycleRunning();
        };
        int repeat = 0;
        for (const Down& down : c.downs) {
            deliver(QEvent::KeyPress, false, down.from);
            for (Duration t = down.from + 660ms; t < down.to; t += 40ms, ++repeat) {
                const bool marked = c.marks == Marks::paired || (c.marks == Marks::mixed && repeat % 2 == 0) ||
                                    (c.marks == Marks::pairedUntilStart && t < HoldToStartControl::holdDuration);
                deliver(QEvent::KeyRelease, marked, t);
                deliver(QEvent::KeyPress, marked, t, c.pairGap);
            }
            if (c.releaseComes || &down != &c.downs.back()) deliver(QEvent::KeyRelease, false, down.to);
        }
        settle();
        EXPECT_EQ(started, c.fires);
        if (!started) {
            EXPECT_TRUE(sheet && sheet->isVisible());
            if (sheet) sheet->close();
            settle();
            continue;
        }
        EXPECT_EQ(cancels.count(), 0) << "the rest of the held key pressed Cancel";
        EXPECT_TRUE(engine().isDustCycleRunning());
        EXPECT_EQ(QApplication::focusWidget(), cancel);

        // The user's next press, and when it is still the held key's, one a second later.
        const std::pair<Duration, bool> presses[] = {{c.nextPress, c.nextPressIsCancels}, {1s, true}};
        for (const auto& [after, cancelsIt] : presses) {
            deliver(QEvent::KeyPress, false, now + after);
            deliver(QEvent::KeyRelease, false, now + 80ms);
            EXPECT_EQ(cancels.count(), cancelsIt ? 1 : 0);
            if (cancelsIt) break;
        }
        EXPECT_FALSE(engine().isDustCycleRunning());
        if (engine().isDustCycleRunning()) engine().cancelDustCycle();
        run(1600ms);
    }
}

// The countdown runs down to 1 and never shows 0; the end hands the mode back.
TEST_F(DustCycleSheetTest, TheCountdownNeverShowsZero) {
    start();
    openCard();
    engine().selectPreset(FanPreset::quiet);
    engine().startDustCycle();
    QStringList shown;
    DustCycleControl* control = card->dustCycleControl();
    for (int tenth = 0; tenth < 270 && engine().isDustCycleRunning(); ++tenth) {
        run(100ms);
        if (control->countdown()->isVisible() && (shown.isEmpty() || shown.back() != control->countdownLabel()->text())) {
            shown << control->countdownLabel()->text();
        }
    }
    EXPECT_FALSE(engine().isDustCycleRunning());
    EXPECT_EQ(shown.back(), "Dust cycle \u00B7 1s");
    EXPECT_FALSE(shown.contains("Dust cycle \u00B7 0s"));
    EXPECT_EQ(engine().activePreset(), FanPreset::quiet);
}

// A start the engine would refuse is not offered: the hold is disabled and
// the reason shows, for each precondition.
TEST_F(DustCycleSheetTest, ARefusedStartIsShownBeforeAnyHold) {
    start();
    openCard();
    DustCycleSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    const auto refused = [&](const char* why, const QString& reason) {
        settle();
        EXPECT_FALSE(sheet->holdControl()->isEnabled()) << why;
        EXPECT_TRUE(sheet->refusalLabel()->isVisible()) << why;
        EXPECT_EQ(sheet->refusalLabel()->text(), reason) << why;
        EXPECT_EQ(a11y(sheet->holdControl())->text(QAccessible::Description), reason) << why;
        // The sheet makes room for the reason: no two texts overlap.
        std::vector<QRect> texts;
        for (QLabel* label : sheet->findChildren<QLabel*>()) {
            if (!label->isVisible()) continue;
            const QRect box(label->mapTo(sheet, QPoint()), label->size());
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << why << ": " << label->text().toStdString();
            for (const QRect& other : texts) EXPECT_FALSE(box.intersects(other)) << why << ": " << label->text().toStdString();
            texts.push_back(box);
        }
        // Neither a hold nor assistive technologies start anything.
        QTest::mousePress(sheet->holdControl(), Qt::LeftButton, {}, sheet->holdControl()->rect().center());
        animate(1500ms);
        sheet->holdControl()->checkHold();
        QTest::mouseRelease(sheet->holdControl(), Qt::LeftButton, {}, sheet->holdControl()->rect().center());
        a11y(sheet->holdControl())->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle();
        EXPECT_FALSE(engine().isDustCycleRunning()) << why;
    };
    engine().enterManualControl();
    refused("manual control", "Not available under manual control. Choose another mode first.");
    engine().selectPreset(FanPreset::auto_);
    engine().engageTurbo();
    refused("turbo", "Not available while Turbo is on.");
    engine().disengageTurbo();
    engine().startCooldown(60);
    refused("cooldown", "Not available during a cooldown.");
    engine().cancelCooldown();
    settle();
    EXPECT_TRUE(sheet->holdControl()->isEnabled());
    EXPECT_FALSE(sheet->refusalLabel()->isVisible());

    // The assistive press starts at once when nothing refuses.
    a11y(sheet->holdControl())->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_TRUE(engine().isDustCycleRunning());
}

TEST_F(DustCycleSheetTest, CancelAndEscapeCloseTheSheetWithoutAStart) {
    start();
    openCard();
    DustCycleSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    click(sheet->cancelButton());
    EXPECT_EQ(card->dustCycleSheet(), nullptr);
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet, Qt::Key_Escape);
    settle();
    EXPECT_EQ(card->dustCycleSheet(), nullptr);
    EXPECT_FALSE(engine().isDustCycleRunning());
}

// The header keeps the countdown's height whichever face shows, so a cycle
// that starts, counts down, is cancelled or ends moves neither the card's
// title nor anything below it, and the card keeps its height.
TEST_F(DustCycleSheetTest, ACycleMovesNothingInTheCard) {
    start();
    openCard();
    DustCycleControl* control = card->dustCycleControl();
    const auto where = [&] {
        std::vector<QRect> places{QRect(QPoint(), card->sizeHint())};
        for (QWidget* part : std::initializer_list<QWidget*>{card->titleLabel(), control, card->modePicker(),
                                                            card->drivingStatusLine(), card->basedOnPicker()}) {
            places.emplace_back(part->mapTo(card.get(), QPoint()), part->size());
        }
        return places;
    };
    ASSERT_TRUE(control->dustButton()->isVisible());
    const std::vector<QRect> idle = where();
    engine().startDustCycle();
    settle();
    ASSERT_TRUE(control->countdown()->isVisible());
    // The plate stands whole in the header, its label and Cancel inside it.
    EXPECT_EQ(control->countdown()->height(), control->countdown()->sizeHint().height());
    const auto vertically = [](const std::vector<QRect>& places) {
        std::vector<std::pair<int, int>> spans;
        for (const QRect& r : places) spans.emplace_back(r.top(), r.height());
        return spans;
    };
    // The control's width follows its face at the trailing end; nothing moves up or down.
    EXPECT_EQ(vertically(where()), vertically(idle)) << "running";
    EXPECT_EQ(where()[1], idle[1]) << "the title";
    run(3s);
    EXPECT_EQ(vertically(where()), vertically(idle)) << "counting down";
    click(control->cancelButton());
    run(1600ms);
    ASSERT_TRUE(control->dustButton()->isVisible());
    EXPECT_EQ(where(), idle) << "over";
}

// While a cycle runs the picker stands still (what it chose would be replaced
// when the cycle hands back), saying why; afterwards it works again.
TEST_F(DustCycleSheetTest, ThePickerIsDisabledWhileACycleRuns) {
    start();
    openCard();
    engine().selectPreset(FanPreset::auto_);
    engine().startDustCycle();
    settle();
    SegmentedPicker* segments = card->modePicker()->segments();
    EXPECT_FALSE(segments->isEnabled());
    EXPECT_EQ(a11y(segments->segment(3))->text(QAccessible::Description),
              FanControlModePicker::disabledDuringDustCycle());
    QTest::mouseClick(segments->segment(3), Qt::LeftButton);
    settle();
    EXPECT_EQ(engine().activePreset(), FanPreset::auto_);
    engine().cancelDustCycle();
    settle();
    EXPECT_TRUE(segments->isEnabled());
    click(segments->segment(3));
    EXPECT_EQ(engine().activeProfile(), FanProfile::maxThermalBlast());
}

// Losing the helper mid-cycle takes the whole control from the header.
TEST_F(DustCycleSheetTest, TheHeaderLosesTheControlWithTheHelper) {
    start();
    openCard();
    engine().startDustCycle();
    settle();
    ASSERT_TRUE(card->dustCycleControl()->isVisible());
    machine->helper.daemon->setLoaded(false);  // the daemon stops and is not relaunched
    for (int tenth = 0; tenth < 50 && engine().helperState().isConnected(); ++tenth) run(100ms);
    ASSERT_FALSE(engine().helperState().isConnected());
    EXPECT_FALSE(card->dustCycleControl()->isVisible());
}

}  // namespace
}  // namespace brevanto
