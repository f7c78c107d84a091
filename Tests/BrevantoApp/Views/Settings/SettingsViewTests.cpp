// The Settings form through the real engine on the simulated Mac (its control
// loop under the manual clock, the simulated helper connected), used as a
// user uses it: clicks, presses, drags and keys; texts, values and
// accessibility read back; every write counted on the settings store.
#include "BrevantoApp/Engine/DriverTestSupport.h"
#include "BrevantoApp/Engine/LoopMachine.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimeEdit>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <set>
#include <sstream>

#include "BrevantoApp/Engine/UpdaterViewModel.h"
#include "BrevantoApp/Theme/Glass.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Views/Components/BackdropScenePicker.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/ErrorMessages.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/HelperStateActionView.h"
#include "BrevantoApp/Views/Components/NumericReadoutLabel.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/ThemedSwitch.h"
#include "BrevantoApp/Views/Settings/AccentSwatch.h"
#include "BrevantoApp/Views/Settings/AlertsSection.h"
#include "BrevantoApp/Views/Settings/FanBehaviorSection.h"
#include "BrevantoApp/Views/Settings/FormSlider.h"
#include "BrevantoApp/Views/Settings/GeneralSection.h"
#include "BrevantoApp/Views/Settings/HelperSection.h"
#include "BrevantoApp/Views/Settings/HelperStatusBadge.h"
#include "BrevantoApp/Views/Settings/LastErrorSection.h"
#include "BrevantoApp/Views/Settings/MenuBarSection.h"
#include "BrevantoApp/Views/Settings/PowerSection.h"
#include "BrevantoApp/Views/Settings/QuietHoursSection.h"
#include "BrevantoApp/Views/Settings/SettingsView.h"
#include "BrevantoApp/Views/Settings/SettingsPicker.h"
#include "BrevantoApp/Views/Settings/SettingsSliderRow.h"
#include "BrevantoApp/Views/Settings/UpdatesSection.h"
#include "BrevantoApp/Views/FocusRingTestSupport.h"
#include "BrevantoApp/Views/ThemedControlsTestSupport.h"
#include "BrevantoApp/Views/WheelTestSupport.h"
#include "BrevantoShared/HelperConstants.h"
#include "Platform/ApplicationActivation.h"
#include "Platform/Linux/XdgAutostartLoginItem.h"
#include "Simulated/SimulatedLoginItem.h"
#include "BrevantoApp/Views/TabOrderTestSupport.h"
#include "Platform/SoftwareUpdate.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;
namespace P = SettingsPresenter;

// Every expected stored key is built through the engine's own settingsKey, so the tests compare
// against the name the engine writes under instead of spelling the keys out.
std::string key(std::string_view property) { return BrevantoEngine::settingsKey(property); }

// Each test gets a fresh LoopMachine with the simulated helper, a recording activation backend and
// a simulated login item; the form itself is built only by open() or by the test body.
class SettingsViewTest : public Theme::test::ThemeFixture {
protected:
    void SetUp() override {
        ThemeFixture::SetUp();
        // The activation backend goes in before the machine starts, so any policy the engine
        // applies, such as hiding the Dock icon, lands on this recording backend; TearDown removes
        // it with nullptr only after everything else is gone.
        activation::installApplicationActivation(activationBackend);
        // With both flags set the helper ends up installed and connected, which the wait below
        // relies on; the theme test builds a machine with the second flag false to get a helper
        // that is not yet installed.
        machine = std::make_unique<test::LoopMachine>(true, true);
        machine->startAndSettle();
        // A fatal failure here ends SetUp, so no test body runs against a helper that never
        // connected.
        ASSERT_TRUE(test::pumpUntil([&] { return engine().helperState().isConnected(); }));
        // Two more simulated seconds, twenty 100 ms steps, let the engine reach its steady loop
        // before any test takes a write count.
        run(2s);
    }
    void TearDown() override {
        // The form is built over engine() and *updater, so it goes first; the pump that follows
        // lets its deferred deletions finish before the view model and the machine are destroyed.
        form.reset();
        settle();
        updater.reset();
        machine.reset();
        activation::installApplicationActivation(nullptr);
        ThemeFixture::TearDown();
    }

    // Opens the form at a real size, shown.
    void open() {
        // An updater the test already made, for instance one with an update feed, is kept; only a
        // missing one is created here.
        if (!updater) updater = std::make_unique<UpdaterViewModel>();
        form = std::make_unique<SettingsView>(engine(), *updater, loginItem);
        // 560 by 720 is the working size for most tests; tests that need the form to scroll shrink
        // it to SettingsView::minimumFormSize afterwards.
        form->resize(560, 720);
        form->show();
        settle();
    }

    BrevantoEngine& engine() { return *machine->engine; }
    test::RecordingDefaults& stored() { return *machine->defaults; }
    void run(Duration d) {
        // The manual clock is advanced in fixed 100 ms steps rather than in one jump, so per-tick
        // work runs as it would in real time; run(1s) makes ten advances, and a duration that is
        // not a multiple of 100 ms rounds up, 150 ms giving two steps.
        for (Duration t{0}; t < d; t += 100ms) machine->advance(100ms);
        settle();
    }
    // Five brief passes of the event loop, enough for queued signals and posted updates to reach
    // the widgets before the next check.
    static void settle() { test::pumpBriefly(5); }
    // The keys written since write number `from`.
    std::set<std::string> keysWrittenSince(std::size_t from) {
        std::set<std::string> keys;
        // Collected into a set, so a control that writes the same key twice shows it once and the
        // order is lost; tests that care about the count compare writeCount instead.
        for (std::size_t i = from; i < stored().writes.size(); ++i) keys.insert(stored().writes[i].key);
        return keys;
    }

