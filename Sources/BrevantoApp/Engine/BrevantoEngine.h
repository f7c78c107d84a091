#pragma once
// The engine: the one observable object of the application. It holds every
// piece of control state, every reading the views show, the user's settings and
// the long-lived services, lives on the main thread for the whole process, and
// is what every view reads and acts through.
//
// Every variable field is a tracked field (Tracked.h): read it as `engine.fans()`,
// connect to its change signal with `engine.fans.onChange(receiver, slot)`. The
// engine writes its own fields; the settings and the few values the views own
// (`activePreset`, `mainWindowVisible`, `powerPanelVisible`) may also be
// assigned from outside, `engine.spoolRate.assign(1200)`. Control state otherwise
// changes only through the engine's actions.
//
// The class is declared whole here; its members are defined in files named
// after the concern they serve (BrevantoEngine+Settings.cpp, ...), one owning
// file per member.
#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "BrevantoApp/Engine/AlertsManager.h"
#include "BrevantoApp/Engine/DustCycle.h"
#include "BrevantoApp/Engine/EngineReadouts.h"
#include "BrevantoApp/Engine/FanHealthMonitor.h"
#include "BrevantoApp/Engine/HeatAttributionSampler.h"
#include "BrevantoApp/Engine/MicActivityMonitor.h"
#include "BrevantoApp/Engine/PinnedSensorStore.h"
#include "BrevantoApp/Engine/PowerStateObserver.h"
#include "BrevantoApp/Engine/SMCDriverActor.h"
#include "BrevantoApp/Engine/SensorPoller.h"
#include "BrevantoApp/Engine/TelemetryStore.h"
#include "BrevantoApp/Engine/ThermalAlmanac.h"
#include "BrevantoApp/Engine/Tracked.h"
#include "BrevantoApp/Engine/WorkloadObserver.h"
#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/BackdropScene.h"
#include "BrevantoShared/ControlSource.h"
#include "BrevantoShared/CustomMode.h"
#include "BrevantoShared/DeviceSensorMap.h"
#include "BrevantoShared/FanControlMath.h"
#include "BrevantoShared/FanProfile.h"
#include "BrevantoShared/PowerModel.h"
#include "BrevantoShared/SensorModels.h"
#include "BrevantoShared/ThermalTrend.h"
#include "BrevantoShared/Weather.h"
#include "BrevantoShared/WorkloadPolicy.h"
#include "Platform/Concurrency/Cancellation.h"
#include "Platform/Concurrency/Tasks.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RepeatedLog.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/UserNotificationCenter.h"

namespace brevanto {

class BrevantoEngine final : public QObject {
    Q_OBJECT

public:
    // A field only the engine writes; a setting, and a value the views own, that anyone may assign.
    template <class T, Comparison C = Comparison::byValue>
    using Field = Tracked<T, BrevantoEngine, C>;
    template <class T>
    using Setting = Assignable<T, BrevantoEngine>;
    template <class T>
    using ViewField = Assignable<T, BrevantoEngine>;

    using HelperState = SMCDriverActor::HelperState;
    using MenuBarLabelState = brevanto::MenuBarLabelState;
    using MenuBarLabelModel = brevanto::MenuBarLabelModel;
    using ForecastChipState = brevanto::ForecastChipState;

    // The highest fan fraction a preset's curve may ask for, on mains power
    // (and whenever the source is not the battery) and on battery.
    struct PresetPowerCaps {
        double ac = 1.0;
        double battery = 1.0;

        bool operator==(const PresetPowerCaps&) const = default;

        // An object with the numbers "ac" and "battery", both required; other
        // keys are ignored. Throws DecodingError.
        static PresetPowerCaps fromJson(const Json& value);
    };
    using PresetPowerCapsMap = std::map<FanPreset, PresetPowerCaps>;
    using AlertRuleMap = std::map<SensorCategory, AlertRule>;

    template <class T>
    struct ClosedRange {
        T lowerBound;
        T upperBound;
        // At or below the lower bound gives the lower bound, above the upper the upper.
        constexpr T clamp(T value) const { return clamped(value, lowerBound, upperBound); }
    };

    // ---- named constants of the settings ------------------------------------------

    static constexpr std::string_view settingsKeyPrefix = "com.brevanto.";
    static constexpr double defaultSpoolRate = 900;
    static constexpr ClosedRange<double> spoolRateRange{120, 9000};
    // A spool rate at or above this applies targets without a ramp.
    static constexpr double spoolRateInstant = 9000;
    static constexpr double defaultGlassFrost = 0;
    static constexpr ClosedRange<double> glassFrostRange{0, 1};
    static constexpr BackdropScene defaultBackdropScene = BackdropScene::aurora;
    static constexpr ControlSource defaultControlSource = ControlSource::hottest;
    static constexpr bool defaultUseFahrenheit = false;
    static constexpr bool defaultPreciseTemperatures = true;
    static constexpr Theme::AccentChoice defaultAccentChoice = Theme::AccentChoice::system;
    static constexpr MenuBarReadout defaultMenuBarReadout = MenuBarReadout::controlTemperature;
    static constexpr bool defaultShowDockIcon = true;
    static constexpr MenuBarTempSource defaultMenuBarTempSource = MenuBarTempSource::control;
    static constexpr bool defaultMenuBarIconAnimated = true;
    static constexpr double defaultOverheatThreshold = 90;
    static constexpr bool defaultFanHealthWarningsEnabled = true;
    static constexpr bool defaultPreSpoolEnabled = false;
    static constexpr bool defaultQuietHoursEnabled = false;
    static constexpr int defaultQuietHoursStart = 1320;  // 22:00
    static constexpr int defaultQuietHoursEnd = 480;     // 08:00
    static constexpr ClosedRange<int> quietHoursMinuteRange{0, 1439};
    static constexpr bool defaultMeetingQuietEnabled = false;
    static constexpr double defaultCooldownDuration = 300;
    static constexpr ClosedRange<double> cooldownDurationRange{60, 1800};
    static constexpr double defaultAcousticAlpha = 0.35;
    static constexpr bool defaultAutoSwitchOnBattery = true;
    // Every rule off, without auto-boost; cpu, gpu and neural engine at 95 °C,
    // memory 85, battery 45, enclosure 50. Built once.
    static const AlertRuleMap& defaultAlertRules();
    // quiet ac 0.55 battery 0.35; auto ac 1.0 battery 0.70; max 1.0 and 1.0. Built once.
    static const PresetPowerCapsMap& defaultPresetPowerCaps();

    // The key a setting is stored under: "com.brevanto." + its property name.
    static std::string settingsKey(std::string_view property);
    // Where the stored custom modes are kept aside before an entry that could
    // not be read whole is first overwritten (a number is added when taken).
    static constexpr std::string_view customModesBackupKey = "com.brevanto.customModes.backup";

