#pragma once
// User-defined fan modes: a name and symbol, a speed (a floor under the standard
// curve or a fixed fraction), the sensor that drives the fans while the mode is
// active and an optional second sensor to show.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "BrevantoShared/ControlSource.h"
#include "Platform/Foundation/Uuid.h"

namespace brevanto {

// How fast the fans run while a mode is active. Stored as
// {"floor": {"percentage": p}} or {"fixed": {"percentage": p}}.
// The value itself is not clamped; `CustomMode` keeps its speed within 0...1.
class ModeSpeed {
public:
    enum class Kind { floor, fixed };

    // The fans follow the standard curve but never run below `percentage`.
    static ModeSpeed floor(double percentage) { return ModeSpeed(Kind::floor, percentage); }
    // `percentage` replaces the curve, whatever the temperature.
    static ModeSpeed fixed(double percentage) { return ModeSpeed(Kind::fixed, percentage); }

    Kind kind() const { return kind_; }
    bool isFloor() const { return kind_ == Kind::floor; }
    bool isFixed() const { return kind_ == Kind::fixed; }
    // The payload of either case.
    double percentage() const { return percentage_; }
    // Keeps the case and replaces the fraction.
    void setPercentage(double percentage) { percentage_ = percentage; }
    // "Minimum" or "Fixed".
    std::string_view displayName() const;

    // The same case with the fraction held to 0...1, min(max(p, 0), 1).
    ModeSpeed clamped() const;

    nlohmann::json toJson() const;
    // Throws DecodingError when not exactly one of "floor" and "fixed" is present
    // or the case's object is malformed.
    static ModeSpeed fromJson(const nlohmann::json& json);

    bool operator==(const ModeSpeed&) const = default;

private:
    ModeSpeed(Kind kind, double percentage) : kind_(kind), percentage_(percentage) {}

    Kind kind_;
    double percentage_;
};

// Where a mode takes its control temperature from: an aggregate of the
// machine's sensors or one row of the device-sensor list. Stored as
// {"source": {"_0": "hottest"}} or {"sensor": {"id": "cpu.avg"}}.
class ModeSensor {
public:
    enum class Kind { source, sensor };

    static ModeSensor source(ControlSource source) { return ModeSensor(source); }
    static ModeSensor sensor(std::string id) { return ModeSensor(std::move(id)); }

    Kind kind() const { return kind_; }
    // The aggregate, for a `source`.
    std::optional<ControlSource> controlSource() const;
    // The device-sensor id, for a `sensor`.
    std::optional<std::string> sensorID() const;

    nlohmann::json toJson() const;
    // Throws DecodingError when not exactly one of "source" and "sensor" is
    // present or the case's object is malformed.
    static ModeSensor fromJson(const nlohmann::json& json);

    bool operator==(const ModeSensor&) const = default;

private:
    explicit ModeSensor(ControlSource source) : kind_(Kind::source), source_(source) {}
    explicit ModeSensor(std::string id) : kind_(Kind::sensor), sensorID_(std::move(id)) {}

    Kind kind_;
    ControlSource source_ = ControlSource::hottest;  // meaningful for `source` only
    std::string sensorID_;                          // meaningful for `sensor` only
};

class CustomMode {
public:
    // Memberwise; the speed's fraction is clamped to 0...1 and its case kept.
    CustomMode(Uuid id, std::string name, std::string symbolName, ModeSpeed speed,
               ModeSensor controlSensor, std::optional<ModeSensor> displaySensor = std::nullopt,
               bool drivesMainReadout = false);

    // The identity of the mode in lists; never changes.
    const Uuid& id() const { return id_; }

    std::string name;
    // Name of the symbol shown for the mode.
    std::string symbolName;

    // The speed's fraction always lies within 0...1: every way of changing it clamps.
    const ModeSpeed& speed() const { return speed_; }
    void setSpeed(ModeSpeed speed) { speed_ = speed.clamped(); }
    // In-place change: `change` edits the speed, which is clamped afterwards.
    template <typename Change>
    void updateSpeed(Change&& change) {
        ModeSpeed edited = speed_;
        std::forward<Change>(change)(edited);
        speed_ = edited.clamped();
    }

    // What the control temperature is taken from while the mode is active.
    ModeSensor controlSensor;
    // A second sensor shown with the mode.
    std::optional<ModeSensor> displaySensor;
    // Whether the main temperature readout follows the mode's sensor while it is active.
    bool drivesMainReadout = false;

    // The symbols the mode editor offers, in order.
    static const std::vector<std::string>& curatedSymbolNames();
    // Prototypes offered while the user has no modes; each has an id of its own,
    // made once per process. New modes are made from their fields with a new id.
    static const CustomMode& gamingTemplate();
    static const CustomMode& recordingTemplate();
    static const CustomMode& renderingTemplate();
    // [gaming, recording, rendering].
    static const std::vector<CustomMode>& templates();

    // Writes "id", "name", "symbolName", "speed", "controlSensor",
    // "drivesMainReadout", and "displaySensor" only when there is one.
    // Throws EncodingError for a non-finite speed.
    nlohmann::json toJson() const;
    // Reads the current form and the older one that stored only
    // "floorPercentage"; the speed is clamped whichever way it was read.
    // Throws DecodingError; no partial mode is made.
    static CustomMode fromJson(const nlohmann::json& json);

    // The stored form of a whole list: a JSON array of modes, in list order.
    // Throws EncodingError when a mode cannot be encoded; the caller then stores nothing.
    static std::string encodeList(const std::vector<CustomMode>& modes);

    // The result of reading a stored list.
    struct DecodedList {
        // The modes that could be read, in stored order.
        std::vector<CustomMode> modes;
        // Elements that could not be read; each was skipped and logged.
        std::size_t droppedCount = 0;
        // The data as a whole is not a JSON array (nothing could be read).
        bool unreadable = false;

        // True when every stored element was read.
        bool isComplete() const { return droppedCount == 0 && !unreadable; }
    };

    // Reads a stored list leniently: an element that fails to decode is logged
    // (category "engine") and skipped, so one bad element does not cost the user
    // every other mode; data that is no JSON array yields no modes.
    //
    // Reading never writes anything back. The caller keeps the stored entry
    // exactly as it is, unreadable elements included, and overwrites it only
    // when the user next changes the list (with encodeList of the new list).
    static DecodedList decodeList(std::string_view data);

    bool operator==(const CustomMode&) const = default;

private:
    Uuid id_;
    ModeSpeed speed_;
};

}  // namespace brevanto
