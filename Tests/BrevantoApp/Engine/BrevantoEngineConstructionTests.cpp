// Construction: what a new engine holds, what it publishes, and that it
// writes nothing and notifies nobody; engines built and destroyed freely.
#include "EngineTestSupport.h"

#include "BrevantoApp/Theme/AccentChoice.h"

#include <gtest/gtest.h>

#include <string>

namespace brevanto {
namespace {

using Value = UserDefaults::Value;

// Leaves the process-wide accent as the next test expects it.
struct AccentGuard {
    // The destructor runs at the end of any test that declares a guard, even one whose
    // expectations fail, so an accent loaded from a store, such as teal, does not carry over into
    // later tests that expect the system accent.
    ~AccentGuard() { Theme::setCurrentAccentChoice(Theme::AccentChoice::system); }
};

// Seeds a store with non-default values for five keys; the construction test still expects zero
// writes afterwards, so seeding must not count as a write.
std::shared_ptr<test::RecordingDefaults> populatedStore() {
    auto store = std::make_shared<test::RecordingDefaults>();
    store->seed("com.brevanto.menuBarReadout", Value{std::string("both")});
    store->seed("com.brevanto.menuBarIconAnimated", Value{false});
    store->seed("com.brevanto.accentChoice", Value{std::string("teal")});
    store->seed("com.brevanto.spoolRate", Value{50.0});  // loads clamped, stays stored as it is
    store->seed("com.brevanto.pinnedSensorKeys",
                Value{UserDefaults::Bytes{'[', '"', 'T', 'C', '0', 'P', '"', ',', '"', 'h', 'i', 'd', ':', '7', '"', ']'}});
    return store;
}

// Every seeded setting should reach the engine, the process-wide theme and the menu bar label,
// with nothing written back and no change notice sent.
TEST(EngineConstructionTest, LoadsPublishesAndAppliesWithoutWritingOrNotifying) {
    AccentGuard accent;
    auto store = populatedStore();
    test::EngineRig rig({.defaults = store});
    BrevantoEngine& engine = *rig;
    // The log is attached after construction, so it hears only notices sent from here on, such as
    // any from the start-up turn pumped below.
    test::NotificationLog log(engine);

    // The connection-loss handler is installed on a later turn; it changes nothing observed.
    test::pumpBriefly();
    // Zero writes: even the clamped spool rate is not written back.
    EXPECT_EQ(store->writeCount(), 0u);
    EXPECT_TRUE(log.events.empty());

    // Worked number: the stored 50 reads back as 120, while the store keeps 50.0 (checked next).
    EXPECT_EQ(engine.spoolRate(), 120);
    EXPECT_EQ(store->snapshot().at("com.brevanto.spoolRate"), Value{50.0});
    EXPECT_EQ(engine.pinnedSensorKeys(), (std::set<std::string>{"TC0P", "hid:7"}));
    // The accent is applied to the process-wide theme, which is why the guard resets it.
    EXPECT_EQ(Theme::currentAccentChoice(), Theme::AccentChoice::teal);
    const MenuBarLabelState label = engine.menuBarLabelModel().state();
    // The readout comes from the stored "both" and the final false from the seeded icon animation
    // flag; the dashes and zero hold because no reading has arrived yet.
    EXPECT_EQ(label, (MenuBarLabelState{MenuBarReadout::both, "--", "--", "--", 0, false}));
}

// An empty store and no SMC: these are the values a first launch starts from.
TEST(EngineConstructionTest, InitialValues) {
    test::EngineRig rig;
    const BrevantoEngine& engine = *rig;
    EXPECT_EQ(engine.activeProfile(), FanProfile::appleAuto());
    EXPECT_EQ(engine.helperState(), BrevantoEngine::HelperState::notRegistered());
    EXPECT_FALSE(engine.smcAvailable());  // the driver could not open the SMC
    // Without an SMC the poller gets no bridge; the next test shows that it gets one when an SMC
    // is present.
    EXPECT_FALSE(engine.poller()->hasBridge());
    EXPECT_EQ(engine.powerTelemetry().source, PowerSource::unknown);
    EXPECT_TRUE(engine.mainWindowVisible());
    EXPECT_FALSE(engine.powerPanelVisible());
    EXPECT_EQ(engine.forecastChip(), (ForecastChipState{"arrow.right", "Steady", std::nullopt, false}));
    EXPECT_EQ(engine.weatherSnapshot(), WeatherSnapshot::placeholder());
    EXPECT_EQ(engine.weatherSmoother(), HoltSmoother(0.35, 0.1));
    EXPECT_EQ(engine.dustCycleState(), DustCycleUIState::idle());
    EXPECT_EQ(engine.thermalTrend(), ThermalTrend::steady());
    EXPECT_FALSE(engine.isManualControl());
    EXPECT_TRUE(engine.pinnedSensorKeys().empty());
    EXPECT_EQ(engine.menuBarLabelModel().state(),
              (MenuBarLabelState{MenuBarReadout::controlTemperature, "--", "--", "--", 0, true}));

    // A first launch: every setting at its default.
    EXPECT_EQ(engine.spoolRate(), BrevantoEngine::defaultSpoolRate);
    EXPECT_EQ(engine.glassFrost(), 0);
    EXPECT_EQ(engine.backdropScene(), BackdropScene::aurora);
    EXPECT_EQ(engine.controlSource(), ControlSource::hottest);
    EXPECT_FALSE(engine.useFahrenheit());
    EXPECT_TRUE(engine.preciseTemperatures());
    EXPECT_EQ(engine.accentChoice(), Theme::AccentChoice::system);
    EXPECT_EQ(engine.menuBarReadout(), MenuBarReadout::controlTemperature);
    EXPECT_TRUE(engine.showDockIcon());
    EXPECT_EQ(engine.menuBarTempSource(), MenuBarTempSource::control);
    EXPECT_TRUE(engine.menuBarIconAnimated());
    EXPECT_FALSE(engine.hasCompletedFirstRunSetup());
    EXPECT_EQ(engine.overheatThreshold(), 90);
    EXPECT_TRUE(engine.fanHealthWarningsEnabled());
    EXPECT_FALSE(engine.preSpoolEnabled());
    // The same defaults the alert-rule tests edit and reset back to.
    EXPECT_EQ(engine.alertRules(), BrevantoEngine::defaultAlertRules());
    EXPECT_EQ(engine.presetPowerCaps(), BrevantoEngine::defaultPresetPowerCaps());
    EXPECT_TRUE(engine.customModes().empty());
    EXPECT_EQ(engine.activeCustomModeID(), std::nullopt);
    EXPECT_FALSE(engine.quietHoursEnabled());
    EXPECT_EQ(engine.quietHoursStart(), 1320);
    EXPECT_EQ(engine.quietHoursEnd(), 480);
    EXPECT_FALSE(engine.meetingQuietEnabled());
    EXPECT_EQ(engine.cooldownDuration(), 300);
    EXPECT_EQ(engine.acousticAlpha(), 0.35);
    EXPECT_TRUE(engine.autoSwitchOnBattery());
}

// With no initial profile the engine starts with none active, and the label still shows the
// default readout.
TEST(EngineConstructionTest, WithoutAProfileAndWithAnSMC) {
    test::EngineRig rig({.initialProfile = std::nullopt, .withSMC = true});
    EXPECT_EQ(rig->activeProfile(), std::nullopt);
    EXPECT_TRUE(rig->poller()->hasBridge());
    EXPECT_EQ(rig->menuBarLabelModel().state().readout, MenuBarReadout::controlTemperature);
}

// Engines made and dropped at once, before their start-up task has run, and
// after it: nothing of a gone engine is touched (the sanitizers watch).
TEST(EngineConstructionTest, EnginesComeAndGoFreely) {
    // One rig supplies the driver and environment shared by all six engines and their single
    // recording store.
    test::EngineRig rig({.withSMC = true});
    for (int round = 0; round < 6; ++round) {
        auto engine = std::make_unique<BrevantoEngine>(FanProfile::brevaStandard(), rig.driver, rig.environment());
        // Odd rounds (1, 3 and 5) pump so that the start-up task runs before the engine is
        // dropped; even rounds drop the engine before it runs.
        if (round % 2 == 1) test::pumpBriefly(5);
        engine.reset();
    }
    // Queued work from the dropped engines still gets its turn here and must touch none of them.
    test::pumpBriefly();
    // None of the six engines wrote to the shared store.
    EXPECT_EQ(rig.recording().writeCount(), 0u);
}

}  // namespace
}  // namespace brevanto