    // The control tick's period, the time step of fan ramping, in seconds.
    static constexpr double controlTickInterval = 0.1;

    // What the engine runs against; every empty member takes the process's own.
    struct Environment {
        // Continuous, suspending and wall clocks; an empty one is the system's.
        Clocks clocks;
        // The settings store; none: the standard user defaults.
        std::shared_ptr<UserDefaults> defaults;
        // The heat sampler's folder; none: its default folder.
        std::optional<std::filesystem::path> heatDirectory;
        // The alerts' notification centre; none: the process's.
        std::shared_ptr<UserNotificationCenter> notificationCenter;
        // The thermal almanac's folder; none: the almanac store's default folder.
        std::optional<std::filesystem::path> almanacDirectory;
        // Where exported files are written first; none: the private temporary folder.
        std::optional<std::filesystem::path> temporaryDirectory;
    };

    // The designated initialiser, on the main thread, with the application's
    // driver. Loads every setting, makes the services and publishes a first
    // menu-bar label; writes no setting, notifies nobody and starts no control.
    BrevantoEngine(std::optional<FanProfile> initialProfile, std::shared_ptr<SMCDriverActor> driver,
                   Environment environment = {});
    // Releases what the engine holds and nothing more: no fan is handed back,
    // no setting written. Tasks still in flight find the engine gone.
    ~BrevantoEngine() override;

    BrevantoEngine(const BrevantoEngine&) = delete;
    BrevantoEngine& operator=(const BrevantoEngine&) = delete;

    // Tests see every notification through the registrar's hook.
    ObservationRegistrar& observationRegistrar() { return registrar_; }

private:
    // Declared first: every field below is made with them.
    Environment environment_;
    std::shared_ptr<SMCDriverActor> driver_;
    ObservationRegistrar registrar_;
    // True while the stored custom modes held more than could be read and have
    // not been kept aside yet. Set while the modes load, so declared before them.
    bool customModesNeedKeepingAside_ = false;

    FieldContext<BrevantoEngine> field(const char* name) { return {this, &registrar_, name}; }
    const UserDefaults& storedSettings() const { return *environment_.defaults; }

public:
    // ---- sensors and derived readings ----------------------------------------------

    Field<std::vector<SMCSensor>> availableSensors{field("availableSensors"), {}};
    Field<std::vector<SMCSensor>> allSensors{field("allSensors"), {}};
    Field<bool> hasDiscoveredSensors{field("hasDiscoveredSensors"), false};
    Field<bool> controlSourceUnavailable{field("controlSourceUnavailable"), false};
    Field<std::optional<SMCSensor>> cachedMenuBarHottestSensor{field("cachedMenuBarHottestSensor"), std::nullopt};
    Field<double> controlTemperature{field("controlTemperature"), 0.0};
    Field<std::vector<DeviceSensorReading>> deviceSensors{field("deviceSensors"), {}};
    Field<std::vector<DeviceSensorReading>> deviceSensorsDisplay{field("deviceSensorsDisplay"), {}};
    Field<std::map<std::string, std::vector<double>>> sensorHistory{field("sensorHistory"), {}};
    Field<double> displayedTemperature{field("displayedTemperature"), 0.0};
    Field<double> heroDisplayTemperature{field("heroDisplayTemperature"), 0.0};
    Field<double> lastMaxTempSample{field("lastMaxTempSample"), 0.0};
    Field<bool> isOverheating{field("isOverheating"), false};

    // ---- fans and control ---------------------------------------------------------------

    Field<std::map<int, FanStatus>> fans{field("fans"), {}};
    Field<std::optional<FanProfile>> activeProfile{field("activeProfile"), std::nullopt};
    Field<double> processWorkloadImpact{field("processWorkloadImpact"), 0.0};
    ViewField<std::optional<FanPreset>> activePreset{field("activePreset"), std::nullopt};
    Field<std::map<int, double>> rampedTargets{field("rampedTargets"), {}};
    Field<std::map<int, double>> manualFanTargets{field("manualFanTargets"), {}};
    Field<std::optional<ControlPipeline>, Comparison::always> pipeline{field("pipeline"), std::nullopt};
    Field<std::map<int, TargetDeadband>> deadbands{field("deadbands"), {}};
    Field<std::optional<TaskHandle>> controlTask{field("controlTask"), std::nullopt};
    Field<bool> isControlling{field("isControlling"), false};
    Field<std::optional<FanProfile>> profileBeforeBattery{field("profileBeforeBattery"), std::nullopt};
    Field<std::optional<FanPreset>> presetBeforeTurbo{field("presetBeforeTurbo"), std::nullopt};
    Field<WorkloadPolicy> workload{field("workload"), {}};
    Field<double> clamshellBoost{field("clamshellBoost"), 0.0};
    Field<std::shared_ptr<WorkloadObserver>, Comparison::always> workloadObserver{field("workloadObserver"),
                                                                                  nullptr};

    // ---- helper, SMC and errors ---------------------------------------------------------

    Field<HelperState> helperState{field("helperState"), HelperState::notRegistered()};
    // True from the start when the driver opened the SMC at launch, so nothing
    // reads as unavailable before the first snapshot arrives.
    Field<bool> smcAvailable{field("smcAvailable"), driver_ && driver_->sharedBridge() != nullptr};
    Field<std::optional<std::string>> lastError{field("lastError"), std::nullopt};
    // Compared by identity: a new poller is a change even over the same bridge.
    Field<std::shared_ptr<SensorPoller>> poller{field("poller"), makePoller(driver_->sharedBridge())};
    Field<bool> helperVersionChecked{field("helperVersionChecked"), false};
    Field<bool> helperBounceAttempted{field("helperBounceAttempted"), false};
    Field<std::optional<Instant>> lastHelperTickRefresh{field("lastHelperTickRefresh"), std::nullopt};
    Field<bool> isTickRefreshInFlight{field("isTickRefreshInFlight"), false};
    Field<std::int64_t> helperStateGeneration{field("helperStateGeneration"), 0};
    Field<std::optional<Instant>> lastConnectionLossHandled{field("lastConnectionLossHandled"), std::nullopt};
    Field<std::optional<Instant>> lastSMCReopenAttempt{field("lastSMCReopenAttempt"), std::nullopt};
    Field<bool> isSMCReopenInFlight{field("isSMCReopenInFlight"), false};

    // ---- power and window hooks ---------------------------------------------------------