    static void click(QWidget* widget) {
        // Both checks are fatal inside this void helper, so a missing or hidden widget stops the
        // click instead of sending events to nothing.
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        // The click lands on the widget's centre, inside the hit area of a toggle, swatch or
        // button.
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    // A press and release on the slider at `fraction` of its width.
    static void clickSlider(FormSlider* slider, double fraction) {
        ASSERT_TRUE(slider->isVisible());
        // The x position is truncated to whole pixels: on a 300-pixel slider a fraction of 0.75
        // presses at x = 225, and 1.0 presses at x = 300, the right edge.
        const QPoint at(int(slider->width() * fraction), slider->height() / 2);
        QTest::mouseClick(slider, Qt::LeftButton, {}, at);
        settle();
    }
    static void mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        // Unlike QTest, one raw event is sent straight to the widget, so a drag can be split into
        // press, moves and release with checks in between; the event's button is always the left
        // one, while `buttons` is the state after it, which is why a release passes Qt::NoButton.
        QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
    // Picks entry `index` of a closed picker from the keyboard.
    static void pick(QComboBox* picker, int index) {
        // Home first makes the result independent of the current entry: index 3 becomes Home then
        // three Down presses, landing on the fourth entry.
        QTest::keyClick(picker, Qt::Key_Home);
        for (int i = 0; i < index; ++i) QTest::keyClick(picker, Qt::Key_Down);
        settle();
    }
    // The same interface Qt's accessibility layer hands to assistive technologies, so its role,
    // texts and state are what a screen reader would get.
    static QAccessibleInterface* a11y(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

    std::shared_ptr<activation::ApplicationActivation> activationBackend =
        std::make_shared<activation::ApplicationActivation>();
    std::shared_ptr<sim::SimulatedLoginItem> loginItem = std::make_shared<sim::SimulatedLoginItem>();
    std::unique_ptr<test::LoopMachine> machine;
    std::unique_ptr<UpdaterViewModel> updater;
    std::unique_ptr<SettingsView> form;
};

TEST_F(SettingsViewTest, OpeningWritesNothingAndShowsOutOfRangeValuesAsHeld) {
    // Values beyond what the controls can set, as the engine may hold them.
    engine().setPresetCap(FanPreset::quiet, 0.05, std::nullopt);
    engine().overheatThreshold.assign(45);
    engine().setAlertRule(SensorCategory::cpu, true, 120, std::nullopt);
    engine().cooldownDuration.assign(450);
    engine().spoolRate.assign(20000);
    engine().glassFrost.assign(0.35);
    // Baselines are taken after the engine was seeded, so only writes caused by opening, showing
    // and re-showing the form are counted.
    const std::size_t writes = stored().writeCount();
    const int policyWrites = activationBackend->policyWrites();
    const auto heldCaps = engine().presetPowerCaps();
    const auto heldRules = engine().alertRules();

    open();
    // A second of engine ticks and a hide and show make the form read every value again; a control
    // that clamped an out-of-range value and wrote it back would raise the write count.
    run(1s);
    form->hide();
    form->show();
    settle();

    // gtest builds the streamed message only when the counts differ, so the set then holds at
    // least one key, and the message names the first setting written.
    EXPECT_EQ(stored().writeCount(), writes) << *keysWrittenSince(writes).begin();
    EXPECT_EQ(activationBackend->policyWrites(), policyWrites);
    // The caps and rules are compared whole, so a control that rewrote a battery cap or another
    // sensor's rule while opening would fail here too.
    EXPECT_EQ(engine().presetPowerCaps(), heldCaps);
    EXPECT_EQ(engine().alertRules(), heldRules);
    EXPECT_EQ(engine().overheatThreshold(), 45);
    EXPECT_EQ(engine().cooldownDuration(), 450);
    EXPECT_TRUE(loginItem->calls().empty());

    // The readouts show the engine's values; the sliders keep them as given.
    const PowerSection::PresetRows& quiet = form->powerSection()->presetRows().at(0);
    // 0.05 lies below what the AC slider can set by hand, yet the readout shows 5% and the slider
    // keeps exactly 0.05.
    EXPECT_EQ(quiet.ac->readout()->text(), QStringLiteral("5%"));
    EXPECT_EQ(quiet.ac->slider()->value(), 0.05);
    EXPECT_EQ(form->alertsSection()->thresholdReadout()->text(), QStringLiteral("45\u00B0C"));
    // 45 is below the threshold slider's lowest setting, 50 as the control test finds by pressing
    // its left edge, yet the slider holds 45 rather than clamping.
    EXPECT_EQ(form->alertsSection()->thresholdSlider()->value(), 45);
    const AlertsSection::RuleRow& cpu = form->alertsSection()->ruleRows().at(0);
    // The CPU rule was seeded as enabled, which is what shows its details row; its 120 lies above
    // the 110 the rule slider reaches at its right edge.
    EXPECT_TRUE(cpu.details->isVisible());
    EXPECT_EQ(cpu.threshold->readout()->text(), QStringLiteral("120\u00B0C"));
    // A spool rate of 20000 is shown as the word Instant, not as a number.
    EXPECT_EQ(form->fanBehaviorSection()->spoolRateRow()->readout()->text(), QStringLiteral("Instant"));
    QComboBox* cooldown = form->fanBehaviorSection()->cooldownPicker()->picker();
    // 450 seconds matches no picker entry, so no entry is current and the value is shown as
    // placeholder text instead.
    EXPECT_EQ(cooldown->currentIndex(), -1);
    EXPECT_EQ(cooldown->placeholderText(), QStringLiteral("7 min 30 s"));

    // What assistive technologies hear.
    QAccessibleInterface* glass = a11y(form->generalSection()->glassSlider());
    EXPECT_EQ(glass->role(), QAccessible::Slider);
    EXPECT_EQ(glass->text(QAccessible::Name), QStringLiteral("Glass frost"));
    // The accessible value is worded in percent: a frost of 0.35 reads as 35 percent.
    EXPECT_EQ(glass->text(QAccessible::Value), QStringLiteral("35 percent"));
    // The desktop's bridge drops a value text: the description carries it.
    EXPECT_EQ(glass->text(QAccessible::Description), QStringLiteral("35 percent"));
    EXPECT_EQ(a11y(cpu.threshold->slider())->text(QAccessible::Name), QStringLiteral("CPU threshold"));
    // Each preset has an "On AC" slider: named for its preset too.
    QAccessibleInterface* quietAC = a11y(quiet.ac->slider());
    EXPECT_EQ(quietAC->text(QAccessible::Name), QStringLiteral("Quiet on AC"));
    EXPECT_EQ(quietAC->text(QAccessible::Description), QStringLiteral("5%"));
    QAccessibleInterface* dock = a11y(form->generalSection()->dockIconToggle());
    // As opened, the Dock toggle is a checked checkbox; the control test expects one click on it
    // to turn showDockIcon off.
    EXPECT_EQ(dock->role(), QAccessible::CheckBox);
    EXPECT_EQ(dock->text(QAccessible::Name), QStringLiteral("Show icon in Dock"));
    EXPECT_TRUE(dock->state().checked);
    // The first swatch is the system accent, the choice the engine starts with, so it alone
    // reports itself selected.
    QAccessibleInterface* system = a11y(form->generalSection()->accentSwatches().at(0));
    EXPECT_EQ(system->text(QAccessible::Name), QStringLiteral("System accent"))
        << "apart from the backdrop scenes, some of which share an accent's name";
    EXPECT_TRUE(system->state().selected);
    EXPECT_FALSE(a11y(form->generalSection()->accentSwatches().at(1))->state().selected);
}

TEST_F(SettingsViewTest, SectionsComeInOrderAndUpdatesOnlyWithAValidFeed) {
    open();
    std::vector<QString> titles;
    // Each section is read as a card; one without a title label adds an empty string, which is
    // what the final entry of the expected list stands for.
    for (QWidget* section : form->sections()) {
        auto* card = static_cast<CCModuleCard*>(section);
        titles.push_back(card->titleLabel() ? card->titleLabel()->text() : QString());
    }
    const std::vector<QString> expected{P::Text::general,    P::Text::fanBehavior, P::Text::power,
                                        P::Text::quietHours, P::Text::alerts,      P::Text::menuBar,
                                        P::Text::helper,     P::Text::updates,     P::Text::lastError,
                                        QString()};
    // Nine titled sections in a fixed order, then the untitled card that holds the Restore
    // Defaults button.
    EXPECT_EQ(titles, expected);
    // With no feed key present when the view model was made and no error held by the engine, the
    // Updates and Last Error cards stay hidden.
    EXPECT_FALSE(form->updatesSection()->isVisible());
    EXPECT_FALSE(form->lastErrorSection()->isVisible());
    EXPECT_GE(form->minimumWidth(), 420);
    EXPECT_GE(form->minimumHeight(), 520);
}

TEST_F(SettingsViewTest, TheUpdatesSectionChecksThroughTheModel) {
    softwareupdate::RecordingUpdaterController* controller = nullptr;
    // The factory keeps a pointer to the controller it makes, captured by reference, so the test
    // can read that controller's flag writes and check count afterwards.
    softwareupdate::installControllerFactory([&controller] {
        auto made = std::make_unique<softwareupdate::RecordingUpdaterController>(false);
        controller = made.get();
        return made;
    });
    {
        // The feed entry exists only inside this block, while the view model is made; the section
        // is still expected to show after the entry is gone.
        ScopedBundleInfoEntry feed(std::string(softwareupdate::kFeedURLKey), "https://updates.example.com/feed.xml");
        updater = std::make_unique<UpdaterViewModel>();
    }
    open();
    UpdatesSection* updates = form->updatesSection();
    ASSERT_TRUE(updates->isVisible());
    // The recording controller was made with false, and the toggle is expected to start unchecked
    // to match.
    EXPECT_FALSE(updates->automaticToggle()->isChecked());
    click(updates->automaticToggle());
    EXPECT_TRUE(updater->automaticallyChecksForUpdates());
    // One click gives exactly one flag write, true, on the controller itself.
    EXPECT_EQ(controller->flagWrites, std::vector<bool>{true});
    EXPECT_TRUE(updates->automaticToggle()->isChecked());
    click(updates->checkButton());
    EXPECT_EQ(controller->checkCount, 1);
    // After a check the button keeps its own title.
    EXPECT_EQ(updates->checkButton()->text(), QStringLiteral("Check for Updates\u2026"));
    // Cleanup order: form, then view model, then the factory is uninstalled so later tests make no
    // recording controller.
    form.reset();
    updater.reset();
    softwareupdate::installControllerFactory(nullptr);
}

TEST_F(SettingsViewTest, EveryControlWritesExactlyItsSetting) {
    open();
    GeneralSection* general = form->generalSection();
    FanBehaviorSection* behavior = form->fanBehaviorSection();
    PowerSection* power = form->powerSection();
    QuietHoursSection* quiet = form->quietHoursSection();
    AlertsSection* alerts = form->alertsSection();
    MenuBarSection* menuBar = form->menuBarSection();
    // A lambda rather than a copy, so each case reads the CPU row as it stands at that moment,
    // after earlier cases may have changed it.
    const auto cpuRow = [&] { return alerts->ruleRows().at(0); };

    // One user action, the single stored key it must write (none for a setting that is not
    // stored), and a check that the engine took the change.
    struct Case {
        const char* name;
        std::function<void()> act;
        std::optional<std::string> writes;  // the one key written; none: a setting that is not stored
        std::function<bool()> changed;
    };
    // Baselines are taken before any case runs, so Smoothing can prove its value moved and Quiet
    // on AC can prove nothing beside its own cap moved.
    const double alphaBefore = engine().acousticAlpha();
    const BrevantoEngine::PresetPowerCaps balancedBefore = engine().presetPowerCaps().at(FanPreset::auto_);
    const double quietBatteryBefore = engine().presetPowerCaps().at(FanPreset::quiet).battery;
    // The cases run in order on one form and share its state: From needs the schedule that Quiet
    // schedule turned on, CPU threshold needs the rule that CPU rule enabled, and CPU auto-boost
    // expects the 110 set just before it.
    const std::vector<Case> cases{
        {"Show icon in Dock", [&] { click(general->dockIconToggle()); }, key("showDockIcon"),
         [&] {
             // Turning the icon off must also switch the installed activation backend to the
             // accessory policy.
             return !engine().showDockIcon() &&
                    activationBackend->activationPolicy() == activation::ActivationPolicy::accessory;
         }},
        {"Fahrenheit", [&] { click(general->fahrenheitToggle()); }, key("useFahrenheit"),
         [&] { return engine().useFahrenheit(); }},
        {"Precise", [&] { click(general->preciseToggle()); }, key("preciseTemperatures"),
         [&] { return !engine().preciseTemperatures(); }},
        {"Accent", [&] { click(general->accentSwatches().at(3)); }, key("accentChoice"),
         [&] { return engine().accentChoice() == Theme::AccentChoice::indigo; }},
        {"Backdrop", [&] { click(general->backdropPicker()->swatch(BackdropScene::nebula)); }, key("backdropScene"),
         [&] { return engine().backdropScene() == BackdropScene::nebula; }},
        {"Glass", [&] { clickSlider(general->glassSlider(), 0.75); }, key("glassFrost"),
         [&] { return engine().glassFrost() > 0.6 && engine().glassFrost() < 0.9; }},
        {"Smoothing", [&] { clickSlider(behavior->smoothingRow()->slider(), 0.9); }, std::nullopt,
         [&] { return engine().acousticAlpha() != alphaBefore && engine().acousticAlpha() > 0.8; }},
        {"Spool rate", [&] { clickSlider(behavior->spoolRateRow()->slider(), 0.5); }, key("spoolRate"),
         [&] { return engine().spoolRate() > 3000 && engine().spoolRate() < 6000; }},
        {"Pre-spool", [&] { click(behavior->preSpoolToggle()); }, key("preSpoolEnabled"),
         [&] { return engine().preSpoolEnabled(); }},
        {"Cooldown", [&] { pick(behavior->cooldownPicker()->picker(), 3); }, key("cooldownDuration"),
         [&] { return engine().cooldownDuration() == 600; }},
        {"Quiet on AC", [&] { clickSlider(power->presetRows().at(0).ac->slider(), 0.99); }, key("presetPowerCaps"),
         [&] {
             // Pressing near the right edge lifts only the quiet preset's AC cap above 0.95; its
             // battery cap and the whole auto preset entry must stay as they were.
             const auto& caps = engine().presetPowerCaps();
             return caps.at(FanPreset::quiet).ac > 0.95 && caps.at(FanPreset::quiet).battery == quietBatteryBefore &&
                    caps.at(FanPreset::auto_) == balancedBefore;
         }},
        {"Battery fallback", [&] { click(power->autoSwitchToggle()); }, std::nullopt,
         [&] { return !engine().autoSwitchOnBattery(); }},
        {"Quiet schedule", [&] { click(quiet->scheduleToggle()); }, key("quietHoursEnabled"),
         [&] { return engine().quietHoursEnabled() && quiet->fromPicker()->isEnabled(); }},
        {"From", [&] {
             // The time field needs focus for the key to reach it; Up moves the hour, taking the
             // 22:00 default start, 1320 minutes, to 23:00, which is 1380.
             quiet->fromPicker()->setFocus();
             QTest::keyClick(quiet->fromPicker(), Qt::Key_Up);
             settle();
         },
         key("quietHoursStart"), [&] { return engine().quietHoursStart() == 1380; }},
        {"Meetings", [&] { click(quiet->meetingToggle()); }, key("meetingQuietEnabled"),
         [&] { return engine().meetingQuietEnabled(); }},
        {"Threshold", [&] { clickSlider(alerts->thresholdSlider(), 0.0); }, key("overheatThreshold"),
         [&] { return engine().overheatThreshold() == 50; }},
        {"CPU rule", [&] { click(cpuRow().toggle); }, key("alertRules"),
         [&] { return engine().alertRules().at(SensorCategory::cpu).enabled && cpuRow().details->isVisible(); }},
        {"CPU threshold", [&] { clickSlider(cpuRow().threshold->slider(), 1.0); }, key("alertRules"),
         [&] {
             // The right edge gives 110, the slider's top; the rule stays enabled without
             // auto-boost, and the GPU rule must still equal its default.
             const AlertRule rule = engine().alertRules().at(SensorCategory::cpu);
             return rule.thresholdCelsius == 110 && rule.enabled && !rule.autoBoost &&
                    engine().alertRules().at(SensorCategory::gpu) ==
                        BrevantoEngine::defaultAlertRules().at(SensorCategory::gpu);
         }},
        {"CPU auto-boost", [&] { click(cpuRow().autoBoost); }, key("alertRules"),
         [&] {
             // Turning auto-boost on keeps the threshold and the enabled flag set by the two cases
             // before it.
             const AlertRule rule = engine().alertRules().at(SensorCategory::cpu);
             return rule.autoBoost && rule.thresholdCelsius == 110 && rule.enabled;
         }},
        {"Fan problems", [&] { click(alerts->fanHealthToggle()); }, key("fanHealthWarningsEnabled"),
         [&] { return !engine().fanHealthWarningsEnabled(); }},
        {"Show in menu bar", [&] { pick(menuBar->readoutPicker()->picker(), 3); }, key("menuBarReadout"),
         [&] { return engine().menuBarReadout() == MenuBarReadout::both; }},
        {"Temperature source", [&] { pick(menuBar->sourcePicker()->picker(), 2); }, key("menuBarTempSource"),
         [&] { return engine().menuBarTempSource() == MenuBarTempSource::cpuAverage; }},
        {"Animate fan icon", [&] { click(menuBar->animateToggle()); }, key("menuBarIconAnimated"),
         [&] { return !engine().menuBarIconAnimated(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case counts writes from just before its own action, so writes made by earlier cases
        // never count against it.
        const std::size_t before = stored().writeCount();
        c.act();
        const std::set<std::string> written = keysWrittenSince(before);
        if (c.writes) {
            // Sets are compared for equality: the one key and no other, so a control that also
            // rewrote a neighbouring setting fails.
            EXPECT_EQ(written, std::set<std::string>{*c.writes});
        } else {
            EXPECT_TRUE(written.empty());
        }
        EXPECT_TRUE(c.changed());
    }
    // No control in the list touches the login item.
    EXPECT_TRUE(loginItem->calls().empty());
}

TEST_F(SettingsViewTest, RestoreDefaultsRestoresExactlyItsSettings) {
    // Every setting Restore Defaults covers is first moved off its default, so each restore is a
    // real change that must produce a write.
    engine().acousticAlpha.assign(0.8);
    engine().spoolRate.assign(3000);
    engine().autoSwitchOnBattery.assign(false);
    engine().overheatThreshold.assign(70);
    engine().useFahrenheit.assign(true);
    engine().preciseTemperatures.assign(false);
    engine().glassFrost.assign(0.6);
    engine().backdropScene.assign(BackdropScene::abyss);
    engine().accentChoice.assign(Theme::AccentChoice::violet);
    engine().setPresetCap(FanPreset::quiet, 0.9, 0.2);
    engine().setAlertRule(SensorCategory::memory, true, 70, true);
    engine().quietHoursEnabled.assign(true);
    engine().quietHoursStart.assign(60);
    engine().quietHoursEnd.assign(120);
    engine().cooldownDuration.assign(900);
    engine().preSpoolEnabled.assign(true);
    engine().meetingQuietEnabled.assign(true);
    // Left alone by Restore Defaults.
    engine().showDockIcon.assign(false);
    // These values differ from what the engine holds when it starts, so keeping them afterwards
    // shows the restore skipped them rather than happening to match.
    engine().menuBarReadout.assign(MenuBarReadout::both);
    engine().menuBarTempSource.assign(MenuBarTempSource::gpuAverage);
    engine().menuBarIconAnimated.assign(false);
    engine().fanHealthWarningsEnabled.assign(false);
    open();

    const std::size_t before = stored().writeCount();
    click(form->restoreDefaultsButton());
    // Fifteen stored keys; acousticAlpha and autoSwitchOnBattery are restored too, as checked
    // below, but they are not stored settings and so write no key.
    EXPECT_EQ(keysWrittenSince(before),
              (std::set<std::string>{key("spoolRate"), key("overheatThreshold"), key("useFahrenheit"),
                                     key("preciseTemperatures"), key("glassFrost"), key("backdropScene"),
                                     key("accentChoice"), key("presetPowerCaps"), key("alertRules"),
                                     key("quietHoursEnabled"), key("quietHoursStart"), key("quietHoursEnd"),
                                     key("cooldownDuration"), key("preSpoolEnabled"), key("meetingQuietEnabled")}));
    EXPECT_EQ(engine().acousticAlpha(), BrevantoEngine::defaultAcousticAlpha);
    EXPECT_EQ(engine().spoolRate(), BrevantoEngine::defaultSpoolRate);
    EXPECT_TRUE(engine().autoSwitchOnBattery());
    EXPECT_EQ(engine().overheatThreshold(), 90);
    EXPECT_FALSE(engine().useFahrenheit());
    EXPECT_TRUE(engine().preciseTemperatures());
    EXPECT_EQ(engine().glassFrost(), 0);
    EXPECT_EQ(engine().backdropScene(), BackdropScene::aurora);
    EXPECT_EQ(engine().accentChoice(), Theme::AccentChoice::system);
    EXPECT_EQ(engine().presetPowerCaps(), BrevantoEngine::defaultPresetPowerCaps());
    EXPECT_EQ(engine().alertRules(), BrevantoEngine::defaultAlertRules());
    EXPECT_FALSE(engine().quietHoursEnabled());
    // Times are minutes after midnight: 1320 is 22:00, which the From picker shows below, and 480
    // is 8:00.
    EXPECT_EQ(engine().quietHoursStart(), 1320);
    EXPECT_EQ(engine().quietHoursEnd(), 480);
    EXPECT_EQ(engine().cooldownDuration(), 300);
    EXPECT_FALSE(engine().preSpoolEnabled());
    EXPECT_FALSE(engine().meetingQuietEnabled());
    // The settings Restore Defaults leaves alone keep the non-default values assigned before the
    // form opened.
    EXPECT_FALSE(engine().showDockIcon());
    EXPECT_EQ(engine().menuBarReadout(), MenuBarReadout::both);
    EXPECT_EQ(engine().menuBarTempSource(), MenuBarTempSource::gpuAverage);
    EXPECT_FALSE(engine().menuBarIconAnimated());
    EXPECT_FALSE(engine().fanHealthWarningsEnabled());
    EXPECT_TRUE(loginItem->calls().empty());
    // The form shows the restored values at once.
    EXPECT_EQ(form->fanBehaviorSection()->smoothingRow()->readout()->text(), QStringLiteral("0.35"));
    EXPECT_EQ(form->quietHoursSection()->fromPicker()->time(), QTime(22, 0));
    // Under the default rules the fourth rule row hides its details again.
    EXPECT_FALSE(form->alertsSection()->ruleRows().at(3).details->isVisible());
    // The tooltip holds the HTML-escaped text, so any markup characters in it are shown as
    // written.
    EXPECT_EQ(form->restoreDefaultsButton()->toolTip(), P::Text::restoreDefaultsToolTip.toHtmlEscaped());
}

TEST_F(SettingsViewTest, ADraggedRuleSliderStaysInItsRowAndUnderThePointer) {
    engine().setAlertRule(SensorCategory::gpu, true, 95, false);
    open();
    // The row is copied by value; the guarded pointers below turn null if the slider or its row is
    // deleted during the drag, which the later ASSERT catches instead of touching freed widgets.
    const AlertsSection::RuleRow gpu = form->alertsSection()->ruleRows().at(1);
    const QPointer<FormSlider> slider = gpu.threshold->slider();
    const QPointer<QWidget> row = gpu.row;
    const int y = slider->height() / 2;
    // Press at a quarter of the width, then four moves of 10 pixels each, every one pumped, ending
    // 40 pixels to the right of the press.
    mouse(slider, QEvent::MouseButtonPress, QPoint(slider->width() / 4, y), Qt::LeftButton);
    settle();
    for (int step = 1; step <= 4; ++step) {
        mouse(slider, QEvent::MouseMove, QPoint(slider->width() / 4 + step * 10, y), Qt::LeftButton);
        settle();
    }
    ASSERT_TRUE(slider && row);
    EXPECT_TRUE(slider->isDragging());
    const double dragged = slider->value();
    // While the drag is still held, the engine already holds the value under the knob.
    EXPECT_EQ(engine().alertRules().at(SensorCategory::gpu).thresholdCelsius, dragged);
    // A change made elsewhere while the user holds the slider moves the readout, not the knob.
    engine().setAlertRule(SensorCategory::gpu, std::nullopt, 61, std::nullopt);
    settle();
    EXPECT_EQ(slider->value(), dragged);
    EXPECT_EQ(gpu.threshold->readout()->text(), QStringLiteral("61\u00B0C"));
    // The release lands on the last move's point, so it ends the drag without moving the value
    // further.
    mouse(slider, QEvent::MouseButtonRelease, QPoint(slider->width() / 4 + 40, y), Qt::NoButton);
    settle();
    EXPECT_FALSE(slider->isDragging());
    // The rows were not rebuilt: the slider now in the second row is the same object that was
    // pressed.
    EXPECT_EQ(form->alertsSection()->ruleRows().at(1).threshold->slider(), slider.data());
    // The rule's other fields never moved.
    EXPECT_TRUE(engine().alertRules().at(SensorCategory::gpu).enabled);
    EXPECT_FALSE(engine().alertRules().at(SensorCategory::gpu).autoBoost);
}

TEST_F(SettingsViewTest, QuietHoursShowTheStoredMinuteOnAClockChangeDay) {
    // TZ is saved, set to a zone with daylight-saving changes and applied with tzset; the end of
    // the test restores or removes it and calls tzset again.
    const char* saved = std::getenv("TZ");
    const std::optional<std::string> savedZone = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    engine().quietHoursEnabled.assign(true);
    // 150 minutes after midnight must show as 2:30 in the From picker.
    engine().quietHoursStart.assign(150);
    open();
    QTimeEdit* from = form->quietHoursSection()->fromPicker();
    EXPECT_EQ(from->time(), QTime(2, 30));
    // Hour and minute only, in the user's own form.
    EXPECT_FALSE(from->displayFormat().contains(u's'));
    EXPECT_TRUE(from->text().contains(QStringLiteral("30")));
    const std::size_t before = stored().writeCount();
    from->setFocus();
    // Up moves the hour: 150 becomes 210, which is 3:30, and only the start key is written.
    QTest::keyClick(from, Qt::Key_Up);
    settle();
    EXPECT_EQ(engine().quietHoursStart(), 210);
    EXPECT_EQ(keysWrittenSince(before), std::set<std::string>{key("quietHoursStart")});
    // Off: both pickers still show the times, but cannot be changed.
    click(form->quietHoursSection()->scheduleToggle());
    EXPECT_FALSE(from->isEnabled());
    EXPECT_FALSE(form->quietHoursSection()->untilPicker()->isEnabled());
    // The picker disabled by the schedule toggle still shows the 3:30 just set.
    EXPECT_EQ(from->time(), QTime(3, 30));
    EXPECT_TRUE(form->quietHoursSection()->meetingToggle()->isEnabled());
    if (savedZone) {
        ::setenv("TZ", savedZone->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST_F(SettingsViewTest, TheLoginItemShowsWhatTheSystemReportsAfterEachChange) {
    open();
    ThemedSwitch* toggle = form->generalSection()->startAtLoginToggle();
    ThemedLabel* error = form->generalSection()->loginItemErrorLabel();
    EXPECT_FALSE(toggle->isChecked());
    // The failure text carries markup; the form shows its own fixed sentence instead, as plain
    // text.
    loginItem->setRegisterFailure(PlatformError("test", 1, "<b>Not allowed</b> by policy"));
    click(toggle);
    // Registration failed, so the toggle falls back to unchecked rather than showing a state the
    // system does not report.
    EXPECT_FALSE(toggle->isChecked());
    ASSERT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), ErrorMessages::loginItemOnFailed());
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    loginItem->setRegisterFailure(std::nullopt);
    click(toggle);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_FALSE(error->isVisible());
    // Both clicks tried to register, the failing one and the succeeding one; no other call reached
    // the login item.
    EXPECT_EQ(loginItem->calls(), (std::vector<sim::SimulatedLoginItem::Call>{
                                      sim::SimulatedLoginItem::Call::registerItem,
                                      sim::SimulatedLoginItem::Call::registerItem}));
    // Changed outside while the form was away: shown when it comes back.
    form->hide();
    loginItem->setStatus(LoginItemStatus::notRegistered);
    form->show();
    settle();
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(SettingsViewTest, TheLoginItemWritesAndRemovesTheAutostartEntry) {
    test::TempDir folder;
    XdgAutostartLoginItem::Options options;
    // The autostart folder lies inside a temporary directory, so the test never touches a real
    // autostart folder.
    options.folder = folder.path() / "autostart";
    // A program path with a space, double quotes and a shell variable, so quoting and escaping are
    // both exercised.
    options.executable = std::filesystem::path("/opt/Bre vanto/bin/brevanto \"$HOME\"");
    auto xdg = std::make_shared<XdgAutostartLoginItem>(options);
    updater = std::make_unique<UpdaterViewModel>();
    // The form gets the XDG backend in place of the fixture's simulated login item.
    form = std::make_unique<SettingsView>(engine(), *updater, xdg);
    form->show();
    settle();
    ThemedSwitch* toggle = form->generalSection()->startAtLoginToggle();
    click(toggle);
    ASSERT_TRUE(toggle->isChecked());
    const std::filesystem::path entry = *options.folder / "com.brevanto.app.desktop";
    ASSERT_TRUE(std::filesystem::exists(entry));
    std::ifstream in(entry);
    std::stringstream text;
    text << in.rdbuf();
    // Plain text; the program path quoted and escaped, never split into arguments.
    EXPECT_NE(text.str().find("[Desktop Entry]"), std::string::npos);
    // The expected Exec value comes from the same static helper the backend uses, and is then
    // checked on its own.
    const std::optional<std::string> exec = XdgAutostartLoginItem::execValue({options.executable->string()});
    ASSERT_TRUE(exec);
    // The value opens with a double quote, so the path with its space stays one argument.
    EXPECT_TRUE(exec->starts_with("\"/opt/Bre vanto/bin/brevanto ")) << *exec;
    // Inside the quotes the dollar sign must carry an escape, so the sequence of quote, dollar and
    // HOME never appears as written.
    EXPECT_EQ(exec->find("\"$HOME"), std::string::npos) << *exec;
    // Framed by newlines, so the Exec line must match exactly, with nothing before or after the
    // value.
    EXPECT_NE(text.str().find("\nExec=" + *exec + "\n"), std::string::npos) << text.str();
    // Written in place by a rename: nothing else is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(*options.folder), {}), 1);
    // A second click turns start at login off again, which deletes the entry file.
    click(toggle);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST_F(SettingsViewTest, TheLastErrorComesAndGoesWithTheEngine) {
    open();
    EXPECT_FALSE(form->lastErrorSection()->isVisible());
    // The tracked value is assigned directly, without bringing about a real failure.
    TrackedTestAccess::assign(engine().lastError, std::optional<std::string>("<i>helper</i> gone"));
    settle();
    ASSERT_TRUE(form->lastErrorSection()->isVisible());
    // The markup is shown as written text, not rendered.
    EXPECT_EQ(form->lastErrorSection()->textLabel()->text(), QStringLiteral("<i>helper</i> gone"));
    EXPECT_EQ(form->lastErrorSection()->textLabel()->textFormat(), Qt::PlainText);
    TrackedTestAccess::assign(engine().lastError, std::optional<std::string>());
    settle();
    EXPECT_FALSE(form->lastErrorSection()->isVisible());
}

// Every text that breaks its lines is exactly as tall as its lines at the
// width it gets, at the window's width and at the form's least: a caption of
// one line stands over no blank line (a card's padding below it then matches
// the padding above its title), and no line of a longer text is cut off.
TEST_F(SettingsViewTest, WrappedTextsTakeTheHeightOfTheirLinesAtEveryWidth) {
    open();
    // A refused login registration and a held error make the login error label and the Last Error
    // text visible, two more wrapped labels to check.
    loginItem->setRegisterFailure(PlatformError("test", 1, "Not allowed by policy"));
    click(form->generalSection()->startAtLoginToggle());
    TrackedTestAccess::assign(engine().lastError, std::optional<std::string>("write failed: no reply"));
    settle();
    ASSERT_TRUE(form->generalSection()->loginItemErrorLabel()->isVisible());
    ASSERT_TRUE(form->lastErrorSection()->isVisible());
    // Checked twice: at the width the window opened with, and again at the form's least width.
    for (const int width : {form->width(), SettingsView::minimumFormSize.width()}) {
        form->resize(width, form->height());
        settle();
        int wrapped = 0;
        for (QLabel* label : form->findChildren<QLabel*>()) {
            if (!label->wordWrap() || !label->isVisible() || label->text().isEmpty()) continue;
            SCOPED_TRACE(label->text().toStdString() + " at " + std::to_string(width));
            // The label's actual height must equal the height it asks for at its actual width.
            EXPECT_EQ(label->height(), label->heightForWidth(label->width()));
            ++wrapped;
        }
        // At least eight wrapped labels must be seen at each width, so the loop cannot pass by
        // checking none.
        EXPECT_GE(wrapped, 8);
    }
}

// The cards that start hidden (no error, no update feed) were hidden before
// the window first came on screen, at the place every card has before layout:
// the first card's top-left corner. Nothing of them shows there.
TEST_F(SettingsViewTest, CardsThatStartHiddenLeaveNoShadowOnTheFirstCard) {
    open();
    ASSERT_FALSE(form->lastErrorSection()->isVisible());
    // Each surface that has a shadow must have that shadow visible exactly when the surface is.
    for (auto* surface : form->findChildren<Theme::GlassSurface*>()) {
        if (surface->shadow() != nullptr) {
            EXPECT_EQ(surface->shadow()->isVisible(), surface->isVisible());
        }
    }
    GeneralSection* general = form->generalSection();
    // What is on screen: grabbing the widget would lay the hidden cards out
    // first, hiding the fault.
    const QImage frame = form->screen()->grabWindow(form->winId()).toImage();
    // The General card's own glass, composed for its whole rectangle, is what each sampled pixel
    // should match.
    const QImage& glass = general->glass().composed(general, QRectF(general->rect()));
    // Three points near the card's top-left corner, where hidden cards sat before layout.
    for (const QPoint at : {QPoint(8, 12), QPoint(50, 6), QPoint(8, 28)}) {
        const QColor shown = frame.pixelColor(general->mapTo(form.get(), at));
        const QColor own = glass.pixelColor(at);
        // A difference of at most 2 in any colour channel allows for rounding between the screen
        // grab and the composed glass.
        EXPECT_LE(std::max({std::abs(shown.red() - own.red()), std::abs(shown.green() - own.green()),
                            std::abs(shown.blue() - own.blue())}),
                  2)
            << at.x() << "," << at.y() << " " << shown.name().toStdString() << " vs " << own.name().toStdString();
    }
}

// Each failure the form reports, brought about through the real backends as
// a user meets it: the form shows one plain sentence, with no error domain,
// code or path in it, and those details reach the log.
TEST_F(SettingsViewTest, FailuresShowAPlainSentenceAndTheirDetailsGoToTheLog) {
    test::TempDir scratch;
    // A plain file stands where a parent folder is needed, so making the autostart folder beneath
    // it fails; the same file later blocks the history export.
    const std::filesystem::path blocker = scratch.path() / "not-a-folder";
    test::writeText(blocker, "a plain file where a folder should be");
    XdgAutostartLoginItem::Options options;
    options.folder = blocker / "autostart";
    options.executable = std::filesystem::path("/usr/bin/brevanto");
    updater = std::make_unique<UpdaterViewModel>();
    form = std::make_unique<SettingsView>(engine(), *updater, std::make_shared<XdgAutostartLoginItem>(options));
    form->resize(560, 720);
    form->show();
    settle();
    auto& serviceManagement = *machine->helper.serviceManagement;
    const std::string plist = HelperConstants::daemonPlistName();
    const std::filesystem::path exported = scratch.path() / "exported.csv";
    // The export's source file holds a single header line.
    test::writeText(exported, "Time\n");

    struct Case {
        const char* name;
        std::function<void()> fail;
        std::function<ThemedLabel*()> shown;
        QString sentence;
        std::vector<std::string> details;  // in the log, not on the screen
    };
    // The cases run in order and share the helper's state: the second leaves registration refused,
    // the third restores it and sets an error reply, the fourth still meets that reply, and the
    // fifth clears it.
    const Case cases[] = {
        {"an autostart folder that cannot be made",
         [&] { click(form->generalSection()->startAtLoginToggle()); },
         [&] { return form->generalSection()->loginItemErrorLabel(); }, ErrorMessages::loginItemOnFailed(),
         {blocker.string(), "BrevantoLoginItemErrorDomain error 2"}},
        {"a helper registration the system refuses",
         [&] {
             serviceManagement.setStatus(plist, SMAppServiceStatus::notRegistered);
             // The simulated service management first reports the helper as not registered, then
             // refuses its registration.
             serviceManagement.setRegistrationFailure(ServiceManagementErrors::operationNotPermitted());
             engine().refreshHelperState();
             ASSERT_TRUE(test::pumpUntil([&] {
                 return engine().helperState().kind() == SMCDriverActor::HelperState::Kind::notRegistered;
             }));
             settle();
             click(form->helperSection()->actions()->installButton());
             ASSERT_TRUE(test::pumpUntil(
                 [&] { return engine().helperState().kind() == SMCDriverActor::HelperState::Kind::unavailable; }));
             settle();
         },
         [&] { return form->helperSection()->badge()->textLabel(); }, ErrorMessages::helperRegisterFailed(),
         {"Operation not permitted", "SMAppServiceErrorDomain error 1"}},
        {"a fan write the helper answers with an error of no description of its own",
         [&] {
             serviceManagement.setRegistrationFailure(std::nullopt);
             serviceManagement.setStatus(plist, SMAppServiceStatus::enabled);
             engine().refreshHelperState();
             ASSERT_TRUE(test::pumpUntil([&] { return engine().helperState().isConnected(); }));
             // Driving first, so that the hand-back below has fans to give back.
             engine().selectPreset(FanPreset::max);
             run(1s);
             ASSERT_TRUE(engine().isControlling());
             // From here every reply of the simulated daemon is this error, with only a generic
             // description of its own.
             machine->helper.daemon->setErrorReply(XPCError{
                 "com.brevanto.SMCService", 4, PlatformErrorTexts::genericDescription("com.brevanto.SMCService", 4)});
             run(1s);
             ASSERT_TRUE(engine().lastError().has_value());
             ASSERT_TRUE(engine().lastError()->starts_with("write failed: ")) << *engine().lastError();
         },
         [&] { return form->lastErrorSection()->textLabel(); }, ErrorMessages::fanWriteFailed(),
         {"com.brevanto.SMCService error 4"}},
        {"a hand-back to automatic control the helper refuses",
         [&] {
             // Choosing the automatic profile hands the fans back, which fails under the same
             // error reply.
             engine().selectProfile(FanProfile::appleAuto());
             run(1s);
             ASSERT_TRUE(engine().lastError().has_value());
             ASSERT_TRUE(engine().lastError()->starts_with("restore failed: ")) << *engine().lastError();
         },
         [&] { return form->lastErrorSection()->textLabel(); }, ErrorMessages::fanRestoreFailed(),
         {"com.brevanto.SMCService error 4"}},
        {"a history export saved where no file can be written",
         [&] {
             machine->helper.daemon->setErrorReply(std::nullopt);
             // test::Running waits for the export's result, which must be false.
             EXPECT_FALSE(test::Running<bool>(engine().saveHistoryExport(exported, blocker / "history.csv")).value());
             settle();
         },
         [&] { return form->lastErrorSection()->textLabel(); }, ErrorMessages::exportFailed(),
         {(blocker / "history.csv").string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so its details are looked for only in that case's own
        // log.
        ScopedLogCapture log;
        c.fail();
        settle();
        ThemedLabel* label = c.shown();
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), c.sentence);
        for (const std::string& detail : c.details) {
            // Each detail must be in the log and never on the screen.
            EXPECT_FALSE(label->text().contains(QString::fromStdString(detail))) << detail;
            EXPECT_TRUE(log.sink().contains(detail)) << detail;
        }
        // No slash and no error domain anywhere in the sentence, whatever the case's own details
        // are.
        EXPECT_FALSE(label->text().contains('/'));
        EXPECT_FALSE(label->text().contains(QStringLiteral("Domain")));
    }
}

TEST_F(SettingsViewTest, TheHelperSectionFollowsTheHelperState) {
    open();
    HelperSection* helper = form->helperSection();
    // In the connected state the badge reads Connected with the checkmark seal symbol.
    EXPECT_EQ(helper->badge()->text(), QStringLiteral("Connected"));
    EXPECT_EQ(helper->badge()->symbol(), "checkmark.seal.fill");
    // Read as the status it shows, labelled by "Status".
    QAccessibleInterface* badge = a11y(helper->badge());
    EXPECT_EQ(badge->role(), QAccessible::StaticText);
    EXPECT_EQ(badge->text(QAccessible::Name), QStringLiteral("Connected"));
    // Exactly one label relation, whose name is Status.
    const auto labels = badge->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->text(QAccessible::Name), QStringLiteral("Status"));
    // Connected: no action offered.
    EXPECT_FALSE(helper->actions()->installButton()->isVisible());
    EXPECT_FALSE(helper->actions()->approveButton()->isVisible());
}

// Every picker, time field, switch and button of the form is the theme's own,
// and the buttons keep their own size at the leading edge of their cards.
TEST_F(SettingsViewTest, EveryControlIsDrawnByTheThemeAndButtonsKeepTheirSize) {
    // A helper not yet installed, so the helper section offers its button.
    machine.reset();
    // The machine is replaced before any form exists, so nothing refers to the old engine; the
    // second flag false leaves the helper not installed.
    machine = std::make_unique<test::LoopMachine>(true, false);
    machine->startAndSettle();
    run(2s);
    softwareupdate::installControllerFactory(
        [] { return std::make_unique<softwareupdate::RecordingUpdaterController>(false); });
    {
        ScopedBundleInfoEntry feed(std::string(softwareupdate::kFeedURLKey), "https://updates.example.com/feed.xml");
        updater = std::make_unique<UpdaterViewModel>();
    }
    open();
    // An empty list means no control of the form falls back to being drawn by the desktop.
    EXPECT_EQ(test::desktopDrawnControls(form.get()), QStringList());
    EXPECT_NE(qobject_cast<ThemedComboBox*>(form->fanBehaviorSection()->cooldownPicker()->picker()), nullptr);
    EXPECT_NE(qobject_cast<ThemedTimeField*>(form->quietHoursSection()->fromPicker()), nullptr);

    CCActionButton* install = form->helperSection()->actions()->installButton();
    CCActionButton* check = form->updatesSection()->checkButton();
    ASSERT_TRUE(install->isVisible());
    ASSERT_TRUE(check->isVisible());
    // The last section, the untitled card, holds the Restore Defaults button.
    QWidget* restore = form->sections().back()->findChild<CCActionButton*>();
    ASSERT_NE(restore, nullptr);
    for (QWidget* button : {static_cast<QWidget*>(install), static_cast<QWidget*>(check), restore}) {
        SCOPED_TRACE(static_cast<QAbstractButton*>(button)->text().toStdString());
        auto* card = static_cast<CCModuleCard*>(form->sections()[0]);
        QWidget* section = button->parentWidget();
        while (section && !qobject_cast<CCModuleCard*>(section)) section = section->parentWidget();
        ASSERT_NE(section, nullptr);
        // The button keeps the width it asks for rather than stretching with its row.
        EXPECT_EQ(button->width(), button->sizeHint().width());
        // At the leading edge, where the section's title starts.
        const int left = button->mapTo(section, QPoint(0, 0)).x();
        const ThemedLabel* title = static_cast<CCModuleCard*>(section)->titleLabel();
        // A card without a title falls back to the first card's title position.
        const int contentLeft = title ? title->mapTo(section, QPoint(0, 0)).x() : card->titleLabel()->x();
        EXPECT_EQ(left, contentLeft);
        // Less than half the card's width, so the button does not span its card.
        EXPECT_LT(button->width(), section->width() / 2);
    }
    form.reset();
    updater.reset();
    softwareupdate::installControllerFactory(nullptr);
}

// Every pop-up picker of the form (Menu Bar's two, the cooldown) is as wide as
// its longest entry and shows each entry the user picks whole, beside its
// label and inside its card, in the Settings window as it opens and at the
// form's least width.
TEST_F(SettingsViewTest, PickersShowEveryEntryWholeBesideTheirLabels) {
    open();
    const QList<SettingsPicker*> pickers = form->findChildren<SettingsPicker*>();
    // Exactly three pickers: Menu Bar's two and the cooldown.
    ASSERT_EQ(pickers.size(), 3);
    for (const int width : {form->width(), SettingsView::minimumFormSize.width()}) {
        form->resize(width, form->height());
        settle();
        for (SettingsPicker* row : pickers) {
            ThemedComboBox* picker = row->picker();
            SCOPED_TRACE(row->label()->text().toStdString() + " at " + std::to_string(width));
            // The row is scrolled into view before its picker is used.
            form->scrollArea()->ensureWidgetVisible(row);
            picker->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < picker->count(); ++i) {
                // Each entry is picked by keyboard and must then show whole as the current text.
                pick(picker, i);
                ASSERT_EQ(picker->currentIndex(), i);
                EXPECT_EQ(picker->shownText().toStdString(), picker->itemText(i).toStdString());
            }
            // The face is sized to its longest entry, not stretched.
            EXPECT_EQ(picker->width(), picker->sizeHint().width()) << "no wider than its longest entry";
            const QRect label(row->label()->mapTo(form.get(), QPoint()), row->label()->size());
            const QRect face(picker->mapTo(form.get(), QPoint()), picker->size());
            // The label ends before the picker's face begins, so the two never overlap.
            EXPECT_LT(label.right(), face.left());
            EXPECT_GE(label.width(), row->label()->sizeHint().width()) << "the label shows whole too";
            QWidget* card = row->parentWidget();
            while (card && !qobject_cast<CCModuleCard*>(card)) card = card->parentWidget();
            ASSERT_NE(card, nullptr);
            // The face lies entirely within its card.
            EXPECT_TRUE(QRect(card->mapTo(form.get(), QPoint()), card->size()).contains(face));
        }
    }
    // A cooldown that is none of the entries shows whole as held text, also
    // when a longer one follows it.
    ThemedComboBox* cooldown = form->fanBehaviorSection()->cooldownPicker()->picker();
    // 450 and 1799 seconds match no entry; the second held text is longer than the first, so the
    // face must grow to show it whole.
    for (const auto& [seconds, held] : {std::pair{450.0, "7 min 30 s"}, std::pair{1799.0, "29 min 59 s"}}) {
        engine().cooldownDuration.assign(seconds);
        settle();
        EXPECT_EQ(cooldown->currentIndex(), -1);
        EXPECT_EQ(cooldown->shownText().toStdString(), held);
    }
}

// "Needs Approval" in the plain orange faded into light glass: its words are
// drawn in the warning text colour, its symbol in the warning symbol orange.
TEST_F(SettingsViewTest, TheApprovalBadgeIsDrawnInTheWarningColours) {
    open();
    // The helper state is assigned directly to the state that needs approval.
    TrackedTestAccess::assign(engine().helperState, SMCDriverActor::HelperState::requiresApproval());
    settle();
    HelperStatusBadge* badge = form->helperSection()->badge();
    ASSERT_EQ(badge->text(), QStringLiteral("Needs Approval"));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance_->setDark(dark);
        settle();
        // Drawn without the window's background, so only the ink shows.
        QImage image(badge->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Filled transparent and rendered with DrawChildren only, without DrawWindowBackground, so
        // only the ink of the words and the symbol lands in the image.
        badge->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRect words = badge->textLabel()->geometry();
        // The symbol region is the leftmost symbolSide columns over the badge's full height.
        const QRect symbol(0, 0, HelperStatusBadge::symbolSide, badge->height());
        EXPECT_TRUE(Theme::test::inkNear(Theme::test::dominantInk(image, words),
                                         Theme::warningTextColor().resolve(dark)));
        EXPECT_TRUE(Theme::test::inkNear(Theme::test::dominantInk(image, symbol),
                                         Theme::warningGlyphColor().resolve(dark)));
    }
}

TEST_F(SettingsViewTest, TheAccentRingMovesToTheChosenSwatchAndAgainChangesNothing) {
    open();
    const std::vector<AccentSwatch*>& swatches = form->generalSection()->accentSwatches();
    // As opened: the selected ring stands, nothing moves.
    EXPECT_EQ(swatches.at(0)->ringOpacity(), 1.0);
    EXPECT_EQ(swatches.at(3)->ringOpacity(), 0.0);
    EXPECT_FALSE(swatches.at(0)->isAnimating());

    // Choosing the fourth swatch starts its ring fading in, so right after the click its opacity
    // is still below 1.
    click(swatches.at(3));
    EXPECT_TRUE(swatches.at(3)->isSelected());
    EXPECT_TRUE(swatches.at(3)->isAnimating());
    EXPECT_LT(swatches.at(3)->ringOpacity(), 1.0);
    // The fixture's manual clock moves two seconds, enough for the ring to finish.
    clock_->advance(2s);
    EXPECT_EQ(swatches.at(3)->ringOpacity(), 1.0);
    EXPECT_EQ(swatches.at(0)->ringOpacity(), 0.0);
    EXPECT_FALSE(swatches.at(3)->isAnimating());

    // The chosen one again: assigned (and stored) once more, nothing moves.
    const std::size_t before = stored().writeCount();
    click(swatches.at(3));
    // Choosing the selected swatch again still assigns and stores the accent once.
    EXPECT_EQ(keysWrittenSince(before), std::set<std::string>{key("accentChoice")});
    EXPECT_FALSE(swatches.at(3)->isAnimating());
    EXPECT_EQ(swatches.at(3)->ringOpacity(), 1.0);
}

// Reached by the keyboard, an accent swatch wears a ring of its own just
// outside the 24-point button, the selected one too: 3:1 on the glass all
// round, and the disc and the selection ring inside stay as they were.
TEST_F(SettingsViewTest, AFocusedAccentSwatchWearsARingOutsideTheSelectionRing) {
    open();
    const std::vector<AccentSwatch*>& swatches = form->generalSection()->accentSwatches();
    // Half the frame side is both the outer radius and the centre's coordinate in the swatch.
    const double outer = AccentSwatch::frameSide / 2.0;
    test::pressAKeyIn(*swatches.at(0));
    for (const bool dark : {false, true}) {
        appearance_->setDark(dark);
        for (AccentSwatch* swatch : {swatches.at(0), swatches.at(2)}) {
            SCOPED_TRACE(swatch->accessibleName().toStdString() + (dark ? " dark" : " light"));
            ASSERT_EQ(swatch->size(), QSize(AccentSwatch::frameSide, AccentSwatch::frameSide));
            // Focus is moved to another swatch first, so the before image shows no focus ring.
            swatches.at(5)->setFocus(Qt::OtherFocusReason);
            const QImage before = test::renderOn(*swatch, test::ringGround(dark));
            // Tab as the focus reason, as when the swatch is reached by keyboard.
            swatch->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(test::ringShows(swatch));
            const QImage after = test::renderOn(*swatch, test::ringGround(dark));
            // Round the ring, every 15 degrees: the strongest change on its centre line.
            const double middle = outer - FocusRing::width / 2;
            for (int degrees = 0; degrees < 360; degrees += 15) {
                const double a = degrees * std::numbers::pi / 180;
                // At 0 degrees the sampled point is (outer + middle, outer), on the horizontal
                // line through the centre.
                const QPoint at(int(outer + middle * std::cos(a)), int(outer + middle * std::sin(a)));
                // Around each point a 3 by 3 patch is searched for the strongest change, which
                // must reach 3.0.
                EXPECT_GE(test::strongestChange(before, after, QRect(at - QPoint(1, 1), QSize(3, 3))), 3.0)
                    << degrees << " degrees";
            }
            // Within the button's circle nothing changes.
            for (int y = 0; y < after.height(); ++y) {
                for (int x = 0; x < after.width(); ++x) {
                    // Pixel centres are used (x + 0.5, y + 0.5), and only those inside the
                    // button's circle of radius side / 2 must stay identical.
                    if (std::hypot(x + 0.5 - outer, y + 0.5 - outer) > AccentSwatch::side / 2.0) continue;
                    ASSERT_EQ(after.pixel(x, y), before.pixel(x, y)) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(SettingsViewTest, AHiddenFormCatchesUpWhenShown) {
    open();
    form->hide();
    // Changed while the form is hidden; a second of engine ticks passes and the toggle still shows
    // the old value.
    engine().useFahrenheit.assign(true);
    run(1s);
    EXPECT_FALSE(form->generalSection()->fahrenheitToggle()->isChecked());
    form->show();
    settle();
    EXPECT_TRUE(form->generalSection()->fahrenheitToggle()->isChecked());
}

// Scrolling the form with the wheel moves the page, whatever picker, time
// field or slider passes under the pointer, and writes nothing; a picker or
// time field the user has focused (here with Tab) takes the wheel as ever.
TEST_F(SettingsViewTest, TheWheelScrollsTheFormAndChangesOnlyAFocusedControl) {
    engine().quietHoursEnabled.assign(true);  // the time fields can be changed
    // The CPU rule is turned on, threshold unchanged, so its slider is shown and can be tested.
    engine().setAlertRule(SensorCategory::cpu, true, std::nullopt, std::nullopt);
    open();
    // At its least size the form must scroll, which the assert below confirms.
    form->resize(SettingsView::minimumFormSize);
    settle();
    // The window must be active for focus and wheel events to reach the controls.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QScrollArea* area = form->scrollArea();
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    MenuBarSection* menuBar = form->menuBarSection();
    FanBehaviorSection* behavior = form->fanBehaviorSection();
    QuietHoursSection* quiet = form->quietHoursSection();

    struct Case {
        const char* name;
        QWidget* control;
        std::function<double()> value;  // the engine's value the control shows
        // What a notch down gives once the control is focused; none for the
        // form's own sliders, which never take the wheel.
        std::optional<double> focusedNotchDown;
    };
    // Expected focused values, one notch down from the defaults: From 22:00 to 21:00, Until 8:00
    // to 7:00, the cooldown to 600.
    const std::vector<Case> cases{
        {"Show in menu bar", menuBar->readoutPicker()->picker(),
         [&] { return double(engine().menuBarReadout().value()); }, double(MenuBarReadout::hottestFan)},
        {"Temperature source", menuBar->sourcePicker()->picker(),
         [&] { return double(engine().menuBarTempSource().value()); }, double(MenuBarTempSource::hottest)},
        {"Cooldown duration", behavior->cooldownPicker()->picker(), [&] { return engine().cooldownDuration(); },
         600.0},
        {"From", quiet->fromPicker(), [&] { return double(engine().quietHoursStart()); }, 21 * 60.0},
        {"Until", quiet->untilPicker(), [&] { return double(engine().quietHoursEnd()); }, 7 * 60.0},
        {"Glass", form->generalSection()->glassSlider(), [&] { return engine().glassFrost(); }, std::nullopt},
        {"Smoothing", behavior->smoothingRow()->slider(), [&] { return engine().acousticAlpha(); }, std::nullopt},
        {"Quiet on AC", form->powerSection()->presetRows().at(0).ac->slider(),
         [&] { return engine().presetPowerCaps().at(FanPreset::quiet).ac; }, std::nullopt},
        {"Threshold", form->alertsSection()->thresholdSlider(), [&] { return engine().overheatThreshold(); },
         std::nullopt},
        {"CPU threshold", form->alertsSection()->ruleRows().at(0).threshold->slider(),
         [&] { return engine().alertRules().at(SensorCategory::cpu).thresholdCelsius; }, std::nullopt},
    };

    // First pass, no control focused: the wheel must scroll the page and change no value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The control is brought to the middle of the viewport, so it sits under the pointer with
        // room to scroll either way.
        test::bringToMiddle(area, c.control);
        ASSERT_FALSE(c.control->hasFocus());
        const double before = c.value();
        const std::size_t writes = stored().writeCount();
        const int scrolled = bar->value();
        ASSERT_TRUE(test::turnWheel(c.control, test::notchWithRoom(area)));
        settle();
        EXPECT_NE(bar->value(), scrolled) << "the page scrolls";
        EXPECT_EQ(c.value(), before);
        EXPECT_EQ(stored().writeCount(), writes);
        EXPECT_FALSE(c.control->hasFocus()) << "the wheel gives no focus";
    }

    // Second pass, each control focused by Tab: pickers and time fields take one notch down,
    // sliders still pass the wheel to the page.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::bringToMiddle(area, c.control);
        c.control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.control->hasFocus());
        const double before = c.value();
        const std::size_t writes = stored().writeCount();
        const int scrolled = bar->value();
        if (c.focusedNotchDown) {
            ASSERT_TRUE(test::turnWheel(c.control, -1));
            settle();
            EXPECT_EQ(c.value(), *c.focusedNotchDown);
            // The focused change is stored, and the page stays where it was.
            EXPECT_GT(stored().writeCount(), writes);
            EXPECT_EQ(bar->value(), scrolled) << "the control took the wheel";
        } else {
            ASSERT_TRUE(test::turnWheel(c.control, test::notchWithRoom(area)));
            settle();
            EXPECT_EQ(c.value(), before);
            EXPECT_NE(bar->value(), scrolled);
        }
    }
}

// The form from the keyboard, by real key presses on its window: Tab goes
// from control to control, never stopping on the form's scroll area, and
// the form scrolls to show each control Tab reaches, round to the first.
TEST_F(SettingsViewTest, TabGoesThroughTheFormKeepingEachControlInSight) {
    updater = std::make_unique<UpdaterViewModel>();
    // Built directly instead of through open(), so the form is at its least size before the window
    // first activates.
    form = std::make_unique<SettingsView>(engine(), *updater, loginItem);
    form->resize(SettingsView::minimumFormSize);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QScrollArea* area = form->scrollArea();
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the form scrolls at this size";
    const auto key = [&](Qt::Key k) {
        // Keys go to the window, as a real key press would, not to a chosen widget.
        QTest::keyClick(form->windowHandle(), k);
        test::pumpBriefly(5);
    };
    // A control counts as in sight only when its whole rectangle lies inside the viewport.
    const auto inSight = [&](QWidget* w) {
        const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
        return area->viewport()->rect().contains(r);
    };

    key(Qt::Key_Tab);
    QWidget* first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    bool scrolledDown = false;
    int stops = 0;
    // Walks Tab stops until focus returns to the first; the 300-stop bound keeps a focus loop that
    // never returns from running forever.
    do {
        QWidget* stop = QApplication::focusWidget();
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(stop), nullptr) << "a scroll area is no stop";
        // Every stop lies within the scrolled content, not elsewhere in the window.
        EXPECT_TRUE(area->widget()->isAncestorOf(stop)) << stop->metaObject()->className();
        EXPECT_TRUE(inSight(stop)) << qPrintable(stop->accessibleName()) << " " << stop->metaObject()->className();
        const int was = bar->value();
        key(Qt::Key_Tab);
        // The page must scroll down at least once during the walk.
        scrolledDown = scrolledDown || bar->value() > was;
    } while (QApplication::focusWidget() != first && ++stops < 300);
    EXPECT_EQ(QApplication::focusWidget(), first) << "round to the first control";
    EXPECT_TRUE(scrolledDown);
    EXPECT_TRUE(inSight(first));
}

// Tab reaches the form's controls in reading order, top to bottom and
// leading to trailing, also those of sections shown after the form opened;
// Shift+Tab reaches the same controls backwards.
TEST_F(SettingsViewTest, TabFollowsTheFormsReadingOrder) {
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The Last Error card appears after the form has opened, so its controls must still fit into
    // the order.
    TrackedTestAccess::assign(engine().lastError, std::optional<std::string>("write failed: the helper is away"));
    settle();
    // The window gave its first control the focus as it came forward.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    std::vector<QWidget*> forward{QApplication::focusWidget()};
    // walkFocus gives the stops after the first; they are appended to the focused widget.
    const std::vector<QWidget*> rest = test::walkFocus(form.get(), true);
    forward.insert(forward.end(), rest.begin(), rest.end());
    ASSERT_GT(forward.size(), 10u);
    // An empty string means no stop breaks reading order.
    EXPECT_EQ(test::readingOrderBreak(forward, form->scrollArea()->widget()), "");
    std::vector<QWidget*> backward = test::walkFocus(form.get(), false);
    backward.insert(backward.begin(), forward.front());
    // For forward order A, B, C, D, the backward walk gives D, C, B; putting A in front gives A,
    // D, C, B, and reversing all but the first gives A, B, C, D.
    std::reverse(backward.begin() + 1, backward.end());
    EXPECT_EQ(backward, forward);
}

}  // namespace
}  // namespace brevanto
