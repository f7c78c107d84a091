/*
 * Converts user-defined fan modes to and from JSON and supplies the built-in templates and symbol
 * choices. ModeSpeed and ModeSensor each write an object with a single key that names their case,
 * holding a small payload object. On reading, exactly one of their two case keys must be present.
 * CustomMode nests both parts and clamps its speed in the constructor, so every decoded or
 * templated mode holds a fraction in 0...1. A whole list is stored as one JSON array string.
 * decodeList reads that array element by element, so a bad element only raises droppedCount.
 */
#include "BrevantoShared/CustomMode.h"

#include <algorithm>
#include <exception>

#include "BrevantoShared/JsonCoding.h"
#include "Platform/Foundation/Log.h"

namespace brevanto {

namespace {

constexpr std::string_view kFloor = "floor";
constexpr std::string_view kFixed = "fixed";
constexpr std::string_view kPercentage = "percentage";
constexpr std::string_view kSource = "source";
constexpr std::string_view kSensor = "sensor";
// These key strings are the stored format itself. Renaming any of them stops already stored modes
// from decoding.
constexpr std::string_view kUnlabelled = "_0";
constexpr std::string_view kSensorID = "id";

// Json's operator[] is handed an owned std::string built from the string_view constants.
std::string key(std::string_view k) { return std::string(k); }

}  // namespace

// ---- ModeSpeed ----------------------------------------------------------------

std::string_view ModeSpeed::displayName() const {
    // Any kind other than floor is shown as "Fixed".
    return kind_ == Kind::floor ? "Minimum" : "Fixed";
}

// For example, fixed(1.3) becomes fixed(1.0) and floor(-0.2) becomes floor(0.0).
ModeSpeed ModeSpeed::clamped() const {
    // min(max(p, 0), 1): keeps the case, holds the fraction to 0...1.
    return ModeSpeed(kind_, std::min(std::max(percentage_, 0.0), 1.0));
}

Json ModeSpeed::toJson() const {
    Json payload = Json::object();
    payload[key(kPercentage)] = JsonCoding::encodeDouble(percentage_);
    Json json = Json::object();
    // For example, floor(0.25) gives {"floor": {"percentage": 0.25}}, with the case as the only
    // top-level key.
    json[key(kind_ == Kind::floor ? kFloor : kFixed)] = std::move(payload);
    return json;
}

ModeSpeed ModeSpeed::fromJson(const Json& json) {
    const std::string which = JsonCoding::requireOneCaseKey(json, {kFloor, kFixed});
    const Json& payload = JsonCoding::requireObject(json, which);
    const double percentage = JsonCoding::requireDouble(payload, kPercentage);
    // No clamping happens here. A ModeSpeed decoded on its own can hold any double until
    // CustomMode's constructor clamps it.
    return which == kFloor ? floor(percentage) : fixed(percentage);
}

// ---- ModeSensor ---------------------------------------------------------------

std::optional<ControlSource> ModeSensor::controlSource() const {
    // The other case's field keeps its default (hottest or an empty id). These accessors return
    // nothing instead of exposing it.
    if (kind_ != Kind::source) return std::nullopt;
    return source_;
}

std::optional<std::string> ModeSensor::sensorID() const {
    if (kind_ != Kind::sensor) return std::nullopt;
    return sensorID_;
}

Json ModeSensor::toJson() const {
    Json payload = Json::object();
    Json json = Json::object();
    if (kind_ == Kind::source) {
        // The aggregate goes under "_0", giving {"source": {"_0": …}}, which fromJson reads back
        // with requireMember.
        payload[key(kUnlabelled)] = brevanto::toJson(source_);
        json[key(kSource)] = std::move(payload);
    } else {
        payload[key(kSensorID)] = sensorID_;
        json[key(kSensor)] = std::move(payload);
    }
    return json;
}

ModeSensor ModeSensor::fromJson(const Json& json) {
    const std::string which = JsonCoding::requireOneCaseKey(json, {kSource, kSensor});
    const Json& payload = JsonCoding::requireObject(json, which);
    if (which == kSource) {
        return source(ControlSource::fromJson(JsonCoding::requireMember(payload, kUnlabelled)));
    }
    return sensor(JsonCoding::requireString(payload, kSensorID));
}

// ---- CustomMode ---------------------------------------------------------------

CustomMode::CustomMode(Uuid id, std::string name, std::string symbolName, ModeSpeed speed,
                       ModeSensor controlSensor, std::optional<ModeSensor> displaySensor,
                       bool drivesMainReadout)
    : name(std::move(name)),
      symbolName(std::move(symbolName)),
      controlSensor(std::move(controlSensor)),
      displaySensor(std::move(displaySensor)),
      drivesMainReadout(drivesMainReadout),
      id_(id),
      speed_(speed.clamped()) {}

// A function-local static is built on the first call and then shared by every caller.
const std::vector<std::string>& CustomMode::curatedSymbolNames() {
    static const std::vector<std::string> names{
        "gamecontroller.fill", "mic.fill",  "cube.fill", "flame.fill",
        "bolt.fill",           "moon.fill", "film.fill", "chart.bar.fill",
    };
    return names;
}

const CustomMode& CustomMode::gamingTemplate() {
    // Uuid::random runs only on the first call. The id is fixed for the rest of the process but
    // differs from one run to the next.
    static const CustomMode mode(Uuid::random(), "Gaming", "gamecontroller.fill", ModeSpeed::fixed(0.7),
                                 ModeSensor::source(ControlSource::gpuAverage));
    return mode;
}

const CustomMode& CustomMode::recordingTemplate() {
    static const CustomMode mode(Uuid::random(), "Recording", "mic.fill", ModeSpeed::floor(0.25),
                                 ModeSensor::source(ControlSource::hottest));
    return mode;
}

const CustomMode& CustomMode::renderingTemplate() {
    static const CustomMode mode(Uuid::random(), "Rendering", "cube.fill", ModeSpeed::floor(0.8),
                                 ModeSensor::source(ControlSource::cpuPerformance));
    return mode;
}

const std::vector<CustomMode>& CustomMode::templates() {
    // The vector holds copies of the three statics, so its entries carry the same ids as the
    // single accessors.
    static const std::vector<CustomMode> all{gamingTemplate(), recordingTemplate(), renderingTemplate()};
    return all;
}

Json CustomMode::toJson() const {
    Json json = Json::object();
    json["id"] = JsonCoding::encodeUuid(id_);
    json["name"] = name;
    json["symbolName"] = symbolName;
    json["speed"] = speed_.toJson();
    json["controlSensor"] = controlSensor.toJson();
    // The key is omitted when there is no display sensor. fromJson reads a missing key back as
    // nullopt, so the round trip keeps the mode equal.
    if (displaySensor) json["displaySensor"] = displaySensor->toJson();
    json["drivesMainReadout"] = drivesMainReadout;
    return json;
}

CustomMode CustomMode::fromJson(const Json& json) {
    JsonCoding::requireObject(json);
    const Uuid id = JsonCoding::requireUuid(json, "id");
    std::string name = JsonCoding::requireString(json, "name");
    std::string symbolName = JsonCoding::requireString(json, "symbolName");

    // "speed" wins when present; the older form kept only a floor fraction.
    const Json* speedJson = JsonCoding::optionalMember(json, "speed");
    // Older data without "speed" becomes a floor. For example, {"floorPercentage": 1.5} reads as
    // floor(1.5), and the constructor turns that into floor(1.0).
    const ModeSpeed speed = speedJson ? ModeSpeed::fromJson(*speedJson)
                                      : ModeSpeed::floor(JsonCoding::requireDouble(json, "floorPercentage"));

    const Json* controlJson = JsonCoding::optionalMember(json, "controlSensor");
    ModeSensor controlSensor =
        controlJson ? ModeSensor::fromJson(*controlJson) : ModeSensor::source(ControlSource::hottest);

    std::optional<ModeSensor> displaySensor;
    if (const Json* displayJson = JsonCoding::optionalMember(json, "displaySensor")) {
        displaySensor = ModeSensor::fromJson(*displayJson);
    }

    const Json* readoutJson = JsonCoding::optionalMember(json, "drivesMainReadout");
    // A missing key reads as false, matching the constructor's default.
    const bool drivesMainReadout = readoutJson ? JsonCoding::asBool(*readoutJson) : false;

    // The constructor clamps the speed, whichever form it came from.
    return CustomMode(id, std::move(name), std::move(symbolName), speed, std::move(controlSensor),
                      std::move(displaySensor), drivesMainReadout);
}

std::string CustomMode::encodeList(const std::vector<CustomMode>& modes) {
    Json array = Json::array();
    // Elements are written in list order, which decodeList preserves.
    for (const CustomMode& mode : modes) array.push_back(mode.toJson());
    return JsonCoding::dump(array);
}

CustomMode::DecodedList CustomMode::decodeList(std::string_view data) {
    DecodedList result;
    Json array;
    try {
        array = JsonCoding::parse(data);
        // The result is discarded. The call serves only as the array check inside the same try as
        // parsing.
        JsonCoding::asArray(array);
    } catch (const DecodingError& error) {
        // modes stays empty and droppedCount stays 0. Callers tell this case apart through
        // unreadable.
        result.unreadable = true;
        Log::engine().error("Stored custom modes could not be read and were left as stored: %{public}s",
                            error.description());
        return result;
    }

    result.modes.reserve(array.size());
    for (std::size_t index = 0; index < array.size(); ++index) {
        try {
            // Only DecodingError is caught per element, so any other exception leaves decodeList.
            // For example, with three elements where the middle one is bad, modes holds two,
            // droppedCount is 1, and isComplete() is false.
            result.modes.push_back(fromJson(array[index]));
        } catch (const DecodingError& error) {
            ++result.droppedCount;
            Log::engine().error("Skipped unreadable stored custom mode at index %{public}d: %{public}s", index,
                                error.description());
        }
    }
    return result;
}

}  // namespace brevanto