    Field<PowerTelemetry> powerTelemetry{field("powerTelemetry"), {}};
    // The telemetry store's recordings so far: it moves with every recording,
    // so a view that reads the store (which is not observed) reads it again.
    Field<std::int64_t> telemetryRecordCount{field("telemetryRecordCount"), 0};
    Field<double> displayPowerWatts{field("displayPowerWatts"), 0.0};
    Field<bool> isClamshell{field("isClamshell"), false};
    Field<std::optional<Instant>> lastFanPublish{field("lastFanPublish"), std::nullopt};
    // Written by the Power page as it is shown and hidden.
    ViewField<bool> powerPanelVisible{field("powerPanelVisible"), false};
    // Written by the main window's visibility observer.
    ViewField<bool> mainWindowVisible{field("mainWindowVisible"), true};

    // ---- trend, forecast and weather ----------------------------------------------------

    Field<std::vector<ThermalTrend::Sample>, Comparison::always> trendSamples{field("trendSamples"), {}};
    Field<ThermalTrend> thermalTrend{field("thermalTrend"), ThermalTrend::steady()};
    Field<ForecastChipState> forecastChip{field("forecastChip"), {}};
    Field<HoltSmoother> weatherSmoother{field("weatherSmoother"), HoltSmoother(0.35, 0.1)};
    Field<ThermalAlmanac> weatherAlmanac{field("weatherAlmanac"), {}};
    Field<bool> weatherAlmanacLoaded{field("weatherAlmanacLoaded"), false};
    Field<std::optional<Instant>> lastAlmanacSave{field("lastAlmanacSave"), std::nullopt};
    Field<WeatherSnapshot> weatherSnapshot{field("weatherSnapshot"), WeatherSnapshot::placeholder()};

    // ---- turbo, dust cycle, alerts, fan health and pins ---------------------------------

    Field<bool> isTurboEngaged{field("isTurboEngaged"), false};
    Field<std::optional<FanProfile>> profileBeforeTurbo{field("profileBeforeTurbo"), std::nullopt};
    Field<DustCycleUIState> dustCycleState{field("dustCycleState"), DustCycleUIState::idle()};
    Field<std::optional<Instant>> dustCycleStartedAt{field("dustCycleStartedAt"), std::nullopt};
    Field<std::optional<FanProfile>> profileBeforeDustCycle{field("profileBeforeDustCycle"), std::nullopt};
    Field<std::optional<FanPreset>> presetBeforeDustCycle{field("presetBeforeDustCycle"), std::nullopt};
    Field<std::map<SensorCategory, bool>> ruleTriggerState{field("ruleTriggerState"), {}};
    Field<std::set<SensorCategory>> autoBoostHolders{field("autoBoostHolders"), {}};
    Field<bool> turboEngagedByAutoBoost{field("turboEngagedByAutoBoost"), false};
    Field<std::map<int, FanHealthMonitor::Warning>> fanHealthWarnings{field("fanHealthWarnings"), {}};
    Field<FanHealthMonitor, Comparison::always> fanHealth{field("fanHealth"), {}};
    // Assigned once at construction from the pinned-sensor store; written back
    // to the store only when a pin is toggled.
    Field<std::set<std::string>> pinnedSensorKeys{field("pinnedSensorKeys"), {}};

    // ---- quiet hours, meeting quiet, heat attribution and cooldown ----------------------

    Field<std::optional<bool>> wasInQuietWindow{field("wasInQuietWindow"), std::nullopt};
    Field<std::optional<FanPreset>> presetBeforeQuietHours{field("presetBeforeQuietHours"), std::nullopt};
    Field<std::optional<FanProfile>> profileBeforeQuietHours{field("profileBeforeQuietHours"), std::nullopt};
    Field<bool> hasQuietHoursMemory{field("hasQuietHoursMemory"), false};
    Field<bool> quietHoursOverriddenThisWindow{field("quietHoursOverriddenThisWindow"), false};
    Field<bool> micWasInUse{field("micWasInUse"), false};
    Field<std::optional<FanPreset>> presetBeforeMeeting{field("presetBeforeMeeting"), std::nullopt};
    Field<std::optional<FanProfile>> profileBeforeMeeting{field("profileBeforeMeeting"), std::nullopt};
    Field<bool> hasMeetingQuietMemory{field("hasMeetingQuietMemory"), false};
    Field<bool> meetingQuietOverriddenThisMeeting{field("meetingQuietOverriddenThisMeeting"), false};
    Field<bool> meetingQuietActive{field("meetingQuietActive"), false};
    Field<std::vector<HeatSource>> heatSources{field("heatSources"), {}};
    Field<std::vector<HeatSource>> dailyHeatSources{field("dailyHeatSources"), {}};
    Field<bool> turboPreemptedQuietHours{field("turboPreemptedQuietHours"), false};
    Field<bool> turboPreemptedMeetingQuiet{field("turboPreemptedMeetingQuiet"), false};
    Field<std::optional<WallTime>> cooldownEndDate{field("cooldownEndDate"), std::nullopt};
    Field<std::optional<TaskHandle>> cooldownTask{field("cooldownTask"), std::nullopt};
    Field<std::int64_t> cooldownGeneration{field("cooldownGeneration"), 0};

    // ---- settings ---------------------------------------------------------------------------
    // Loaded once, here, in this order. Each assignment writes the setting (also
    // an unchanged value) and runs what the setting does; see BrevantoEngine+Settings.cpp.

    // Not stored: every run starts from the default.
    Setting<bool> autoSwitchOnBattery{field("autoSwitchOnBattery"), defaultAutoSwitchOnBattery};
    Setting<double> acousticAlpha{field("acousticAlpha"), defaultAcousticAlpha, &BrevantoEngine::acousticAlphaDidSet};

