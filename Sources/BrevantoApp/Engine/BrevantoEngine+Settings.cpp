// The engine's settings: how each loads from the user defaults, how it is
// stored, and what its assignment does besides storing it.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "BrevantoShared/JsonCoding.h"

namespace brevanto {

namespace {

// A stored value the loader cannot take as it is gets one log line, naming the
// key and what was done. The loaders run once, at construction, so each line
// comes once per start; the entry itself stays stored as it was.
void reportIgnoredSetting(const std::string& key, std::string_view why) {
    Log::engine().notice("Setting %{public}s ignored: the stored value %{public}s; the default is used", key, why);
}

// `loaded` is the stored value brought into the setting's range.
template <class Number>
Number reportedClamp(const std::string& key, Number stored, Number loaded) {
    if (loaded != stored) {
        Log::engine().notice("Setting %{public}s: the stored %{public}s is out of range; %{public}s is used", key,
                             stored, loaded);
    }
    return loaded;
}

// The whole integer a double holds exactly; none for a fraction, a value that
// is not finite or one beyond 64 bits.
std::optional<std::int64_t> exactInteger(double value) {
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (!std::isfinite(value) || value != std::trunc(value) || value < -limit || value >= limit) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// A finite number stored under `key`: a number, or an integer a double holds exactly.
std::optional<double> storedNumber(const UserDefaults& stored, const std::string& key) {
    const auto kind = stored.kind(key);
    if (!kind) return std::nullopt;
    if (kind == UserDefaults::Kind::number) {
        const double value = stored.number(key);
        if (std::isfinite(value)) return value;
    } else if (kind == UserDefaults::Kind::integer) {
        const std::int64_t value = stored.integer(key);
        const double converted = static_cast<double>(value);
        if (exactInteger(converted) == value) return converted;
    }
    reportIgnoredSetting(key, "is not a finite number");
    return std::nullopt;
}

// A stored number brought into `range`.
std::optional<double> storedNumber(const UserDefaults& stored, const std::string& key,
                                   const BrevantoEngine::ClosedRange<double>& range) {
    const auto value = storedNumber(stored, key);
    if (!value) return std::nullopt;
    return reportedClamp(key, *value, range.clamp(*value));
}

// An integer stored under `key`: an integer, or a number holding a whole value exactly.
std::optional<std::int64_t> storedInteger(const UserDefaults& stored, const std::string& key) {
    const auto kind = stored.kind(key);
    if (!kind) return std::nullopt;
    std::optional<std::int64_t> value;
    if (kind == UserDefaults::Kind::integer) value = stored.integer(key);
    if (kind == UserDefaults::Kind::number) value = exactInteger(stored.number(key));
    if (!value) reportIgnoredSetting(key, "is not a whole number");
    return value;
}

std::optional<bool> storedBoolean(const UserDefaults& stored, const std::string& key) {
    const auto kind = stored.kind(key);
    if (!kind) return std::nullopt;
    if (kind == UserDefaults::Kind::boolean) return stored.boolean(key);
    reportIgnoredSetting(key, "is not a Boolean");
    return std::nullopt;
}

// The case whose raw value is the text stored under `key`, matched exactly.
template <class RawValued>
std::optional<RawValued> storedCase(const UserDefaults& stored, const std::string& key) {
    if (!stored.hasValue(key)) return std::nullopt;
    const auto text = stored.optionalString(key);
    if (!text) {
        reportIgnoredSetting(key, "is not text");
        return std::nullopt;
    }
    auto found = RawValued::fromRaw(*text);
    if (!found) reportIgnoredSetting(key, "names no known choice");
    return found;
}

// The data stored under `key`; none when nothing is stored or it is no data.
std::optional<UserDefaults::Bytes> storedData(const UserDefaults& stored, const std::string& key) {
    if (!stored.hasValue(key)) return std::nullopt;
    auto data = stored.optionalData(key);
    if (!data) reportIgnoredSetting(key, "is not data");
    return data;
}

int loadQuietHoursMinute(const UserDefaults& stored, std::string_view property, int fallback) {
    const std::string key = BrevantoEngine::settingsKey(property);
    const auto minute = storedInteger(stored, key);
    if (!minute) return fallback;
    const auto& range = BrevantoEngine::quietHoursMinuteRange;
    return static_cast<int>(
        reportedClamp<std::int64_t>(key, *minute, clamped<std::int64_t>(*minute, range.lowerBound, range.upperBound)));
}

std::string_view asText(const UserDefaults::Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A map stored as alternating keys and values, laid over `defaults`; a later
// pair for the same key wins. Anything that does not decode as a whole gives
// the defaults.
template <class Key, class Value, class DecodeKey, class DecodeValue>
std::map<Key, Value> loadPairsOverDefaults(const UserDefaults& stored, std::string_view property,
                                           const std::map<Key, Value>& defaults, DecodeKey decodeKey,
                                           DecodeValue decodeValue) {
    const std::string storedKey = BrevantoEngine::settingsKey(property);
    const auto data = storedData(stored, storedKey);
    if (!data) return defaults;
    try {
        const auto pairs =
            JsonCoding::decodeAlternatingPairs<Key, Value>(JsonCoding::parse(asText(*data)), decodeKey, decodeValue);
        std::map<Key, Value> merged = defaults;
        for (const auto& [key, value] : pairs) merged.insert_or_assign(key, value);
        return merged;
    } catch (const DecodingError&) {
        reportIgnoredSetting(storedKey, "does not decode");
        return defaults;
    }
}

// Writes a map keyed by an enumeration as alternating raw values and value
// objects. A value that cannot be encoded writes nothing: what is stored stays.
template <class Map>
void writeAlternatingPairs(UserDefaults& defaults, std::string_view property, const Map& map) {
    try {
        const Json pairs = JsonCoding::encodeAlternatingPairs(
            map, [](const auto& key) { return toJson(key); }, [](const auto& value) { return toJson(value); });
        defaults.setData(BrevantoEngine::settingsKey(property), JsonCoding::dump(pairs));
    } catch (const EncodingError&) {
    }
}

// The stored custom modes as the lenient list reader gives them; none when
// nothing is stored as data.
std::optional<CustomMode::DecodedList> storedCustomModes(const UserDefaults& stored) {
    const auto data = storedData(stored, BrevantoEngine::settingsKey("customModes"));
    if (!data) return std::nullopt;
    return CustomMode::decodeList(asText(*data));
}

}  // namespace

// MARK: - Keys, defaults and the caps record

std::string BrevantoEngine::settingsKey(std::string_view property) {
    std::string key(settingsKeyPrefix);
    key += property;
    return key;
}

const BrevantoEngine::AlertRuleMap& BrevantoEngine::defaultAlertRules() {
    static const AlertRuleMap rules{
        {SensorCategory::cpu, {false, 95, false}},    {SensorCategory::gpu, {false, 95, false}},
        {SensorCategory::neuralEngine, {false, 95, false}}, {SensorCategory::memory, {false, 85, false}},
        {SensorCategory::battery, {false, 45, false}}, {SensorCategory::enclosure, {false, 50, false}},
    };
    return rules;
}

const BrevantoEngine::PresetPowerCapsMap& BrevantoEngine::defaultPresetPowerCaps() {
    static const PresetPowerCapsMap caps{
        {FanPreset::quiet, {0.55, 0.35}},
        {FanPreset::auto_, {1.0, 0.70}},
        {FanPreset::max, {1.0, 1.0}},
    };
    return caps;
}

BrevantoEngine::PresetPowerCaps BrevantoEngine::PresetPowerCaps::fromJson(const Json& value) {
    JsonCoding::requireObject(value);
    return {JsonCoding::requireDouble(value, "ac"), JsonCoding::requireDouble(value, "battery")};
}

Json toJson(const BrevantoEngine::PresetPowerCaps& caps) {
    Json json = Json::object();
    json["ac"] = JsonCoding::encodeDouble(caps.ac);
    json["battery"] = JsonCoding::encodeDouble(caps.battery);
    return json;
}

// MARK: - Loaders

double BrevantoEngine::loadSpoolRate(const UserDefaults& stored) {
    return storedNumber(stored, settingsKey("spoolRate"), spoolRateRange).value_or(defaultSpoolRate);
}

double BrevantoEngine::loadGlassFrost(const UserDefaults& stored) {
    return storedNumber(stored, settingsKey("glassFrost"), glassFrostRange).value_or(defaultGlassFrost);
}

BackdropScene BrevantoEngine::loadBackdropScene(const UserDefaults& stored) {
    if (const auto scene = BackdropScene::launchArgumentOverride()) return *scene;
    return storedCase<BackdropScene>(stored, settingsKey("backdropScene")).value_or(defaultBackdropScene);
}

ControlSource BrevantoEngine::loadControlSource(const UserDefaults& stored) {
    return storedCase<ControlSource>(stored, settingsKey("controlSource")).value_or(defaultControlSource);
}

bool BrevantoEngine::loadUseFahrenheit(const UserDefaults& stored) {
    return storedBoolean(stored, settingsKey("useFahrenheit")).value_or(defaultUseFahrenheit);
}

bool BrevantoEngine::loadPreciseTemperatures(const UserDefaults& stored) {
    return storedBoolean(stored, settingsKey("preciseTemperatures")).value_or(defaultPreciseTemperatures);
}

Theme::AccentChoice BrevantoEngine::loadAccentChoice(const UserDefaults& stored) {
    return storedCase<Theme::AccentChoice>(stored, settingsKey("accentChoice")).value_or(defaultAccentChoice);
}

MenuBarReadout BrevantoEngine::loadMenuBarReadout(const UserDefaults& stored) {
    return storedCase<MenuBarReadout>(stored, settingsKey("menuBarReadout")).value_or(defaultMenuBarReadout);
}

bool BrevantoEngine::loadShowDockIcon(const UserDefaults& stored) {
    return storedBoolean(stored, settingsKey("showDockIcon")).value_or(defaultShowDockIcon);
}

MenuBarTempSource BrevantoEngine::loadMenuBarTempSource(const UserDefaults& stored) {
    return storedCase<MenuBarTempSource>(stored, settingsKey("menuBarTempSource")).value_or(defaultMenuBarTempSource);
}

bool BrevantoEngine::loadMenuBarIconAnimated(const UserDefaults& stored) {
    return storedBoolean(stored, settingsKey("menuBarIconAnimated")).value_or(defaultMenuBarIconAnimated);
}

bool BrevantoEngine::loadHasCompletedFirstRunSetup(const UserDefaults& stored) {
    return storedBoolean(stored, settingsKey("hasCompletedFirstRunSetup")).value_or(false);
}

double BrevantoEngine::loadOverheatThreshold(const UserDefaults& stored) {
    return storedNumber(stored, settingsKey("overheatThreshold")).value_or(defaultOverheatThreshold);
}

bool BrevantoEngine::loadFanHealthWarningsEnabled(const UserDefaults& stored) {
    return storedBoolean(stored, settingsKey("fanHealthWarningsEnabled")).value_or(defaultFanHealthWarningsEnabled);
}

bool BrevantoEngine::loadPreSpoolEnabled(const UserDefaults& stored) {
    return storedBoolean(stored, settingsKey("preSpoolEnabled")).value_or(defaultPreSpoolEnabled);
}

BrevantoEngine::AlertRuleMap BrevantoEngine::loadAlertRules(const UserDefaults& stored) {
    return loadPairsOverDefaults(stored, "alertRules", defaultAlertRules(), SensorCategory::fromJson,
                                 AlertRule::fromJson);
}

BrevantoEngine::PresetPowerCapsMap BrevantoEngine::loadPresetPowerCaps(const UserDefaults& stored) {
    return loadPairsOverDefaults(stored, "presetPowerCaps", defaultPresetPowerCaps(), FanPreset::fromJson,
                                 PresetPowerCaps::fromJson);
}

std::vector<CustomMode> BrevantoEngine::loadCustomModes(const UserDefaults& stored) {
    auto decoded = storedCustomModes(stored);
    return decoded ? std::move(decoded->modes) : std::vector<CustomMode>{};
}

std::vector<CustomMode> BrevantoEngine::loadCustomModesKeepingTrack() {
    auto decoded = storedCustomModes(storedSettings());
    if (!decoded) return {};
    customModesNeedKeepingAside_ = !decoded->isComplete();
    return std::move(decoded->modes);
}

std::optional<Uuid> BrevantoEngine::loadActiveCustomModeID(const UserDefaults& stored) {
    const std::string key = settingsKey("activeCustomModeID");
    if (!stored.hasValue(key)) return std::nullopt;
    const auto text = stored.optionalString(key);
    auto id = text ? Uuid::parse(*text) : std::nullopt;
    if (!id) reportIgnoredSetting(key, "is not an identifier");
    return id;
}

bool BrevantoEngine::loadQuietHoursEnabled(const UserDefaults& stored) {
    return storedBoolean(stored, settingsKey("quietHoursEnabled")).value_or(defaultQuietHoursEnabled);
}

int BrevantoEngine::loadQuietHoursStart(const UserDefaults& stored) {
    return loadQuietHoursMinute(stored, "quietHoursStart", defaultQuietHoursStart);
}

int BrevantoEngine::loadQuietHoursEnd(const UserDefaults& stored) {
    return loadQuietHoursMinute(stored, "quietHoursEnd", defaultQuietHoursEnd);
}

bool BrevantoEngine::loadMeetingQuietEnabled(const UserDefaults& stored) {
    return storedBoolean(stored, settingsKey("meetingQuietEnabled")).value_or(defaultMeetingQuietEnabled);
}

double BrevantoEngine::loadCooldownDuration(const UserDefaults& stored) {
    return storedNumber(stored, settingsKey("cooldownDuration"), cooldownDurationRange)
        .value_or(defaultCooldownDuration);
}

// MARK: - Stored forms

void BrevantoEngine::writeSetting(std::string_view property, double value) {
    environment_.defaults->setNumber(settingsKey(property), value);
}

void BrevantoEngine::writeSetting(std::string_view property, bool value) {
    environment_.defaults->setBoolean(settingsKey(property), value);
}

void BrevantoEngine::writeSetting(std::string_view property, int value) {
    environment_.defaults->setInteger(settingsKey(property), value);
}

void BrevantoEngine::persistAlertRules() {
    writeAlternatingPairs(*environment_.defaults, alertRules.name(), alertRules());
}

void BrevantoEngine::persistPresetPowerCaps() {
    writeAlternatingPairs(*environment_.defaults, presetPowerCaps.name(), presetPowerCaps());
}

void BrevantoEngine::persistCustomModes() {
    std::string encoded;
    try {
        encoded = CustomMode::encodeList(customModes());
    } catch (const EncodingError&) {
        return;  // not written; what is stored stays
    }
    if (customModesNeedKeepingAside_) keepUnreadableCustomModesAside();
    environment_.defaults->setData(settingsKey(customModes.name()), encoded);
}

// The stored list held modes this version could not read; the next save
// would lose them. The stored data is kept aside once, under a key of its own
// that holds nothing else yet, so no earlier copy is replaced.
void BrevantoEngine::keepUnreadableCustomModesAside() {
    customModesNeedKeepingAside_ = false;
    UserDefaults& defaults = *environment_.defaults;
    auto data = defaults.optionalData(settingsKey(customModes.name()));
    if (!data) return;
    std::string key(customModesBackupKey);
    for (int copy = 2; defaults.hasValue(key); ++copy) {
        if (defaults.optionalData(key) == data) return;  // this very data is kept already
        key = std::string(customModesBackupKey) + "." + std::to_string(copy);
    }
    defaults.setData(key, std::move(*data));
    Log::engine().notice("Stored custom modes that could not all be read were kept under %{public}s before saving",
                         key);
}

void BrevantoEngine::persistActiveCustomModeID() {
    const std::string key = settingsKey(activeCustomModeID.name());
    if (const auto& id = activeCustomModeID()) {
        environment_.defaults->setString(key, id->toString());
    } else {
        environment_.defaults->remove(key);
    }
}

// MARK: - What assignments do besides storing

void BrevantoEngine::acousticAlphaDidSet() { rebuildPipelines(); }

// Out of range, the clamped value is assigned in its place (a second, nested
// assignment) and only that one is stored. A value that is not a number
// becomes 0: compared with itself it would never settle.
void BrevantoEngine::glassFrostDidSet() {
    const double value = glassFrost();
    const double inRange = std::isfinite(value) ? glassFrostRange.clamp(value) : 0.0;
    if (inRange != value) {
        glassFrost.assign(inRange);
        return;
    }
    writeSetting(glassFrost.name(), value);
}

void BrevantoEngine::controlSourceDidSet() {
    store<&BrevantoEngine::controlSource>();
    refreshDerivedSensorState(false);
}

void BrevantoEngine::accentChoiceDidSet() {
    store<&BrevantoEngine::accentChoice>();
    Theme::setCurrentAccentChoice(accentChoice());
}

void BrevantoEngine::menuBarTempSourceDidSet() {
    store<&BrevantoEngine::menuBarTempSource>();
    refreshDerivedSensorState(false);
    publishMenuBarLabelState();
}

void BrevantoEngine::overheatThresholdDidSet() {
    store<&BrevantoEngine::overheatThreshold>();
    isOverheating.assign(lastMaxTempSample() >= overheatThreshold());
}

// Off: the monitor forgets every fan and the warnings go. Each cleared
// warning's notice is re-armed, as a recovery does, so a fan that fails again
// once warnings are back on raises its notice.
void BrevantoEngine::fanHealthWarningsEnabledDidSet() {
    store<&BrevantoEngine::fanHealthWarningsEnabled>();
    if (fanHealthWarningsEnabled()) return;
    fanHealth.assign(FanHealthMonitor());
    if (fanHealthWarnings().empty()) return;
    for (const auto& entry : fanHealthWarnings()) alerts_.updateRule(fanHealthAlertKey(entry.first), false, {}, {});
    fanHealthWarnings.assign({});
}

// Also for equal caps: the active preset is applied again with them.
void BrevantoEngine::presetPowerCapsDidSet() {
    persistPresetPowerCaps();
    const std::optional<FanPreset> preset = activePreset();
    if (!preset) return;
    applyProfile(effectiveProfile(*preset, presetPowerCaps(), powerTelemetry().onBattery()));
}

}  // namespace brevanto