    Setting<double> spoolRate{field("spoolRate"), loadSpoolRate(storedSettings()),
                              &BrevantoEngine::store<&BrevantoEngine::spoolRate>};
    Setting<double> glassFrost{field("glassFrost"), loadGlassFrost(storedSettings()),
                               &BrevantoEngine::glassFrostDidSet};
    Setting<BackdropScene> backdropScene{field("backdropScene"), loadBackdropScene(storedSettings()),
                                         &BrevantoEngine::store<&BrevantoEngine::backdropScene>};
    Setting<ControlSource> controlSource{field("controlSource"), loadControlSource(storedSettings()),
                                         &BrevantoEngine::controlSourceDidSet};
    Setting<bool> useFahrenheit{field("useFahrenheit"), loadUseFahrenheit(storedSettings()),
                                &BrevantoEngine::temperatureDisplayDidSet<&BrevantoEngine::useFahrenheit>};
    Setting<bool> preciseTemperatures{
        field("preciseTemperatures"), loadPreciseTemperatures(storedSettings()),
        &BrevantoEngine::temperatureDisplayDidSet<&BrevantoEngine::preciseTemperatures>};
    Setting<Theme::AccentChoice> accentChoice{field("accentChoice"), loadAccentChoice(storedSettings()),
                                              &BrevantoEngine::accentChoiceDidSet};
    Setting<MenuBarReadout> menuBarReadout{field("menuBarReadout"), loadMenuBarReadout(storedSettings()),
                                           &BrevantoEngine::labelSettingDidSet<&BrevantoEngine::menuBarReadout>};
    Setting<bool> showDockIcon{field("showDockIcon"), loadShowDockIcon(storedSettings()),
                               &BrevantoEngine::store<&BrevantoEngine::showDockIcon>};
    Setting<MenuBarTempSource> menuBarTempSource{field("menuBarTempSource"), loadMenuBarTempSource(storedSettings()),
                                                 &BrevantoEngine::menuBarTempSourceDidSet};
    Setting<bool> menuBarIconAnimated{field("menuBarIconAnimated"), loadMenuBarIconAnimated(storedSettings()),
                                      &BrevantoEngine::labelSettingDidSet<&BrevantoEngine::menuBarIconAnimated>};
    Setting<bool> hasCompletedFirstRunSetup{field("hasCompletedFirstRunSetup"),
                                            loadHasCompletedFirstRunSetup(storedSettings()),
                                            &BrevantoEngine::store<&BrevantoEngine::hasCompletedFirstRunSetup>};
    Setting<double> overheatThreshold{field("overheatThreshold"), loadOverheatThreshold(storedSettings()),
                                      &BrevantoEngine::overheatThresholdDidSet};
    Setting<bool> fanHealthWarningsEnabled{field("fanHealthWarningsEnabled"),
                                           loadFanHealthWarningsEnabled(storedSettings()),
                                           &BrevantoEngine::fanHealthWarningsEnabledDidSet};
    Setting<bool> preSpoolEnabled{field("preSpoolEnabled"), loadPreSpoolEnabled(storedSettings()),
                                  &BrevantoEngine::store<&BrevantoEngine::preSpoolEnabled>};
    Setting<AlertRuleMap> alertRules{field("alertRules"), loadAlertRules(storedSettings()),
                                     &BrevantoEngine::persistAlertRules};
    Setting<PresetPowerCapsMap> presetPowerCaps{field("presetPowerCaps"), loadPresetPowerCaps(storedSettings()),
                                                &BrevantoEngine::presetPowerCapsDidSet};
    Setting<std::vector<CustomMode>> customModes{field("customModes"), loadCustomModesKeepingTrack(),
                                                 &BrevantoEngine::persistCustomModes};
    Setting<std::optional<Uuid>> activeCustomModeID{field("activeCustomModeID"),
                                                    loadActiveCustomModeID(storedSettings()),
                                                    &BrevantoEngine::persistActiveCustomModeID};
    Setting<bool> quietHoursEnabled{field("quietHoursEnabled"), loadQuietHoursEnabled(storedSettings()),
                                    &BrevantoEngine::store<&BrevantoEngine::quietHoursEnabled>};
    Setting<int> quietHoursStart{field("quietHoursStart"), loadQuietHoursStart(storedSettings()),
                                 &BrevantoEngine::store<&BrevantoEngine::quietHoursStart>};
    Setting<int> quietHoursEnd{field("quietHoursEnd"), loadQuietHoursEnd(storedSettings()),
                               &BrevantoEngine::store<&BrevantoEngine::quietHoursEnd>};
    Setting<bool> meetingQuietEnabled{field("meetingQuietEnabled"), loadMeetingQuietEnabled(storedSettings()),
                                      &BrevantoEngine::store<&BrevantoEngine::meetingQuietEnabled>};
    Setting<double> cooldownDuration{field("cooldownDuration"), loadCooldownDuration(storedSettings()),
                                     &BrevantoEngine::store<&BrevantoEngine::cooldownDuration>};

    // ---- computed -------------------------------------------------------------------------

    // Manual control is on exactly while a manual target exists.
    bool isManualControl() const { return !manualFanTargets().empty(); }

    // ---- what drives the fans, in one line (BrevantoEngine+DrivingStatus.cpp) -------------

    // Read like a field, `engine.drivingStatusSubtitle()`, computed by
    // FanDrivingStatus::subtitle from turbo, meeting quiet, the active preset,
    // the manual targets and the active profile. Its change signal is emitted
    // when one of those fields changes and the line then reads differently.
    class DrivingStatusSubtitle {
    public:
        explicit DrivingStatusSubtitle(const BrevantoEngine& engine) : engine_(engine) {}
        DrivingStatusSubtitle(const DrivingStatusSubtitle&) = delete;
        DrivingStatusSubtitle& operator=(const DrivingStatusSubtitle&) = delete;

        std::string operator()() const;
        const FieldSignal* signal() const;
        template <class Slot>
        QMetaObject::Connection onChange(const QObject* receiver, Slot&& slot) const {
            return QObject::connect(signal(), &FieldSignal::changed, receiver, std::forward<Slot>(slot));
        }

    private:
        const BrevantoEngine& engine_;
        // Made on first use: only then are the inputs watched.
        mutable std::unique_ptr<FieldSignal> signal_;
        mutable std::string shown_;  // the line as last told
    };
    DrivingStatusSubtitle drivingStatusSubtitle{*this};

    // ---- constant fields: set once, never replaced, not tracked ---------------------------

    MenuBarLabelModel& menuBarLabelModel() { return menuBarLabelModel_; }
    const MenuBarLabelModel& menuBarLabelModel() const { return menuBarLabelModel_; }
    // Time base of fan-health judgement: stops while the machine sleeps.
    MonotonicClock& fanHealthClock() const { return *environment_.clocks.suspending; }
    // The clock that keeps counting while the machine sleeps, for the views'
    // timed re-checks.
    const std::shared_ptr<MonotonicClock>& continuousClock() const { return environment_.clocks.continuous; }
    // The wall clock `cooldownEndDate` is set on; a countdown reads the time left on it.
    const WallClock& wallClock() const { return *environment_.clocks.wall; }
    TelemetryStore& telemetry() { return telemetry_; }
    const TelemetryStore& telemetry() const { return telemetry_; }
    AlertsManager& alerts() { return alerts_; }
    const PinnedSensorStore& pinnedSensorStore() const { return pinnedSensorStore_; }
    const std::shared_ptr<SMCDriverActor>& driver() const { return driver_; }
    const PowerStateObserver& powerObserver() const { return powerObserver_; }
    const MicActivityMonitor& micMonitor() const { return micMonitor_; }
    const std::shared_ptr<HeatAttributionSampler>& heatSampler() const { return heatSampler_; }

    // ---- settings storage -------------------------------------------------------------------
    // Loaders: what a setting loads as from `stored`. A missing value, or one
    // that cannot be read as the setting's own kind, gives the default; numbers
    // convert between integer and floating kinds only when exact, a number that
    // is not finite gives the default, text is never read as a number and an
    // integer is not a Boolean. Then the setting's load clamp applies. Nothing
    // is written back.
    static double loadSpoolRate(const UserDefaults& stored);
    static double loadGlassFrost(const UserDefaults& stored);
    // The "--backdrop=" launch argument wins over what is stored.
    static BackdropScene loadBackdropScene(const UserDefaults& stored);
    static ControlSource loadControlSource(const UserDefaults& stored);
    static bool loadUseFahrenheit(const UserDefaults& stored);
    static bool loadPreciseTemperatures(const UserDefaults& stored);
    static Theme::AccentChoice loadAccentChoice(const UserDefaults& stored);
    static MenuBarReadout loadMenuBarReadout(const UserDefaults& stored);
    static bool loadShowDockIcon(const UserDefaults& stored);
    static MenuBarTempSource loadMenuBarTempSource(const UserDefaults& stored);
    static bool loadMenuBarIconAnimated(const UserDefaults& stored);
    static bool loadHasCompletedFirstRunSetup(const UserDefaults& stored);
    // Not clamped.
    static double loadOverheatThreshold(const UserDefaults& stored);
    static bool loadFanHealthWarningsEnabled(const UserDefaults& stored);
    static bool loadPreSpoolEnabled(const UserDefaults& stored);
    // The stored rules laid over the defaults; data that does not decode as a
    // whole (odd length, an unknown category, a malformed rule) gives the defaults.
    static AlertRuleMap loadAlertRules(const UserDefaults& stored);
    // The stored caps laid over the defaults, as for the rules.
    static PresetPowerCapsMap loadPresetPowerCaps(const UserDefaults& stored);
    // Every mode that can be read, in stored order.
    static std::vector<CustomMode> loadCustomModes(const UserDefaults& stored);
    // The UUID of the stored text in either case; none for anything else.
    static std::optional<Uuid> loadActiveCustomModeID(const UserDefaults& stored);
    static bool loadQuietHoursEnabled(const UserDefaults& stored);
    static int loadQuietHoursStart(const UserDefaults& stored);
    static int loadQuietHoursEnd(const UserDefaults& stored);
    static bool loadMeetingQuietEnabled(const UserDefaults& stored);
    static double loadCooldownDuration(const UserDefaults& stored);

    // ---- profiles ---------------------------------------------------------------------------

    // The built-in profile a preset stands for; a curve profile has every point's
    // fraction held to the preset's cap for the power source (from `caps`, else
    // the default caps, clamped to 0...1) when that cap is below 1.
    static FanProfile effectiveProfile(FanPreset preset, const PresetPowerCapsMap& caps, bool onBattery);
    // Makes `profile` the one the control loop applies.
    void applyProfile(const FanProfile& profile);

    // ---- fan health -------------------------------------------------------------------------

    // The alerts manager's key of a fan's health notice: "fanhealth." + the fan's id.
    static std::string fanHealthAlertKey(int fan);

private:
    // ---- construction -------------------------------------------------------------------------
    static Environment resolved(Environment environment);
    std::shared_ptr<SensorPoller> makePoller(std::shared_ptr<SMCKernelBridge> bridge) const;
    std::shared_ptr<HeatAttributionSampler> makeHeatSampler() const;
    // Hands the driver the callback through which it reports a lost helper connection.
    void installConnectionLossHandler();

    // ---- settings storage -------------------------------------------------------------------
    // Writes a setting in its stored form under its key.
    void writeSetting(std::string_view property, double value);
    void writeSetting(std::string_view property, bool value);
    void writeSetting(std::string_view property, int value);
    template <class RawValued>
        requires requires(RawValued v) { v.rawValue(); }
    void writeSetting(std::string_view property, RawValued value) {
        environment_.defaults->setString(settingsKey(property), std::string(value.rawValue()));
    }
    // The side effect of a setting that is only stored.
    template <auto setting>
    void store() {
        writeSetting((this->*setting).name(), (this->*setting)());
    }
    // The side effects of the settings that do more than store themselves.
    void acousticAlphaDidSet();
    void glassFrostDidSet();
    void controlSourceDidSet();
    template <auto setting>
    void temperatureDisplayDidSet() {
        store<setting>();
        publishMenuBarLabelState();
        refreshHeroDisplayTemperature();
    }
    void accentChoiceDidSet();
    template <auto setting>
    void labelSettingDidSet() {
        store<setting>();
        publishMenuBarLabelState();
    }
    void menuBarTempSourceDidSet();
    void overheatThresholdDidSet();
    void fanHealthWarningsEnabledDidSet();
    void presetPowerCapsDidSet();
    // Writers of the structured settings; a value that cannot be encoded is not
    // written and the stored one stays.
    void persistAlertRules();
    void persistPresetPowerCaps();
    void persistCustomModes();
    void persistActiveCustomModeID();
    // Loads the custom modes and notes whether the stored entry held more than
    // could be read, so that it is kept aside before it is first overwritten.
    std::vector<CustomMode> loadCustomModesKeepingTrack();
    void keepUnreadableCustomModesAside();

    // ---- derived readings, label and pipelines ----------------------------------------------
    void refreshDerivedSensorState(bool recordHistory);
    void refreshHeroDisplayTemperature();
    void publishMenuBarLabelState();
    void rebuildPipelines();

    // ---- helper state --------------------------------------------------------------------------
    void helperConnectionLost();

    // ---- constant fields ---------------------------------------------------------------------------
    // The label starts as (none, "--", "--", "--", 0, animated) and is replaced
    // by the first publication at the end of construction.
    MenuBarLabelModel menuBarLabelModel_;
    TelemetryStore telemetry_{environment_.clocks.wall};
    AlertsManager alerts_{environment_.notificationCenter, environment_.clocks.continuous};
    PinnedSensorStore pinnedSensorStore_{environment_.defaults, std::string(PinnedSensorStore::defaultStorageKey)};
    PowerStateObserver powerObserver_;
    MicActivityMonitor micMonitor_;
    std::shared_ptr<HeatAttributionSampler> heatSampler_{makeHeatSampler()};

    // ==== start, the control loop, snapshot intake, derived readings and the label ====
public:
    // ---- start and the control loop (BrevantoEngine+Loop.cpp) --------------------------------

    // Brings the services up once: sensor discovery, the first helper-state
    // check, the workload observer, the almanac load, the almanac save at
    // termination and the control task, in that order. Does nothing while the
    // control task exists.
    void start();
    // Cancels the control task and stops the workload observer. Hands no fan back.
    void stop();
    // The orderly quit. First every writer of fan targets stops: the control
    // loop (with the control tick, the manual tick and the dust cycle's
    // pulses), the cooldown's and the dust cycle's timers and the workload
    // observer; from then on the write path sends nothing, whoever asks.
    // Then the helper is asked to hand every fan back to automatic control,
    // waiting at most SMCDriverActor::quitRestoreTimeout (1.5 s). True when it
    // confirmed in time. The engine writes no fan afterwards and is only
    // released; a second call asks for the hand-back again.
    QCoro::Task<bool> stopAndHandBackFans();
    // stopAndHandBackFans() has begun.
    bool isStoppedForQuit() const { return stoppedForQuit_; }

    // The pass rates: while fans are being driven, and otherwise.
    static constexpr Duration drivenPassInterval = std::chrono::milliseconds(100);
    static constexpr Duration idlePassInterval = std::chrono::seconds(1);
    // Cadences of the slower work of a pass.
    static constexpr Duration powerSampleInterval = std::chrono::seconds(1);
    static constexpr Duration micProbeInterval = std::chrono::seconds(10);
    static constexpr Duration heatSampleVisibleInterval = std::chrono::seconds(5);
    static constexpr Duration heatSampleInterval = std::chrono::seconds(60);

    // How long the loop sleeps after a pass whose snapshot was `snapshot`: the
    // driven rate while manual targets exist, the engine controls the fans, a
    // dust cycle runs, the active profile is not automatic or a fan of the
    // snapshot is managed; else the idle rate.
    Duration passInterval(const SensorPoller::Snapshot& snapshot) const;

    // ---- snapshot intake (BrevantoEngine+Snapshot.cpp) ---------------------------------------

    // Small moves of a fan's current speed are published at most this often...
    static constexpr Duration fanPublishInterval = std::chrono::milliseconds(500);
    // ...while a move of at least this many RPM is published at once.
    static constexpr double fanPublishJumpRPM = 25;
    // At most one SMC reopen attempt this often.
    static constexpr Duration smcReopenInterval = std::chrono::seconds(5);
    // The fan-floor boost with the lid closed.
    static constexpr double clamshellBoostFraction = 0.10;

    // Moves one poller snapshot into the engine's state.
    void apply(const SensorPoller::Snapshot& snapshot);
    // The lid state and the clamshell boost.
    void setClamshell(bool closed);

    // ---- derived readings (BrevantoEngine+Readings.cpp) --------------------------------------

    // Values kept per device sensor.
    static constexpr std::size_t sensorHistoryLimit = 120;

    // Whether the control temperature comes from a reading: false when neither
    // the control source nor any named sensor gave one, when the fans are
    // handed back to automatic control rather than driven from 0 °C.
    Field<bool> hasControlReading{field("hasControlReading"), false};

    // A device sensor's recent values in °C, oldest first; empty for an unknown id.
    std::vector<double> history(const std::string& id) const;
    // "Hottest", "CPU", "CPU P", "CPU E" or "GPU".
    std::string displayedTemperatureSourceLabel() const;
    // The current value of a custom mode's sensor, °C.
    std::optional<double> temperature(const ModeSensor& sensor) const;
    // How far the fastest fan is between its minimum and maximum, 0...1.
    double menuBarFanFraction() const;
    // Whether two device-sensor rows show differently: another id, a value on
    // one side only, or different value texts in the given display unit and precision.
    static bool rowsDisplayDifferently(const DeviceSensorReading& a, const DeviceSensorReading& b, bool fahrenheit,
                                       bool precise);

    // ---- the menu-bar label (BrevantoEngine+MenuBar.cpp) ----------------------------------------

    // The displayed temperature, or "--" without the SMC or a positive reading.
    std::string menuBarTemperatureText() const;
    // The fastest fan's speed as a whole number, or "--".
    std::string menuBarFanText() const;

    // ---- pure readouts (BrevantoEngine+Readouts.cpp) ---------------------------------------------

    // A 32-bit system control value by name; none when the call fails.
    static std::optional<int> sysctlInt(std::string_view name);
    // The machine's performance and efficiency core counts, read once per process.
    static const DeviceSensorMap::CoreCounts& coreCounts();
    // 0 at a fraction of 0.02 or less (or not a number), else ceil(5 × fraction) within 1...5.
    static int menuBarSpinTier(double fanFraction);
    // The forecast chip of a trend.
    static ForecastChipState forecastChipState(const ThermalTrend& trend);
    // The weather card's hour row: the two past hours' peaks, "now", the next
    // hour's projection and the usual temperature two and three hours ahead.
    static std::vector<WeatherSnapshot::HourlyEntry> hourlyEntries(WallTime now, const WallClock& calendar,
                                                                   double currentTemp, double projected30Min,
                                                                   const ThermalAlmanac& almanac,
                                                                   int smootherSampleCount);

private:
    // ---- start and the control loop ----------------------------------------------------------
    QCoro::Task<void> runLoop(CancellationToken cancelled);
    void setWorkload(const WorkloadPolicy& policy);
    void loadAlmanacOnce();
    void saveAlmanacAtTermination();

    // ---- snapshot intake ------------------------------------------------------------------------
    void attemptSMCReopenFromTick();

    // ---- derived readings ------------------------------------------------------------------------
    void appendSensorHistory(const std::vector<DeviceSensorReading>& readings);
    void refreshDeviceSensorsDisplay();

    // ---- steps of a pass that belong to later work (BrevantoEngine+Telemetry.cpp,
    // BrevantoEngine+FanHealth.cpp, BrevantoEngine+DustCycle.cpp) ---------------------------------
    // One telemetry sample, the overheat check and the alert rules: only on
    // passes that refreshed the sensors.
    void recordTelemetry(const SensorPoller::Snapshot& snapshot);
    // The fan-health judgement: every pass.
    void evaluateFanHealth(const std::vector<FanStatus>& fans);
    // One step of a running dust cycle.
    QCoro::Task<void> stepDustCycle();

    // ==== The control path ==============================================================
    // From a temperature to a fan write: the control tick, the fan writes with
    // their ramp, restore and the manual tick; profiles, presets, power caps and
    // the power-source reaction; custom modes and manual control; the helper's
    // state and the SMC reopen.

public:
    // Fan targets as (fan id, RPM) pairs, written in list order.
    using FanTargets = std::vector<std::pair<int, double>>;
    // The hottest sensor of one category.
    struct CategoryMaximum {
        double temp;
        std::string name;

        bool operator==(const CategoryMaximum&) const = default;
    };

    // ---- control tick (BrevantoEngine+Control.cpp) ----------------------------------------

    // What a curve profile with fewer than two points runs on: 40 °C at 0.2, 90 °C at 1.0.
    static const FanCurve& fallbackCurve();
    // The proactive floor while the trend rises toward the hot threshold: 0
    // unless `enabled` and the trend is rising with a known estimate of at most
    // 10 minutes; then 0.25 below 3 minutes, else 0.10 + 0.15 × (10 − eta) / 7.
    static double preSpoolFloor(const ThermalTrend& trend, bool enabled);
    // The lowest fraction the curve may give: the highest (not the sum) of the
    // clamshell boost, the workload boost, the pre-spool floor and the active
    // custom mode's floor, within 0...1.
    double effectiveFloor() const;
    // Per category, the temperature and name of its hottest sensor, the earlier
    // one winning a tie. A sensor without a value (not finite) is passed over,
    // so it neither wins nor hides a hotter one; a category whose sensors all
    // lack a value has no entry.
    static std::map<SensorCategory, CategoryMaximum> categoryMaxTemps(const std::vector<SMCSensor>& sensors);

    // ---- profiles, presets and power caps (BrevantoEngine+Profiles.cpp) -----------------------

    // silentStealth, brevaStandard, maxThermalBlast.
    static const FanProfile& baseProfile(FanPreset preset);
    // A profile chosen directly: no preset, no custom mode.
    void selectProfile(const FanProfile& profile);
    // The preset's effective profile for the present caps and power source.
    void selectPreset(FanPreset preset);
    // Every fan at one speed ("Manual Lock"); nothing happens before a fan is known.
    void setConstantRPM(std::int64_t rpm);
    // A given cap is clamped to 0...1, a missing one kept; re-applies the active preset.
    void setPresetCap(FanPreset preset, std::optional<double> ac, std::optional<double> battery);
    void resetPresetPowerCaps();
    // The control loop's power reading, once a second: stores it (with the
    // engine's lid state), re-caps an active preset when the battery comes or
    // goes, and falls back to the quiet curve on battery while nothing else is chosen.
    void updatePowerTelemetry(const PowerTelemetry& reading);

    // ---- custom modes and manual control (BrevantoEngine+Modes.cpp) ---------------------------

    // The mode of `customModes` whose id is `activeCustomModeID`; none when there is none.
    std::optional<CustomMode> activeCustomMode() const;
    void addCustomMode(const CustomMode& mode);
    // Replaces the mode with the same id in place; an unknown id changes nothing.
    void updateCustomMode(const CustomMode& mode);
    // Removes every mode with the id; deleting the active one selects the balanced preset.
    void deleteCustomMode(const Uuid& id);
    // The balanced curve with the mode's speed and sensor; nothing without fans or for an unknown id.
    void selectCustomMode(const Uuid& id);
    // Holds every fan at about its present speed until targets are set by hand.
    void enterManualControl();
    // Enters manual control first when needed; `rpm` is taken as given.
    void setFanTarget(int fan, double rpm);
    // The fan's manual target, else its current speed, else 0.
    double manualTarget(int fan) const;

    // ---- helper state (BrevantoEngine+Helper.cpp) ----------------------------------------------

    // Each asks the driver in a task of its own and publishes the answer unless
    // a later attempt began meanwhile.
    void refreshHelperState();
    void installHelper();
    void openHelperApproval();
    // Hands the fans back first when the engine drives them.
    void uninstallHelper();

private:
    friend struct ControlPathTestAccess;

    // ---- control tick (BrevantoEngine+Control.cpp) ----------------------------------------
    // One control step for `profile` with the fans of `snapshot`; returns once
    // the write or restore it started has been answered. Reads its arguments
    // only before it first suspends.
    QCoro::Task<void> applyControlTick(const FanProfile& profile, const SensorPoller::Snapshot& snapshot);
    ControlPipeline makePipeline(const FanProfile& profile) const;
    // The active custom mode's fraction when its speed is fixed.
    std::optional<double> customModeFixedFraction() const;
    // The curve's target for each fan with a valid range, through its deadband.
    FanTargets curveTargets(const FanProfile& profile, const std::vector<FanStatus>& fans);
    // The active custom mode, valid until `customModes` next changes; none when there is none.
    const CustomMode* findActiveCustomMode() const;

    // ---- fan writes (BrevantoEngine+FanWrites.cpp) -------------------------------------------
    // Await these through a named task (`auto t = pushTargets(..); co_await std::move(t);`).
    QCoro::Task<void> pushTargets(FanTargets targets);
    // The next ramp step toward `desired`, recorded in `rampedTargets`.
    double rampedTarget(int fan, double desired);
    QCoro::Task<void> restoreAuto();
    QCoro::Task<void> applyManualTick();

    // ---- profiles (BrevantoEngine+Profiles.cpp) -------------------------------------------------
    static bool isTurboProfile(const FanProfile& profile);

    // ---- power readout (BrevantoEngine+PowerReadout.cpp) -----------------------------------------
    void refreshDisplayPowerWatts();

    // ---- cooldown (BrevantoEngine+Cooldown.cpp) ---------------------------------------------------
    void clearCooldownState();

    // ---- helper state and SMC reopen (BrevantoEngine+Helper.cpp) ---------------------------------
    std::int64_t beginHelperStateAttempt();
    void commitHelperState(const HelperState& state, std::int64_t token);
    // Asks the driver with `ask` in a main-thread task, commits its answer
    // with `token`, then runs `answered` (when given). A state check
    // (`currentState`) whose attempt is overtaken before its task begins
    // asks nothing and commits nothing; `answered` still runs.
    void askHelperState(std::int64_t token, QCoro::Task<HelperState> (SMCDriverActor::*ask)(),
                        void (*answered)(BrevantoEngine&) = nullptr);
    void startHelperVersionCheck();
    // The debounced refresh the control paths ask for: at most one waiting and one begun per 2 s.
    void refreshHelperStateFromTick();
    QCoro::Task<void> reopenSMCBridgeIfPossible();

    // A refresh begun for a lost connection is waiting for the driver.
    bool lossRefreshInFlight_ = false;
    // Registrations and unregistrations the user asked for that the driver has not answered yet.
    int registrationsInFlight_ = 0;
    // The orderly quit has begun: no fan target is sent any more.
    bool stoppedForQuit_ = false;
    // "helper XPC connection lost", which comes with every failed retry while
    // the helper cannot be reached: said once, then at most once a minute.
    RepeatedLog connectionLossLog_{Log::engine(), LogLevel::defaultLevel, environment_.clocks.continuous};
    // Fans whose reported range (maximum below minimum, or a bound that is not
    // finite) was logged and left out of the curve; a fan leaves the set when
    // its range is valid again.
    std::set<int> fansWithoutValidRange_;

    // ==== Overrides and history: trend and weather, alert rules and turbo, quiet
    // hours and meeting quiet, cooldown and dust cycle, telemetry and fan health,
    // export and pins ==========================================================
public:
    // ---- trend, forecast and weather (BrevantoEngine+Trend.cpp) -----------------------------

    // Trend samples kept, one a second.
    static constexpr std::size_t trendWindow = 150;
    // The weather's hot threshold, °C; independent of the overheat setting.
    static constexpr double weatherHotThreshold = 72.0;
    // At most one periodic almanac save this often.
    static constexpr Duration almanacSaveInterval = std::chrono::seconds(300);
    // The weather projection looks this many smoother samples (seconds) ahead.
    static constexpr double projectionHorizonSamples = 1800;

    // maxTemp at or above threshold.
    static bool computeOverheat(double maxTemp, double threshold);

    // ---- alert rules and turbo (BrevantoEngine+AlertRules.cpp) ------------------------------

    // Changes one rule: each given field replaces the rule's own, from the stored
    // rule, else the default one, else a disabled rule at 90 °C. Not clamped.
    void setAlertRule(SensorCategory category, std::optional<bool> enabled, std::optional<double> thresholdCelsius,
                      std::optional<bool> autoBoost);
    void resetAlertRules();
    // Every fan at full speed until disengaged; remembers the preset and profile
    // it replaces. Nothing without fans or while turbo is on.
    void engageTurbo();
    // Gives back what turbo replaced, or the system's automatic control when a
    // quiet window turbo interrupted has closed meanwhile. Nothing while turbo is off.
    void disengageTurbo();
    // The alerts manager's key of a category's rule: "group." + the category's raw value.
    static std::string alertRuleKey(SensorCategory category);

    // ---- quiet hours and meeting quiet (BrevantoEngine+QuietHours.cpp) ----------------------

    // Whether minute `minutesOfDay` lies in [start, end), across midnight when
    // start is after end; an empty window (start equal to end) holds no minute.
    static bool isInQuietWindow(int minutesOfDay, int start, int end);

    // ---- cooldown (BrevantoEngine+Cooldown.cpp) ---------------------------------------------

    bool isCoolingDown() const { return cooldownEndDate().has_value(); }
    // Turbo for `cooldownDuration` seconds, then what turbo replaced.
    void startCooldown();
    // Turbo for `duration` seconds (taken as given). Nothing without fans or
    // while a cooldown runs; a turbo already on is taken over.
    void startCooldown(double duration);
    // Ends a running cooldown and its turbo at once.
    void cancelCooldown();

    // ---- dust cycle (BrevantoEngine+DustCycle.cpp) ------------------------------------------

    // The outcome of an ended cycle stays this long before the state is idle again.
    static constexpr Duration dustCycleOutcomeHold = std::chrono::milliseconds(1500);

    // Starts the pattern at the next pass; nothing without fans, without the
    // helper, under manual control or turbo, or while a cycle runs.
    void startDustCycle();
    // Why startDustCycle() would do nothing now; none when it would start a cycle.
    std::optional<DustCycle::StartRefusal> dustCycleStartRefusal() const;
    // Ends a running cycle and gives back the preset or profile it started on.
    void cancelDustCycle();
    // While true the dust step alone writes the fans: the control loop skips
    // its control step.
    bool isDustCycleRunning() const { return dustCycleStartedAt().has_value(); }

    // ---- telemetry (BrevantoEngine+Telemetry.cpp) and fan health (BrevantoEngine+FanHealth.cpp) ----

    // The hottest sensor's name in the overheat notice when no sensor has a value.
    static constexpr std::string_view unknownSensorName = "Unknown sensor";
    // How a fan is named in its health notice: "Fan" alone, "Left Fan" and
    // "Right Fan" for the lower and higher of two ids, else "Fan " + (id + 1).
    static std::string fanHealthDisplayName(int fan, const std::vector<int>& sortedIDs);

    // ---- history export and pins (BrevantoEngine+Export.cpp) --------------------------------

    // "Brevanto-History-" + whole Unix seconds + ".csv".
    static std::string historyExportFileName(WallTime now);
    // Writes the recent telemetry as CSV into the private temporary folder;
    // answers the file, or none (with "CSV export failed: ..." as the last error).
    QCoro::Task<std::optional<std::filesystem::path>> exportHistoryCSV();
    // Puts an exported file where the user chose to save it, replacing what
    // was there; false (with the last error set) when it cannot be written.
    QCoro::Task<bool> saveHistoryExport(std::filesystem::path exported, std::filesystem::path destination);
    // Pins or unpins a sensor id and stores the whole set.
    void togglePin(const std::string& key);
    bool isPinned(const std::string& key) const { return pinnedSensorKeys().contains(key); }

private:
    friend struct OverrideStepsTestAccess;

    // ---- trend, forecast and weather --------------------------------------------------------
    void updateThermalTrend();
    void publishThermalTrend(const ThermalTrend& trend);
    void updateWeather();

    // ---- alert rules and turbo ----------------------------------------------------------------
    void evaluateAlertRules(const std::vector<SMCSensor>& sensors);
    // A rule that is off, or gone, holds no trigger: its state is reset and its
    // notice re-armed.
    void releaseDisabledRules();
    static FanProfile makeTurboProfile();

    // ---- hand-back shared by turbo, the quiet holds and the dust cycle (AlertRules.cpp) ------
    // The remembered preset when there is one, else the remembered profile (the
    // system's automatic control when none), with no preset and no custom mode.
    void handBack(std::optional<FanPreset> preset, std::optional<FanProfile> profile);
    // (QuietHours.cpp) Forgets a quiet hold entirely: its memory, its override mark and whether
    // a span is in progress.
    void forgetQuietHoursHold();
    void forgetMeetingQuietHold();
    // Drops only what a hold remembers (and, for a meeting, that it holds Quiet).
    void dropQuietHoursMemory();
    void dropMeetingQuietMemory();

    // ---- quiet hours and meeting quiet --------------------------------------------------------
    void evaluateQuietHours(WallTime now);
    void evaluateMeetingQuiet(bool micInUse);

    // ---- cooldown and the timed tasks ------------------------------------------------------------
    void finishCooldown(std::int64_t generation);
    // `start` + `length`, or the clock's last instant when that is beyond it.
    static Instant deadlineAfter(Instant start, Duration length);
    // Ends the cooldown timer and the dust cycle's outcome timers when the engine goes.
    void cancelTimedTasks();
    // Cancelled when the engine goes: the dust cycle's outcome timers sleep on it.
    CancellationToken timedTasksLifetime_;
    // Counts the dust cycles started: an outcome timer returns the state to idle
    // only while no later cycle has begun.
    std::uint64_t dustCycleGeneration_ = 0;
};

Json toJson(const BrevantoEngine::PresetPowerCaps& caps);

}  // namespace brevanto
